// The synthesis runs of the channel builder window: engine check, local build, files only and
// the batch-farm submission.
#include "channel_builder/CBProjectXml.h"
#include "channel_builder/CbFarmTask.h"
#include "channel_builder/CbLocalBuild.h"
#include "channel_builder/LocalTools.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/window/ChannelBuilder.h"
#include "channel_builder/window/ChannelWindowLogic.h"
#include "engine_runs/ExternalProcessMultiRun.h"
#include "engine_runs/ExternalProcessSsh.h"
#include "framework/Configuration.h"
#include "framework/EnterExitGuard.h"
#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/NumericHelpers.h"
#include "framework/ParamHelpers.h"
#include "framework/PathHelpers.h"
#include "framework/ProgramTrust.h"
#include "framework/RunPreparation.h"
#include "framework/SplitVariablesTable.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <exception>

namespace {

constexpr int kRunToolbarPeriodMs = 1000;

// Wait cursor for the scope; every way out restores it and lets pending events through.
class WaitCursor {
public:
    // Qt stacks override cursors, so nested scopes are fine: runDOVELFromWizard holds one while
    // invokeDOVELEngine and writePortTrackingFile add their own. Handling events here and in the
    // destructor means other slots can run at both points, so callers must not count on the
    // window's state staying the same across them.
    WaitCursor() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();
    }
    ~WaitCursor() {
        QApplication::restoreOverrideCursor();
        QCoreApplication::processEvents();
    }
    // A copy would pop the cursor stack twice for one push.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString Slashes(const QString& path) {
    return QDir::fromNativeSeparators(path);
}

}  // namespace

// Reads the engine entry afresh on every call, so a change in the environment settings takes
// effect at the next run, and leaves it in dovelProgram_. Outside Linux it is enough that the file
// exists. On Linux the entry is parsed, its parts are looked up and the user may be asked for
// permission. A false result has already been reported, so callers just return.
bool ChannelBuilder::checkDovelBinary() {
    dovelProgram_ = configuration_->SubstituteSplit(
        configuration_->environmentAttribute(QStringLiteral("dovel")), -1);
    const QString notAccessible =
        QStringLiteral("Dovel binary ") + dovelProgram_ + QStringLiteral(" is not accessible");
    if (!harlo::IsRunningOnLinux()) {
        if (configuration_->ResolvedFileExists(dovelProgram_)) return true;
        logger_->fatal()->Write(QStringLiteral("DOVEL Binary Error::") + notAccessible);
        return false;
    }
    // A launcher alone, or a launcher and its runtime folder (what Set Default writes).
    const QString projectFile = configuration_->projectFilePath();
    // The project's folder is passed along with the entry; without a project file the base is left
    // empty.
    const harlo::EngineSetting setting = harlo::ParseEngineSetting(
        dovelProgram_, projectFile.isEmpty() ? QString() : QFileInfo(projectFile).absolutePath());
    if (!setting.valid) {
        const QString text =
            tr("Please add zorvic runtime to DOVEL binary path under Environment Settings (the "
               "row \"KAVRO\" of the Environment pane: the engine's launch script, a blank and "
               "the zorvic runtime folder)");
        logger_->error()->Write(text + QStringLiteral("\n"));
        prompts_->ShowCritical(this, tr("Zorvic Runtime Is Missing"), text);
        return false;
    }
    // Existence comes before permission, so the user is not asked about an engine that cannot be
    // found.
    if (!configuration_->ResolvedFileExists(setting.program)) {
        prompts_->ShowCritical(this, tr("DOVEL Binary Error"), notAccessible);
        return false;
    }
    // The runtime folder is optional, so it is looked up just when the entry names one.
    if (!setting.runtimeFolder.isEmpty() &&
        !configuration_->ResolvedFileExists(setting.runtimeFolder)) {
        prompts_->ShowCritical(
            this, tr("Zorvic Runtime Not Found"),
            setting.runtimeFolder + tr(" is not accessible. Please check DOVEL binary path and "
                                       "correct the zorvic runtime under Environment "
                                       "Settings"));
        return false;
    }
    return dovelProgramAllowed(dovelProgram_);
}

// Two gates in a row: first the launcher, then the runtime folder it is given. Both must pass, and
// a refused launcher ends the check before the folder is asked about. The entry is split again by
// DovelLaunch, so the questions name the program and folder taken from that command.
bool ChannelBuilder::dovelProgramAllowed(const QString& entry) {
    const cb_data::DovelCommand launch =
        cb_data::DovelLaunch(entry, QFileInfo(configuration_->projectFilePath()).absolutePath());
    const QString& program = launch.program;
    if (!dovelLauncherAllowed(program)) return false;
    // The runtime folder the project hands the engine follows the same rule.
    const QString folder = cb_data::DovelRuntimeFolder(launch);
    if (harlo::RuntimeFolderRunsWithoutAsking(folder)) return true;
    // No is the default button, so pressing Enter by habit refuses. A Yes is remembered because
    // one synthesis comes through here twice: from runDOVEL before the wizard opens and from
    // invokeDOVELEngine after it.
    if (prompts_->AskYesNo(
            this, tr("Run The Project's DOVEL Engine?"),
            tr("The project hands the DOVEL engine '%1' the runtime folder '%2', which is not "
               "the installation's. Run it with this folder?\n\nAnswer No unless you trust where "
               "this project came from. The installed engine and runtime folder are set with "
               "\"Set Default\" under Environment Settings.")
                .arg(program, folder),
            false)) {
        harlo::RememberConfirmedRuntimeFolder(folder);
        return true;
    }
    // A refusal goes to the log as well as to a box and is not stored, so the user can decide
    // otherwise at the next run.
    const QString text = cb_data::DovelRuntimeNotAllowedText(program, folder);
    logger_->error()->Write(text + QLatin1Char('\n'));
    prompts_->ShowCritical(this, cb_data::DovelNotAllowedTitle(), text);
    return false;
}

// Asks about the launcher alone; dovelProgramAllowed deals with the folder. As there, No is the
// default, Yes is remembered and a refusal is both logged and shown.
bool ChannelBuilder::dovelLauncherAllowed(const QString& program) {
    if (harlo::ProgramRunsWithoutAsking(program)) return true;
    // A project file can come from anyone: the program it names runs only when the user says so.
    if (prompts_->AskYesNo(
            this, tr("Run The Project's DOVEL Engine?"),
            tr("The project names the DOVEL engine '%1', which is not the installation's. Run "
               "it?\n\nAnswer No unless you trust where this project came from. The installed "
               "engine is set with \"Set Default\" under Environment Settings.")
                .arg(program),
            false)) {
        harlo::RememberConfirmedProgram(program);
        return true;
    }
    const QString text = cb_data::DovelNotAllowedText(program);
    logger_->error()->Write(text + QLatin1Char('\n'));
    prompts_->ShowCritical(this, cb_data::DovelNotAllowedTitle(), text);
    return false;
}

// Reads the option from the channel at each call, so what the wizard changed there counts at once.
// Anything but the exact text "1", a missing option included, is false.
bool ChannelBuilder::saveStepResponseCsvFile() {
    return cb_window::FindOptionParam(QStringLiteral("Save Step .csv"), dovelElement())
               .attribute(QStringLiteral("value")) == QLatin1String("1");
}

bool ChannelBuilder::saveCascadedSParameterFile() {
    return cb_window::FindOptionParam(QStringLiteral("Save full channel .snp"), dovelElement())
               .attribute(QStringLiteral("value")) == QLatin1String("1");
}

// Prepares a synthesis and shows the wizard; the build itself starts from the wizard's accepted
// signal. With skip set no port tracking file is written and the wizard gets an empty path.
void ChannelBuilder::runDOVEL(bool skip) {
    // The wizard waits for port tracking in a nested event loop: a second click meanwhile must
    // not start a second engine on the same port-tracking files.
    if (settingUp_) return;
    const EnterExitGuard setUp(
        [this] {
            settingUp_ = true;
            buildAction_->setEnabled(false);
            runDovelAction_->setEnabled(false);
        },
        [this] {
            settingUp_ = false;
            // A synthesis the wizard started keeps the button off until it ends.
            if (!abortAction_->isEnabled()) buildAction_->setEnabled(true);
        });
    // Both checks come before the save, so an engine or channel that fails them does not cause the
    // project to be written.
    if (!checkDovelBinary() || !validateChannel()) return;
    onSave();
    UpdateHarloFromDovel();
    const QString portTracking = skip ? QString() : writePortTrackingFile();
    if (!wizardMaker_) {
        logger_->error()->Write(
            QStringLiteral("The channel synthesis set-up wizard is not available.\n"));
        return;
    }
    // The wizard belongs to this function and is destroyed when it returns. The maker may give
    // none, which ends the set-up quietly.
    std::unique_ptr<QDialog> wizard = wizardMaker_(
        {scene_, Slashes(prepareResultDirectory()), logger_, portTracking, nameDigit_});
    if (!wizard) return;
    // The signal is emitted inside exec() below, so the whole of runDOVELFromWizard runs before
    // exec() returns and while settingUp_ is still true.
    connect(wizard.get(), &QDialog::accepted, this, &ChannelBuilder::runDOVELFromWizard);
    // Counted after the wizard is made, since making it is what counts the scene's ports. Four
    // source and four sink ports give 8; 0 stops here, before the wizard is shown.
    portCount_ = scene_->sourcePortCount() + scene_->sinkPortCount();
    if (portCount_ == 0) {
        logger_->fatal()->Write(QStringLiteral(
            "Channel Synthesis Error::Invalid number of ports of the synthesized channel"));
        return;
    }
    cb_window::SetOptionValue(dovelElement(), QStringLiteral("Number of Ports"),
                              QString::number(portCount_));
    wizard->exec();
}

// Brings the options up to date after the wizard and then builds. The order matters: the options
// are refreshed from the project and the tree is reloaded before the engine step reads them.
void ChannelBuilder::runDOVELFromWizard() {
    WaitCursor cursor;
    // True means the user does not want to go on with empty split values.
    if (harlo::confirmEmptySplitValues(this, scene_->splits())) return;
    emit optionsChanged();
    // A failed update is logged but does not stop the run.
    if (!updateOptionsFromProject())
        logger_->error()->Write(QStringLiteral("Failed to update options.\n"));
    reloadOptionsTree();
    invokeDOVELEngine();
}

bool ChannelBuilder::invokeDOVELEngineWithWaitCursor() {
    WaitCursor cursor;
    return invokeDOVELEngine();
}

// The ending carries the encryption choice: a channel file ending in xmle gives "_dovel.xmle", any
// other gives "_dovel.xml". invokeDOVELEngine looks at this suffix again to decide how to save, so
// the two must stay in step.
QString ChannelBuilder::runDocumentPath() const {
    QString path = configuration_->SplitOutputPath(nameDigit_) + QStringLiteral("_dovel.xml");
    if (QFileInfo(currentFile_).suffix() == QLatin1String("xmle")) path += QLatin1Char('e');
    return path;
}

// Here the project file decides, not the channel file: a harloe project gives an xmle tracking
// file. writePortTrackingFile derives its encryption from the suffix chosen here.
QString ChannelBuilder::portTrackingFilePath() const {
    const bool encrypted =
        QFileInfo(configuration_->projectFilePath()).suffix() == QLatin1String("harloe");
    return configuration_->SplitOutputPath(nameDigit_) +
           (encrypted ? QStringLiteral("_dovel_port_tracking.xmle")
                      : QStringLiteral("_dovel_port_tracking.xml"));
}

// With restartTimer false the toolbar timer is left as it is.
void ChannelBuilder::endRunActions(bool restartTimer) {
    buildAction_->setEnabled(true);
    abortAction_->setEnabled(false);
    if (restartTimer) toolbarTimer_->start(kRunToolbarPeriodMs);
}

// Runs the synthesis in the way synthesisMode_ selects. Mode 0 builds locally and returns before a
// run document is written. The other modes save the channel text as the run document first; mode 1
// then submits it to the farm and mode 2 just writes the files for the splits. True in mode 1
// means that the jobs were submitted, not that they are done.
bool ChannelBuilder::invokeDOVELEngine() {
    WaitCursor cursor;
    // Checked again because invokeDOVELEngineWithWaitCursor gets here without passing through
    // runDOVEL. It comes before the buttons and the timer change, so returning leaves nothing to
    // undo.
    if (!checkDovelBinary()) return false;
    buildAction_->setEnabled(false);
    runDovelAction_->setEnabled(false);
    toolbarTimer_->stop();
    abortAction_->setEnabled(true);

    // Both parameters must be filled in. The brackets are removed first, so "[]" counts as empty
    // and stops the run, while "[1,2]" passes.
    for (int index : {62, 63}) {
        QString value = GetNodeColumnValue(configuration_->FindParamNode(index, name_),
                                           configuration_->defaultColumn(), false);
        value.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        if (!value.isEmpty()) continue;
        prompts_->ShowCritical(this, tr("Channel Synthesis Error"),
                               tr("Please specify the ISI/xtalk node assignment first"));
        endRunActions(false);
        emit channelSynthesisFinished();
        return false;
    }
    const QString splits = scene_->splits();
    writePortTrackingFile();
    // portCount_ is still 0 when no wizard was opened before this run. The one made here is
    // dropped at the end of the statement without being run; what is kept is the port count it
    // leaves in the scene.
    if (saveStepResponseCsvFile() && saveCascadedSParameterFile() && portCount_ == 0) {
        // The wizard counts the ports of the channel while it is built.
        if (wizardMaker_)
            wizardMaker_(
                {scene_, Slashes(prepareResultDirectory()), logger_, QString(), QString()});
        portCount_ = scene_->sourcePortCount() + scene_->sinkPortCount();
    }
    if (synthesisMode_ == 0) {
        // The finished signal and the button reset follow a failed local build as well as a good
        // one; the return value tells them apart.
        const bool built = BuildChannelLocally(splits);
        emit channelSynthesisFinished();
        endRunActions(true);
        return built;
    }
    const QString runDocument = runDocumentPath();
    QString text;
    if (!cb_window::BuildChannelFileText(dovelElement(), &text)) {
        logger_->error()->Write(QStringLiteral("Failed to createElement(\"DOVEL\")\n"));
        return false;
    }
    if (!harlo::SaveStringToFileMaybeEncrypted(
            text, runDocument, logger_, QFileInfo(runDocument).suffix() == QLatin1String("xmle"))) {
        prompts_->ShowWarning(this, tr("Save File"),
                              tr("Can not open file ") + runDocument + tr(" for saving"));
        endRunActions(false);
        return false;
    }
    emit channelSynthesisStarted();
    const QString folder = Slashes(QFileInfo(runDocument).absolutePath());
    if (synthesisMode_ == 1) {
        // The expected outputs are written into the project after the submission has succeeded, so
        // a failed one does not make the project refer to results that no job will produce.
        if (!submitTolvarSynthesis(runDocument, splits)) {
            logger_->error()->Write(QStringLiteral("*************Tolvar Error**************\n"));
            return false;
        }
        if (!writeResultsToProject(runDocument, splits)) {
            logger_->info()->Write(QStringLiteral("updateParamsWithDOVELResults failure.\n"));
            return false;
        }
        logger_->info()->Write(QStringLiteral("Tolvar jobs have been submitted.\n"));
    } else if (synthesisMode_ == 2) {
        if (!saveDovelFilesWithoutSynthesis(runDocument, splits)) {
            logger_->info()->Write(
                QStringLiteral("Failed to save DOVEL files to location %1\n").arg(folder));
            return false;
        }
        logger_->info()->Write(
            QStringLiteral("DOVEL files have been saved to location %1\n").arg(folder));
    }
    emit channelSynthesisFinished();
    endRunActions(true);
    return true;
}

// Builds the splits of the range in two steps, preparation and synthesis, which share the
// settings, the abort flag and the results table. The second step runs just when the first has
// succeeded.
bool ChannelBuilder::BuildChannelLocally(QString splits) {
    int first = 0;
    int last = 0;
    // The range parser puts reversed ends in order; a reversed range is a typing slip here.
    if (!harlo::ParseSplitRange(splits, first, last) ||
        splits.section(QLatin1Char(':'), 0, 0).toInt() != first) {
        logger_->error()->Write(
            QStringLiteral(
                "ChannelBuilder::BuildChannelLocally wrong formatted splits parameter:'%1'\n")
                .arg(splits));
        return false;
    }
    harlo::HarloProjectXml project(*configuration_->document(), logger_);
    // The project takes ownership of the helper, which has to be in place before the build uses
    // the project.
    project.AddHelper(std::make_unique<cb_data::CBProjectXml>(logger_));
    CbRunSettings settings;
    settings.projectFolder =
        project.filePath().isEmpty() ? QString() : QFileInfo(project.filePath()).absolutePath();
    settings.localWorkFolder = project.veldraWorkDir();
    settings.resultsPath = project.resultsPath();
    settings.tlineToolPath = cb_data::TlineToolPath(project.localChannelSolverPath());
    settings.tlineRunnerPath = cb_data::TlineRunnerPath(project.localChannelToolPath());
    settings.dovelEnginePath = project.dovelFolder();
    settings.projectBaseName = QFileInfo(configuration_->projectFilePath()).baseName();
    settings.generationMode = static_cast<std::uint32_t>(CB_VALIDATION_GENERATE::LOCAL);
    settings.runTarget = 0;
    settings.stopAtFirstFailure = false;
    // Cleared before the flag is handed over; a request left from an earlier run would otherwise
    // abort this one. The flag is a member, so the abort action can reach it while the build is
    // running.
    abort_ = false;
    settings.abortFlag = &abort_;
    cb_data::CbResultsTable results;
    if (!cb_data::CbLocalBuildPrepare(name_, project.document(), first, last, settings, logger_,
                                      &abort_, results, QString())) {
        logger_->error()->Write(QStringLiteral("Channel builder build preparation failed.\n"));
        return false;
    }
    if (!cb_data::CbLocalBuildSynthesise(name_, project.document(), first, last, settings, logger_,
                                         true, &abort_, results, QString())) {
        logger_->error()->Write(QStringLiteral("Channel builder Synthesis failed.\n"));
        return false;
    }
    // The build worked through its own project object, so the one open in the window has to read
    // its split table again to show what the build stored.
    if (harlo::HarloProjectXml* open = configuration_->project()) open->ReloadSplitTable();
    return true;
}

// Saves the channel as text for port tracking and returns the path, or an empty string on failure.
// The cascade list is normalized before the text is built.
QString ChannelBuilder::writePortTrackingFile() {
    WaitCursor cursor;
    scene_->normalizeCascadeList();
    const QString path = portTrackingFilePath();
    QString text;
    if (!cb_window::BuildChannelFileText(dovelElement(), &text)) {
        logger_->error()->Write(QStringLiteral("Failed to createElement(\"DOVEL\")\n"));
        return QString();
    }
    if (!harlo::SaveStringToFileMaybeEncrypted(text, path, logger_,
                                               QFileInfo(path).suffix() == QLatin1String("xmle")))
        return QString();
    harlo::SplitVariablesTable* table = configuration_->splitVariablesTable();
    // Port tracking needs real values, so the variables are replaced with those of split 1.
    // Without splits or variables there is nothing to replace and the file stays as saved. If
    // replacing fails, the file has already been written, but the empty result keeps callers from
    // using it.
    if (table && table->SplitCount() > 0 && table->VariableCount() > 0 &&
        !replaceSplitVariablesInFile(path, 1)) {
        logger_->error()->Write(
            QStringLiteral("Failed to replace variables for split %1\n").arg(1));
        return QString();
    }
    return path;
}

// Gathers what the split file functions need from the window, so that they can work without access
// to it. It is built anew for each call and so reflects the current options.
cb_data::SplitFileInputs ChannelBuilder::splitFileInputs() const {
    cb_data::SplitFileInputs inputs;
    inputs.synthesisMode = synthesisMode_;
    if (harlo::SplitVariablesTable* live = configuration_->splitVariablesTable()) {
        // The inputs get their own table object instead of a pointer to the live one, which keeps
        // them valid if the project's table goes away. Without a live table the pointer stays
        // null.
        auto snapshot = std::make_shared<harlo::SplitVariablesTable>();
        *snapshot = *live;
        inputs.table = snapshot;
    }
    inputs.linuxWorkDirectory =
        cb_window::FindOptionParam(QStringLiteral("Linux Work Directory"), dovelElement())
            .attribute(QStringLiteral("value"));
    const cb_window::DirectoryOptions options = cb_window::ReadDirectoryOptions(dovelElement());
    // The options are captured by value, so the function can outlive this call and does not refer
    // to the window.
    inputs.toLinuxPath = [options](const QString& path) {
        return cb_window::ToLinuxPath(path, options);
    };
    return inputs;
}

// Works on one existing file for one split, unlike prepareSplitData, which takes a separate source
// and target.
bool ChannelBuilder::replaceSplitVariablesInFile(const QString& path, int split) {
    return cb_data::ReplaceSplitVariablesInFile(path, split, splitFileInputs(), logger_);
}

bool ChannelBuilder::prepareSplitData(const QString& source, const QString& target, int split) {
    return cb_data::PrepareSplitFile(source, target, split, splitFileInputs(), logger_);
}

bool ChannelBuilder::saveDovelFilesWithoutSynthesis(const QString& runDocument,
                                                    const QString& splits) {
    // A standard exception ends here as a logged line and a false result, so invokeDOVELEngine
    // handles it like any other failure and it does not travel up through Qt's event loop.
    try {
        return cb_data::SaveSplitFilesWithoutSynthesis(runDocument, splits, splitFileInputs(),
                                                       logger_);
    } catch (const std::exception& error) {
        logger_->error()->Write(
            QStringLiteral("ChannelBuilder::saveDovelFilesWithoutSynthesis: %1\n")
                .arg(QString::fromLocal8Bit(error.what())));
        return false;
    }
}
