// Synthesis of the window's channel on the Tolvar batch farm: checks, per-split files, task
// file and the worker that waits for the farm.
#include "channel_builder/CBTolvarWorker.h"
#include "channel_builder/CbFarmTask.h"
#include "channel_builder/CbSplitFiles.h"
#include "channel_builder/window/ChannelBuilder.h"
#include "channel_builder/window/ChannelWindowLogic.h"
#include "engine_runs/ExternalProcessSsh.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/PathHelpers.h"
#include "framework/SplitVariablesTable.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <exception>

namespace {

// Index passed to GetParamValue for the result folder when the channel's own "Result Directory"
// option is empty.
constexpr int kResultsPathIndex = 400;

// An option without a value reads as an empty string, which the callers treat as not set.
// fromNativeSeparators turns backslashes into slashes on Windows and leaves the text unchanged on
// Linux.
QString Option(const QDomNode& dovel, const char* label) {
    return QDir::fromNativeSeparators(cb_window::FindOptionParam(QString::fromLatin1(label), dovel)
                                          .attribute(QStringLiteral("value")));
}

// Lets callers join with "/" without doubling it: "/res/" becomes "/res". Only one slash goes, so
// "/res//" becomes "/res/", and a bare "/" becomes empty, which the later checks refuse as a
// result folder.
QString WithoutOneTrailingSlash(QString path) {
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// The word after `option` in the blank-separated parameters; empty when none.
QString WordAfter(const QStringList& words, const char* option) {
    const int at = words.indexOf(QString::fromLatin1(option));
    // value() gives an empty string past the end of the list, so an option standing last counts as
    // absent. In "--queue fast --class a" the word after "--queue" is "fast".
    return at >= 0 ? words.value(at + 1) : QString();
}

bool IsExistingFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Holds the wait cursor for one scope, so the early returns of submitTolvarSynthesis restore it
// too. Override cursors are stacked and each push needs exactly one restore; a copy would restore
// twice, hence the deleted copy operations.
class FarmWaitCursor {
public:
    FarmWaitCursor() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Lets the new cursor appear before the blocking work begins. Other pending events are
        // handled here as well, so slots of the window may run during construction.
        QCoreApplication::processEvents();
    }
    ~FarmWaitCursor() {
        QApplication::restoreOverrideCursor();
        QCoreApplication::processEvents();
    }
    FarmWaitCursor(const FarmWaitCursor&) = delete;
    FarmWaitCursor& operator=(const FarmWaitCursor&) = delete;
};

}  // namespace

// Tests the proxy words first and the two work folders after them, and stops with a message box at
// the first failure. The proxy must hold the engine binary and the runtime, as in "/opt/a/bin
// /opt/b/rt". A path containing a blank splits into more than two parts and is refused.
bool ChannelBuilder::checkFarmLinuxSettings(const QString& proxy) {
    const QStringList parts = proxy.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The proxy words go into every job line the farm hosts run: only two absolute paths.
    if (parts.size() != 2 || QDir::isRelativePath(parts[0]) || QDir::isRelativePath(parts[1])) {
        prompts_->ShowCritical(this, tr("DOVEL Linux Proxy Error"),
                               tr("Please check DOVEL linux proxy path."));
        return false;
    }
    if (!configuration_->ResolvedFileExists(parts[0])) {
        prompts_->ShowCritical(this, tr("DOVEL Binary Error"),
                               tr("Dovel binary ") + parts[0] + tr(" is not accessible"));
        return false;
    }
    if (!configuration_->ResolvedFileExists(parts[1])) {
        prompts_->ShowCritical(this, tr("Zorvic Runtime Not Found"),
                               parts[1] + tr(" is not accessible. Please check DOVEL linux proxy "
                                             "path and correct the zorvic runtime under "
                                             "Environment Settings"));
        return false;
    }
    // A plain file under this name is refused as well as a missing path, because IsExistingFolder
    // asks for a directory.
    if (!IsExistingFolder(Option(dovelElement(), "Working Directory"))) {
        prompts_->ShowCritical(
            this, tr("Channel Synthesis Error"),
            tr("VELDRA work dir is not valid. Please provide a valid work directory"));
        return false;
    }
    if (!IsExistingFolder(Option(dovelElement(), "Linux Work Directory"))) {
        prompts_->ShowCritical(this, tr("Path Does Not Exist"),
                               tr("linux work directory is not valid."));
        return false;
    }
    return true;
}

// True means that the waiting thread was started, not that the farm has finished; the outcome
// arrives later through the worker's finished signal. Settings, task values and remote words are
// checked before this method removes or writes a file, so a refusal up to that point leaves the
// result folder as it was.
bool ChannelBuilder::submitTolvarSynthesis(const QString& runDocument, const QString& splits) {
    FarmWaitCursor cursor;
    // Has to come before the clearing below, because those lists still describe the submission
    // under way.
    if (farmThread_ && !farmThread_->isFinished()) {
        logger_->error()->Write(QStringLiteral(
            "A Tolvar submission of this channel is still running; wait for it to finish.\n"));
        return false;
    }
    // Cleared ahead of the checks, so a refused submission leaves no outputs or inputs of an
    // earlier one behind.
    farmTouchstoneOutputs_.clear();
    farmStepOutputs_.clear();
    farmInputFiles_.clear();
    farmOutputBases_.clear();
    abortAction_->setEnabled(false);
    buildAction_->setEnabled(true);

    const QDomNode dovel = dovelElement();
    const QString parameters =
        configuration_->linuxTolvarAttribute(QStringLiteral("tolvar_parameters"));
    const QString proxy =
        configuration_->linuxTolvarAttribute(QStringLiteral("dovel_linux_tolvar_proxy"));
    QString resultFolder = Option(dovel, "Result Directory");
    // The channel's own option wins and the configured parameter is only the fallback. Either one
    // is resolved for the run before its trailing slash is cut.
    if (resultFolder.isEmpty())
        resultFolder = configuration_->GetParamValue(kResultsPathIndex, QString());
    resultFolder = WithoutOneTrailingSlash(configuration_->ResolvePathForRun(resultFolder));
    const QString mappedResultFolder =
        WithoutOneTrailingSlash(Option(dovel, "Windows Mapped Result Directory"));
    const QStringList words = parameters.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!configuration_->ParseBatchParameters()) return false;

    const QString name = cb_data::RunDocumentTaskName(runDocument);
    const QString mappedWorkFolder = Option(dovel, "Windows Mapped Work Directory");
    // Where this host writes the task, the per-split inputs and looks for the done marker: on
    // Windows the farm's result folder through its mapped drive, on Linux that folder itself.
    QString localResultFolder;
    // Away from Linux the settings are only tested for being filled in; on Linux
    // checkFarmLinuxSettings looks the paths up on disk.
    if (!harlo::IsRunningOnLinux()) {
        if (proxy.isEmpty()) {
            prompts_->ShowCritical(this, tr("DOVEL Linux Proxy Error"),
                                   tr("Please check DOVEL linux proxy path."));
            return false;
        }
        if (mappedWorkFolder.isEmpty()) {
            prompts_->ShowCritical(this, tr("Tolvar Error"),
                                   tr("\"Windows Mapped Work Directory\" is not specified."));
            return false;
        }
        if (mappedResultFolder.isEmpty()) {
            prompts_->ShowCritical(this, tr("Tolvar Error"),
                                   tr("\"Windows Mapped Result Directory\" is not specified."));
            return false;
        }
        localResultFolder = mappedResultFolder;
    } else {
        if (!checkFarmLinuxSettings(proxy)) return false;
        localResultFolder = resultFolder;
    }

    // Filled by position, so the order must follow the fields of ChannelFarmTask. The folder is
    // the farm's own resultFolder and not localResultFolder, which on Windows is a mapped path
    // that the farm hosts do not know.
    cb_data::ChannelFarmTask task{WordAfter(words, "--queue"),
                                  WordAfter(words, "--qslot"),
                                  WordAfter(words, "--class"),
                                  resultFolder,
                                  proxy,
                                  name};
    const QString unsafe = cb_data::FirstUnsafeTaskValue(task);
    // A null string means that no value was refused. isNull() is used and not isEmpty(), because a
    // refused value can itself be empty.
    if (!unsafe.isNull() || resultFolder.isEmpty()) {
        logger_->error()->Write(
            QStringLiteral("Tolvar task value '%1' is empty or holds a control character, a brace "
                           "or a quote.\n")
                .arg(unsafe));
        return false;
    }
    CBTolvarWorker::Remote remote = CBTolvarWorker::Remote::FromSettings(
        configuration_->linuxTolvarAttribute(QStringLiteral("linux_host")));
    // The optional adjuster runs before the feeder and host are tested, so the tests see the same
    // settings that the worker receives.
    if (farmRemoteAdjuster_) farmRemoteAdjuster_(remote);
    // These words travel inside double quotes of the remote shell command.
    for (const QString& word : {resultFolder, remote.feeder, name}) {
        if (cb_data::IsSafeRemoteWord(word)) continue;
        logger_->error()->Write(
            QStringLiteral("Tolvar: '%1' may not hold quotes, '$', '`', ';', '\\\\' or line "
                           "breaks.\n")
                .arg(word));
        return false;
    }
    if (!harlo::ExternalProcessSsh::IsValidRemoteHost(remote.host)) {
        logger_->error()->Write(
            QStringLiteral("Invalid remote host for ssh: '%1'.\n").arg(remote.host));
        return false;
    }

    const QString taskFile = localResultFolder + QLatin1Char('/') + name + QStringLiteral(".tasks");
    // For the name "ch" the file is "ch.tasks". One left by an earlier submission must go first;
    // if it cannot be removed the submission stops, so old task text is not taken for the new.
    if (QFileInfo::exists(taskFile) && !QFile::remove(taskFile)) {
        logger_->fatal()->Write(QStringLiteral("Failed to remove file %1\n").arg(taskFile));
        return false;
    }

    harlo::SplitVariablesTable* table = configuration_->splitVariablesTable();
    // Zero stands for a channel without split variables. The count serves only to work out the
    // expected outputs; which splits are prepared comes from the range parsed below.
    const int splitCount = table && table->VariableCount() > 0 ? table->SplitCount() : 0;
    const cb_data::ExpectedFarmOutputs expected = cb_data::ExpectedChannelFarmOutputs(
        localResultFolder, name, splitCount, portCount_, mappedWorkFolder);
    farmTouchstoneOutputs_ = expected.touchstone;
    farmStepOutputs_ = expected.stepResponse;

    // A marker from an earlier run would make the new one look finished at once, so it goes before
    // the worker starts. When there is none, remove() returns false and just the log line is
    // skipped.
    if (QFile::remove(cb_data::DoneMarkerPath(localResultFolder)))
        logger_->debug()->Write(QStringLiteral("'Done' file flag was successfully removed.\n"));

    const cb_data::LooseSplitRange range = cb_data::ParseLooseSplitRange(splits);
    std::vector<cb_data::SplitFileJob> jobs;
    // Both ends are included: 2 to 4 prepares three splits, while a first number above the last
    // leaves the job list empty.
    for (int n = range.first; n <= range.last; ++n) {
        logger_->info()->Write(QStringLiteral("Preparing split %1 ...\n").arg(n));
        const QString input =
            cb_data::SplitFilePath(localResultFolder, name, n, QStringLiteral("xml"));
        jobs.push_back({n, input});
        farmInputFiles_ << input;
        // Input files are named by the path this host writes to, output bases by the path the farm
        // sees. For "/res", "ch" and split 3 the base is "/res/ch_3_output".
        farmOutputBases_ << QStringLiteral("%1/%2_%3_output").arg(resultFolder, name).arg(n);
    }
    bool prepared = false;
    // An exception is turned into a log entry and false, so callers have a single way of failure
    // to handle.
    try {
        prepared = cb_data::PrepareSplitFiles(runDocument, jobs, splitFileInputs(), logger_);
    } catch (const std::exception& error) {
        logger_->error()->Write(QStringLiteral("Preparing the Tolvar split files failed: %1\n")
                                    .arg(QString::fromLocal8Bit(error.what())));
        return false;
    }
    if (!prepared) return false;
    // Saved only after the split inputs are ready, so a failed preparation leaves no task file.
    // The last argument switches encryption, and the task file is written as plain text.
    if (!harlo::SaveStringToFileMaybeEncrypted(
            cb_data::ChannelFarmTaskText(task, range.first, range.last), taskFile, logger_, false))
        return false;

    // Neither object gets a parent: moveToThread refuses an object that has one, and both are
    // freed through the thread's finished signal.
    auto* thread = new QThread;
    auto* worker = new CBTolvarWorker(taskFile, resultFolder, localResultFolder, logger_, remote);
    worker->moveToThread(thread);
    // The worker lives in the new thread, so runTVProcess runs there, while the call to
    // setTolvarOutput is queued back to the window's thread.
    connect(thread, &QThread::started, worker, &CBTolvarWorker::runTVProcess);
    connect(worker, &CBTolvarWorker::finished, this, &ChannelBuilder::setTolvarOutput);
    connect(worker, &CBTolvarWorker::finished, thread, &QThread::quit);
    // Both ways for the worker to end must quit the event loop. Otherwise the thread would stay
    // idle and never emit finished, which frees thread and worker. A stopped worker delivers no
    // output to the window.
    connect(worker, &CBTolvarWorker::stopped, thread, &QThread::quit);
    // Also when the thread is ended from outside (the window goes).
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    farmWorker_ = worker;
    farmThread_ = thread;
    thread->start();
    return true;
}
