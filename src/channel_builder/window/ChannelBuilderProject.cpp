// Options mirrored in project parameters, the template's options, and the result and work
// directories kept in step with the project.
#include "channel_builder/window/ChannelBuilder.h"
#include "channel_builder/window/ChannelBuilderForm.h"
#include "channel_builder/window/ChannelTemplate.h"
#include "channel_builder/window/ChannelWindowLogic.h"
#include "framework/Configuration.h"
#include "framework/PathHelpers.h"
#include "framework/TreeDataAccessorLegacyDom.h"
#include "widgets/CpTreeWidget.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

const QString kValue = QStringLiteral("value");
const QString kLabel = QStringLiteral("label");
const QString kExternal = QStringLiteral("external");
const QString kParam = QStringLiteral("param");
// The reads and writes of the project's Results path below all use this index.
constexpr int kResultsPathIndex = 400;
const QString kTemplateFailure =
    QStringLiteral("Failed to load Channel builder template file. Reinstall the application.\n");

// The range covers RX Inductor, RX Rterm and RX Cpad, as mapped in writeOptionToProject; slope, at
// 73, lies just outside and counts with the transmitter.
bool IsReceiverIndex(int guiIndex) {
    return guiIndex >= 70 && guiIndex <= 72;
}

// A results folder as the user finds it on disk: one under the Veldra work folder ("~") or
// relative to the project is shown with the folder it stands for.
QString ShownFolder(Configuration* configuration, const QString& path) {
    if (path.isEmpty()) return QObject::tr("not set");
    const QString resolved = QDir::toNativeSeparators(
        QDir::cleanPath(QFileInfo(configuration->ResolveWorkDirPath(path, 1)).absoluteFilePath()));
    const QString shown = QDir::toNativeSeparators(path);
    // Both sides have native separators by now, so a path that is already absolute and clean is
    // shown once. The two-argument arg fills both places in one pass, so a percent sign in a
    // folder name is not taken for a place.
    return resolved == shown ? shown : QStringLiteral("%1 (that is %2)").arg(shown, resolved);
}

}  // namespace

QString ChannelBuilder::resultsPathQuestion(const QString& projectFolder) const {
    const QString builderFolder =
        cb_window::FindOptionParam(QStringLiteral("Result Directory"), dovelElement())
            .attribute(kValue);
    return tr("The channel builder writes its results to its Result Directory, %1. The "
              "project's Results path is %2.\n\nShould the channel builder write its results to "
              "the project's Results path too?")
        .arg(ShownFolder(configuration_, builderFolder),
             ShownFolder(configuration_, projectFolder));
}

// Holds a callable that may be empty, so it is tested before it is called. It takes the path and
// two flags; where it is empty, the code below asks or writes for itself.
ChannelBuilder::ResultsPathSync& MainResultsPathSyncHook();

// Finds the project node for one end of this channel. A channel ahead of the repeater ends at it,
// and one behind it starts there. So for RX Rterm, 71, a channel behind uses the given RX and one
// ahead uses the repeater; for TX Rterm, 14, it is the other way round. Without indexed data
// channels the index alone decides.
QDomNode ChannelBuilder::endpointParamNode(int guiIndex, const QString& component) const {
    const QString repeater = configuration_->repeaterComponent().attribute(QStringLiteral("name"));
    const bool behind = cb_window::IsChannelBehindRepeater(name_);
    if (!configuration_->hasIndexedDataChannel())
        return configuration_->FindParamNode(guiIndex, QString());
    const bool usesGiven = IsReceiverIndex(guiIndex) ? behind : !behind;
    return configuration_->FindParamNode(guiIndex, usesGiven ? component : repeater);
}

// Sends an option to its place in the project by label: slope, driver and termination values to a
// node of one channel end, the port lists and frequency range to the parameters under this
// channel's name, and ir step and UI to parameters without a component. A label in none of these
// is ignored.
void ChannelBuilder::writeOptionToProject(const QString& label, const QString& value) {
    static const QMap<QString, int> endpointIndex{
        {"slope", 73},      {"voltage or current", 11}, {"driver magnitude", 12}, {"TX Rterm", 14},
        {"TX Cpad", 15},    {"TX Inductor", 13},        {"RX Rterm", 71},         {"RX Cpad", 72},
        {"RX Inductor", 70}};
    static const QMap<QString, int> channelIndex{{"TX IL Ports", 62},     {"RX IL Ports", 63},
                                                 {"TX CCI Ports", 64},    {"RX CCI Ports", 65},
                                                 {"Frequency Range", 74}, {"TX Port Numbers", 75}};
    if (endpointIndex.contains(label)) {
        const int index = endpointIndex.value(label);
        configuration_->SetNodeValue(
            endpointParamNode(index,
                              IsReceiverIndex(index) ? QStringLiteral("RX") : QStringLiteral("TX")),
            value);
        if (label == QLatin1String("driver magnitude")) {
            // The channel's own copy of the swing is kept only where the project has one (none
            // of the shipped projects nor the template does): look for it without the failed
            // look-up's warning on every close of the builder.
            const QString swing = QStringLiteral("Voltage swing at channel input");
            for (QDomElement param = projectComponentByName().firstChildElement(kParam);
                 !param.isNull(); param = param.nextSiblingElement(kParam))
                if (param.attribute(QStringLiteral("name")) == swing) {
                    configuration_->SetNodeValue(param, value);
                    break;
                }
        }
    } else if (channelIndex.contains(label)) {
        configuration_->SetParamValue(value, channelIndex.value(label), name_);
    } else if (label == QLatin1String("ir step")) {
        configuration_->SetParamValue(value, 18, QString());
    } else if (label == QLatin1String("UI")) {
        configuration_->SetParamValue(value, 19, QString());
    }
}

// Pulls the project's values into OPTIONS, the opposite way to copyOptionsToProject. Run
// loadTemplateExternalFlags before it, as the external flags come from templateExternal_; a label
// missing there keeps its own flag. It gives false at the first child of OPTIONS that is not an
// element, with the params before it already updated.
bool ChannelBuilder::updateOptionsFromProject() {
    const QDomElement options = dovelElement().firstChildElement(QStringLiteral("OPTIONS"));
    const int column = configuration_->defaultColumn();
    auto read = [&](const QDomNode& node) {
        return harlo::TreeDataAccessorLegacyDom::ReadNodeColumnValue(node, column, false);
    };
    for (QDomNode node = options.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement()) return false;
        QDomElement param = node.toElement();
        const QString label = param.attribute(kLabel);
        param.setAttribute(kExternal, templateExternal_.value(label, param.attribute(kExternal)));
        if (label == QLatin1String("Unused Port Termination")) {
            if (param.attribute(kValue).isEmpty()) param.setAttribute(kValue, QStringLiteral("50"));
            continue;
        }
        // Only labels that ProjectFallbackValue knows are taken from the project; others keep the
        // value they have. The fallback itself is used when the project's value is empty.
        bool known = false;
        const QString fallback = cb_window::ProjectFallbackValue(label, &known);
        if (!known) continue;
        QString value;
        if (label == QLatin1String("Working Directory")) {
            value = configuration_->environmentAttribute(QStringLiteral("veldra_workdir"));
        } else if (label == QLatin1String("slope")) {
            value = read(configuration_->FindParamNode(73, QStringLiteral("TX")));
        } else {
            for (const cb_window::OptionParamRow& row : cb_window::OptionParamTable()) {
                if (label != QLatin1String(row.label)) continue;
                const QString component = QString::fromLatin1(row.component);
                // TX and RX go through endpointParamNode, so that the repeater can stand in for
                // either end; other rows get their component from RowComponent.
                const QDomNode source =
                    component == QLatin1String("TX") || component == QLatin1String("RX")
                        ? endpointParamNode(row.guiIndex, component)
                        : configuration_->FindParamNode(row.guiIndex,
                                                        cb_window::RowComponent(row, name_));
                value = read(source);
            }
        }
        param.setAttribute(kValue, value.isEmpty() ? fallback : value);
    }
    return true;
}

// Fills the label-to-external map used by updateOptionsFromProject and copyOptionsToProject. A
// param without external counts as 1. If the template cannot be read, the current file is cleared,
// a fatal message is logged and the map stays as it was.
void ChannelBuilder::loadTemplateExternalFlags() {
    QDomDocument templateDocument;
    if (!cb_window::ReadChannelTemplate(templateDocument, logger_)) {
        setCurrentFile(QString());
        logger_->fatal()->Write(kTemplateFailure);
        return;
    }
    const QDomNodeList params =
        templateDocument.documentElement().elementsByTagName(QStringLiteral("param"));
    for (int i = 0; i < params.size(); ++i) {
        const QDomElement param = params.at(i).toElement();
        templateExternal_.insert(param.attribute(kLabel, QStringLiteral("empty")),
                                 param.attribute(kExternal, QStringLiteral("1")));
    }
}

// Brings OPTIONS up to the template's set while keeping the values already there. An option in
// both keeps its value but takes its other attributes from the template, a new one gets the
// template's value, and one the template lacks disappears with the old block.
void ChannelBuilder::refreshOptionsFromTemplate() {
    QDomDocument templateDocument;
    if (!cb_window::ReadChannelTemplate(templateDocument, logger_)) {
        setCurrentFile(QString());
        logger_->fatal()->Write(kTemplateFailure);
        return;
    }
    const QDomNode dovel = dovelElement();
    // A node belongs to one document, so the template is imported as a deep copy. It stays
    // detached until replaceChild, so the old values can still be read from dovel in the loop.
    QDomElement copy = configuration_->document()
                           ->importNode(templateDocument.documentElement(), true)
                           .toElement();
    const QDomNodeList params = copy.elementsByTagName(QStringLiteral("param"));
    for (int i = 0; i < params.size(); ++i) {
        QDomElement param = params.at(i).toElement();
        const QString label = param.attribute(kLabel);
        const QDomElement existing = cb_window::FindOptionParam(label, dovel);
        // OPA TxRx Victim is left out, so it returns to the template's value each time.
        if (!existing.isNull() && label != QLatin1String("OPA TxRx Victim"))
            param.setAttribute(kValue, existing.attribute(kValue));
    }
    const QDomElement options = dovel.firstChildElement(QStringLiteral("OPTIONS"));
    if (!options.isNull()) dovelElement().replaceChild(copy, options);
}

// Pushes mirrored options into the project, the opposite of updateOptionsFromProject, and restores
// the external flags on the way. It can raise a question, because Result Directory leads to
// checkResultsPathOnOpen.
void ChannelBuilder::copyOptionsToProject() {
    const QDomElement options = dovelElement().firstChildElement(QStringLiteral("OPTIONS"));
    const QDomNodeList params = options.elementsByTagName(QStringLiteral("param"));
    for (int i = 0; i < params.size(); ++i) {
        QDomElement param = params.at(i).toElement();
        const QString label = param.attribute(kLabel);
        param.setAttribute(kExternal, templateExternal_.value(label, param.attribute(kExternal)));
        const QString value = param.attribute(kValue);
        if (label == QLatin1String("voltage or current")) {
            const QString mode = cb_window::DriverModeForProject(value);
            if (mode != value)
                configuration_->SetNodeValue(endpointParamNode(11, QStringLiteral("TX")), mode);
            else
                configuration_->SetParamValue(value, 11, QStringLiteral("TX"));
        } else if (label == QLatin1String("TX CCI Ports")) {
            writeOptionToProject(label, value);
            // The port count is a parameter of its own, so it is written along with the list.
            configuration_->SetParamValue(QString::number(cb_window::CciPortCount(value)), 52,
                                          name_);
        } else if (label == QLatin1String("Result Directory")) {
            checkResultsPathOnOpen();
        } else if (QStringList{"slope", "Frequency Range", "driver magnitude", "TX Rterm",
                               "TX Cpad", "RX Rterm", "RX Cpad", "TX IL Ports", "RX IL Ports",
                               "RX CCI Ports"}
                       .contains(label)) {
            // Only the endpoint parameters proper: the channel's swing follows its own editor.
            if (label == QLatin1String("driver magnitude"))
                configuration_->SetNodeValue(endpointParamNode(12, QStringLiteral("TX")), value);
            else
                writeOptionToProject(label, value);
        }
    }
}

// Offers the project's Results path to the builder's Result Directory. Nothing is asked when the
// option is absent or the two texts are equal. After a yes resultsPathTakenAtStart_ records that
// the option was changed here.
void ChannelBuilder::checkResultsPathAtStart() {
    QDomElement option =
        cb_window::FindOptionParam(QStringLiteral("Result Directory"), dovelElement());
    if (option.isNull()) return;
    const QString main = configuration_->GetParamValue(kResultsPathIndex, QString());
    if (main == option.attribute(kValue)) return;
    // Asked while the builder is still being made: the question sits on the window the user
    // launched it from, not at the corner of the screen where a hidden window would put it.
    QWidget* asking = isVisible() || !parentWidget() ? this : parentWidget()->window();
    if (prompts_->AskYesNo(asking, tr("Update Channel Builder Results Path"),
                           resultsPathQuestion(main), false)) {
        option.setAttribute(kValue, main);
        resultsPathTakenAtStart_ = true;
    }
}

// Unlike checkResultsPathAtStart, this skips an empty project path and compares it after
// SubstituteSplit. When the hook is set, it takes over from there.
void ChannelBuilder::checkResultsPathOnOpen() {
    const QDomElement option =
        cb_window::FindOptionParam(QStringLiteral("Result Directory"), dovelElement());
    const QString main = configuration_->GetParamValue(kResultsPathIndex, QString());
    if (main.isEmpty() || configuration_->SubstituteSplit(main, 1) == option.attribute(kValue))
        return;
    if (MainResultsPathSyncHook()) {
        MainResultsPathSyncHook()(main, true, false);
        return;
    }
    // Without a main window the question it would ask is asked here.
    if (prompts_->AskYesNo(this, tr("Update Channel Builder Results Path"),
                           resultsPathQuestion(configuration_->SubstituteSplit(main, 1)), true))
        syncResultsPath(main, false, false);
}

// Sends an edited directory row to the project and returns true, which ends simOptionChanged; any
// other row gives false. rowNames and attributes run in parallel, so they must keep the same
// order: Linux Work Directory, at 1, goes to linux_work_directory.
bool ChannelBuilder::handleDirectoryRow(QTreeWidgetItem* row, const QString& text) {
    static const QStringList rowNames{"veldra_workdir", "Linux Work Directory",
                                      "Windows Mapped Result Directory",
                                      "Windows Mapped Work Directory"};
    static const QStringList attributes{"veldra_workdir(~)", "linux_work_directory",
                                        "windows_mapped_results_path",
                                        "windows_mapped_work_directory"};
    const QString name = row->text(0);
    if (name == QLatin1String("Result Directory")) {
        syncResultsPath(text, true, false);
        return true;
    }
    if (name == QLatin1String("veldra_workdir") ||
        row->data(1, Qt::WhatsThisRole).toString() == QLatin1String("Working Directory")) {
        configuration_->SetEnvironmentAttribute(QStringLiteral("veldra_workdir"), text);
        return true;
    }
    const int index = rowNames.indexOf(name);
    // Position 0, veldra_workdir, has been dealt with above, and -1 means no such row, so both are
    // left out.
    if (index > 0) {
        configuration_->SetEnvironmentElementAttribute(QStringLiteral("linux_tolvar"),
                                                       attributes[index], text);
        return true;
    }
    return false;
}

// Works in both directions. With fromBuilder the builder's path is offered to the project, and a
// no changes nothing there; otherwise the path goes into the builder's own row and option.
// Backslashes become slashes first, so that the path is compared and stored in one form.
void ChannelBuilder::syncResultsPath(const QString& path, bool fromBuilder, bool mapped) {
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (fromBuilder) {
        const QString main = configuration_->SubstituteSplit(
            configuration_->GetParamValue(kResultsPathIndex, QString()), 1);
        if (slashed == main) return;
        if (!prompts_->AskYesNo(
                this, tr("Update Veldra Results Path?"),
                tr("Would you like to update Veldra results path to the same location?"), true))
            return;
        if (MainResultsPathSyncHook())
            MainResultsPathSyncHook()(slashed, false, false);
        else
            configuration_->SetParamValue(slashed, kResultsPathIndex, QString());
        return;
    }
    // On Linux the mapped flag has no effect and Result Directory is used.
    const QString label = mapped && !harlo::IsRunningOnLinux()
                              ? QStringLiteral("Windows Mapped Result Directory")
                              : QStringLiteral("Result Directory");
    QTreeWidget* tree = form_->optionsTree;
    // With signals on, setText would report an edit, which could lead through simOptionChanged and
    // handleDirectoryRow back into this function with a question to the user. As nothing is
    // reported, SetOptionValue stores the value instead. If the row is absent, neither is changed.
    const bool blocked = tree->blockSignals(true);
    const QList<QTreeWidgetItem*> rows =
        tree->findItems(label, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (!rows.isEmpty()) {
        rows.first()->setText(1, slashed);
        cb_window::SetOptionValue(dovelElement(), label, slashed);
    }
    tree->blockSignals(blocked);
}

// Makes the result folder on disk and returns the option's value, or an empty string when the
// option is absent or the folder cannot be made. Which option applies depends on synthesisMode_
// and the platform.
QString ChannelBuilder::prepareResultDirectory() {
    const QString label =
        cb_window::ResultDirectoryOption(synthesisMode_, harlo::IsRunningOnLinux());
    QDomElement option = cb_window::FindOptionParam(label, dovelElement());
    if (option.isNull()) return {};
    if (option.attribute(kValue).isEmpty()) {
        const QString work = configuration_->workDirectory();
        const QString base =
            QFileInfo(configuration_->projectFilePath()).fileName().section(QLatin1Char('.'), 0, 0);
        option.setAttribute(
            kValue, cb_window::DefaultResultDirectory(work, configuration_->projectFilePath()));
        logger_->info()->Write(
            QStringLiteral("Setting result directory to : %1/CB_results_%2\n").arg(work, base));
    }
    const QString value = option.attribute(kValue);
    // The resolved path is used only to make the folder; the option keeps its unresolved form,
    // such as one starting with "~". mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(configuration_->ResolveWorkDirPath(value, 1))) {
        logger_->error()->Write(QStringLiteral("Failed to create directory path '") + value +
                                QStringLiteral("'"));
        return {};
    }
    QString slashed = value;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "D:\res" becomes "D:/res/" in the option, so that a file name can be put straight after it.
    if (!slashed.endsWith(QLatin1Char('/')))
        option.setAttribute(kValue, slashed + QLatin1Char('/'));
    return option.attribute(kValue);
}

// The directory options are read afresh on each call, so an edit to them counts from the next
// conversion on.
QString ChannelBuilder::toLinuxPath(const QString& path) const {
    return cb_window::ToLinuxPath(path, cb_window::ReadDirectoryOptions(dovelElement()));
}

QString ChannelBuilder::toWindowsMappedPath(const QString& path) const {
    return cb_window::ToWindowsMappedPath(path, cb_window::ReadDirectoryOptions(dovelElement()),
                                          harlo::IsRunningOnLinux());
}
