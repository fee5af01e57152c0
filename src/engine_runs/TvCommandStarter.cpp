/*
 * Turns the jobs of a split run into a task file, a submission script and an engine input file,
 * copies them to the farm and starts the script there over ssh. Start has CreateScripts write the
 * files into a temporary folder, passes the (local, remote) pairs to CopyToRemote and opens the
 * script in a shell window; Resubmit copies and starts one existing script instead. Update must
 * run before Start, since it fills jobs_ and Start does not call it. props_ is shared state that
 * changes on the way: composing the texts replaces ResultsPath and LogFileDir with their mapped
 * forms.
 */
#include "engine_runs/TvCommandStarter.h"

#include "engine_runs/CommandParamsAndSplit.h"
#include "engine_runs/ExternalProcess.h"
#include "engine_runs/ExternalProcessSsh.h"
#include "engine_runs/SshScp.h"
#include "engine_runs/TemporaryFile.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/InstallSettings.h"
#include "framework/PathHelpers.h"
#include "framework/UsageReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

namespace harlo {

namespace {

// Limit handed to each single Put. PutWithRetry can call Put twice, so one file may use up two of
// these limits, plus the remote folder commands in between.
constexpr int kCopyLimitMs = 60000;

QString MapForFarm(const QString& path) {
    return Configuration::instance()->ResolvePathForRun(path);
}

}  // namespace

TvCommandStarter::TvCommandStarter() = default;
// The executor and the file system are held as plain pointers and not deleted here; their owner is
// outside this class. The record is shared.
TvCommandStarter::~TvCommandStarter() = default;

void TvCommandStarter::setLogger(const std::shared_ptr<Logger>& logger) {
    // The base call has to come first: HandLoggerToReceivers passes on logger_, not the parameter.
    LoggableObject::setLogger(logger);
    HandLoggerToReceivers();
}

void TvCommandStarter::HandLoggerToReceivers() {
    // Nothing is taken off this list when another record, executor or file system is set, so each
    // receiver must stay alive for as long as setLogger or Update may be called.
    for (LoggableObject* receiver : loggerReceivers_) receiver->setLogger(logger_);
}

void TvCommandStarter::SetCommandParamsAndSplit(
    const std::shared_ptr<CommandParamsAndSplit>& record) {
    record_ = record;
    if (record_) loggerReceivers_ << record_.get();
}

void TvCommandStarter::SetExecutor(ExternalProcessSsh* executor) {
    // Setting an executor only registers it for the logger; the logger itself reaches it with the
    // next setLogger or Update. The same holds for the record and the file system.
    executor_ = executor;
    if (executor_) loggerReceivers_ << executor_;
}

void TvCommandStarter::SetFileSystem(RemoteFilesystem* fileSystem) {
    file_system = fileSystem;
    if (file_system) loggerReceivers_ << file_system;
}

bool TvCommandStarter::Update() {
    HandLoggerToReceivers();
    // Without a record the jobs of an earlier Update stay in place.
    if (!record_) return false;
    jobs_ = record_->SplitIntoJobs();
    return true;
}

QString TvCommandStarter::ComposeTask() {
    // No jobs gives an empty text without a log entry; CreateScripts reports that case itself
    // before it gets here.
    if (jobs_.isEmpty()) return QString();
    const struct {
        TvProps::Index index;
        const char* name;
    } required[] = {{TvProps::TaskName, "TaskName"},
                    {TvProps::Queue, "Queue"},
                    {TvProps::Class, "Class"},
                    {TvProps::Qslot, "Qslot"}};
    // Only null counts as missing, so a value set to "" passes. The loop stops at the first gap,
    // and with no props_ at all the message names TaskName.
    for (const auto& value : required) {
        if (!props_ || (*props_)[value.index].isNull()) {
            logger_->error()->Write(
                QStringLiteral("TvCommandStarter::ComposeTask props_->%1 is empty.\n")
                    .arg(QString::fromLatin1(value.name)));
            return QString();
        }
    }
    return composeTaskFileText(jobs_, props_, logger_);
}

QString TvCommandStarter::ComposeSubmitScript(const QString& remoteTaskFile) {
    if (!props_ || (*props_)[TvProps::ResultsPath].isNull()) {
        logger_->error()->Write(QStringLiteral(
            "TvCommandStarter::ComposeSubmitScript props_->ResultsPath is empty.\n"));
        return QString();
    }
    if ((*props_)[TvProps::LogFileDir].isNull()) {
        logger_->error()->Write(
            QStringLiteral("TvCommandStarter::ComposeSubmitScript props_->LogFileDir is empty.\n"));
        return QString();
    }
    // The mapped paths are stored back into props_, so later readers see the farm's form. When
    // CreateScripts calls this, ComposeTask has already mapped both, and the mapping is applied to
    // its own result.
    const QString results = MapForFarm((*props_)[TvProps::ResultsPath].toString());
    const QString logDir = MapForFarm((*props_)[TvProps::LogFileDir].toString());
    (*props_)[TvProps::ResultsPath] = results;
    (*props_)[TvProps::LogFileDir] = logDir;
    // The script empties "<log dir>/*": an empty or root folder would empty the farm user's
    // files instead.
    if (results.isEmpty() || logDir.isEmpty() || QDir::cleanPath(logDir) == QStringLiteral("/")) {
        // cleanPath also catches a root written in a roundabout way: "/work/.." becomes "/" and is
        // refused, while "/work/r/log" passes.
        logger_->error()->Write(QStringLiteral(
            "TvCommandStarter::ComposeSubmitScript results or run-log folder is empty or the root "
            "folder.\n"));
        return QString();
    }
    const QString feeder =
        InstallSetting(QStringLiteral("tolvar/feeder_program"), QStringLiteral("tvfeeder"))
            .toString();
    // Every value is one single-quoted word; a failed cd or mkdir stops the script before rm.
    QStringList lines{scriptHeader_, QStringLiteral("cd %1 || exit 1").arg(ShellQuote(results)),
                      QStringLiteral("\\mkdir -p %1 || exit 1").arg(ShellQuote(logDir)),
                      QStringLiteral("\\rm -rf %1/*").arg(ShellQuote(logDir)),
                      QStringLiteral("%1 start --join --work-area %2 --task %3")
                          .arg(ShellQuote(feeder), ShellQuote(results + QStringLiteral("/tolvar")),
                               ShellQuote(remoteTaskFile))};
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

TvCommandStarter::ScriptFiles TvCommandStarter::CreateScripts(const QString& localFolder,
                                                              const QString& remoteFolder) {
    // Only the remote folder is mapped; the local one is used as given.
    const QString remote = MapForFarm(remoteFolder);
    // Must stay ahead of jobs_.first() below, which requires a non-empty list.
    if (jobs_.isEmpty()) {
        logger_->error()->Write(
            QStringLiteral("TvCommandStarter::CreateScript Command list is empty.\n"));
        return {};
    }
    if (localFolder.isEmpty()) {
        logger_->error()->Write(QStringLiteral(
            "TvCommandStarter::CreateScripts parameter local_script_dir is empty.\n"));
        return {};
    }
    if (remote.isEmpty()) {
        logger_->error()->Write(QStringLiteral(
            "TvCommandStarter::CreateScripts parameter remote_script_dir is empty.\n"));
        return {};
    }
    const QDir local(localFolder);
    const QDir farm(remote);
    // Both sides of a pair share the file name: for the remote folder "/work/r" the second path is
    // "/work/r/submit_harlo_jobs.sh". The QDir for the farm serves only to join strings and does
    // not look at the local disk.
    const FilePair script{local.filePath(QStringLiteral("submit_harlo_jobs.sh")),
                          farm.filePath(QStringLiteral("submit_harlo_jobs.sh"))};
    const FilePair task{local.filePath(QStringLiteral("task_file.txt")),
                        farm.filePath(QStringLiteral("task_file.txt"))};

    // One input file serves the whole submission, so just the first job generates it. It gets the
    // logger here because jobs_ are not among the logger receivers.
    const std::shared_ptr<ExternalCommand>& first = jobs_.first();
    first->setLogger(logger_);
    const QString workDir = props_ ? (*props_)[TvProps::RemoteWorkDir].toString() : QString();
    const FilePair input = first->GenerateInputFile(workDir);
    if (input.first.isEmpty()) {
        logger_->error()->Write(
            QStringLiteral("TvCommandStarter::CreateScript  GenerateInputFile failed.\n"));
        return {};
    }
    logger_->info()->Write(QStringLiteral("Successfully created veldra input file:%1\n")
                               .arg(QDir::toNativeSeparators(input.first)));

    // An empty text is a failed composition, never an empty file on the farm.
    QString taskText;
    // A job's CommandLine may throw while its line is composed. The exception is turned into the
    // empty text that the next check already treats as a failure.
    try {
        taskText = ComposeTask();
    } catch (const std::exception&) {
        taskText.clear();
    }
    // The emptiness test comes first, so a failed composition never reaches the disk.
    if (taskText.isEmpty() || !SaveStringToFile(taskText, task.first, logger_)) {
        logger_->error()->Write(QStringLiteral(
            "TvCommandStarter::CreateScript  SaveStringToFile(ComposeTask()) failed.\n"));
        return {};
    }
    logger_->info()->Write(QStringLiteral("Successfully created task file:%1\n")
                               .arg(QDir::toNativeSeparators(task.first)));

    // The script runs on the farm and therefore gets the remote path of the task file, not the
    // local one.
    const QString scriptText = ComposeSubmitScript(task.second);
    if (scriptText.isEmpty() || !SaveStringToFile(scriptText, script.first, logger_)) {
        logger_->error()->Write(QStringLiteral(
            "TvCommandStarter::CreateScript  SaveStringToFile(ComposeSubmitScript()) failed.\n"));
        return {};
    }
    logger_->info()->Write(QStringLiteral("Successfully created submission script:%1\n")
                               .arg(QDir::toNativeSeparators(script.first)));
    // The order is relied on elsewhere: Start takes the script from index 1, and CopyToRemote
    // copies in this order.
    return {task, script, input};
}

TvCommandStarter::ScriptFiles TvCommandStarter::CreateScriptsInTempFolder() {
    // Parented to the application object and not deleted here, so the folder object outlives this
    // call and the files are still there when CopyToRemote reads them.
    auto* folder = new TemporaryDir(QCoreApplication::instance());
    if (!folder->isValid()) {
        logger_->error()->Write(
            QStringLiteral("TvCommandStarter::Start Failed to create temp directory.\n"));
        return {};
    }
    return CreateScripts(folder->path(),
                         props_ ? (*props_)[TvProps::ResultsPath].toString() : QString());
}

// Borrows the executor for one short command and returns its exit code, or kWaitFailed when it did
// not start or finish in time. The caller must have checked executor_ for null. Both paths run
// through the restoring lines at the end, so Start later finds the executor's own settings; an
// early return would break that.
int TvCommandStarter::RunRemote(const QString& program, const QStringList& arguments) {
    // The settings' own program and arguments are put back afterwards.
    const QString savedProgram = executor_->program();
    const QStringList savedArguments = executor_->arguments();
    const QString savedCommand = executor_->commandLine();
    executor_->setCommandLine(QString());
    executor_->setProgram(program);
    executor_->setArguments(arguments);
    int result = ExternalProcess::kWaitFailed;
    if (executor_->Start()) {
        // Short commands: longer means the connection hangs.
        result = executor_->WaitForFinished(remoteCommandLimitMs_);
        // A hung connection (a password prompt nobody answers) must not block for ever.
        if (result == ExternalProcess::kWaitFailed) executor_->StopAndWait();
    }
    executor_->setProgram(savedProgram);
    executor_->setArguments(savedArguments);
    executor_->setCommandLine(savedCommand);
    return result;
}

bool TvCommandStarter::RemoteFolderMissing(int copyError, const QString& remoteFile) {
    // This code is taken as a missing folder at once, without a further ssh connection.
    if (copyError == 6) return true;
    // OpenSSH's scp reports a missing target folder as a plain failure (1): ask the host.
    if (copyError != 1 || !executor_) return false;
    const QString folder = QFileInfo(MapForFarm(remoteFile)).path();
    // "test -d" exits with 0 for an existing folder and 1 for a missing one. Other results, such
    // as the 255 ssh returns for its own errors, do not count as missing, so no folder is created
    // on a mere connection failure.
    return RunRemote(QStringLiteral("test"), {QStringLiteral("-d"), ShellQuote(folder)}) == 1;
}

bool TvCommandStarter::CreateRemoteFolder(const QString& remoteFile) {
    if (!executor_) {
        logger_->error()->Write(QStringLiteral("The executor_ member was not set.\n"));
        return false;
    }
    // The argument is the path of the file to be copied; its parent is what gets created.
    // "/work/r/task_file.txt" leads to "/work/r" when the mapping leaves the path unchanged.
    const QString folder = QFileInfo(MapForFarm(remoteFile)).path();
    logger_->info()->Write(QStringLiteral("Trying to create remote folder %1...\n").arg(folder));
    // The folder is one quoted word of the remote command.
    const int result = RunRemote(QStringLiteral("mkdir"),
                                 {QStringLiteral("-p"), QStringLiteral("--"), ShellQuote(folder)});
    // With -p, mkdir also creates missing parents and succeeds when the folder already exists, so
    // another result than 0 is a real failure.
    if (result != 0) {
        logger_->error()->Write(QStringLiteral("Failed to crete remote folder %1\n").arg(folder));
        return false;
    }
    logger_->info()->Write(QStringLiteral("Create remote folder %1 done.\n").arg(folder));
    return true;
}

// Copies first and examines the folder only after a failure, which spares the usual case an extra
// ssh command. If the folder is missing and cannot be created, the second copy is not tried; after
// any other failure it is.
bool TvCommandStarter::PutWithRetry(const QString& local, const QString& remote) {
    if (file_system->Put(local, remote, kCopyLimitMs)) return true;
    // Error codes are known only for SshScp. Another file system gives null here and simply gets
    // its second attempt.
    auto* scp = dynamic_cast<SshScp*>(file_system);
    if (scp && RemoteFolderMissing(scp->lastError(), remote) && !CreateRemoteFolder(remote))
        return false;
    if (file_system->Put(local, remote, kCopyLimitMs)) return true;
    logger_->error()->Write(
        QStringLiteral("Copy of %1 to %2 failed.\n").arg(QDir::toNativeSeparators(local), remote));
    return false;
}

bool TvCommandStarter::CopyToRemote(const ScriptFiles& files) {
    if (!file_system) {
        logger_->error()->Write(
            QStringLiteral("TvCommandStarter::Start file_system member was not set.\n"));
        return false;
    }
    for (const FilePair& pair : files) {
        // A slot without a local file or with a null remote path is skipped, not treated as an
        // error.
        if (pair.first.isEmpty() || pair.second.isNull()) continue;
        // The first failure ends the loop; files copied before it stay on the farm.
        if (!PutWithRetry(pair.first, pair.second)) return false;
    }
    return true;
}

void TvCommandStarter::SendUsageReports(const QStringList& features) {
    // Each task captures its own copy of the string, because the list may be gone by the time a
    // pool thread runs it. The submission does not wait for the reports.
    for (const QString& feature : features)
        QThreadPool::globalInstance()->start([feature]() { ReportUsage(feature); });
}

bool TvCommandStarter::Start() {
    if (!props_ || (*props_)[TvProps::ResultsPath].toString().isEmpty()) {
        logger_->error()->Write(
            QStringLiteral("TvCommandStarter::Start remote results path was not set.\n"));
        return false;
    }
    const ScriptFiles files = CreateScriptsInTempFolder();
    // CreateScripts returns three empty pairs on failure, and the reason has been logged there.
    if (files[0].first.isEmpty() && files[1].first.isEmpty() && files[2].first.isEmpty())
        return false;
    if (!CopyToRemote(files)) return false;
    if (!executor_) {
        logger_->error()->Write(QStringLiteral("The executor_ member was not set.\n"));
        return false;
    }
    logger_->info()->Write(
        QStringLiteral("Executing remote 'job submission' script in separate shell window.\n"));
    // The bucket is worked out from the column and split limits of the undivided command; without
    // a record or command the run is reported as "1".
    const std::shared_ptr<ExternalCommand> command = record_ ? record_->command : nullptr;
    const QString runs = command ? RunCountBucket(command->ColumnStart(), command->ColumnEnd(),
                                                  command->SplitStart(), command->SplitEnd())
                                 : QStringLiteral("1");
    SendUsageReports({QStringLiteral("TOLVAR"), QStringLiteral("TOLVAR:Parallel_Simulation"),
                      QStringLiteral("NSPL:%1").arg(runs)});
    const QString script = ShellQuote(files[1].second);
    // "|&" sends both standard output and errors through unix2dos, which gives the window CRLF
    // line ends. True means that the window was started, not that the farm accepted the jobs.
    if (!executor_->StartInShellWindow(QStringLiteral("chmod +x %1;%1 |& unix2dos").arg(script))) {
        logger_->error()->Write(
            QStringLiteral("Executing remote 'job submission' script failed.\n"));
        return false;
    }
    return true;
}

QString TvCommandStarter::LocalScriptPath(const QString& chosen) {
    // The file chooser writes a script under the installation as "%HARLO_INSTALL_DIR%/...".
    static const QString variable = QStringLiteral("%HARLO_INSTALL_DIR%");
    if (!QDir::fromNativeSeparators(chosen).startsWith(variable)) return chosen;
    // Only the part after the variable is resolved: "%HARLO_INSTALL_DIR%/scripts/again.sh" passes
    // on "/scripts/again.sh". An empty result falls back to the path as chosen.
    const QString resolved =
        ResolveInstallPath(QDir::fromNativeSeparators(chosen).mid(variable.size()), nullptr);
    return resolved.isEmpty() ? chosen : resolved;
}

bool TvCommandStarter::Resubmit(const QString& chosenScript) {
    const QString localScript = LocalScriptPath(chosenScript);
    if (!file_system) {
        logger_->error()->Write(
            QStringLiteral("TvCommandStarter::Start file_system member was not set.\n"));
        return false;
    }
    if (!executor_) {
        logger_->error()->Write(QStringLiteral("The executor_ member was not set.\n"));
        return false;
    }
    const QString results = props_ ? (*props_)[TvProps::ResultsPath].toString() : QString();
    // Without a results folder the remote name would become a local folder's path.
    if (results.isEmpty()) {
        logger_->error()->Write(
            QStringLiteral("TvCommandStarter::Start remote results path was not set.\n"));
        return false;
    }
    // Just the file name of the local script is kept, so the copy lands directly in the results
    // folder whatever local folder it came from.
    const QString remote = QDir(results).absoluteFilePath(QFileInfo(localScript).fileName());
    logger_->info()->Write(QStringLiteral("Coping of re-submission script %1 to remote %2...\n")
                               .arg(QDir::toNativeSeparators(localScript), remote));
    if (!PutWithRetry(localScript, remote)) return false;
    logger_->info()->Write(
        QStringLiteral("Executing remote 'job RE-submission' script %1 in separate shell window.\n")
            .arg(remote));
    SendUsageReports(
        {QStringLiteral("TOLVAR"), QStringLiteral("TOLVAR:Parallel_Simulation:Resubmit")});
    const QString script = ShellQuote(remote);
    // dos2unix runs before the script because a CR at the end of the "#!" line would become part
    // of the interpreter's name. The cd makes the results folder the script's working folder. Both
    // values are filled in by one arg call, so a "%2" inside a path is not replaced again.
    if (!executor_->StartInShellWindow(
            QStringLiteral("cd %2;dos2unix %1;chmod +x %1;%1 |& unix2dos ")
                .arg(script, ShellQuote(results)))) {
        logger_->error()->Write(
            QStringLiteral("Executing remote 'job RE-submission' script failed.\n"));
        return false;
    }
    return true;
}

}  // namespace harlo
