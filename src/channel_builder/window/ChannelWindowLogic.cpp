/*
 * Works on the channel's DOM tree and on plain strings. Option look-ups start at the first OPTIONS
 * child of the channel element; export of a sub-channel and port renumbering start at its cascade
 * list. A QDomElement is a handle to a shared node, so SetOptionValue and RenumberSourceSinkPorts
 * change the caller's document although they take a const node, while the two Build functions
 * import copies into a new tree. The path maps compare prefixes as text and therefore expect a
 * DirectoryOptions from ReadDirectoryOptions, which has already turned backslashes into "/".
 */
#include "channel_builder/window/ChannelWindowLogic.h"

#include "channel_builder/ChannelGridDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace cb_window {

namespace {

// Must stay equal to the component text in OptionParamTable, since RowComponent finds it by plain
// text replacement.
const QString kPlaceholder = QStringLiteral("CN_PH");

QDomElement FirstOptions(const QDomNode& dovel) {
    return dovel.firstChildElement(QStringLiteral("OPTIONS"));
}

// Paths of the Windows side arrive with backslashes whatever the host.
QString Slashed(const QString& path) {
    QString slashed = path;
    return slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

}  // namespace

// With duplicate labels the first match wins. A missing OPTIONS element or label gives a null
// element, whose attribute() is an empty string; ReadDirectoryOptions relies on that and does not
// test for null.
QDomElement FindOptionParam(const QString& label, const QDomNode& dovel) {
    const QDomElement options = FirstOptions(dovel);
    if (options.isNull()) return {};
    for (const QDomElement& param : cb_data::ElementsBelow(options, QStringLiteral("param")))
        if (param.attribute(QStringLiteral("label")) == label) return param;
    return {};
}

bool SetOptionValue(const QDomNode& dovel, const QString& label, const QString& value) {
    QDomElement param = FindOptionParam(label, dovel);
    if (param.isNull()) return false;
    param.setAttribute(QStringLiteral("value"), value);
    return true;
}

QString NameDigit(const QString& builderName) {
    // The digit needs a non-digit right before it, so "DATA_CHANNEL12" gives no match (the 2
    // follows a 1), and neither does the name "2" alone.
    static const QRegularExpression pattern(QStringLiteral("\\D(\\d)$"));
    const QRegularExpressionMatch match = pattern.match(builderName);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool IsChannelBehindRepeater(const QString& builderName) {
    return !NameDigit(builderName).isEmpty();
}

QString WithSuffix(const QString& fileName, const QString& suffix) {
    // QFileInfo takes the suffix after the last dot: with "xml", "run.v2" becomes "run.v2.xml" and
    // "run.XML" becomes "run.XML.xml".
    if (QFileInfo(fileName).suffix() == suffix) return fileName;
    return fileName + QLatin1Char('.') + suffix;
}

const std::vector<OptionParamRow>& OptionParamTable() {
    static const std::vector<OptionParamRow> table{
        {"driver magnitude", "TX", 12},
        {"Frequency Range", "CN_PH", 74},
        {"ir step", "", 18},
        {"RX CCI Ports", "CN_PH", 65},
        {"RX Cpad", "RX", 72},
        {"RX IL Ports", "CN_PH", 63},
        {"RX Inductor", "RX", 70},
        {"RX Rterm", "RX", 71},
        {"slope", "TX", 73},
        {"TX CCI Ports", "CN_PH", 64},
        {"TX Cpad", "TX", 15},
        {"TX IL Ports", "CN_PH", 62},
        {"TX Inductor", "TX", 13},
        {"TX Port Numbers", "CN_PH", 75},
        {"TX Rterm", "TX", 14},
        {"UI", "", 19},
        {"voltage or current", "TX", 11},
    };
    return table;
}

// Components without the placeholder, such as "TX" or the empty one, come back unchanged.
QString RowComponent(const OptionParamRow& row, const QString& builderName) {
    QString component = QString::fromLatin1(row.component);
    component.replace(kPlaceholder, builderName);
    return component;
}

QString ProjectFallbackValue(const QString& label, bool* known) {
    static const QMap<QString, QString> fallbacks{
        {QStringLiteral("ir step"), QString()},
        {QStringLiteral("UI"), QString()},
        {QStringLiteral("slope"), QStringLiteral("10e-12")},
        {QStringLiteral("TX IL Ports"), QStringLiteral("[]")},
        {QStringLiteral("RX IL Ports"), QStringLiteral("[]")},
        {QStringLiteral("TX CCI Ports"), QStringLiteral("[]")},
        {QStringLiteral("RX CCI Ports"), QStringLiteral("[]")},
        {QStringLiteral("Frequency Range"), QStringLiteral("0:10e6:100e9")},
        {QStringLiteral("voltage or current"), QStringLiteral("voltage mode")},
        {QStringLiteral("driver magnitude"), QStringLiteral("1")},
        {QStringLiteral("TX Port Numbers"), QStringLiteral("[]")},
        {QStringLiteral("TX Rterm"), QStringLiteral("50")},
        {QStringLiteral("TX Cpad"), QStringLiteral("1e-12")},
        {QStringLiteral("TX Inductor"), QStringLiteral("0")},
        {QStringLiteral("RX Rterm"), QStringLiteral("50")},
        {QStringLiteral("RX Cpad"), QStringLiteral("1e-12")},
        {QStringLiteral("RX Inductor"), QStringLiteral("0")},
        {QStringLiteral("Working Directory"), QString()},
    };
    // Some known labels, "UI" for one, have an empty fallback, so an empty result alone does not
    // tell an unknown label; the caller has to look at `known`, which must point to a bool.
    const auto it = fallbacks.constFind(label);
    *known = it != fallbacks.constEnd();
    return *known ? it.value() : QString();
}

int CciPortCount(const QString& value) {
    // Empty parts are counted as well: "1 2;3 4" gives 2, and text without a semicolon gives 1
    // even when it is empty.
    return cb_data::WithoutBrackets(value).split(QLatin1Char(';')).size();
}

// Other values pass through, so a value already in the "voltage mode" form can be converted again
// without change.
QString DriverModeForProject(const QString& value) {
    if (value == QLatin1String("voltage")) return QStringLiteral("voltage mode");
    if (value == QLatin1String("current")) return QStringLiteral("current mode");
    return value;
}

QStringList PercentVariableNames(const QString& text) {
    // The lazy match ends at the nearest percent sign and uses it up, so "%a%b%c%" yields a and c
    // but not b. The dot does not match a line break, so a name stays within one line.
    static const QRegularExpression pattern(QStringLiteral("%(.+?)%"));
    QSet<QString> seen;
    QStringList names;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QString name = matches.next().captured(1);
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    // QString's operator< compares UTF-16 code units, so upper case sorts first.
    std::sort(names.begin(), names.end());
    return names;
}

void BuildSubChannelDocument(const QDomNode& dovel, QDomDocument& target,
                             const std::shared_ptr<harlo::Logger>& logger) {
    QDomElement root = target.createElement(QStringLiteral("DOVEL"));
    const bool rootAdded = !target.appendChild(root).isNull();
    if (!rootAdded || root.appendChild(target.createElement(QStringLiteral("OPTIONS"))).isNull()) {
        logger->error()->Write(QStringLiteral("Failed to createElement(\"DOVEL\")\n"));
        return;
    }
    const QDomElement cascade = cb_data::FirstCascadeList(dovel);
    // A node belongs to its document, so the cascade has to be imported as a deep copy before it
    // can be attached. A channel without one still gets an empty CascadeList, which keeps the
    // layout of the export the same.
    const QDomNode copy = cascade.isNull()
                              ? QDomNode(target.createElement(QStringLiteral("CascadeList")))
                              : target.importNode(cascade, true);
    if (root.appendChild(copy).isNull())
        logger->warning()->Write(QStringLiteral("Failed to appendChild\n"));
    QString serialised;
    // Searching the saved XML text finds names in whichever attribute or text holds them. Without
    // a cascade the text stays empty and SUB_Params gets no entries.
    if (!cascade.isNull()) {
        QTextStream stream(&serialised);
        cascade.save(stream, 1);
    }
    QDomElement params = target.createElement(QStringLiteral("SUB_Params"));
    if (root.appendChild(params).isNull()) return;
    for (const QString& name : PercentVariableNames(serialised)) {
        QDomElement param = target.createElement(QStringLiteral("param"));
        // Only the name is recorded; the param carries no value attribute.
        param.setAttribute(QStringLiteral("label"), name);
        params.appendChild(param);
    }
}

bool BuildChannelFileText(const QDomNode& dovel, QString* text) {
    const QDomElement first = dovel.firstChildElement();
    const QDomElement last = dovel.lastChildElement();
    if (first.isNull()) return false;
    QDomDocument file;
    QDomElement root = file.createElement(QStringLiteral("DOVEL"));
    file.appendChild(root);
    if (root.appendChild(file.importNode(first, true)).isNull()) return false;
    // With a single child, first and last are the same node, and without this test it would be
    // written twice. The comparison is by node, not content, so two children that look alike are
    // both kept.
    if (last != first && root.appendChild(file.importNode(last, true)).isNull()) return false;
    *text = file.toString(1);
    return true;
}

// Callers pass half a mapping, such as "3:5]", so a bracket may stand on one side only. It has to
// go before a range is read, because toInt() turns "5]" into 0.
int SidePortCount(const QString& side) {
    const QString bare = cb_data::WithoutBrackets(side).trimmed();
    if (bare.contains(QLatin1Char(':'))) {
        const QStringList ends = bare.split(QLatin1Char(':'));
        const int first = ends.value(0).trimmed().toInt();
        const int last = ends.value(1).trimmed().toInt();
        // Both ends count: "3:5" gives 5 - 3 + 1 = 3. A descending range gives 0 and not a
        // negative count.
        return last < first ? 0 : last - first + 1;
    }
    int count = 0;
    for (const QString& entry : bare.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (entry != QLatin1String("NaN")) ++count;
    return count;
}

namespace {

// Advances the caller's counter, so the next link goes on where this one stopped.
QString Numbers(int* counter, int count) {
    QStringList numbers;
    for (int i = 0; i < count; ++i) numbers << QString::number((*counter)++);
    return numbers.join(QLatin1Char(' '));
}

}  // namespace

// The inner side of a link decides how many outer numbers it gets; the old outer numbers are
// discarded. With source links "[4 5;1 2]" and "[1 2 3;3:5]" the counts are 2 and 3, so the left
// sides become 1 2 and 3 4 5. Sink links have their own counter, which also starts at 1.
void RenumberSourceSinkPorts(const QDomNode& dovel) {
    const QList<QDomElement> links =
        cb_data::ElementsBelow(cb_data::FirstCascadeList(dovel), QStringLiteral("Link"));
    const QString attribute = QStringLiteral("port_mapping");
    int sourceCounter = 1;
    for (QDomElement link : links) {
        if (link.attribute(QStringLiteral("type")) != QLatin1String("src")) continue;
        const QString mapping = link.attribute(attribute);
        const int semicolon = mapping.indexOf(QLatin1Char(';'));
        // A mapping without a semicolon has no sides to tell apart; it stays as it is and uses up
        // no numbers.
        if (semicolon < 0) continue;
        const QString right = mapping.mid(semicolon + 1);
        const int open = mapping.indexOf(QLatin1Char('['));
        const QString numbers = Numbers(&sourceCounter, SidePortCount(right));
        // An opening bracket after the semicolon belongs to the right side, which is copied whole
        // below, so it must not be taken into the head.
        const QString head = open >= 0 && open < semicolon ? mapping.left(open + 1) : QString();
        link.setAttribute(attribute, head + numbers + mapping.mid(semicolon));
    }
    int sinkCounter = 1;
    for (QDomElement link : links) {
        if (link.attribute(QStringLiteral("type")) != QLatin1String("sink")) continue;
        const QString mapping = link.attribute(attribute);
        const int semicolon = mapping.indexOf(QLatin1Char(';'));
        if (semicolon < 0) continue;
        const int close = mapping.lastIndexOf(QLatin1Char(']'));
        // Keeps the closing bracket and whatever follows it; a bracket before the semicolon is
        // already part of the copied left side.
        const QString tail = close > semicolon ? mapping.mid(close) : QString();
        const QString numbers = Numbers(&sinkCounter, SidePortCount(mapping.left(semicolon)));
        link.setAttribute(attribute, mapping.left(semicolon + 1) + numbers + tail);
    }
}

QString ReplaceLeadingPrefix(const QString& path, const QString& from, const QString& to) {
    // Every string starts with the empty string, so without the first test an empty `from` would
    // put `to` in front of every path.
    if (from.isEmpty() || !path.startsWith(from)) return path;
    return to + path.mid(from.size());
}

DirectoryOptions ReadDirectoryOptions(const QDomNode& dovel) {
    auto value = [&](const char* label) {
        return Slashed(
            FindOptionParam(QString::fromLatin1(label), dovel).attribute(QStringLiteral("value")));
    };
    // The order must follow the fields of DirectoryOptions; all four are strings, so a swap would
    // still compile.
    return {value("Linux Work Directory"), value("Result Directory"),
            value("Windows Mapped Work Directory"), value("Windows Mapped Result Directory")};
}

QString ToLinuxPath(const QString& path, const DirectoryOptions& options) {
    // Separators are turned first because cleanPath() on Linux does not treat a backslash as one.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(Slashed(path)));
    QString linuxWork = options.linuxWork;
    if (!linuxWork.endsWith(QLatin1Char('/'))) linuxWork += QLatin1Char('/');
    // The work folder is tried before the result folder, so a path below both follows the work
    // mapping. On Windows, with "Z:/work" mapped to "/home/work", "Z:\work\a.xml" becomes
    // "/home/work/a.xml".
    if (!options.mappedWork.isEmpty() && absolute.startsWith(options.mappedWork)) {
        QString rest = absolute.mid(options.mappedWork.size());
        // The folder gained a "/" of its own; the rest need not bring another.
        if (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
        return linuxWork + rest;
    }
    if (!options.mappedResult.isEmpty() && absolute.startsWith(options.mappedResult))
        return ReplaceLeadingPrefix(absolute, options.mappedResult, options.result);
    return absolute;
}

QString ToWindowsMappedPath(const QString& path, const DirectoryOptions& options, bool onLinux) {
    const QString slashed = Slashed(path);
    if (onLinux || !slashed.startsWith(QLatin1Char('/'))) return slashed;
    // An empty mapped folder would cut the result folder off the path and leave the remainder
    // looking like a root path.
    if (options.mappedResult.isEmpty() || options.result.isEmpty()) return slashed;
    return ReplaceLeadingPrefix(slashed, options.result, options.mappedResult);
}

QString ResultDirectoryOption(int synthesisMode, bool onLinux) {
    if (synthesisMode == 1 && !onLinux) return QStringLiteral("Windows Mapped Result Directory");
    return QStringLiteral("Result Directory");
}

QString DefaultResultDirectory(const QString& workDirectory, const QString& projectFile) {
    // Cuts at the first dot, so "run.v2.xml" in work folder "/w" gives "/w/CB_results_run".
    const QString base = QFileInfo(projectFile).fileName().section(QLatin1Char('.'), 0, 0);
    // Both values go in with one arg() call, so a "%2" inside the work directory is not taken for
    // a placeholder.
    return QStringLiteral("%1/CB_results_%2").arg(workDirectory, base);
}

}  // namespace cb_window
