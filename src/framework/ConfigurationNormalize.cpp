// Project document normalisation and upgrade rewrites of Configuration.
#include "framework/Configuration.h"

#include <QRegularExpression>

namespace {

const QString kColumn = QStringLiteral("column");
const QString kValue = QStringLiteral("value");
const QString kCustom = QStringLiteral("custom");
const QString kInherent = QStringLiteral("inherent");

struct JitterParam {
    int guiIndex;
    const char* component;
};
// Bi-modal, uniform, random and duty-cycle jitter of the transmitter and of the receiver.
constexpr JitterParam kJitterParams[] = {{40, "TX"},  {41, "TX"},  {42, "TX"},  {43, "TX"},
                                         {120, "RX"}, {121, "RX"}, {122, "RX"}, {123, "RX"}};

// Collects matching elements at any depth, and a null element gives an empty vector. QDomElement
// is a handle to a shared node, so setting an attribute on a copy taken from this vector changes
// the document itself.
std::vector<QDomElement> ColumnsBelow(const QDomElement& element) {
    std::vector<QDomElement> columns;
    const QDomNodeList found = element.elementsByTagName(kColumn);
    for (int i = 0; i < found.count(); ++i) columns.push_back(found.item(i).toElement());
    return columns;
}

// Only a missing attribute becomes "0"; one that is present but empty is returned as the empty
// string.
QString AttributeOrZero(const QDomElement& element, const QString& name) {
    return element.hasAttribute(name) ? element.attribute(name) : QStringLiteral("0");
}

// {a, default, default} -> {'a',' default',' default'}: the engine wants list items quoted.
QString QuotedList(QString value) {
    // Braces and quotes are stripped before the new ones go on, so a list already in quoted form
    // comes out unchanged when the document is normalised again. Spaces after commas stay inside
    // the quotes.
    value.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('\''));
    return QStringLiteral("{'") + value.split(QLatin1Char(','), Qt::KeepEmptyParts).join("','") +
           QStringLiteral("'}");
}

}  // namespace

// Moves the "Data channel slope" parameter from the single data channel into the TX model and
// points its converter entry there. Returns true, with the document left as it was, when a data
// channel has an indexed name. A second run finds no slope under the data channel and changes
// nothing more.
bool UpgradeDataChannelIn(QDomDocument& document) {
    // Matches a name that ends in exactly one digit after a non-digit: "CH_1" counts as indexed,
    // "CH_12" and "1" do not.
    static const QRegularExpression indexedName(QStringLiteral("\\D\\d$"));
    const QDomElement root = document.documentElement();
    QDomElement txModel;
    QDomElement anchor;
    QDomElement dataChannel;
    bool indexed = false;
    const QDomNodeList components = root.firstChildElement(QStringLiteral("topology"))
                                        .elementsByTagName(QStringLiteral("component"));
    for (int i = 0; i < components.count(); ++i) {
        const QDomElement component = components.item(i).toElement();
        const QString type = component.attribute(QStringLiteral("type"));
        const QString name = component.attribute(QStringLiteral("name"));
        if (type == QLatin1String("TX") && name == QLatin1String("TX")) {
            txModel = component.firstChildElement(QStringLiteral("model"));
            // The anchor is cleared with each TX model taken, so it can't point into a different
            // model from the one held in txModel.
            anchor = QDomElement();
            const QDomNodeList params = txModel.elementsByTagName(QStringLiteral("param"));
            for (int p = 0; p < params.count() && anchor.isNull(); ++p) {
                const QDomElement param = params.item(p).toElement();
                if (param.attribute(QStringLiteral("name")) == "Data channel Tx capacitance")
                    anchor = param;
            }
        } else if (type == QLatin1String("DATA_CHANNEL")) {
            if (indexedName.match(name).hasMatch())
                indexed = true;
            else
                dataChannel = component;
        }
    }
    // One indexed channel is enough to stop here, even if a plain one was found as well.
    if (indexed) return true;
    QDomElement slope;
    // With no plain data channel the element is null, the list is empty and slope stays null, so
    // nothing is moved.
    const QDomNodeList params = dataChannel.elementsByTagName(QStringLiteral("param"));
    for (int p = 0; p < params.count() && slope.isNull(); ++p) {
        if (params.item(p).toElement().attribute(QStringLiteral("name")) == "Data channel slope")
            slope = params.item(p).toElement();
    }
    // Inserting a node that already has a parent moves it, so the slope leaves the data channel
    // with its columns intact. It goes right after the capacitance parameter, through that
    // parameter's own parent because it may be nested below the model, or to the end of the model
    // when there is no such parameter.
    if (!slope.isNull() && !txModel.isNull()) {
        if (anchor.isNull())
            txModel.appendChild(slope);
        else
            anchor.parentNode().insertAfter(slope, anchor);
    }
    const QDomNodeList converters =
        root.firstChildElement(QStringLiteral("converter")).elementsByTagName(QStringLiteral("tr"));
    // Only the first entry named "Data channel slope" is looked at. Its source is rewritten only
    // while it is still DATA_CHANNEL, so any other source is kept.
    for (int i = 0; i < converters.count(); ++i) {
        QDomElement tr = converters.item(i).toElement();
        if (tr.attribute(QStringLiteral("name")) != QLatin1String("Data channel slope")) continue;
        if (tr.attribute(QStringLiteral("from")) == QLatin1String("DATA_CHANNEL"))
            tr.setAttribute(QStringLiteral("from"), QStringLiteral("TX|TX VELDRA"));
        break;
    }
    return false;
}

void Configuration::UpgradeLegacyDataChannel() {
    // The call has to stay on the left of ||: the other way round, a flag that is already true
    // would skip the upgrade. The flag is only ever raised here, not cleared.
    indexedDataChannel_ = UpgradeDataChannelIn(document_) || indexedDataChannel_;
}

// Calls write once for each jitter parameter found, handing over all its columns together, because
// the decision is made on the parameter and the values sit on the columns. Without a project every
// lookup is null and nothing is written.
template <typename Write>
void Configuration::ForEachJitterColumn(Write write) {
    for (const JitterParam& jitter : kJitterParams) {
        QDomElement param =
            FindParamNode(jitter.guiIndex, QString::fromLatin1(jitter.component)).toElement();
        if (param.isNull()) continue;
        write(param, ColumnsBelow(param));
    }
}

// Brings the jitter values back to what the user entered and rewrites older value spellings. It
// undoes the value swap of UpdateInherentFlags: a column left with value 0.05 and custom 0.1 gets
// value 0.1 again.
void Configuration::NormalizeDocument() {
    ForEachJitterColumn([](QDomElement& param, const std::vector<QDomElement>& columns) {
        // A parameter without the flag has not been through this yet, so its present values are
        // saved as custom first. Without that step the loop below would overwrite them with "0".
        if (!param.hasAttribute(kInherent)) {
            param.setAttribute(kInherent, QStringLiteral("true"));
            for (QDomElement column : columns)
                column.setAttribute(kCustom, AttributeOrZero(column, kValue));
        }
        for (QDomElement column : columns)
            column.setAttribute(kValue, AttributeOrZero(column, kCustom));
    });
    QDomElement environment =
        document_.documentElement().firstChildElement(QStringLiteral("environment"));
    QDomElement tolvar = environment.firstChildElement(QStringLiteral("linux_tolvar"));
    // Only the copy on linux_tolvar goes; the attribute of the same name on environment is the one
    // ResolveWorkDirPath reads.
    if (!tolvar.isNull()) tolvar.removeAttribute(QStringLiteral("veldra_workdir"));

    // Needs the word "default" at least twice within braces: "{a, default, default}" is rewritten,
    // "{a, default}" is left alone.
    static const QRegularExpression defaultList(QStringLiteral("\\{.*default.*default.*\\}"));
    const QDomNodeList params = document_.elementsByTagName(QStringLiteral("param"));
    for (int i = 0; i < params.count(); ++i) {
        for (QDomElement column : ColumnsBelow(params.item(i).toElement())) {
            const QString value = column.attribute(kValue);
            if (defaultList.match(value).hasMatch()) column.setAttribute(kValue, QuotedList(value));
        }
    }
    const QDomElement engine =
        FindParamNodeByName(QStringLiteral("Adaptation optimization engine"), QString())
            .toElement();
    for (QDomElement column : ColumnsBelow(engine)) {
        if (column.attribute(kValue) == QLatin1String("Tx LE presets"))
            column.setAttribute(kValue, QStringLiteral("Tx LE Value List Optimization"));
    }
    // Emitted once, after all the rewrites, so that receivers don't see a half-normalised
    // document.
    emit DataReset(document_);
}

// Saves each jitter value as custom, then puts the inherent value in its place where the parameter
// is flagged. With value 0.1 and inherent 0.05, the column ends with custom 0.1 and value 0.05.
// NormalizeDocument has to run before this is called again, or 0.05 would be saved as custom and
// the 0.1 lost.
void Configuration::UpdateInherentFlags() {
    ForEachJitterColumn([](QDomElement& param, const std::vector<QDomElement>& columns) {
        const bool inherent = param.attribute(kInherent) == QLatin1String("true");
        for (QDomElement column : columns) {
            column.setAttribute(kCustom, AttributeOrZero(column, kValue));
            // The same attribute name has two meanings: on the parameter it is a true/false flag,
            // on a column it holds the replacement value.
            if (inherent) column.setAttribute(kValue, AttributeOrZero(column, kInherent));
        }
    });
    emit DataReset(document_);
}

// Reads the parameters from root but writes them to the open document, so root should be that
// document's own root.
void Configuration::UpgradeTolvarParameters(const QDomElement& root) {
    if (root.tagName() != QLatin1String("HARLO")) return;
    QString parameters = root.firstChildElement(QStringLiteral("environment"))
                             .firstChildElement(QStringLiteral("linux_tolvar"))
                             .attribute(QStringLiteral("tolvar_parameters"));
    if (parameters.isEmpty()) return;
    // Replacement is case-sensitive, so the long options written here are not matched again on a
    // later run. "-P a -C b -Q c" becomes "--queue a --class b --qslot c", the spellings
    // ParseBatchParameters looks for.
    parameters.replace(QStringLiteral("-P"), QStringLiteral("--queue"))
        .replace(QStringLiteral("-C"), QStringLiteral("--class"))
        .replace(QStringLiteral("-Q"), QStringLiteral("--qslot"));
    SetEnvironmentElementAttribute(QStringLiteral("linux_tolvar"),
                                   QStringLiteral("tolvar_parameters"), parameters);
}
