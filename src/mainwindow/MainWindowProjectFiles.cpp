// The window's project files: New, Open, recent files, the load sequence, Save and Save As,
// the save-changes question, the spreadsheet conversion and the command line's copy.
#include "engine_runs/ExternalProcess.h"
#include "engine_runs/ProjectUpgrade.h"
#include "framework/Configuration.h"
#include "framework/EnterExitGuard.h"
#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/InstallSettings.h"
#include "framework/InstallTemplate.h"
#include "framework/PathHelpers.h"
#include "framework/Preferences.h"
#include "framework/ProjectCopySource.h"
#include "framework/SaveFileWrite.h"
#include "framework/SplitVariablesTable.h"
#include "framework/UsageReporter.h"
#include "link_editors/DOESweepTable.h"
#include "link_editors/GraphicsScene.h"
#include "link_editors/VariablesTableWidget.h"
#include "link_model/Component.h"
#include "link_model/GuiConfiguration.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/OpenAttemptLogger.h"
#include "mainwindow/ProjectFilePrompts.h"
#include "mainwindow/ProjectSave.h"
#include "mainwindow/ResultsTab.h"
#include "mainwindow/WindowPrompts.h"
#include "property_dialogs/PropertyDialog.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/FileDialog.h"
#include "widgets/TypedText.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString kInputFileError = QStringLiteral("Input File Error");
const QString kCopyError = QStringLiteral("Copy Error");
const QString kFailedToSave = QStringLiteral("Failed to save project.\n");

QString ProjectTemplatePath(const std::shared_ptr<harlo::Logger>& logger) {
    return harlo::EncipheredInstallTemplate(QStringLiteral("data/HARLO_template.harloe"),
                                            QStringLiteral("data/HARLO_template.harlo"), logger);
}

QString InstallFolderShown() {
    return QDir::toNativeSeparators(
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath());
}

// The project upgraded by the converter into `folder`, always asked for in the encrypted form
// the project reader takes, so a plain source reads as well. Without a converter installed the
// project is read in its present layout: an encrypted source as it is, a plain one through an
// encrypted copy. Empty when the project cannot be read.
QString UpgradedCopy(const QString& source, QTemporaryDir* folder,
                     const std::shared_ptr<harlo::Logger>& logger) {
    const QString copy =
        folder->isValid()
            ? folder->filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".harloe"))
            : QString();
    if (!harlo::ConverterProgramPath(nullptr).isEmpty()) {
        return harlo::UpgradeProjectFile(source, logger, copy);
    }
    QDomDocument document;
    int mode = harlo::kReadDetect;
    if (!harlo::ReadXmlFile(source, logger, document, mode)) return QString();
    // Said once it is so: a file that cannot be read is not read at all.
    logger->warning()->Write(
        QStringLiteral("HARLO converter is not installed; %1 is read without upgrade.\n")
            .arg(source));
    if (mode == harlo::kReadEncrypted) return source;
    if (copy.isEmpty() ||
        !harlo::SaveStringToFileMaybeEncrypted(document.toString(1), copy, logger, true))
        return QString();
    return copy;
}

void ClearPane(QTreeWidget* tree, bool dropColumns) {
    tree->clear();
    if (dropColumns) tree->setColumnCount(0);
}

}  // namespace

bool MainWindow::ProjectUntouched() const {
    return !unchangedText_.isEmpty() && ProjectStateText() == unchangedText_;
}

void MainWindow::MarkProjectUnchanged() {
    unchangedText_ = ProjectStateText();
}

void MainWindow::NoteUpkeepStart() {
    untouchedBeforeUpkeep_ = ProjectUntouched();
}

void MainWindow::TakeUpkeepAsUnchanged(bool asUnchanged) {
    if (asUnchanged && untouchedBeforeUpkeep_) MarkProjectUnchanged();
    untouchedBeforeUpkeep_ = false;
}

QString MainWindow::ProjectStateText() const {
    // The split table, the DOE rows, the diagram positions and the plug-ins' pages reach the
    // document only when it is saved; written into a copy, their edits count as changes like
    // those of the panes that write the document at once.
    Configuration* configuration = Configuration::instance();
    QDomDocument copy = configuration->document()->cloneNode(true).toDocument();
    if (copy.documentElement().isNull()) return copy.toString(1);
    WriteDiagramPositions(copy);
    harlo::HarloProjectXml* project = configuration->project();
    if (harlo::SplitVariablesTable* table = project ? project->splitVariablesTable() : nullptr)
        table->DumpToDom(copy);
    DOESweepTable::instance(ui_->DOESweepTab)->writeSection(copy);
    for (const ProjectCallback& state : stateCallbacks_) state(copy);
    return copy.toString(1);
}

void MainWindow::WriteDiagramPositions(QDomDocument document) const {
    if (!scene_) return;
    const QDomElement topology =
        document.documentElement().firstChildElement(QStringLiteral("topology"));
    for (QGraphicsItem* item : scene_->items()) {
        if (item->type() != Component::kItemType) continue;
        const QString name = static_cast<Component*>(item)->name();
        for (QDomElement component = topology.firstChildElement(QStringLiteral("component"));
             !component.isNull();
             component = component.nextSiblingElement(QStringLiteral("component"))) {
            if (component.attribute(QStringLiteral("name")) != name) continue;
            component.setAttribute(QStringLiteral("xloc"), QStringLiteral("%1").arg(item->x()));
            component.setAttribute(QStringLiteral("yloc"), QStringLiteral("%1").arg(item->y()));
        }
    }
}

void MainWindow::SetInstallDirVariable() {
    harlo::HarloProjectXml* project = Configuration::instance()->project();
    harlo::SplitVariablesTable* table = project ? project->splitVariablesTable() : nullptr;
    if (!table) return;
    const QString name = QStringLiteral("HARLO_INSTALL_DIR");
    const QString folder =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    table->AddVariableWithValue(folder, name);
    // A project without splits still gets the value its paths may name.
    if (table->SplitCount() == 0 && table->AddVarSplit()) table->AddVariableWithValue(folder, name);
    project->DumpSplitTable();
}

void MainWindow::ShowWrittenProject() {
    QString written = Configuration::instance()->projectFilePath();
    if (QFileInfo(written).suffix().toLower() != QLatin1String("harloe"))
        written += QStringLiteral(".harloe");
    written = QFileInfo(written).absoluteFilePath();
    logger_->info()->Write(QStringLiteral("Project saved to %1\n").arg(written));
    if (written == QFileInfo(projectFileName_).absoluteFilePath()) return;
    // A project read from a plain or legacy file is written beside it; from now on the window
    // works on what it wrote.
    projectFileName_ = written;
    Configuration::instance()->SetProjectFilePath(written);
    setWindowTitle(QStringLiteral("HARLO: ") + written);
    harlo::Preferences::instance()->AddRecentFile(written);
    updateRecentFilesMenu();
}

bool MainWindow::AskToSaveChanges() {
    // A value still being typed is a change like any other.
    harlo::CommitTypedText(this);
    if (projectFileName_.isEmpty() || ProjectUntouched()) return true;
    const int answer = saveChangesDialog();
    // A save that failed must not be followed by dropping the project.
    return answer != QMessageBox::Cancel && !(answer == QMessageBox::Save && lastSaveFailed_);
}

int MainWindow::saveChangesDialog() {
    lastSaveFailed_ = false;
    const int answer = harlo::projectFilePrompts().AskSaveChanges();
    if (answer == QMessageBox::Save && !saveProject()) {
        lastSaveFailed_ = true;
        logger_->error()->Write(kFailedToSave);
    }
    return answer;
}

void MainWindow::fileNew() {
    if (!AskToSaveChanges()) return;
    ui_->messageBox->clear();
    const QStringList recent = harlo::Preferences::instance()->recentFiles();
    const QString startFolder = recent.isEmpty() ? QString() : QFileInfo(recent.first()).path();
    // A save box: the new project is a file to be written. Replacing an existing one is asked
    // below, in the words of that case, so the box does not ask too.
    FileDialog dialog(this, QString(), QString(), QString());
    QString name = dialog.getSaveFileName(tr("New Project: Save As"), startFolder,
                                          tr("HARLO Files (*.harloe)"), nullptr,
                                          QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return;
    harlo::Preferences::instance()->SetFileMapDefault(QStringLiteral("Specify a filename"),
                                                      QFileInfo(name).path());
    if (QFileInfo(name).suffix() != QLatin1String("harloe")) name += QStringLiteral(".harloe");
    // The chooser takes existing names too; a project there is not replaced unasked.
    if (QFileInfo::exists(name) &&
        !prompts_->AskYesNo(this, tr("Replace Project"),
                            tr("%1 already exists. Do you want to replace it with a new project "
                               "made from the template?")
                                .arg(QDir::toNativeSeparators(name)))) {
        logger_->info()->Write(QStringLiteral("New project not made: %1 was kept.\n").arg(name));
        return;
    }
    const QString templatePath = ProjectTemplatePath(logger_);
    if (templatePath.isEmpty()) {
        logger_->error()->Write(
            QStringLiteral("The project template data/HARLO_template.harloe (or the plain "
                           "data/HARLO_template.harlo) is missing from the installation folder "
                           "%1.\n")
                .arg(InstallFolderShown()));
    }
    cleanMainWindow();
    projectFileName_.clear();
    if (QFileInfo::exists(name) && !QFileInfo(name).isWritable()) {
        CloseEmptiedProject();
        prompts_->ShowCritical(this, kCopyError,
                               QStringLiteral("Can not remove file %1").arg(name));
        return;
    }
    if (templatePath.isEmpty() || !harlo::CopyFileSafely(templatePath, name)) {
        CloseEmptiedProject();
        prompts_->ShowCritical(this, kCopyError,
                               QStringLiteral("Can not copy HARLO template to specified file"));
        return;
    }
    QFile::setPermissions(name, QFile::permissions(name) | QFileDevice::WriteOwner);
    projectFileName_ = name;
    restoreColumnViewChoice();
    ui_->actionMultiColumnView->setEnabled(Configuration::instance()->columnCount() > 1);
    setDefaultColumnAction_->setEnabled(false);
    harlo::Preferences::instance()->SetDefaultColumn(QStringLiteral("1"));
    readInputFile(true);
}

void MainWindow::openFileDialog() {
    fileOpen(true, QString());
}

void MainWindow::fileOpen(bool openFileDialog, QString newFileName) {
    if (!AskToSaveChanges()) return;
    const QString startFolder =
        projectFileName_.isEmpty() ? QString() : QFileInfo(projectFileName_).path();
    ui_->messageBox->clear();
    QString name = newFileName;
    if (openFileDialog) {
        FileDialog dialog(this, QString(), QString(), QString());
        name = dialog.getOpenFileName(tr("Open HARLO Input"), startFolder,
                                      tr("HARLO File(*.harloe *.harlo);;VELDRA XML (*.xmle)"));
    }
    if (name.isEmpty()) return;
    if (!QFileInfo::exists(name)) {
        prompts_->ShowCritical(this, kInputFileError,
                               QStringLiteral("HARLO input file %1 does not exist.").arg(name));
        return;
    }
    const QString previous = projectFileName_;
    projectFileName_ = name;
    readInputFile(false);
    // A load that stopped before the window was cleaned leaves the open project as it was.
    if (!loadReachedClean_) projectFileName_ = previous;
}

void MainWindow::openRecentFile(const QString& path) {
    if (!QFileInfo::exists(path)) {
        prompts_->ShowCritical(this, kInputFileError, QStringLiteral("File does not exist."));
        return;
    }
    // Every kind the window loads and lists here after a load: a plain project opened once
    // opens again from the list that shows it.
    static const QStringList opened{QStringLiteral("harloe"), QStringLiteral("harlo"),
                                    QStringLiteral("xmle"), QStringLiteral("xml")};
    if (!opened.contains(QFileInfo(path).suffix())) {
        prompts_->ShowCritical(this, kInputFileError, QStringLiteral("Not an HARLO input file."));
        return;
    }
    fileOpen(false, path);
}

void MainWindow::updateRecentFilesMenu() {
    recentFilesMenu_->clear();
    for (const QString& path : harlo::Preferences::instance()->recentFiles()) {
        if (!QFileInfo::exists(path)) continue;
        QAction* action = recentFilesMenu_->addAction(path);
        connect(action, &QAction::triggered, this, [this, path] { openRecentFile(path); });
    }
}

void MainWindow::openProjectFile(const QString& path) {
    fileOpen(false, path);
}

bool MainWindow::ConvertFromXsl(QString filename, std::shared_ptr<harlo::Logger> logger) {
    // The spreadsheet tool is a script in a site folder named by the installation.
    const QString site = harlo::InstallSetting(QStringLiteral("tarsa/site_folder")).toString();
    const QString script = site.isEmpty() ? QString() : QDir(site).filePath("run_tarsa.py");
    const QString program = QFileInfo(script).canonicalFilePath();
    if (program.isEmpty()) {
        logger->fatal()->Write(
            QStringLiteral("Open File::Can't find Tarsa executable installed.\n"));
        return false;
    }
    auto* process = new harlo::ExternalProcess(nullptr);
    process->setProgram(program);
    process->setLogger(logger);
    process->setExpectedExitCode(0);
    process->setWorkingDirectory(Configuration::instance()->workDirectory());
    process->setArguments(
        {filename, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("xls2xml")});
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    logger->info()->Write(
        QStringLiteral("VELDRA sheet to VELDRA xml conversion started. Could "
                       "take several minutes..\n"));
    const int code = process->RunAndWait(130000);
    // The tool writes the engine document of the same name beside the spreadsheet.
    QString converted = filename;
    converted.replace(QRegularExpression(QStringLiteral("\\.xls$")), QStringLiteral(".xmle"));
    const bool ok = code == 0 && QFileInfo::exists(converted);
    if (!ok)
        logger->fatal()->Write(QStringLiteral(
            "Conversion Error::GUI cannot convert the particular VELDRA sheet to VELDRA xml. If "
            "the sheet location is read-only, copy it to a directory you can write to and "
            "retry."));
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
    return ok;
}

void MainWindow::readInputFile(bool is_newFile) {
    loadReachedClean_ = false;
    if (projectFileName_.isEmpty()) return;
    QString readPath = projectFileName_;
    // The upgraded copy lives in a folder of our own, removed however the load ends.
    std::unique_ptr<QTemporaryDir> upgradeFolder;
    const QString suffix = QFileInfo(projectFileName_).suffix();
    if (suffix == QLatin1String("xls")) {
        if (!ConvertFromXsl(projectFileName_, logger_)) return;
        projectFileName_.replace(QRegularExpression(QStringLiteral("\\.xls$")),
                                 QStringLiteral(".xmle"));
        readPath = projectFileName_;
    } else if (suffix == QLatin1String("harlo") || suffix == QLatin1String("harloe")) {
        upgradeFolder = std::make_unique<QTemporaryDir>();
        // What the readers find wrong reaches the log line by line and the user in one box.
        const auto attempt = std::make_shared<harlo::OpenAttemptLogger>(logger_);
        readPath = UpgradedCopy(projectFileName_, upgradeFolder.get(), attempt);
        if (readPath.isEmpty()) {
            // One sentence with the file and why; the log's own lines behind the details.
            const QStringList reasons = attempt->reasons();
            const bool converted = !harlo::ConverterProgramPath(nullptr).isEmpty();
            prompts_->ShowCriticalWithDetails(
                this, kInputFileError,
                harlo::OpenFailureSentence(
                    QStringLiteral("Can't open the file."), projectFileName_, reasons,
                    converted ? QStringLiteral("the HARLO converter could not upgrade it to this "
                                               "version.")
                              : QString()),
                reasons.join(QLatin1Char('\n')));
            return;
        }
    }
    const QString folder = QFileInfo(projectFileName_).absolutePath();
    if (!QFileInfo(folder).isWritable() && InteractiveSetWorkingDir(folder, this).isEmpty()) {
        logger_->error()->Write(QStringLiteral("Failed to specify writable project directory.\n"));
        return;
    }
    harlo::Preferences::instance()->AddRecentFile(projectFileName_);
    updateRecentFilesMenu();

    Configuration* configuration = Configuration::instance();
    // The path the converted legacy documents and the work folder are judged from.
    const QString projectPath =
        projectFileName_.left(projectFileName_.lastIndexOf('.')) +
        (projectFileName_.endsWith('e') ? QStringLiteral(".harloe") : QStringLiteral(".harlo"));
    const QString openPath = configuration->projectFilePath();
    configuration->SetProjectFilePath(projectPath);
    // The new project is read and checked before the window lets the open one go: one that
    // cannot be opened leaves the open project as it was, unsaved edits and all.
    const auto attempt = std::make_shared<harlo::OpenAttemptLogger>(logger_);
    if (!configuration->CheckInputFile(readPath, attempt)) {
        configuration->SetProjectFilePath(openPath);
        ReportLoadFailure(readPath, attempt->reasons());
        // New has emptied the window already: no project is open.
        if (is_newFile) CloseEmptiedProject();
        return;
    }
    loadReachedClean_ = true;
    cleanMainWindow();
    configuration->AdoptCheckedInputFile();
    configuration->SetProjectFilePath(projectPath);
    setWindowTitle(QStringLiteral("HARLO: ") +
                   QFileInfo(configuration->projectFilePath()).absoluteFilePath());

    const int wanted = harlo::Preferences::instance()->defaultColumn().toInt();
    configuration->SetDefaultColumn(configuration->columnCount() < wanted ? 1 : wanted);
    GuiConfiguration::instance()->updateAllComponentVisibility();
    ui_->actionMultiColumnView->setEnabled(configuration->columnCount() > 1);
    restoreColumnViewChoice();
    displayVariables();
    ShowTopology();

    const harlo::DefaultEnvironmentHooks& environment = harlo::defaultEnvironmentHooks();
    if (is_newFile) {
        if (environment.setDefault) environment.setDefault();
    } else if (environment.isDefault && environment.setDefault && !environment.isDefault() &&
               harlo::projectFilePrompts().AskSwitchToDefaultEnvironment()) {
        environment.setDefault();
        logger_->info()->Write(QStringLiteral("Switched to default environment.\n"));
    }

    SetInstallDirVariable();
    ui_->PluginViewTabs->setCurrentIndex(currentPluginTab_);
    configuration->SyncSimulationMethods(signalingGroup_, true);
    GuiConfiguration::instance()->salientDataSummary();
    if (QAction* profile = getUserProfileAction(configuration->userProfile())) {
        profile->setChecked(true);
        userProfileChanged(profile);
    }
    addConnectionButton_->setChecked(false);
    logger_->info()->Write(QStringLiteral("-I- setting GUI default column to : %1\n")
                               .arg(harlo::Preferences::instance()->defaultColumn().toInt()));
    RunPopulateCallbacks();
    ShowProjectControls(true);
    MarkProjectUnchanged();
}

void MainWindow::ShowProjectControls(bool projectOpen) {
    // Every control that works on the open project follows it here, so none offers to act on
    // an empty window.
    ui_->actionSave->setEnabled(projectOpen);
    ui_->actionSaveAs->setEnabled(projectOpen);
    simulateAction_->setEnabled(projectOpen);
    addConnectionButton_->setEnabled(projectOpen);
    if (!projectOpen) addConnectionButton_->setChecked(false);
    parallelSimulationButton_->setEnabled(projectOpen);
    parallelSimulationAction_->setVisible(projectOpen);
    ui_->varTableWidget->setProjectOpen(projectOpen);
    DOESweepTable::instance(ui_->DOESweepTab)->setProjectOpen(projectOpen);
}

void MainWindow::CloseEmptiedProject() {
    // The window has been emptied for another project that did not come: the document still
    // held is the previous project's, and writing it from an emptied window would rewrite that
    // file (its DOE rows, positions and split rows from empty panes). No project is open now.
    projectFileName_.clear();
    unchangedText_.clear();
    Configuration::instance()->SetProjectFilePath(QString());
    setWindowTitle(harlo::ProgramLongName());
    ShowProjectControls(false);
    logger_->info()->Write(QStringLiteral("No project is open.\n"));
}

QString MainWindow::InteractiveSetWorkingDir(QString dir, QWidget* parent_wondow) {
    if (!prompts_->AskOkCancel(
            QStringLiteral("Create Directory"),
            QStringLiteral("Please specify a writable project directory to dump intermediate "
                           "files")))
        return QString();
    FileDialog dialog(parent_wondow, QString(), QString(), QString());
    return dialog.getExistingDirectory(
        QStringLiteral("Choose work-run directory"), dir,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

void MainWindow::ReportLoadFailure(const QString& readPath, QStringList reasons) {
    // The user opened their file, not the upgraded copy read in its stead.
    if (readPath != projectFileName_)
        reasons.replaceInStrings(QDir::toNativeSeparators(readPath),
                                 QDir::toNativeSeparators(projectFileName_));
    const QString pane = ui_->messageBox->toPlainText();
    const QTextDocument* log = ui_->messageBox->document();
    const QTextBlock beforeLast = log->lastBlock().previous();
    // The reader keeps its own document on failure; the root is judged from the file itself.
    QDomDocument document;
    int mode = harlo::kReadDetect;
    harlo::ReadXmlFile(readPath, std::make_shared<harlo::DevNullLogger>(), document, mode);
    if (pane.contains(QLatin1String("Tx and/or Rx components are missing in corrupted input."))) {
        logger_->fatal()->Write(QStringLiteral(
            "Input File Error::Tx and/or Rx components are missing in corrupted input.\n"));
    } else if (beforeLast.isValid() && beforeLast.text().contains(QLatin1String("-E- Custom"))) {
        prompts_->ShowCritical(this, kInputFileError,
                               QStringLiteral("HARLO output VELDRA xml files should not be "
                                              "re-imported into the GUI. Please save/open GUI "
                                              "inputs instead"));
    } else if (const QString root = document.documentElement().tagName();
               root != QLatin1String("HARLO")) {
        // A file that reads as no document at all: what its reading found.
        QStringList why = reasons;
        if (!root.isEmpty())
            why = QStringList{QStringLiteral("%1: its root element is <%2>, not <HARLO>.")
                                  .arg(QDir::toNativeSeparators(projectFileName_), root)};
        prompts_->ShowCritical(this, kInputFileError,
                               harlo::OpenFailureText(QStringLiteral("Not a HARLO input file"),
                                                      projectFileName_, why));
    } else {
        prompts_->ShowCritical(
            this, kInputFileError,
            harlo::OpenFailureText(QStringLiteral("Can't open the file."), projectFileName_,
                                   reasons));
    }
}

void MainWindow::cleanMainWindow() {
    configuration_ = nullptr;
    ClearPane(ui_->envTree, false);
    ClearPane(ui_->simOptionsTree, true);
    ui_->varTableWidget->clear();
    DOESweepTable::instance(ui_->DOESweepTab)->clear();
    DropProjectEditors();
    CloseProjectTabs();
    abortAction_->setEnabled(false);
    init();
}

void MainWindow::CloseProjectTabs() {
    // Results, of the last run or loaded from a folder, belong to the project that goes. When
    // one of them is in front the next project shows its diagram, not the tab beside it.
    QTabWidget* tabs = ui_->PluginViewTabs;
    const QList<ResultsTab*> results = tabs->findChildren<ResultsTab*>();
    if (results.contains(qobject_cast<ResultsTab*>(tabs->currentWidget())))
        tabs->setCurrentWidget(ui_->veldraTab);
    for (ResultsTab* tab : results) delete tab;
    resultsTab_ = nullptr;
}

void MainWindow::DropProjectEditors() {
    // The scene owns the diagram's components; the next project reads a registry of its own.
    if (guiConfiguration_) {
        guiConfiguration_->ClearRegistry();
        guiConfiguration_->setScene(nullptr);
    }
    delete scene_;
    scene_ = nullptr;
    generator_.reset();
    // The dialogs (and the channel builders inside them) edit the project that goes away.
    for (PropertyDialog** typed : {&txDialog_, &dataChannelDialog_, &secondDataChannelDialog_,
                                   &rxDialog_, &repeaterDialog_}) {
        delete *typed;
        *typed = nullptr;
    }
    std::map<QString, DialogHolder> dialogs;
    dialogs.swap(componentDialogs_);
    for (auto& entry : dialogs)
        if (entry.second.dialog && entry.second.deleter) entry.second.deleter(entry.second.dialog);
}

void MainWindow::prepareDocumentForSave() {
    // The DOE table writes its section last, on every way out.
    const EnterExitGuard doeSection(
        [] {}, [this] { DOESweepTable::instance(ui_->DOESweepTab)->saveToProject(); });
    Configuration* configuration = Configuration::instance();
    const QDomElement root = configuration->document()->documentElement();
    WriteDiagramPositions(*configuration->document());
    harlo::HarloProjectXml* project = configuration->project();
    harlo::SplitVariablesTable* table = project ? project->splitVariablesTable() : nullptr;
    // The table is written over the document's variables at save; without a split it would
    // leave the project with no row at all.
    if (table && table->SplitCount() == 0) table->AddVarSplit();
    int splits =
        table && table->SplitCount() > 0 && table->VariableCount() > 0 ? table->SplitCount() : 1;
    configuration->SetSplitCount(splits);

    QDomElement variables = root.firstChildElement(QStringLiteral("variables"));
    if (variables.isNull()) return;
    const int count = variables.firstChildElement(QStringLiteral("var_list"))
                          .attribute(QStringLiteral("count"))
                          .toInt();
    if (count > 0) return;
    const QDomNodeList rows = variables.elementsByTagName(QStringLiteral("row"));
    for (int i = rows.size() - 1; i >= 0; --i) {
        const QDomNode row = rows.at(i);
        if (row.parentNode().removeChild(row).isNull())
            logger_->warning()->Write(QStringLiteral("Failed to removeChild\n"));
    }
    QDomElement row = configuration->document()->createElement(QStringLiteral("row"));
    row.setAttribute(QStringLiteral("no"), QStringLiteral("1"));
    if (!variables.appendChild(row).isNull() && splits == 0) configuration->SetSplitCount(1);
}

void MainWindow::fileSave() {
    // Nothing to write without an open project (after a failed New or Open the document held
    // is not one the window shows).
    if (projectFileName_.isEmpty()) return;
    harlo::CommitTypedText(this);
    if (!saveProject()) logger_->error()->Write(kFailedToSave);
}

void MainWindow::fileSaveAs() {
    if (projectFileName_.isEmpty()) return;
    harlo::CommitTypedText(this);
    const auto written = [](QString name) {
        if (QFileInfo(name).suffix() != QLatin1String("harloe")) name += QStringLiteral(".harloe");
        return name;
    };
    // The chooser proposes, and the replace question names, the file really written: a name
    // without ".harloe" gets it appended, so the chooser's own question would be about another
    // file.
    FileDialog dialog(this, QString(), QString(), QString());
    QString name = dialog.getSaveFileName(tr("Save File As"), written(projectFileName_),
                                          tr("Encrypted HARLO Files (*.harloe)"), nullptr,
                                          QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty()) return;
    harlo::Preferences::instance()->SetFileMapDefault(QStringLiteral("Save File As"),
                                                      QFileInfo(name).path());
    name = written(name);
    if (QFileInfo::exists(name) &&
        !prompts_->AskYesNo(this, tr("Save File As"),
                            tr("%1 already exists.\nDo you want to replace it?")
                                .arg(QDir::toNativeSeparators(name)))) {
        logger_->info()->Write(QStringLiteral("Save As stopped: %1 was kept.\n").arg(name));
        return;
    }
    setWindowTitle(QStringLiteral("HARLO: ") + name);
    harlo::Preferences::instance()->AddRecentFile(name);
    projectFileName_ = name;
    Configuration::instance()->SetProjectFilePath(name);
    if (!saveProject()) logger_->error()->Write(kFailedToSave);
    // The menu lists files that are there: the new name only once it has been written.
    updateRecentFilesMenu();
}

namespace {

// Why the save-as option does not copy `source` to `newPath`, or empty when it does. The
// reader's reasons for a refused file go to the log pane.
QString CopySourceRefusal(const QString& source, const QString& newPath,
                          const std::shared_ptr<harlo::Logger>& log) {
    // A missing source ends in the copy's own failure message.
    if (!QFileInfo::exists(source)) return QString();
    QStringList reasons;
    const auto collected = std::make_shared<harlo::StringListPrefixLogger>(3, &reasons);
    const harlo::CopySource kind = harlo::CheckCopySource(source, collected);
    const QString kept = QStringLiteral("Nothing was copied to %1.").arg(newPath);
    switch (kind) {
        case harlo::CopySource::kProject:
            return QString();
        case harlo::CopySource::kLegacySpreadsheet:
            // Opened through its conversion, which goes by the spreadsheet's own suffix.
            if (QFileInfo(newPath).suffix() == QLatin1String("xls")) return QString();
            return QStringLiteral(
                       "%1 is an engine spreadsheet; a copy named %2 could not be opened. "
                       "Give a folder as the destination. %3")
                .arg(source, newPath, kept);
        case harlo::CopySource::kOtherKey:
            return QStringLiteral(
                       "%1 does not decipher under this installation's key file (it was "
                       "written under another key file, or it is not a HARLO file), so "
                       "its copy could not be opened here. %2 harlo --copy copies such a "
                       "file byte for byte.")
                .arg(source, kept);
        case harlo::CopySource::kRefused:
            break;
    }
    for (QString line : reasons) {
        line.remove(QRegularExpression(QStringLiteral("^[A-Z]+: ([^:]*::)?")));
        log->error()->Write(line.endsWith('\n') ? line : line + QLatin1Char('\n'));
    }
    return QStringLiteral("%1 is not a HARLO project this installation can read. %2")
        .arg(source, kept);
}

}  // namespace

QString MainWindow::copyProjectWithExtension(const QString& target, const QString& source) {
    const QString resolved =
        QFileInfo(Configuration::instance()->ResolveWorkDirPath(target, 1)).absoluteFilePath();
    const QString suffix = QFileInfo(resolved).suffix();
    QString newPath;
    bool folderMade = false;
    if (suffix == QLatin1String("harlo") || suffix == QLatin1String("harloe")) {
        newPath = resolved;
        folderMade = QDir().mkpath(QFileInfo(resolved).absolutePath());
    } else {
        folderMade = QDir().mkpath(resolved);
        newPath = QStringLiteral("%1/%3").arg(QDir::fromNativeSeparators(resolved),
                                              QFileInfo(source).fileName());
    }
    if (!folderMade) return QString();
    // The copy would replace its own source: refuse before anything is touched.
    if (harlo::SameFile(source, newPath)) {
        logger_->fatal()->Write(QStringLiteral("Save As Error::The destination %1 is the source "
                                               "project itself; nothing was copied.\n")
                                    .arg(QDir::toNativeSeparators(newPath)));
        return QString();
    }
    // The copy is opened here, so its source must be a file this installation opens; anything
    // else would only replace the destination by a file that cannot be read.
    const QString refusal = CopySourceRefusal(source, newPath, logger_);
    if (!refusal.isEmpty()) {
        logger_->fatal()->Write(QStringLiteral("Save As Error::%1\n").arg(refusal));
        return QString();
    }
    if (QFileInfo::exists(newPath) &&
        (QFileInfo(newPath).isDir() || !QFileInfo(newPath).isWritable())) {
        logger_->fatal()->Write(QStringLiteral("Failed to remove file "));
        logger_->fatal()->Write(newPath);
        return QString();
    }
    if (!harlo::CopyFileSafely(source, newPath)) {
        logger_->fatal()->Write(QStringLiteral("Failed to copy to file "));
        logger_->fatal()->Write(newPath);
        return QString();
    }
    fileOpen(false, newPath);
    return newPath;
}
