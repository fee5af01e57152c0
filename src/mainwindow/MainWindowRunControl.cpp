// Run control: from "Simulate" through the range dialog, the checks, the one-step channel
// synthesis and the converter to the local engine process, its abort and its end.
#include "channel_builder/CBProjectXml.h"
#include "channel_builder/CbLocalBuild.h"
#include "channel_builder/CbRunSettings.h"
#include "channel_builder/LocalTools.h"
#include "engine_runs/ConverterLaunch.h"
#include "engine_runs/ExternalProcess.h"
#include "engine_runs/PreSimulationChecker.h"
#include "engine_runs/PrivateCacheFolder.h"
#include "engine_runs/VeldraEngineInput.h"
#include "engine_runs/widgets/SimulationInputDialog.h"
#include "engine_runs/widgets/SimulationInputFactory.h"
#include "framework/Configuration.h"
#include "framework/EnterExitGuard.h"
#include "framework/HarloProjectXml.h"
#include "framework/InstallSettings.h"
#include "framework/NumericHelpers.h"
#include "framework/ParamHelpers.h"
#include "framework/PathHelpers.h"
#include "framework/PrbsSection.h"
#include "framework/ProgramTrust.h"
#include "framework/ProjectDocumentLayout.h"
#include "framework/RunPreparation.h"
#include "framework/UsageReporter.h"
#include "mainwindow/EnvironmentSetters.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/RunWindowPrompts.h"
#include "mainwindow/WindowPrompts.h"
#include "mainwindow/WindowUsage.h"
#include "property_dialogs/PropertyDialog.h"
#include "widgets/TypedText.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QToolButton>

#include <cstdio>

namespace {

// The function-local static is built on first use and returned by reference, so the setter and the
// reader share one object. ConnectRunControl copies the pointer once, so prompts set after that
// reach only windows connected later.
std::shared_ptr<harlo::RunWindowPrompts>& RunPromptsSlot() {
    static std::shared_ptr<harlo::RunWindowPrompts> prompts;
    return prompts;
}

// Unlike the prompts, this lookup is read anew at each permission check, so a change takes effect
// at once. An unset lookup counts as no installed engine.
std::function<QString()>& InstalledEngineSlot() {
    static std::function<QString()> lookup;
    return lookup;
}

std::function<void(const QString&)>& UsageSinkSlot() {
    static std::function<void(const QString&)> sink;
    return sink;
}

// canonicalFilePath resolves links and gives an empty string for a file that does not exist. The
// cleaned path stands in then, so two missing programs are still compared by their text instead of
// both becoming empty and looking equal.
QString CanonicalProgram(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The file a save of the project writes: ".harloe" is added to any other suffix.
QString SavedProjectPath(const QString& projectFile) {
    // Only the last suffix counts, in any letter case: "a.harloe" and "a.HARLOE" stay as they are,
    // while "a.xml" becomes "a.xml.harloe".
    return QFileInfo(projectFile).suffix().toLower() == QLatin1String("harloe")
               ? projectFile
               : projectFile + QStringLiteral(".harloe");
}

}  // namespace

// With a sink set, the text is delivered at once on the caller's thread. Otherwise the report goes
// to a pool thread so the window does not wait for it, and the lambda holds its own copy of the
// text because the caller's string may be gone by then.
void harlo::ReportWindowUsage(const QString& text) {
    if (const auto& sink = UsageSinkSlot()) {
        sink(text);
        return;
    }
    QThreadPool::globalInstance()->start([text] { ReportUsage(text); });
}

void MainWindow::SetRunWindowPrompts(std::shared_ptr<harlo::RunWindowPrompts> prompts) {
    RunPromptsSlot() = std::move(prompts);
}

void MainWindow::SetInstalledEngineLookup(std::function<QString()> lookup) {
    InstalledEngineSlot() = std::move(lookup);
}

void MainWindow::SetUsageReportSink(std::function<void(const QString&)> sink) {
    UsageSinkSlot() = std::move(sink);
}

// Call this after SetRunWindowPrompts, since the window keeps the prompts it finds here. Without
// any, the dialog implementation is used, so runPrompts_ is not null once this returns.
void MainWindow::ConnectRunControl() {
    runPrompts_ = RunPromptsSlot();
    if (!runPrompts_) runPrompts_ = std::make_shared<harlo::DialogRunWindowPrompts>();
    // Made before any engine process is connected, so Abort reaches the window first.
    connect(simulateAction_, &QAction::triggered, this, &MainWindow::runSimulation);
    connect(abortAction_, &QAction::triggered, this, &MainWindow::abortSimulation);
    connect(parallelSimulationButton_, &QToolButton::clicked, this,
            &MainWindow::onParallelSimulationClicked);
    connect(ui_->actionLoadResults, &QAction::triggered, this, &MainWindow::loadExternalResults);
    // The action is looked up by its object name, and a form without it is accepted: the menu
    // entry is then simply not connected.
    if (auto* format = findChild<QAction*>(QStringLiteral("actionFormatResults")))
        connect(format, &QAction::triggered, this, &MainWindow::formatFloatingPointResults);
}

// Puts the two actions back to their idle state. It only sets states, so it may run twice for one
// run, as happens when Abort calls it and the stopped process then reports its end. Simulate stays
// off while no project file is named.
void MainWindow::EndRun() {
    simulateAction_->setEnabled(!projectFileName_.isEmpty());
    abortAction_->setEnabled(false);
}

void MainWindow::TellWhatIsMissing(const QString& title, const QString& text) {
    logger_->error()->Write(QStringLiteral("%1: %2\n").arg(title, text));
    prompts_->ShowCritical(this, title, text);
}

// Drives one run in order: commit edits, check that a run is possible, write patterns, prepare,
// read the result settings, then start locally or submit to the farm. A local start returns while
// the engine is still working; onVeldraProcessFinished closes that run later.
void MainWindow::runSimulation() {
    // The run takes the project as the user sees it, a value still being typed included.
    harlo::CommitTypedText(this);
    if (simulationLocation_ == 1 && oneStepSim_) {
        logger_->fatal()->Write(QStringLiteral(
            "One Step on Tolvar::'One Step' simulation mode on Tolvar is not supported.\nUncheck "
            "'One Step' under Preferences Menu.\nRun Channel Builder using Tolvar\nRun full "
            "simulation using Tolvar\n"));
        return;
    }
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore. Leaving
    // that to the guard covers the many early returns below. Processing events lets the changed
    // cursor appear before the long work begins.
    const EnterExitGuard cursor(
        [] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            QCoreApplication::processEvents();
        },
        [] {
            QApplication::restoreOverrideCursor();
            QCoreApplication::processEvents();
        });
    harlo::HarloProjectXml* project = configuration_ ? configuration_->project() : nullptr;
    if (projectFileName_.isEmpty() || !project) {
        TellWhatIsMissing(tr("Simulate"), tr("No project is open. Open one (File > Open) or make "
                                             "one (File > New), then press Simulate again."));
        return;
    }
    // Only an interactive local run is stopped here for an empty engine setting; farm and
    // command-line runs pass by.
    if (!runFromCommandLine_ && simulationLocation_ == 0 &&
        configuration_->environmentAttribute(QStringLiteral("veldra")).trimmed().isEmpty()) {
        const QString problem = veldra::NoEngineProblem();
        // Problem texts have the form "Title::text". Section 0 to 0 is the part before the first
        // "::", and section 1 with no end keeps everything after it, later "::" included:
        // "A::B::C" gives "A" and "B::C".
        TellWhatIsMissing(problem.section(QStringLiteral("::"), 0, 0),
                          problem.section(QStringLiteral("::"), 1));
        logger_->error()->Write(QStringLiteral("No simulation was started.\n"));
        return;
    }

    // From here on, a run that is refused must pass through EndRun, or Simulate would stay
    // disabled. The helpers that return false have already called it, so the returns below do not
    // repeat it. The returns above come before this line and need no such call.
    simulateAction_->setEnabled(false);
    // Abort waits for the ranges: while their dialog is up there is no run to stop.
    runProjectSource_.clear();
    project->DumpSplitTable();
    if (!WritePatternFilesForRun()) return;
    if (dataChannelDialog_) dataChannelDialog_->loadXmlValuesToWidgets();
    // With no split at all the dialog would be offered the range 1 to 0; one split makes it 1 to
    // 1.
    if (configuration_->splitCount() == 0) configuration_->SetSplitCount(1);

    // The bucket goes only into the usage report. Runs from the command line skip PrepareRun and
    // keep "1"; the others get the value computed from their ranges.
    QString bucket = QStringLiteral("1");
    if (!runFromCommandLine_ && !PrepareRun(bucket)) return;

    // This has to follow PrepareRun, which sets the column range that the result settings are
    // looked up with.
    TakeResultSettings();
    abortAction_->setEnabled(true);
    if (simulationLocation_ == 1) {
        SubmitToFarm(bucket);
        return;
    }
    invokeVELDRA(columnRange_, splitRange_);
    harlo::ReportWindowUsage(QStringLiteral("LSPL:") + bucket);
    harlo::ReportWindowUsage(QStringLiteral("VELDRA"));
}

// On failure this ends the run itself, so a caller only has to return.
bool MainWindow::WritePatternFilesForRun() {
    // Projects of one folder share the engine's pattern file names: each run writes its own.
    if (harlo::WriteProjectPrbsPatterns(*configuration_->document(),
                                        configuration_->workDirectory(), logger_))
        return true;
    logger_->error()->Write(QStringLiteral("No simulation was started.\n"));
    EndRun();
    return false;
}

// Asks for the ranges, checks them, synthesises channels for a one-step run and saves the project.
// It leaves the ranges in splitRange_ and columnRange_ for the later steps. A false result means
// that EndRun has been called; bucket is written only once both ranges have parsed.
bool MainWindow::PrepareRun(QString& bucket) {
    SimulationInputDialog* dialog = SimulationInputDialog::instance(this);
    dialog->setMissingVariables(runPaneHooks_.missingVariables ? runPaneHooks_.missingVariables()
                                                               : QStringList());
    const int splits = configuration_->splitCount();
    dialog->setSplitMinRange(1, splits);
    dialog->setSplitMaxRange(1, splits);
    const int columns =
        configuration_->document()->documentElement().attribute(QStringLiteral("columns")).toInt();
    dialog->setColMinRange(1, columns);
    dialog->setColMaxRange(1, columns);
    const bool multiColumn = ui_->actionMultiColumnView->isChecked();
    // The column fields can be edited only in the multi-column view.
    dialog->setColMinEnabled(multiColumn);
    dialog->setColMaxEnabled(multiColumn);
    if (runPrompts_->ExecRangeDialog(dialog) != QDialog::Accepted) {
        EndRun();
        return false;
    }
    const int firstSplit = dialog->splitMinValue();
    // A reversed range shrinks to its first value instead of being refused: 5 and 3 give "5:5".
    // The columns below are treated alike.
    const int lastSplit = std::max(firstSplit, dialog->splitMaxValue());
    const int firstColumn = dialog->colMinValue();
    const int lastColumn = std::max(firstColumn, dialog->colMaxValue());
    splitRange_ = QStringLiteral("%1:%2").arg(firstSplit).arg(lastSplit);
    columnRange_ = QStringLiteral("%1:%2").arg(firstColumn).arg(lastColumn);

    // A true answer stops the run. The question comes before the hook below clears references to
    // missing variables, so stopping here leaves those references in place.
    if (harlo::confirmEmptySplitValues(this, splitRange_)) {
        EndRun();
        return false;
    }
    if (runPaneHooks_.clearMissingVariableReferences)
        runPaneHooks_.clearMissingVariableReferences();

    // The four slots hold first split, last split, first column and last column. Pass i fills
    // slots 2i and 2i+1, so splits "2:5" and columns "1:3" give 2, 5, 1, 3. The bucket and the
    // checker take the columns first, which is why slots 2 and 3 are passed ahead of 0 and 1.
    int ends[4] = {0, 0, 0, 0};
    const std::pair<QString, QString> ranges[] = {{QStringLiteral("rows/split"), splitRange_},
                                                  {QStringLiteral("cols"), columnRange_}};
    for (int i = 0; i < 2; ++i) {
        if (!harlo::ParseSplitRange(ranges[i].second, ends[2 * i], ends[2 * i + 1])) {
            logger_->error()->Write(
                QStringLiteral("Incorrect parameter '%1' format:'%2'. Should be 'start:end' 2 "
                               "non zero positive numbers.\n")
                    .arg(ranges[i].first, ranges[i].second));
            EndRun();
            return false;
        }
    }
    bucket = harlo::RunCountBucket(ends[2], ends[3], ends[0], ends[1]);

    veldra::PreSimulationChecker checker(configuration_->project(), ends[2], ends[3], ends[0],
                                         ends[1], logger_);
    // The checker reaches the window only through these two callbacks: one marks an option in the
    // run pane, if that hook is set, and the other shows a message box and hands its answer back.
    const bool checked = checker.CheckRange(
        simulationLocation_, oneStepSim_,
        [this](const QString& name, bool highlight, int place) {
            if (runPaneHooks_.highlightOption)
                runPaneHooks_.highlightOption(name, highlight, place);
        },
        [this](const QString& title, const QString& text, int simulationType) {
            return showMessageBox(title, text, simulationType);
        });
    if (!checked) {
        // The box closes; the log keeps the reason and ends saying that nothing runs.
        const QString problem = checker.LastProblem();
        if (!problem.isEmpty())
            logger_->error()->Write(problem.section(QStringLiteral("::"), 0, 0) +
                                    QStringLiteral(": ") +
                                    problem.section(QStringLiteral("::"), 1) + QLatin1Char('\n'));
        logger_->error()->Write(QStringLiteral("No simulation was started.\n"));
        EndRun();
        if (dataChannelDialog_) dataChannelDialog_->loadXmlValuesToWidgets();
        return false;
    }
    // The synthesis must come before the save, because its results belong in the file the engine
    // input is made from. It does not end the run on failure, so that is done here.
    if (oneStepSim_ && !SynthesiseChannelsForRun(ends[0], ends[1])) {
        EndRun();
        return false;
    }
    return SaveProjectForRun();
}

// Builds the channels of the given splits locally, in two steps, on the document of the open
// project. It returns false on a refused program or a failed step and leaves EndRun to the caller.
bool MainWindow::SynthesiseChannelsForRun(int firstSplit, int lastSplit) {
    const QString projectFile = configuration_->projectFilePath();
    harlo::HarloProjectXml project(*configuration_->document(), projectFile, logger_);
    project.AddHelper(std::make_unique<cb_data::CBProjectXml>(logger_));
    CbRunSettings settings;
    settings.projectFolder = QFileInfo(projectFile).absolutePath();
    settings.localWorkFolder = project.veldraWorkDir();
    settings.resultsPath = project.resultsPath();
    settings.tlineToolPath = cb_data::TlineToolPath(project.localChannelSolverPath());
    settings.tlineRunnerPath = cb_data::TlineRunnerPath(project.localChannelToolPath());
    settings.dovelEnginePath = project.dovelFolder();
    // The channel engine is also named by the project, so it goes through the same permission
    // check as the main engine, with its first leading argument in the place of the runtime
    // folder. value(0) yields an empty string when there is no such argument. An empty program
    // skips the check.
    const cb_data::DovelCommand dovel =
        cb_data::DovelLaunch(settings.dovelEnginePath, settings.projectFolder);
    if (!dovel.program.isEmpty() &&
        !EngineProgramAllowed({dovel.program, dovel.leadingArguments.value(0), true}))
        return false;
    settings.projectBaseName = QFileInfo(projectFile).baseName();
    settings.generationMode = static_cast<std::uint32_t>(CB_VALIDATION_GENERATE::LOCAL);
    settings.runTarget = 0;
    // The flag must be cleared before the build sees it: an Abort from an earlier run leaves it
    // true. The build gets the member's address, not a copy, so abortSimulation can change it
    // while the build is under way.
    aborted_ = false;
    settings.abortFlag = &aborted_;
    cb_data::CbResultsTable results;
    if (!cb_data::CbLocalBuildPrepare(QString(), project.document(), firstSplit, lastSplit,
                                      settings, logger_, &aborted_, results, QString())) {
        logger_->error()->Write(QStringLiteral("Channel builder build preparation failed.\n"));
        return false;
    }
    // Synthesis runs only after a successful preparation and receives the same settings, abort
    // flag and results table.
    if (!cb_data::CbLocalBuildSynthesise(QString(), project.document(), firstSplit, lastSplit,
                                         settings, logger_, false, &aborted_, results, QString())) {
        logger_->error()->Write(QStringLiteral("Channel builder Synthesis failed.\n"));
        return false;
    }
    // The synthesis wrote its results into the document's split table; the save below writes
    // the project's table, which must hold them.
    configuration_->project()->ReloadSplitTable();
    return true;
}

bool MainWindow::SaveProjectForRun() {
    // The save replaces the file by renaming a complete new one over it, which needs a
    // writable folder; a failed save leaves the previous file as it was.
    const QString target = SavedProjectPath(configuration_->projectFilePath());
    // The folder is tested only when the target file already exists; for a new file the save
    // itself reports the failure.
    if (QFileInfo::exists(target) && !QFileInfo(QFileInfo(target).absolutePath()).isWritable()) {
        logger_->fatal()->Write(QStringLiteral("Failed to remove file %1\n").arg(target));
        EndRun();
        return false;
    }
    if (!saveProject()) {
        logger_->error()->Write(QStringLiteral("Failed to save project.\n"));
        EndRun();
        return false;
    }
    // Set only after a successful save, this makes the converter read the written file. A project
    // opened as "a.xml" is then converted from "a.xml.harloe".
    runProjectSource_ = target;
    return true;
}

// Column-dependent settings come from the first column of the range alone: "2:4" looks up column
// 2. An element that is not found gives empty strings, since a null QDomElement has no attributes.
void MainWindow::TakeResultSettings() {
    resultsDir_ = configuration_->resultsPathForRun();
    const int column = columnRange_.section(QLatin1Char(':'), 0, 0).toInt();
    const QDomElement outputs =
        harlo::layout::SettingsGroupElement(*configuration_->document(), QStringLiteral("outputs"));
    resultHierarchy_ = FindColumnElement(outputs, QStringLiteral("Result file hierarchy"), column)
                           .attribute(QStringLiteral("value"));
    plotType_ = FindColumnElement(outputs, QStringLiteral("Plot File Type"), column)
                    .attribute(QStringLiteral("value"));
}

// Returns the path of the engine input, or an empty string on failure. A one-step run saves here
// again, which also covers command-line runs that skipped PrepareRun. Other command-line runs have
// no saved source recorded and convert the project file as it is on disk.
QString MainWindow::convertProjectToEngineXml() {
    if (oneStepSim_) {
        if (!saveProject()) {
            logger_->error()->Write(QStringLiteral("Failed to save project.\n"));
            return QString();
        }
        runProjectSource_ = SavedProjectPath(configuration_->projectFilePath());
    }
    const QString projectFile = configuration_->projectFilePath();
    const QString input =
        harlo::VeldraEngineInputPath(projectFile, configuration_->workDirectory());
    // A project read from a plain file is saved beside it; the run must see what was saved.
    QString source = runProjectSource_.isEmpty() ? projectFile : runProjectSource_;
    // A local run's engine gets a copy without the data-channel models it does not use; the
    // project keeps them.
    QString runCopy;
    if (simulationLocation_ == 0) {
        runCopy = veldra::WriteLocalRunCopy(source, logger_);
        if (runCopy.isEmpty()) return QString();
        source = runCopy;
    }
    const int converted = harlo::runProjectConverter(
        source, input, {QStringLiteral("-b")},
        QStringLiteral("Conversion from HARLO to VELDRA xml"), logger_, QString());
    // The temporary copy is removed once the converter has returned, whether or not it succeeded,
    // so the result is tested only afterwards.
    if (!runCopy.isEmpty()) QFile::remove(runCopy);
    return converted == 0 ? input : QString();
}

// Decides in two stages whether a program may start: first the program, then its runtime folder.
// Passing the first does not settle the second, so even the installed engine is asked about when
// the project gives it another folder. Each consent is remembered only after a yes, and each
// refusal is logged here; the caller ends the run.
bool MainWindow::EngineProgramAllowed(const harlo::EngineSetting& engine) {
    const QString& program = engine.program;
    // Started as an engine, the workbench would open a second window and the run never end.
    if (harlo::IsThisProgram(program)) {
        logger_->error()->Write(QStringLiteral("The engine program named by the project, %1: name "
                                               "the engine's launch script in Environment "
                                               "Settings.\n")
                                    .arg(harlo::ThisProgramIsNoEngineText(program)));
        return false;
    }
    const QString installed = InstalledEngineSlot() ? InstalledEngineSlot()() : QString();
    // The test for an empty path matters: without an installed engine, an empty program name would
    // otherwise compare equal to it. Comparing canonical paths lets a link to the installed engine
    // count as that engine.
    const bool programTrusted =
        (!installed.isEmpty() && CanonicalProgram(installed) == CanonicalProgram(program)) ||
        harlo::ProgramRunsWithoutAsking(program);
    // A project file can come from anyone: the program it names, and the runtime folder it
    // hands that program, run only when the user says so.
    if (!programTrusted) {
        if (!runPrompts_->AskRunProjectEngine(this, program, installed)) {
            logger_->error()->Write(
                QStringLiteral("The engine program '%1' named by the project was not run.\n")
                    .arg(program));
            return false;
        }
        harlo::RememberConfirmedProgram(program);
    }
    if (harlo::RuntimeFolderRunsWithoutAsking(engine.runtimeFolder)) return true;
    if (runPrompts_->AskRunProjectRuntimeFolder(this, program, engine.runtimeFolder)) {
        harlo::RememberConfirmedRuntimeFolder(engine.runtimeFolder);
        return true;
    }
    logger_->error()->Write(
        QStringLiteral("The engine program '%1' was not run: the runtime folder '%2' named by the "
                       "project is not the installation's (engines/host_runtime_dir).\n")
            .arg(program, engine.runtimeFolder));
    return false;
}

// Converts the project, works out the launch command, obtains permission and starts the process.
// Each refusal ends the run before returning; after a successful start the run stays open until
// the finished signal arrives.
void MainWindow::invokeVELDRA(QString cols, QString rows) {
    // Without the converter there is no engine input: one box says which program, where it was
    // looked for and how to install it, rather than a second one about the missing input.
    if (harlo::ConverterProgramPath(nullptr).isEmpty()) {
        const QString problem = harlo::ConverterMissingProblem();
        TellWhatIsMissing(problem.section(QStringLiteral("::"), 0, 0),
                          problem.section(QStringLiteral("::"), 1));
        logger_->error()->Write(QStringLiteral("No simulation was started.\n"));
        EndRun();
        return;
    }
    const QString input = convertProjectToEngineXml();
    // The file itself is checked, because a converter that ends with code 0 has not thereby shown
    // that it wrote one.
    if (!configuration_->ResolvedFileExists(input)) {
        prompts_->ShowCritical(
            this, QStringLiteral("Internal Error"),
            QStringLiteral("VELDRA xml file: ") + input + QStringLiteral(" does not exist"));
        logger_->error()->Write(QStringLiteral("No simulation was started.\n"));
        EndRun();
        return;
    }
    const QString setting =
        configuration_->SubstituteSplit(environmentAttribute(QStringLiteral("veldra")), -1);
    const std::optional<harlo::EngineLaunch> launch =
        harlo::LocalVeldraLaunch(setting, input, cols, rows, harlo::IsRunningOnLinux(),
                                 configuration_->projectFilePath().isEmpty()
                                     ? QString()
                                     : QFileInfo(configuration_->projectFilePath()).absolutePath());
    if (!launch) {
        logger_->error()->Write(
            QStringLiteral("Environment Settings \u203a veldra must name the engine launch script, "
                           "or the script and its runtime folder separated by blanks: '%1'\n")
                .arg(setting));
        logger_->error()->Write(QStringLiteral("No simulation was started.\n"));
        EndRun();
        return;
    }
    // A relative launcher is the project folder's, as in a batch run.
    harlo::EngineSetting engine{launch->program, launch->runtimeFolder, true};
    // This is done before the permission question, so the user is asked about the full path. For a
    // project in /work/p, "tools/run.sh" means /work/p/tools/run.sh.
    if (QDir::isRelativePath(engine.program))
        engine.program = harlo::MakeAbsolutePath(
            engine.program, QFileInfo(configuration_->projectFilePath()).absolutePath());
    if (!EngineProgramAllowed(engine)) {
        logger_->error()->Write(QStringLiteral("No simulation was started.\n"));
        EndRun();
        return;
    }
    // What was checked is what runs: no link is followed again at the start.
    const harlo::EngineSetting started = harlo::CanonicalEngine(engine);
    QStringList arguments = launch->arguments;
    // When a runtime folder is given, it is the first launch argument. It is replaced by its
    // canonical form so that the argument matches the folder in the resolved setting; the list
    // must therefore not be empty in that case.
    if (!started.runtimeFolder.isEmpty()) arguments.replace(0, started.runtimeFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (harlo::IsRunningOnLinux()) {
        QString problem;
        const QString cache = harlo::PrivateCacheFolder(QStringLiteral("zvrt"), &problem);
        if (cache.isEmpty()) {
            logger_->error()->Write(
                QStringLiteral("No private runtime cache folder for the engine: %1\n")
                    .arg(problem));
            EndRun();
            return;
        }
        // The variable goes into the copy handed to the child process; the workbench's own
        // environment is unchanged.
        environment.insert(QStringLiteral("ZVRT_CACHE_ROOT"), cache);
    }

    // The object has no parent, so closing the window does not delete it. The finished signal is
    // connected before the start so that an engine ending at once is still noticed.
    auto* process = new harlo::ExternalProcess(nullptr);
    connect(process, &harlo::ExternalProcess::finished, this, &MainWindow::onVeldraProcessFinished);
    process->setLogger(logger_);
    process->setExpectedExitCode(0);
    process->setWorkingDirectory(configuration_->workDirectory());
    process->setEnvironment(environment);
    process->setProgram(started.program);
    process->setArguments(arguments);
    // Qt calls slots in the order they were connected, so one click first runs abortSimulation and
    // then stops this process. The connection disappears with the process object, so later runs do
    // not stop old ones.
    connect(abortAction_, &QAction::triggered, process, &harlo::ExternalProcess::Stop);
    // A refused start makes no child and no end signal: nothing would ever free the object.
    if (!process->Start() && !process->child()) {
        delete process;
        EndRun();
    }
}

// Submission is the last step the window follows: no process is watched, and results come back
// through the load external results action. Usage is reported for refused submissions too, with
// the prefix "NSPL:" where a local run uses "LSPL:".
void MainWindow::SubmitToFarm(const QString& bucket) {
    if (invokeVELDRATolvar(columnRange_, splitRange_))
        runPrompts_->ShowInformation(
            this, QStringLiteral("Successful Submission"),
            QStringLiteral("Tolvar jobs have been submitted, which need to be currently tracked "
                           "externally. Once they are finalized, use the load external results "
                           "menu item to access results."));
    else
        prompts_->ShowCritical(this, QStringLiteral("Tolvar Error"),
                               QStringLiteral("Could not launch tolvar."));
    harlo::ReportWindowUsage(QStringLiteral("NSPL:") + bucket);
    harlo::ReportWindowUsage(QStringLiteral("VELDRA"));
}

// Both conditions are needed, since Qt's exit code has no meaning after a crash. The actions are
// reset first, so a failed or aborted engine also frees Simulate but opens no results.
void MainWindow::onVeldraProcessFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    EndRun();
    if (exitCode == 0 && exitStatus == QProcess::NormalExit) createResultsTab();
}

// This only raises the flag that a channel synthesis watches and resets the actions. The engine
// process is stopped by its own connection to the same action.
void MainWindow::abortSimulation() {
    aborted_ = true;
    EndRun();
    logger_->info()->Write(QStringLiteral("-I- Simulation aborted\n"));
}

// A channel synthesis started elsewhere blocks Simulate until onChannelSynthesisFinished calls
// EndRun.
void MainWindow::onChannelSynthesisStarted() {
    simulateAction_->setEnabled(false);
}

void MainWindow::onChannelSynthesisFinished() {
    EndRun();
    updateSpecializedDlgAndSimOptions();
}

// Runs one split without the dialog, using the column range already held. The range is a bare
// number such as "3", not "3:3"; it does not meet the start:end check because that sits in
// PrepareRun, which the flag skips. The flag covers only the call, and is false again when a local
// engine finishes later.
void MainWindow::onSynthesizedChannelForSplit(int split) {
    splitRange_ = QString::number(split);
    runFromCommandLine_ = true;
    runSimulation();
    runFromCommandLine_ = false;
}

// Does nothing when no project is open. The split range is stored as given, since the range checks
// in PrepareRun are skipped.
void MainWindow::runSimulationFromCommandLine(const QString& columnRange,
                                              const QString& splitRange) {
    if (projectFileName_.isEmpty()) return;
    // As the help text shows, an empty column range is column 1.
    columnRange_ = columnRange.isEmpty() ? QStringLiteral("1:1") : columnRange;
    splitRange_ = splitRange;
    runFromCommandLine_ = true;
    runSimulation();
    runFromCommandLine_ = false;
}

void MainWindow::onParallelSimulationClicked() {
    harlo::CommitTypedText(this);
    harlo::SimulationInputFactory factory;
    factory.setLogger(std::make_shared<harlo::DevNullLogger>());
    // The callback writes the project before refreshing the displays. A failed save is logged, and
    // the environment and options are still shown anew.
    factory.showParallelSimulationDialog(this, [this] {
        WritePatternFilesForRun();
        if (!saveProject()) logger_->error()->Write(QStringLiteral("Failed to save project.\n"));
        displayEnvironment();
        if (runPaneHooks_.displaySimOptions) runPaneHooks_.displaySimOptions();
    });
}
