// Farm submission from the window: the engine input copied to the mapped results folder, a
// task file for the farm's feeder beside it, and a console that starts the feeder through ssh.
#include "engine_runs/ExternalProcess.h"
#include "engine_runs/ExternalProcessSsh.h"
#include "engine_runs/LinuxInputRewrite.h"
#include "engine_runs/TemporaryFile.h"
#include "engine_runs/TvCommandStarter.h"
#include "engine_runs/TvProps.h"
#include "engine_runs/VeldraCommand.h"
#include "engine_runs/VeldraEngineInput.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/InstallSettings.h"
#include "framework/ParamHelpers.h"
#include "framework/Preferences.h"
#include "framework/SaveFileWrite.h"
#include "framework/UsageReporter.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/WindowFarmTask.h"
#include "mainwindow/WindowPrompts.h"
#include "mainwindow/WindowUsage.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// The farm results folder: "Results path" at the default column, for split 1, as the farm
// hosts see it.
QString FarmResultsFolder(Configuration* configuration) {
    // The value is read at the default column whatever columns are submitted, so all jobs of a
    // submission share one folder.
    const QString value = GetNodeColumnValue(configuration->FindParamNode(400, QString()),
                                             configuration->defaultColumn(), false);
    return configuration->ResolvePathForRun(configuration->SubstituteSplit(value, -1));
}

// An empty program name makes the feeder's shell line empty, which StartFarmSubmission refuses.
QString FeederProgram() {
    return harlo::InstallSetting(QStringLiteral("tolvar/feeder_program"),
                                 QStringLiteral("tvfeeder"))
        .toString();
}

// ParseBatchParameters only looks for the option texts; a submission also needs their values.
bool QueueSettingsComplete(const QString& parameters, const std::shared_ptr<harlo::Logger>& log) {
    // Stops at the first option without a value, so one message names one option. With "--queue
    // fast --qslot 3" the first two pass and the message names "--class".
    for (const char* option : {"--queue", "--qslot", "--class"}) {
        if (!harlo::QueueOptionValue(parameters, QLatin1String(option)).isEmpty()) continue;
        log->fatal()->Write(
            QStringLiteral("Invalid Tolvar Parameter::Invalid or missing tolvar parameter: %1\n"
                           "--queue <queue> --qslot <qslot> --class <class> is expected.")
                .arg(QLatin1String(option)));
        return false;
    }
    return true;
}

// Adds the log entry to a failed removal, so that callers only have to return.
bool RemoveOld(const QString& path, const std::shared_ptr<harlo::Logger>& log) {
    if (harlo::RemoveName(path)) return true;
    log->fatal()->Write(QStringLiteral("Failed to remove file %1\n").arg(path));
    return false;
}

}  // namespace

// Checks the settings, converts the project, places the engine input in the mapped results folder,
// writes the task file beside it and starts the feeder. The lastTaskFile_ path and the input copy
// it leaves are what invokeCBAndVELDRATolvar builds on.
bool MainWindow::invokeVELDRATolvar(QString cols, QString rows) {
    // Stands before the first early return, so each way out of this method has passed it.
    EndRun();
    const harlo::WindowFarmSettings farm = harlo::ReadWindowFarmSettings();
    const QString farmResults = FarmResultsFolder(configuration_);
    if (!configuration_->ParseBatchParameters() || !QueueSettingsComplete(farm.parameters, logger_))
        return false;
    // The feeder line starts by cleaning the logs in this folder: an empty one is the home.
    if (farmResults.isEmpty()) {
        logger_->error()->Write(QStringLiteral(
            "Tolvar submission refused: the results folder for the farm is empty.\n"));
        return false;
    }

    // The task name is derived from the engine input's path, so the conversion has to come before
    // the task file's path is put together.
    const QString engineInput = convertProjectToEngineXml();
    const QString taskName = harlo::FarmTaskName(engineInput);
    for (const auto& [name, value] :
         {std::pair<const char*, QString>{"windows_mapped_work_directory",
                                          farm.mappedWorkDirectory},
          {"windows_mapped_results_path", farm.mappedResultsPath}}) {
        // Must come before the paths below are built: with an empty results path the task file
        // would land at "/name.tasks", in the root folder.
        if (!value.isEmpty()) continue;
        prompts_->ShowCritical(this, QStringLiteral("Tolvar Error"),
                               QStringLiteral("\"%1\" is not specified under Environment settings.")
                                   .arg(QLatin1String(name)));
        return false;
    }
    // The results folder has two names: this machine writes through the mapped path, while farm
    // hosts read through farmResults. With "R:/out" mapped and "/farm/out" on the farm,
    // "R:/out/demo.tasks" is written here and "/farm/out/demo.tasks" is handed to the feeder.
    lastTaskFile_ = farm.mappedResultsPath + QLatin1Char('/') + taskName + QStringLiteral(".tasks");
    const QString inputCopy = harlo::EngineInputCopyPath(engineInput, farm.mappedResultsPath);
    // Removed early, so that when a later step fails no task file of a previous run is left to be
    // taken for this one.
    if (!RemoveOld(lastTaskFile_, logger_)) return false;
    // Has to run before the copy is made, because the copy is what the farm jobs read.
    if (!harlo::RewriteWithLinuxSpecifics(engineInput, logger_, farm.linuxWorkDirectory))
        return false;
    if (!RemoveOld(inputCopy, logger_)) return false;
    QString reason;
    if (!harlo::CopyFileSafely(engineInput, inputCopy, &reason)) {
        logger_->error()->Write(
            QStringLiteral("Failed to copy %1 to %2: %3\n").arg(engineInput, inputCopy, reason));
        return false;
    }
    // In one-step mode, a channel with from_channel_builder other than "0" ends here with success:
    // the input copy is in place and lastTaskFile_ is set, but no task file is written and no
    // feeder started. A missing attribute counts as "0" and goes on to the normal submission.
    if (oneStepSim_ && configuration_->FindParamNode(10, QStringLiteral("DATA_CHANNEL"))
                               .toElement()
                               .attribute(QStringLiteral("from_channel_builder"),
                                          QStringLiteral("0")) != QLatin1String("0"))
        return true;

    veldra::VeldraCommand command;
    command.SetCommand(farm.veldraProxy);
    // The jobs open the copy under the farm's folder name; only the file name is taken from the
    // mapped path.
    command.SetInputFile(farmResults + QLatin1Char('/') + QFileInfo(inputCopy).fileName());
    command.SetInputFileExtension(QStringLiteral("xml"));
    // Both bounds belong to the range. Columns "1:2" with splits "1:3" give 2 x 3 = 6 jobs,
    // starting with column 1 and splits 1, 2, 3.
    const harlo::RangeBounds columns = harlo::ParseRangeBounds(cols);
    const harlo::RangeBounds splits = harlo::ParseRangeBounds(rows);
    command.SetColumnStart(columns.first);
    command.SetColumnEnd(columns.last);
    command.SetSplitStart(splits.first);
    command.SetSplitEnd(splits.last);
    // One job per run: columns in order, splits in order within each column.
    const harlo::ExternalCommand::CommandList jobs = command.SplitByRunsPerJob(1);

    // One set of properties serves all jobs. The three queue values are not empty here, as
    // QueueSettingsComplete has checked the same text.
    const std::shared_ptr<harlo::TvProps> props = harlo::TvProps::makeDefault();
    (*props)[harlo::TvProps::Queue] = harlo::QueueOptionValue(farm.parameters, "--queue");
    (*props)[harlo::TvProps::Qslot] = harlo::QueueOptionValue(farm.parameters, "--qslot");
    (*props)[harlo::TvProps::Class] = harlo::QueueOptionValue(farm.parameters, "--class");
    (*props)[harlo::TvProps::LogFileDir] = farmResults + QStringLiteral("/runlogs");
    QString task;
    try {
        task = harlo::composeTaskFileText(jobs, props, logger_);
    } catch (const std::invalid_argument&) {
        // An empty launch command: the job has no program; the command has logged why.
        return false;
    }
    // Tested before the finalize block is added, since afterwards the text would no longer show
    // that there are no jobs.
    if (task.isEmpty()) return false;
    task = harlo::WithFinalizeBlock(task, farmResults);
    if (!harlo::SaveStringToFile(task, lastTaskFile_, logger_)) return false;

    const QString remoteLine = harlo::FeederShellLine(
        harlo::FeederRun::Veldra, farmResults, FeederProgram(),
        farmResults + QLatin1Char('/') + QFileInfo(lastTaskFile_).fileName());
    return StartFarmSubmission(
        remoteLine, farm.host,
        {QStringLiteral("TOLVAR"), QStringLiteral("TOLVAR:Simulate_Button")});
}

// Submits channel building and simulation as one task file. The ranges come from columnRange_ and
// splitRange_ and not from the arguments, so those members must be set before the call.
// lastTaskFile_ must be set too, as invokeVELDRATolvar does.
bool MainWindow::invokeCBAndVELDRATolvar(QString, QString) {
    const harlo::WindowFarmSettings farm = harlo::ReadWindowFarmSettings();
    const QString farmResults = FarmResultsFolder(configuration_);
    const QString projectFile = configuration_->projectFilePath();
    const QString engineInput =
        harlo::VeldraEngineInputPath(projectFile, configuration_->workDirectory());
    // EngineInputCopyPath is used here as in invokeVELDRATolvar, so both arrive at the same file
    // name. This method only names the copy and does not make it.
    const QString farmInput =
        farmResults + QLatin1Char('/') +
        QFileInfo(harlo::EngineInputCopyPath(engineInput, farm.mappedResultsPath)).fileName();
    if (!configuration_->ParseBatchParameters() || !QueueSettingsComplete(farm.parameters, logger_))
        return false;

    harlo::CombinedFarmTask combined;
    combined.queue = harlo::QueueOptionValue(farm.parameters, "--queue");
    combined.qslot = harlo::QueueOptionValue(farm.parameters, "--qslot");
    combined.jobClass = harlo::QueueOptionValue(farm.parameters, "--class");
    combined.farmResults = farmResults;
    // baseName() stops at the first dot and blanks become underscores: "my link.v2.xml" gives
    // "my_link".
    combined.projectBaseName =
        QFileInfo(projectFile)
            .baseName()
            .replace(QRegularExpression(QStringLiteral("[ \\t]")), QStringLiteral("_"));
    combined.dovelProxy = farm.dovelProxy;
    combined.veldraProxy = farm.veldraProxy;
    combined.farmEngineInput = farmInput;
    const harlo::RangeBounds columns = harlo::ParseRangeBounds(columnRange_);
    const harlo::RangeBounds splits = harlo::ParseRangeBounds(splitRange_);
    combined.firstColumn = columns.first;
    combined.lastColumn = columns.last;
    combined.firstSplit = splits.first;
    combined.lastSplit = splits.last;

    const QString text = harlo::CombinedFarmTaskText(combined);
    // The path is tested first, so no write is tried without one. An empty task text and a failed
    // write end in the same message.
    if (lastTaskFile_.isEmpty() || text.isEmpty() ||
        !harlo::WriteFileWhole(lastTaskFile_, text.toUtf8())) {
        prompts_->ShowCritical(this, QStringLiteral("File Write Error"),
                               QStringLiteral("Can not write tolvar task file: ") + lastTaskFile_);
        return false;
    }
    const QString remoteLine = harlo::FeederShellLine(
        harlo::FeederRun::ChannelAndVeldra, farmResults, FeederProgram(),
        farmResults + QLatin1Char('/') + QFileInfo(lastTaskFile_).fileName());
    return StartFarmSubmission(
        remoteLine, farm.host,
        {QStringLiteral("TOLVAR"), QStringLiteral("TOLVAR:Simulate_Button:One_Step")});
}

// Without a stored path the default one is taken and saved in the preferences, even if it does not
// exist, so the user finds an entry to correct in the file the message names. The program argument
// is filled in on failure as well.
bool MainWindow::FarmSshProgram(QString& program) {
    harlo::Preferences* preferences = harlo::Preferences::instance();
    program = preferences->sshProgram();
    if (program.isEmpty()) {
        program = harlo::DefaultSshProgram();
        preferences->SetSshProgram(program);
    }
    // exists() does not search PATH, so the preference needs a path to the program; a bare command
    // name would be looked for in the current directory.
    if (!program.isEmpty() && QFileInfo::exists(program)) return true;
    prompts_->ShowCritical(
        this, QStringLiteral("SSH Path error"),
        QStringLiteral("ssh2 path \"%1\" does not exist. Please make sure SSH is installed and "
                       "manually change the ssh path in the preferences file located at \"%2\"")
            .arg(program, preferences->filePath()));
    return false;
}

// Makes all its refusals before the script is created, then writes the ssh command into a script
// and runs that in a console. The result is that of starting the console, not of the farm jobs.
bool MainWindow::StartFarmSubmission(const QString& remoteLine, const QString& host,
                                     const QStringList& usageTexts) {
    QString ssh;
    if (!FarmSshProgram(ssh)) return false;
    if (remoteLine.isEmpty()) {
        logger_->error()->Write(QStringLiteral(
            "Tolvar submission refused: the farm results folder or the feeder program is empty, "
            "or holds a quote, '!' or a control character.\n"));
        return false;
    }
    // A host read from a project must never become an ssh option.
    if (!harlo::ExternalProcessSsh::IsValidRemoteHost(host)) {
        logger_->error()->Write(QStringLiteral("Invalid remote host for ssh: '%1'. Expected "
                                               "[user@]host made of letters, digits, '.', '-' and "
                                               "'_'.\n")
                                    .arg(host));
        return false;
    }
    // Host keys are checked whatever the installation's options say: the first value of an
    // ssh option wins.
    const QStringList command =
        QStringList{ssh, QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=ask")} +
        harlo::DefaultSshOptions() + QStringList{QStringLiteral("--"), host, remoteLine};
    harlo::TemporaryFile script(QStringLiteral("XXXXXX.sh"));
    if (!script.open()) {
        logger_->error()->Write(
            QStringLiteral("Can not create the submission script %1\n").arg(script.fileTemplate()));
        return false;
    }
    // The script object is destroyed when this method returns, while the console may still have to
    // read the file; automatic removal would take it away too soon.
    script.setAutoRemove(false);
    const QByteArray body = harlo::SubmissionScriptText(command).toUtf8();
    // The size is compared in UTF-8 bytes, and flush() brings out a failed write, such as on a
    // full disk, before the script is run. The owner needs the execute right to start it; others
    // get no access.
    if (script.write(body) != body.size() || !script.flush() ||
        !script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner)) {
        logger_->error()->Write(
            QStringLiteral("Can not write the submission script %1\n").arg(script.fileName()));
        return false;
    }
    // Closed before the start, as Linux refuses to execute a file that is still open for writing.
    script.close();
    logger_->info()->Write(
        QStringLiteral("Submitting jobs vith ssh2. Executing in external shell the batch file: "
                       "\"%1\"\n")
            .arg(script.fileName()));
    // Placed after the refusals, so a submission turned down above is not reported as usage.
    for (const QString& text : usageTexts) harlo::ReportWindowUsage(text);
    // Parentless: it frees itself once the console has been started.
    auto* console = new harlo::ExternalProcess(nullptr);
    // The quoting keeps a script path with blanks together as one word in the shell.
    return console->StartInShellWindow(harlo::ShellQuote(script.fileName()));
}
