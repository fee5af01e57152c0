/*
 * Ties a KESTR case to its settings panel: it offers the output folder as a table cell, fills the
 * bus and signal group choices from the platform file, and starts engine runs. The case is read
 * from the shared settings on each use, because choosing another signal group replaces it. A
 * single run saves the project, checks the case, finds the engine and converts the project into
 * engine input; a split run branches off after the save and asks for a range instead. Both start
 * through one method that sets earlier results aside first and settles them when the process ends.
 */
#include "kestr/plugin/KestrSettingsModel.h"

#include "engine_runs/CommandParamsAndSplit.h"
#include "engine_runs/ConverterLaunch.h"
#include "engine_runs/widgets/CommandParamsAndSplitPanel.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/SplitVariableReferences.h"
#include "framework/SplitVariablesTable.h"
#include "framework/UsageReporter.h"
#include "framework/XmlHelpers.h"
#include "kestr/KestrData.h"
#include "kestr/KestrEarlierResults.h"
#include "kestr/KestrPlatformFile.h"
#include "kestr/KestrRunEnd.h"
#include "kestr/KestrSettingsData.h"
#include "kestr/SignalGrpTable.h"
#include "kestr/plugin/KestrBatchFilesDlg.h"
#include "kestr/plugin/KestrEngineLaunch.h"
#include "kestr/plugin/KestrPlugin.h"
#include "kestr/plugin/KestrResults.h"
#include "kestr/plugin/KestrSettingsPanel.h"
#include "kestr/plugin/SignalGroupTablePanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDataWidgetMapper>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDomElement>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

namespace kestr {
namespace {

// One runner for the whole process, made on first use. While it is empty, the dialogs that consult
// it run their own exec().
DialogRunner& Runner() {
    static DialogRunner runner;
    return runner;
}

// The split range of a split run within 1..count: "first:last", or empty when cancelled.
QString AskSplitRange(QWidget* parent, int count) {
    auto params = harlo::CommandParamsAndSplit::create();
    for (harlo::CommandParamsAndSplit::Bounded* bound : {&params->splitStart, &params->splitEnd}) {
        bound->minimum = 1;
        // A count of 0 would give the impossible range 1..0; raised to 1 it becomes 1..1.
        bound->maximum = std::max(1, count);
    }
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("KESTR multi-splits run"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* panel = new harlo::CommandParamsAndSplitPanel(
        params, nullptr, harlo::CommandParamsAndSplitPanel::SplitRange);
    layout->addWidget(panel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, panel]() {
        // Moves what is still in the edit fields into params before the dialog closes, since the
        // range is read from params and not from the fields.
        panel->mapper()->submit();
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    const int result = Runner() ? Runner()(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return QString();
    // A start of 2 and an end of 5 give "2:5". The text is never empty here, so an empty one can
    // stand for cancelled.
    return QStringLiteral("%1:%2").arg(params->splitStart.value).arg(params->splitEnd.value);
}

// Whether the installed engine may run in place of the project's refused one; No by default.
bool AskRunInstalledEngine(QWidget* parent, const QString& refusal, const QString& installed) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("KESTR Engine"),
                    QStringLiteral("%1.\n\nRun the installed KESTR engine\n%2\ninstead?")
                        .arg(refusal, QDir::toNativeSeparators(installed)),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Pressing Enter without reading must not start another engine than the project's own.
    box.setDefaultButton(QMessageBox::No);
    const int answer = Runner() ? Runner()(box) : box.exec();
    return answer == QMessageBox::Yes;
}

QString ResolvedFolder(const QString& path) {
    return Configuration::instance()->ResolveWorkDirPath(path, 1);
}

// The folders missing before a run made its output folder. A run that does not start takes
// them away again, deepest first and only while empty, so it leaves no empty results folder;
// a folder that was there before is never touched.
class FoldersMadeForRun {
public:
    // Has to be built before the output folder is created, or nothing is found missing. With only
    // /p present, /p/a/b records /p/a/b and then /p/a, which is the order in which they can be
    // removed.
    explicit FoldersMadeForRun(const QString& folder) {
        QString path = QDir::cleanPath(QDir(folder).absolutePath());
        while (!QFileInfo::exists(path)) {
            missing_ << path;
            const QString parent = QFileInfo(path).absolutePath();
            // The root is its own parent, so this ends the climb even if no folder on the way
            // exists.
            if (parent == path) break;
            path = parent;
        }
    }
    ~FoldersMadeForRun() {
        if (kept_) return;
        // rmdir refuses a folder that holds something. Its parents then hold something as well, so
        // the first refusal ends the loop.
        for (const QString& folder : missing_)
            if (!QDir().rmdir(folder)) break;
    }
    // A copy would remove the folders a second time, even for a run whose original was told to
    // keep them.
    FoldersMadeForRun(const FoldersMadeForRun&) = delete;
    FoldersMadeForRun& operator=(const FoldersMadeForRun&) = delete;

    // The run started: its folders stay.
    harlo::ExternalProcess* Keep(harlo::ExternalProcess* started) {
        // A null process leaves the folders marked for removal, so a failed start ends like an
        // early return. The pointer is handed through so that a return statement can wrap the
        // start.
        kept_ = started != nullptr;
        return started;
    }

private:
    QStringList missing_;
    bool kept_ = false;
};

}  // namespace

// Applies to every model in the process, and an empty runner brings back the ordinary exec().
void KestrSettingsModel::SetDialogRunner(DialogRunner runner) {
    Runner() = std::move(runner);
}

// The logger is copied into the base and not moved, because results_ is built from the same
// parameter afterwards.
KestrSettingsModel::KestrSettingsModel(std::shared_ptr<KestrSettingsData> settings, QObject* parent,
                                       std::shared_ptr<harlo::Logger> logger)
    : QAbstractTableModel(parent),
      harlo::LoggableObject(logger),
      settings_(std::move(settings)),
      results_(std::make_unique<KestrResults>(logger)) {}

KestrSettingsModel::~KestrSettingsModel() = default;

// Null when the model's parent is not a settings panel, so users of the result have to test it.
KestrSettingsPanel* KestrSettingsModel::Panel() const {
    return dynamic_cast<KestrSettingsPanel*>(parent());
}

KestrPlugin* KestrSettingsModel::Plugin() const {
    return settings_ ? settings_->plugin() : nullptr;
}

// The test for work that needs the framework: it logs the reason when it gives null.
// ProjectFilePath and OutputFolderPath make the same test silently, since they have an answer for
// the unbound case.
KestrPlugin* KestrSettingsModel::BoundPlugin() const {
    KestrPlugin* plugin = Plugin();
    if (plugin && plugin->framework()) return plugin;
    logger_->error()->Write(QStringLiteral("Kestr plugin was not initialized properly.\n"));
    return nullptr;
}

// A valid parent is a cell, and cells of a table have no children, hence 0 there.
int KestrSettingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

int KestrSettingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 8;
}

QVariant KestrSettingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !settings_ || index.row() != 0) return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Column 7 is the only one with a value, the output folder; the other columns answer with
        // an empty variant.
        if (index.column() == 7 && settings_->caseData())
            return OutputFolderOrDefault(settings_->caseData()->outFile_);
        return QVariant();
    }
    if (role == Qt::ToolTipRole) return QString::number(index.column());
    return QVariant();
}

bool KestrSettingsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() != 0 || index.column() < 0 ||
        index.column() > 7)
        return false;
    // An emptied field is the default folder, shown, stored and used as such.
    if (index.column() == 7 && settings_ && settings_->caseData())
        settings_->caseData()->outFile_ = OutputFolderOrDefault(value.toString());
    // Sent after the default has replaced an emptied text, so a view that reads the cell again
    // shows the folder actually stored.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags KestrSettingsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags base = QAbstractTableModel::flags(index);
    if (index.isValid()) base |= Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return base;
}

QString KestrSettingsModel::ProjectFilePath() const {
    KestrPlugin* plugin = Plugin();
    if (!plugin || !plugin->framework()) return QString();
    return plugin->framework()->projectFilePath();
}

QString KestrSettingsModel::ResultFile() const {
    return results_->resultFile();
}

// Works out the path without creating the output folder. A relative folder is taken from the
// project's folder: "res/" with the project /w/p.xml gives /w/res. While a bound framework has no
// project path yet, the result stays relative.
QString KestrSettingsModel::OutputFolderPath() {
    QString folder;
    // The case's output folder is the folder of its OUT_FILE line: what the section stores and
    // where the engine writes.
    if (settings_ && settings_->caseData()) folder = settings_->caseData()->outFile_;
    folder = OutputFolderOrDefault(folder);
    KestrPlugin* plugin = Plugin();
    const bool bound = plugin && plugin->framework();
    if (QFileInfo(folder).isRelative()) {
        if (bound) {
            const QString project = ProjectFilePath();
            if (!project.isEmpty())
                folder = QFileInfo(project).absoluteDir().absoluteFilePath(folder);
        } else {
            // Kept in a member so that repeated calls give the same place; the temporary folder is
            // removed together with the model.
            if (!scratch_) scratch_ = std::make_unique<QTemporaryDir>();
            // If the temporary folder could not be made, the home folder serves as the base.
            const QString base = scratch_->isValid() ? scratch_->path() : QDir::homePath();
            folder = QDir(base).absoluteFilePath(folder);
        }
    }
    // An OUT_FILE folder keeps the separator before its file stem ("custom/").
    return QDir::cleanPath(folder);
}

// Creates nothing. When the output folder does not exist yet, the project's folder is given in its
// place, and without a project the path of the output folder is returned as it is.
QString KestrSettingsModel::ResultsStartFolder() {
    const QString folder = ResolvedFolder(OutputFolderPath());
    if (QFileInfo(folder).isDir()) return folder;
    const QString project = ProjectFilePath();
    return project.isEmpty() ? folder : QFileInfo(project).absolutePath();
}

// Unlike OutputFolderPath this creates the folder, with any parents it lacks. An empty result
// means it could not be made, and RunCase and ResultsFolderToClean both test for that.
QString KestrSettingsModel::OutputFolder() {
    QString folder = OutputFolderPath();
    KestrPlugin* plugin = Plugin();
    const bool bound = plugin && plugin->framework();
    if (!QDir().mkpath(ResolvedFolder(folder))) {
        logger_->error()->Write(QStringLiteral("faild to create path: '%1'\n").arg(folder));
        folder.clear();
    }
    if (settings_ && !bound)
        logger_->error()->Write(QStringLiteral("Kestr plugin was not initialized properly.\n"));
    return folder;
}

void KestrSettingsModel::SetOutputFolder(const QString& folder) {
    if (!settings_ || !settings_->caseData()) return;
    // Stored before the folder is made, so the choice stays in the case even if creating it fails.
    settings_->caseData()->outFile_ = folder;
    if (!QDir().mkpath(ResolvedFolder(folder)))
        logger_->fatal()->Write(QStringLiteral("Can't create folder %1").arg(folder));
}

void KestrSettingsModel::UpdateView() {
    KestrSettingsPanel* panel = Panel();
    const std::shared_ptr<KestrData> kase = settings_ ? settings_->caseData() : nullptr;
    const std::shared_ptr<KestrPlatformFile> platform =
        settings_ ? settings_->platformFile() : nullptr;
    // All three are needed, and the test comes before ClearAll so that an incomplete state leaves
    // the panel as it was.
    if (!panel || !kase || !platform) return;
    panel->ClearAll();
    logger_->debug()->Write(
        QStringLiteral(
            "KestrSettingsModel::UpdateView called with kestr_date bus: '%1' signals: '%2'\n")
            .arg(kase->bus_, kase->group_));
    // Filling the boxes changes their selection. Blocked, those changes are not taken for choices
    // of the user, which could swap the case in the middle of the update.
    panel->BlockSelectionSignals(true);
    QComboBox* buses = panel->busCombo();
    QComboBox* groups = panel->signalGroupCombo();
    buses->clear();
    buses->addItems(platform->BusNames());
    // A platform file that offers no bus still leaves the case's own name to select, and the same
    // holds for the groups below.
    if (buses->count() == 0) buses->addItem(kase->bus_);
    groups->clear();
    groups->addItems(platform->SignalGroupNames(kase->bus_));
    if (groups->count() == 0) groups->addItem(kase->group_);
    panel->platformFileEdit()->setText(QDir::toNativeSeparators(platform->path()));
    if (!kase->bus_.isEmpty() && !kase->group_.isEmpty()) {
        // Enters the case under its bus and group, so that choosing the same pair later finds this
        // very object and counts as no change.
        platform->setKestrData(kase->bus_, kase->group_, kase);
        buses->setCurrentText(kase->bus_);
        groups->setCurrentText(kase->group_);
    } else {
        // With either name missing nothing is selected, instead of the first entry that the box
        // picks by itself when filled.
        buses->setCurrentIndex(-1);
        groups->setCurrentIndex(-1);
    }
    RefreshSignalGroupTabs(panel);
    panel->BlockSelectionSignals(false);
}

// A new bus alone does not change the case: kase->bus_ stays until a group is chosen as well. This
// only offers the new bus's groups and opens their list.
void KestrSettingsModel::OnSelectedBusChanged(const QString& bus) {
    const std::shared_ptr<KestrData> kase = settings_ ? settings_->caseData() : nullptr;
    logger_->debug()->Write(
        QStringLiteral("KestrSettingsModel::OnSelectedBusChanged called with parameter name: "
                       "'%3' currently kestr_date bus: '%1' signals: '%2'\n")
            .arg(kase ? kase->bus_ : QString(), kase ? kase->group_ : QString(), bus));
    KestrSettingsPanel* panel = Panel();
    if (!kase || !settings_->platformFile() || !panel) return;
    if (kase->bus_ == bus) {
        logger_->debug()->Write(
            QStringLiteral("KestrSettingsModel::OnSelectedBusChanged no real change\n"));
        return;
    }
    panel->BlockSelectionSignals(true);
    QComboBox* groups = panel->signalGroupCombo();
    groups->clear();
    groups->addItems(settings_->platformFile()->SignalGroupNames(bus));
    // Filling an empty box selects its first entry. Without this reset, picking that first group
    // would be no change of index.
    groups->setCurrentIndex(-1);
    panel->BlockSelectionSignals(false);
    // The panel may be replaced before the timer fires.
    QPointer<QComboBox> guarded(groups);
    QTimer::singleShot(200, groups, [guarded]() {
        if (!guarded) return;
        guarded->setFocus();
        guarded->showPopup();
    });
}

void KestrSettingsModel::OnSelectedSignalGroupChanged(const QString& bus, const QString& group) {
    std::shared_ptr<KestrData> kase = settings_ ? settings_->caseData() : nullptr;
    logger_->debug()->Write(
        QStringLiteral("KestrSettingsModel::OnSelectedSignalGroupChanged called with parameter "
                       "bus: '%4' name: '%3'; currently kestr_date bus: '%1' signals: '%2'\n")
            .arg(kase ? kase->bus_ : QString(), kase ? kase->group_ : QString(), group, bus));
    KestrSettingsPanel* panel = Panel();
    const std::shared_ptr<KestrPlatformFile> platform =
        settings_ ? settings_->platformFile() : nullptr;
    if (!kase || !platform || !panel) return;
    // Compared by object and not by names: the same object means the choice is already the current
    // case.
    std::shared_ptr<KestrData> candidate = platform->getKestrData(bus, group, true);
    if (candidate && candidate == kase) {
        logger_->debug()->Write(
            QStringLiteral("KestrSettingsModel::OnSelectedSignalGroupChanged no real change,\n"));
        return;
    }
    if (candidate) {
        logger_->debug()->Write(QStringLiteral("KestrSettingsModel::OnSelectedSignalGroupChanged "
                                               "found cached kestr_date bus: '%1' signals: '%2'\n")
                                    .arg(candidate->bus_, candidate->group_));
    } else {
        candidate = std::make_shared<KestrData>(logger_);
        const bool filled = platform->PopulateKestrData(bus, group, candidate);
        logger_->debug()->Write(
            QStringLiteral("KestrSettingsModel::OnSelectedSignalGroupChanged new created and "
                           "populated kestr_date bus: '%1' signals: '%2'\n")
                .arg(bus, group));
        // A case that could not be filled is dropped; the settings then keep the current case and
        // only the tabs are rebuilt.
        if (!filled) candidate.reset();
    }
    if (candidate) {
        // Carries the rise and fall files over to the chosen group, so the user need not enter
        // them again. It overwrites what a cached case held for the matching rows.
        if (panel->keepStepResponses()) {
            for (int type = 0; type < 32; ++type) {
                const auto from = kase->table(type);
                const auto to = candidate->table(type);
                // A table type that either case lacks has no counterpart to copy between.
                if (!from || !to) continue;
                // Rows are matched by their type, not by position. If a type occurs twice in the
                // old table, the later row wins.
                QMap<QString, SignalGrpRow> byName;
                for (const SignalGrpRow& row : from->rows()) byName.insert(row.type, row);
                for (SignalGrpRow& row : to->rows()) {
                    const auto found = byName.constFind(row.type);
                    // A row without a namesake in the old case keeps its own files.
                    if (found == byName.constEnd()) continue;
                    row.riseFile = found->riseFile;
                    row.fallFile = found->fallFile;
                }
            }
            candidate->CopyAliasesFrom(*kase);
        }
        // Has to come before the tabs are refreshed, because RefreshSignalGroupTabs reads the case
        // from the settings again.
        settings_->setCaseData(candidate);
        platform->setKestrData(candidate->bus_, candidate->group_, candidate);
    }
    RefreshSignalGroupTabs(panel);
    // The chosen case has its own output folder, so column 7 must be read again.
    emit dataChanged(index(0, 7), index(0, 7));
}

void KestrSettingsModel::RefreshSignalGroupTabs(KestrSettingsPanel* panel) {
    if (!panel) return;
    const std::shared_ptr<KestrData> kase = settings_ ? settings_->caseData() : nullptr;
    if (!kase) return;
    // The old tabs go first, so a case without tables does not stay under the tabs of the previous
    // one.
    panel->ReplaceTabsPanel(nullptr);
    // An unfinished choice of bus or group also gets its tabs panel; the warning is only for a
    // named group whose tables are missing.
    if (kase->bus_.isEmpty() || kase->group_.isEmpty() || kase->HasTables()) {
        panel->ReplaceTabsPanel(new SignalGroupTabsPanel(kase, panel, logger_));
    } else {
        const auto platform = settings_->platformFile();
        logger_->warning()->Write(
            QStringLiteral("Platform file %1 has no signal group tables for bus:'%2', "
                           "signal_group:'%3'.\n")
                .arg(platform ? platform->path() : QStringLiteral("'not defined'"), kase->bus_,
                     kase->group_));
    }
}

// Does not test the plugin, so callers must have got past BoundPlugin() first.
bool KestrSettingsModel::SaveProject() {
    KestrPlugin* plugin = Plugin();
    if (plugin->framework()->saveProject()) return true;
    logger_->error()->Write(QStringLiteral("Failed to save project.\n"));
    return false;
}

void KestrSettingsModel::PopulateConfigFile(const QString& path) {
    LoadIntoPlugin(&KestrPlugin::loadConfigFile, path, QStringLiteral("PopulateConfigFile"));
}

void KestrSettingsModel::PopulatePlatformFile(const QString& path) {
    LoadIntoPlugin(&KestrPlugin::loadPlatformFile, path, QStringLiteral("PopulatePlatformFile"));
}

// Shared by the configuration and platform file loads, which differ only in the plugin method
// passed in and the name used in the log. A failed save is logged and the load still goes on,
// whereas RunCase stops there.
void KestrSettingsModel::LoadIntoPlugin(bool (KestrPlugin::*load)(const QString&),
                                        const QString& path, const QString& what) {
    KestrPlugin* plugin = BoundPlugin();
    if (!plugin) return;
    SaveProject();
    // The copy of the logger outlives this model: a successful load deletes it later.
    const std::shared_ptr<harlo::Logger> log = logger_;
    if (!(plugin->*load)(path)) log->error()->Write(QStringLiteral("Failed to %1.\n").arg(what));
}

// Both texts go into the message: the button's name appears at its start and again in the closing
// advice, and the consequence completes the sentence between them.
bool KestrSettingsModel::CaseLoadedFor(const QString& button, const QString& consequence) {
    if (settings_ && settings_->caseData()) return true;
    ShowAndLogProblem(
        logger_, QStringLiteral("KESTR %1::No KESTR case is loaded, so %2. Load one first: in "
                                "Step 1, press Load Config to read a KESTR configuration file, or "
                                "Browse beside Platform File to choose a platform file; then "
                                "press %1 again.\n")
                     .arg(button, consequence));
    return false;
}

// Gives the started process, or null when no run was started. Every return after the output folder
// was made passes through the destructor of made, which clears away folders that were created for
// nothing.
harlo::ExternalProcess* KestrSettingsModel::RunCase() {
    // Runs on the pool so that the start does not wait for the usage report.
    QThreadPool::globalInstance()->start([]() { harlo::ReportUsage(QStringLiteral("KESTR")); });
    KestrPlugin* plugin = BoundPlugin();
    if (!plugin) return nullptr;
    if (!CaseLoadedFor(QStringLiteral("Run Case"), QStringLiteral("there is nothing to run")))
        return nullptr;
    const std::shared_ptr<KestrData> kase = settings_->caseData();
    // Running an old project file on disk would run a case the user no longer sees.
    if (!SaveProject()) return nullptr;
    const QString project = ProjectFilePath();
    const QString projectFolder = QFileInfo(project).absolutePath();
    // Must stand before OutputFolder(), which creates the folder; afterwards none would be seen as
    // missing.
    FoldersMadeForRun made(ResolvedFolder(OutputFolderPath()));
    const QString outputFolder = OutputFolder();

    QDomDocument document;
    int mode = 1;
    // Stays false when the project cannot be read or has no PELIX element, and the run then
    // continues as a single one.
    bool splitRun = false;
    if (harlo::ReadEncryptedXmlFile(project, logger_, document, mode) &&
        !document.documentElement().isNull()) {
        const QDomElement pelix = document.documentElement().firstChildElement("PELIX");
        // The element is searched as text, so a variable reference at any depth, in an attribute
        // or in content, makes this a split run.
        if (!pelix.isNull())
            splitRun = !harlo::FindVariableReferences(harlo::DomNodeToString(pelix)).empty();
    }
    if (splitRun) {
        harlo::SplitVariablesTable table;
        table.setLogger(logger_);
        table.ReadFromElement(document.documentElement());
        const int count = table.VariableCount() > 0 ? table.SplitCount() : 0;
        const QString range = AskSplitRange(qobject_cast<QWidget*>(parent()), count);
        if (range.isEmpty()) {
            logger_->info()->Write(QStringLiteral("KESTR multi-splits run was not started.\n"));
            return nullptr;
        }
        // No engine input is passed, as this path converts nothing itself; the start then has no
        // file to remove afterwards.
        return made.Keep(StartWithEarlierResultsAside(
            [&] { return startKestrSplitRun(project, range, logger_); }));
    }

    // Only the part before the first dot counts: "case.v2.xml" gives "case" and the input
    // kestrxml_case.kxmle.
    const QString baseName = QFileInfo(project).fileName().section(QLatin1Char('.'), 0, 0);
    const QString input = QStringLiteral("%1/kestrxml_%2.kxmle").arg(outputFolder, baseName);
    // OutputFolder() gives an empty text when it could not create the folder, and the converter
    // needs a place to write to.
    if (outputFolder.isEmpty() || !QFileInfo(outputFolder).isDir()) {
        logger_->error()->Write(
            QStringLiteral("Results folder %1 doesn't exist.\n").arg(outputFolder));
        logger_->error()->Write(
            QStringLiteral("Prerun Kestr Simulation Check failed. No simulation run.\n"));
        return nullptr;
    }
    if (!kase->Validate()) {
        logger_->error()->Write(
            QStringLiteral("Prerun Kestr Simulation Check failed. No simulation run.\n"));
        return nullptr;
    }
    // The engine first: without one, converting would only blame the converter.
    QString refusal;
    // An empty program has two meanings, told apart by the refusal: with a text the project's
    // engine was turned down, without one no engine was found.
    QString program = resolveKestrProgram(logger_, &refusal);
    if (program.isEmpty() && !refusal.isEmpty()) {
        // The project's engine was refused; the installed one runs in its place only when the
        // user says so here.
        const QString installed = kestrInstalledProgram();
        // With no installed engine either, program stays empty and the message further down gives
        // the refusal as the reason.
        if (!installed.isEmpty()) {
            if (!AskRunInstalledEngine(qobject_cast<QWidget*>(parent()), refusal, installed)) {
                logger_->error()->Write(
                    QStringLiteral("The installed KESTR engine %1 was not run in its place.\n")
                        .arg(installed));
                logger_->error()->Write(QStringLiteral("No KESTR run was started.\n"));
                return nullptr;
            }
            logger_->warning()->Write(
                QStringLiteral("KESTR runs with the installed engine %1, as answered.\n")
                    .arg(installed));
            program = installed;
        }
    }
    if (program.isEmpty()) {
        ShowAndLogProblem(logger_, kestrEngineMissingText(refusal));
        logger_->error()->Write(QStringLiteral("No KESTR run was started.\n"));
        return nullptr;
    }
    // The start below needs the finished input file; any exit code but 0 ends the run here, before
    // earlier results are moved.
    if (harlo::runProjectConverter(
            project, input, {QStringLiteral("-t"), QStringLiteral("PELIX"), QStringLiteral("-b")},
            QStringLiteral("Conversion from HARLO to KESTR xml"), logger_, projectFolder) != 0)
        return nullptr;
    // On a failed start the engine input is removed inside the call, before made is destroyed, so
    // a folder created for this run can be empty again by then and be taken away.
    return made.Keep(StartWithEarlierResultsAside(
        [&] { return startKestrEngine(program, input, projectFolder, logger_); }, input));
}

namespace {

// The engine input the converter wrote; removed later only while it is still that file.
struct MadeFile {
    QString path;
    // Device and inode together identify the file itself, so another file moved to the same path
    // is told apart from it.
    quint64 device = 0;
    quint64 inode = 0;
    bool made = false;
};

// lstat does not follow links, so a symbolic link at the path is not a regular file and is never
// marked as made. An empty or missing path leaves the mark off too.
MadeFile NoteMadeFile(const QString& path) {
    MadeFile file;
    file.path = path;
    struct stat info {};
    if (!path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0 &&
        S_ISREG(info.st_mode)) {
        file.device = quint64(info.st_dev);
        file.inode = quint64(info.st_ino);
        file.made = true;
    }
    return file;
}

// Looks at the path again right before removing it: a file that has since been replaced by
// another, or by a link, stays.
void RemoveMadeFile(const MadeFile& file) {
    if (!file.made) return;
    struct stat info {};
    const QByteArray native = QFile::encodeName(file.path);
    if (::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
        quint64(info.st_dev) == file.device && quint64(info.st_ino) == file.inode)
        ::unlink(native.constData());
}

}  // namespace

// Starts the run between two steps that belong together: earlier results are moved aside before
// it, and they are settled once it ends or put back at once if it does not start. An empty
// engineInput means there is no input file to clear away.
harlo::ExternalProcess* KestrSettingsModel::StartWithEarlierResultsAside(
    const std::function<harlo::ExternalProcess*()>& start, const QString& engineInput) {
    // Noted before the start, while the path still holds what the converter has just written.
    const MadeFile input = NoteMadeFile(engineInput);
    // Aside before the start, so a quick engine's results are never taken for earlier ones.
    const std::shared_ptr<KestrEarlierResults> earlier = CleanResultFolder(engineInput);
    harlo::ExternalProcess* process = start();
    // The next result load starts from the run's default file.
    if (process) results_->ClearResultFile();
    if (!process) RemoveMadeFile(input);
    // The engine has read its input by the time it ends, however it ends.
    if (process)
        connect(process, &harlo::ExternalProcess::finished, QCoreApplication::instance(),
                [input] { RemoveMadeFile(input); });
    // Nothing was set aside, so the end of the process needs no settling.
    if (!earlier) return process;
    if (!process) {
        // No results will come from this run, so the earlier ones return at once instead of
        // waiting for an end that never happens.
        earlier->PutBack();
        return nullptr;
    }
    // A weak reference: the connection below owns the object, so it lives on without this model,
    // and SettleEarlierResults can tell when it is gone.
    runEarlier_ = earlier;
    // Queued: whoever shows the run's results reads the folder as the run left it, before
    // anything earlier is put back. The process deletes itself once it ends; the call does not
    // depend on it.
    connect(
        process, &harlo::ExternalProcess::finished, QCoreApplication::instance(),
        [earlier](int exitCode, QProcess::ExitStatus exitStatus) {
            // A crash can still carry an exit code of 0, so both the normal exit and the code are
            // required for success.
            earlier->Finish(exitStatus == QProcess::NormalExit && exitCode == 0);
        },
        Qt::QueuedConnection);
    return process;
}

// Gives the canonical path of a folder that may be cleared, or an empty text. With the project
// /w/p.xml, /w is refused and an existing /w/results is accepted. An empty folder name is no
// refusal, so refused stays untouched for it.
QString KestrSettingsModel::ResultsFolderToClean(const QString& folder, QString* refused) {
    if (folder.isEmpty()) return QString();
    const QFileInfo info(folder);
    // Resolves links and ".." so that the comparisons see the real place under whatever name it
    // was given. It is empty for a folder that does not exist, which is refused as well.
    const QString canonical = info.canonicalFilePath();
    const QString project = ProjectFilePath();
    // Result names are common file types: never clear a folder that holds other work.
    if (info.isSymLink() || canonical.isEmpty() || QDir(canonical).isRoot() ||
        canonical == QDir(QDir::homePath()).canonicalPath() ||
        (!project.isEmpty() && canonical == QFileInfo(project).absoluteDir().canonicalPath())) {
        if (refused) *refused = folder;
        return QString();
    }
    return canonical;
}

// Null when the folder may not be cleaned; the run still starts then, and its results are written
// beside what is already there.
std::shared_ptr<KestrEarlierResults> KestrSettingsModel::CleanResultFolder(
    const QString& engineInput) {
    QString refused;
    const QString folder = ResultsFolderToClean(OutputFolder(), &refused);
    if (!refused.isEmpty())
        logger_->error()->Write(
            QStringLiteral("Result folder %1 is not cleaned: it is not a results folder.\n")
                .arg(QDir::toNativeSeparators(refused)));
    if (folder.isEmpty()) return nullptr;
    // The earlier results go only once the run has written its own.
    return KestrEarlierResults::SetAside(folder, logger_, engineInput);
}

// Passes no place for a refusal, so an unsuitable folder is skipped without a message.
void KestrSettingsModel::PutBackInterruptedResults() {
    // Only looked at: a folder that is not there holds nothing to put back.
    const QString folder = ResultsFolderToClean(OutputFolderPath());
    if (!folder.isEmpty()) KestrEarlierResults::PutBackInterrupted(folder, logger_);
}

// Settles the last run's earlier results without waiting for the queued call. That call still
// follows, so Finish can be reached twice for one run.
KestrEarlierResults::Settled KestrSettingsModel::SettleEarlierResults(bool runSucceeded) {
    const std::shared_ptr<KestrEarlierResults> earlier = runEarlier_.lock();
    // Forgotten at once, so a second call gives an empty answer instead of settling the same run
    // again.
    runEarlier_.reset();
    if (!earlier) return {};
    return earlier->Finish(runSucceeded);
}

// Works without a loaded case, since only the plugin is tested; a failed save is logged and the
// dialog still opens.
void KestrSettingsModel::OpenBatchFiles() {
    if (!BoundPlugin()) return;
    SaveProject();
    QString refusal;
    QString engine = resolveKestrProgram(logger_, &refusal);
    // The dialog shows the engine its scripts name, and the user may change it there.
    if (engine.isEmpty() && !refusal.isEmpty()) {
        engine = kestrInstalledProgram();
        if (!engine.isEmpty())
            logger_->info()->Write(
                QStringLiteral("The batch files name the installed KESTR engine %1.\n")
                    .arg(engine));
    }
    // The engine may still be empty here; the dialog opens all the same. OutputFolder() also
    // creates the folder that is handed over.
    BatchFilesDlg dialog(ProjectFilePath(), harlo::ConverterProgramPath(logger_.get()),
                         OutputFolder(), engine, Panel());
    dialog.exec();
}

}  // namespace kestr
