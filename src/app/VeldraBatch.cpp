#include "app/VeldraBatch.h"

#include "app/BatchLogger.h"
#include "app/BatchProcesses.h"
#include "app/CachedEngineLookup.h"
#include "app/EngineNotFound.h"
#include "app/ProjectActions.h"
#include "app/ProjectLock.h"
#include "app/RunFiles.h"
#include "framework/FileHelpers.h"
#include "channel_builder/CBProjectXml.h"
#include "channel_builder/CbLocalBuild.h"
#include "channel_builder/CbRunSettings.h"
#include "channel_builder/LocalTools.h"
#include "engine_runs/BlockingRuns.h"
#include "engine_runs/ExternalProcessMultiRun.h"
#include "engine_runs/PreSimulationChecker.h"
#include "engine_runs/VeldraEngineInput.h"
#include "framework/EnterExitGuard.h"
#include "framework/HarloProjectXml.h"
#include "framework/InstallSettings.h"
#include "framework/NumericHelpers.h"
#include "framework/PathHelpers.h"
#include "framework/PrbsSection.h"
#include "framework/ProgramTrust.h"
#include "framework/UsageReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>

namespace harlo {

namespace {

// The progress trail of a blocking run; never asks to abort.
bool PrintProgressDot() {
    std::fputs(".", stdout);
    std::fflush(stdout);
    return false;
}

// The installation's engine runs anywhere; another one named by a project only where the
// installation trusts project engines: a batch run has nobody to ask.
bool ProjectEngineAllowed(const QString& engine) {
    const QString installed = findNewestEngine(tarsaToolLocation());
    if (engine.isEmpty() ||
        (!installed.isEmpty() && CanonicalProgramPath(engine) == CanonicalProgramPath(installed)))
        return true;
    return ProgramRunsWithoutAsking(engine);
}

// The launcher and the runtime folder it is handed, each by the same rule; logs the refusal.
bool EngineSettingAllowed(const EngineSetting& launch, const std::shared_ptr<Logger>& log) {
    if (!ProjectEngineAllowed(launch.program)) {
        log->fatal()->Write(QStringLiteral(
            "The Veldra engine named by the project is not allowed by the installation. "
            "Exiting...\n"));
        return false;
    }
    if (!RuntimeFolderRunsWithoutAsking(launch.runtimeFolder)) {
        log->fatal()->Write(
            QStringLiteral("The runtime folder '%1' that the project's veldra setting hands to the "
                           "engine is not the installation's (engines/host_runtime_dir), and the "
                           "installation does not allow project engines "
                           "(engines/allow_project_engines). Exiting...\n")
                .arg(launch.runtimeFolder));
        return false;
    }
    return true;
}

// The engine's launch setting: a launcher alone, or a launcher and its runtime folder, which
// then goes first on the command line. A relative launcher is the project folder's, never the
// current folder's.
EngineSetting EngineOfSetting(const QString& setting, const QString& projectFile) {
    const QString folder = QFileInfo(projectFile).absolutePath();
    EngineSetting launch = ParseEngineSetting(setting, folder);
    if (!launch.program.isEmpty() && QDir::isRelativePath(launch.program))
        launch.program = MakeAbsolutePath(launch.program, folder);
    return launch;
}

// A setting that reads as no launcher, or names the workbench itself, which would open a second
// workbench and never end; logs the refusal.
bool EngineSettingReadable(const QString& setting, const EngineSetting& launch,
                           const std::shared_ptr<Logger>& log) {
    if (!launch.valid && !setting.trimmed().isEmpty()) {
        log->fatal()->Write(EngineSettingWordsText(QStringLiteral("veldra"), setting) +
                            QStringLiteral(" Exiting...\n"));
        return false;
    }
    if (IsThisProgram(launch.program)) {
        log->fatal()->Write(
            QStringLiteral("The Veldra engine named by the project, %1: name the engine's launch "
                           "script in Environment Settings \u203a veldra. Exiting...\n")
                .arg(ThisProgramIsNoEngineText(launch.program)));
        return false;
    }
    return true;
}

}  // namespace

bool reportCheckMessage(const QString& title, const QString& text) {
    batchLogger()->fatal()->Write(title + QStringLiteral("::") + text);
    return true;
}

bool parseRangeOption(const QString& optionName, const QString& value, int& start, int& end) {
    int first = 0;
    int last = 0;
    // The shared parser accepts a reversed range by swapping it; here it is an error.
    const bool ok = ParseSplitRange(value, first, last) &&
                    value.section(':', 0, 0).trimmed().toInt() == first && first <= last;
    if (!ok) {
        batchLogger()->error()->Write(
            QStringLiteral("Incorrect parameter '%1' format:'%2'. Should be 'start:end' 2 non "
                           "zero positive numbers.\n")
                .arg(optionName, value));
        return false;
    }
    start = first;
    end = last;
    return true;
}

QString VeldraEngineInputName(const QString& projectFile) {
    return VeldraEngineInputPath(projectFile, QFileInfo(projectFile).absolutePath());
}

QString MakeRunEngineInput(const QString& projectFile) {
    const QString name = VeldraEngineInputName(projectFile);
    const QFileInfo info(name);
    // Made here, exclusively, under a name of this run's own: two runs of one project, or a
    // user's file of the plain name, are never written over.
    const QString pattern = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                            QStringLiteral("_run_XXXXXX.") + info.suffix();
    // A name too long for the folder would give an unnamed file.
    const QString obstacle = WriteObstacle(pattern);
    const EndingSignalsDeferred untilNoted;
    QTemporaryFile file(pattern);
    if (!obstacle.isEmpty() || !file.open() || file.fileName().isEmpty()) {
        batchLogger()->fatal()->Write(QStringLiteral("Can't make the engine input %1: %2\n")
                                          .arg(pattern, obstacle.isEmpty() ? file.errorString()
                                                                           : obstacle));
        return QString();
    }
    file.setAutoRemove(false);
    NoteRunFile(file.fileName());
    return file.fileName();
}

int convertAndRunVeldra(const BatchRunRequest& request, const QString& converterInput) {
    const std::shared_ptr<Logger> log = batchLogger();
    if (!QFileInfo::exists(request.projectFile)) {
        log->fatal()->Write(QStringLiteral("Can't access harlo project file: '%1'. Exiting...\n")
                                .arg(request.projectFile));
        return -1;
    }
    QObject owner;
    auto* process = new ExternalProcessMultiRun(&owner);
    process->setLogger(log);
    registerBatchProcess(process);

    const QString converter = ConverterProgramPath(log.get());
    if (!QFileInfo::exists(converter)) {
        log->fatal()->Write(QStringLiteral("Can't find HARLO_converter executable. Exiting...\n"));
        return -1;
    }
    log->info()->Write(QStringLiteral("Converting harlo file to veldra xml.\n"));
    const QString setting =
        veldraEnginePath(request.useDefaultEngines ? QString() : request.projectFile, log);
    const EngineSetting named = EngineOfSetting(setting, request.projectFile);
    if (!EngineSettingReadable(setting, named, log) || !EngineSettingAllowed(named, log)) return -1;
    if (!QFileInfo::exists(named.program)) {
        log->fatal()->Write(QStringLiteral("Can't find Veldra executable. Exiting...\n"));
        ReportEngineNotFound(QStringLiteral("veldra"), !request.useDefaultEngines,
                             request.projectFile, named.program);
        return -1;
    }
    // What was checked is what runs: no link is followed again at the start.
    const EngineSetting engine = CanonicalEngine(named);
    const QString engineInput = MakeRunEngineInput(request.projectFile);
    if (engineInput.isEmpty()) {
        log->fatal()->Write(QStringLiteral("Can't create the engine input beside %1. Exiting...\n")
                                .arg(request.projectFile));
        return -1;
    }

    process->setProgram(converter);
    const QString source = converterInput.isEmpty() ? request.projectFile : converterInput;
    process->setArguments({QStringLiteral("-b"), source, engineInput});
    RecordRunFiles();
    const int converted = RunProcessAndWait(process, 1000, &PrintProgressDot);
    if (converted == ExternalProcess::kWaitFailed) {
        log->fatal()->Write(QStringLiteral("HARLO converter failed to run. Exiting...\n"));
        return ExternalProcess::kWaitFailed;
    }
    if (converted != 0) {
        log->fatal()->Write(
            QStringLiteral("Converting harlo file to veldra xml failed. Exiting...\n"));
        return converted;
    }

    process->setProgram(engine.program);
    QStringList arguments;
    if (!engine.runtimeFolder.isEmpty()) arguments << engine.runtimeFolder;
    process->setArguments(arguments << engineInput << request.columnRange << request.splitRange);
    RecordRunFiles();
    return RunProcessAndWait(process, 1000, &PrintProgressDot);
}

VeldraRunServices defaultVeldraRunServices() {
    VeldraRunServices services;
    services.checkRange = [](HarloProjectXml& project, int colStart, int colEnd, int splitStart,
                             int splitEnd, const std::shared_ptr<Logger>& logger) {
        veldra::PreSimulationChecker checker(&project, colStart, colEnd, splitStart, splitEnd,
                                             logger);
        return checker.CheckRange(
            0, true, [](const QString&, bool, int) {},
            [](const QString& title, const QString& text, int) {
                return reportCheckMessage(title, text);
            });
    };
    // The synthesis reads what the preparation of the same run found.
    auto results = std::make_shared<cb_data::CbResultsTable>();
    services.prepareChannels = [results](HarloProjectXml& project, int splitStart, int splitEnd,
                                         const CbRunSettings& settings,
                                         const QString& splitTableFile) {
        return cb_data::CbLocalBuildPrepare(QString(), project.document(), splitStart, splitEnd,
                                            settings, project.logger(), settings.abortFlag,
                                            *results, splitTableFile);
    };
    services.synthesiseChannels = [results](HarloProjectXml& project, int splitStart, int splitEnd,
                                            const CbRunSettings& settings,
                                            const QString& splitTableFile) {
        if (!cb_data::CbLocalBuildSynthesise(QString(), project.document(), splitStart, splitEnd,
                                             settings, project.logger(), false, settings.abortFlag,
                                             *results, splitTableFile))
            return false;
        // The engine input is made from the file: it must hold the channels just made.
        return project.ReloadSplitTable() && project.Save();
    };
    return services;
}

int runVeldraBatch(BatchRunRequest& request, const VeldraRunServices& services) {
    const std::shared_ptr<Logger> log = batchLogger();
    if (!services.complete()) {
        log->fatal()->Write(
            QStringLiteral("Headless Veldra runs are not available in this build. Exiting...\n"));
        return -1;
    }
    const QString engineProject = request.useDefaultEngines ? QString() : request.projectFile;
    const QString setting = veldraEnginePath(engineProject, log);
    const EngineSetting launch = EngineOfSetting(setting, request.projectFile);
    if (!EngineSettingReadable(setting, launch, log) || !EngineSettingAllowed(launch, log))
        return -1;
    if (!QFileInfo::exists(launch.program)) {
        log->fatal()->Write(QStringLiteral("Can't find Veldra executable. Exiting...\n"));
        ReportEngineNotFound(QStringLiteral("veldra"), !request.useDefaultEngines,
                             request.projectFile, launch.program);
        return -1;
    }
    // The run reads, upgrades and saves the project until its engine input is made; another
    // run or update of it meanwhile waits.
    auto lock = std::make_unique<ProjectLock>(request.projectFile);
    // Only the upgrade here: the external split table goes into the temporary copy below, never
    // into the user's project.
    BatchRunRequest upgradeOnly = request;
    upgradeOnly.splitTableFile.clear();
    if (updateProject(upgradeOnly, request.projectFile) != 0) {
        log->fatal()->Write(QStringLiteral("Failed to upgrade harlo project. Exiting...\n"));
        return -1;
    }
    QStringList temporaryFiles;
    const EnterExitGuard removeTemporaries([] {},
                                           [&temporaryFiles] {
                                               for (const QString& file : temporaryFiles)
                                                   QFile::remove(file);
                                           });
    if (!request.splitTableFile.isEmpty()) {
        const QString merged = mergeSplitTableIntoCopy(request, temporaryFiles);
        if (merged.isEmpty()) return -1;
        request.projectFile = merged;
    }
    auto owned = std::make_unique<HarloProjectXml>(request.projectFile, log);
    HarloProjectXml& project = *owned;
    int splitStart = 0;
    int splitEnd = 0;
    int colStart = 0;
    int colEnd = 0;
    if (!parseRangeOption(QStringLiteral("splits"), request.splitRange, splitStart, splitEnd) ||
        !parseRangeOption(QStringLiteral("cols"), request.columnRange, colStart, colEnd))
        return -1;
    SplitVariablesTable* table = project.splitVariablesTable();
    const int available = table->VariableCount() > 0 ? table->SplitCount() : 0;
    if (available < splitEnd) {
        log->fatal()->Write(
            QStringLiteral("End split number: %1 > available splits in project: %2. Exiting...\n")
                .arg(splitEnd)
                .arg(available));
        return -1;
    }
    table->AddVariableWithValue(
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/..")),
        QStringLiteral("HARLO_INSTALL_DIR"));
    const EngineSetting checked = CanonicalEngine(launch);
    project.document()
        ->documentElement()
        .firstChildElement(QStringLiteral("environment"))
        .setAttribute(QStringLiteral("veldra"),
                      checked.runtimeFolder.isEmpty()
                          ? checked.program
                          : checked.program + QLatin1Char(' ') + checked.runtimeFolder);
    project.DumpSplitTable();
    if (!services.checkRange(project, colStart, colEnd, splitStart, splitEnd, log)) {
        log->fatal()->Write(QStringLiteral("Check fail on harlo project file: '%1'. Exiting...\n")
                                .arg(request.projectFile));
        return -1;
    }
    // The engine reads the pattern files by name from the project's folder, which other
    // projects may share: this project's are written from its own settings.
    if (!WriteProjectPrbsPatterns(*project.document(),
                                  QFileInfo(request.projectFile).absolutePath(), log)) {
        log->fatal()->Write(QStringLiteral("Failed to write the PRBS pattern files of '%1'. "
                                           "Exiting...\n")
                                .arg(request.projectFile));
        return -1;
    }
    project.Save();
    project.AddHelper(std::make_unique<cb_data::CBProjectXml>(log));

    bool abort = false;
    CbRunSettings settings;
    settings.projectFolder = QFileInfo(request.projectFile).absolutePath();
    settings.localWorkFolder = project.veldraWorkDir();
    settings.resultsPath = project.resultsPath();
    settings.tlineToolPath = cb_data::TlineToolPath(project.localChannelSolverPath());
    settings.tlineRunnerPath = cb_data::TlineRunnerPath(project.localChannelToolPath());
    settings.dovelEnginePath = dovelEnginePath(engineProject, log);
    settings.projectBaseName = QFileInfo(request.projectFile).baseName();
    settings.generationMode = static_cast<std::uint32_t>(CB_VALIDATION_GENERATE::LOCAL);
    settings.runTarget = 0;
    settings.abortFlag = &abort;
    // The channel synthesis runs outside programs too.
    RecordRunFiles();
    if (!services.prepareChannels(project, splitStart, splitEnd, settings,
                                  request.splitTableFile)) {
        log->error()->Write(QStringLiteral("Channel builder build preparation failed.\n"));
        return -1;
    }
    if (!services.synthesiseChannels(project, splitStart, splitEnd, settings,
                                     request.splitTableFile)) {
        log->error()->Write(QStringLiteral("Channel builder Synthesis failed.\n"));
        return -1;
    }
    // The project's tree goes before the run copy reads the file into one of its own: a long
    // split table would be held twice.
    owned.reset();
    // The engine gets a copy without the data-channel models a local run does not use; the
    // user's project keeps them.
    QString runCopy;
    {
        const EndingSignalsDeferred untilNotedAndWritten;
        runCopy = veldra::WriteLocalRunCopy(request.projectFile, log, &NoteRunFile);
    }
    if (runCopy.isEmpty()) return -1;
    temporaryFiles << runCopy;
    lock.reset();
    return convertAndRunVeldra(request, runCopy);
}

}  // namespace harlo
