/*
 * Copies single files to and from a remote host by running the scp client and waiting for it. Put
 * and Get follow one path: resolve the remote name, reread the ssh settings, check the names, set
 * the arguments, then let RunAndWait run the client under a time limit. Each outcome of these
 * steps is kept in lastError_: 0 for success, the client's exit code, or a code set here for a
 * refusal or time-out. TestScp chains Put and Get on a small file and compares the content.
 */
#include "engine_runs/SshScp.h"

#include "engine_runs/BlockingRuns.h"
#include "engine_runs/ExternalProcessSsh.h"
#include "engine_runs/TemporaryFile.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

namespace harlo {

namespace {

// Holds line feeds and carriage returns, so a transfer that alters line ends fails the comparison
// in TestScp.
const QString kTestText = QStringLiteral("This is\n the test \r file string.\n\r");

// A local name read by scp as "host:path" or as an option must stay a local file.
QString LocalArgument(const QString& path) {
    // "a:b.txt" becomes "./a:b.txt" and "-r" becomes "./-r". An absolute path starts with a slash
    // and needs no prefix; an empty one stays empty, since "./" would name the current folder.
    if (path.isEmpty() || QDir::isAbsolutePath(path)) return path;
    return QStringLiteral("./") + path;
}

}  // namespace

// The scp process is a child of this object and goes with it. The settings object is only pointed
// to, may be null, and must outlive the copies made with it.
SshScp::SshScp(ExternalProcessSsh* sshSettings, QObject* parent)
    : QObject(parent), scp_(new ExternalProcessMultiRun(this)), sshSettings_(sshSettings) {
    connect(scp_, &ExternalProcess::finished, this,
            [this](int ec, QProcess::ExitStatus es) { emit finished(ec, es); });
}

SshScp::~SshScp() = default;

// Reaches both this object and the scp process, so their messages end up in the same log. With
// settings present the next RefreshFromSettings replaces the logger given here.
void SshScp::setLogger(const std::shared_ptr<Logger>& logger) {
    scp_->setLogger(logger);
    LoggableObject::setLogger(logger);
}

// The code -1, which this class sets for local failures, refused names and time-outs, is not in
// the table and so yields the default text. The precise reason for those is in the log.
QString SshScp::ExitCodeText(int code) {
    static const QMap<int, QString> texts{
        {0, QString()},
        {1, QStringLiteral("Undetermined error in file copy")},
        {3, QStringLiteral("Destination is not directory, but it should be")},
        {4, QStringLiteral("Connecting to host failed")},
        {5, QStringLiteral("Connection lost for some reason")},
        {6, QStringLiteral("File does not exist (most likely remote one)")},
        {7, QStringLiteral("No permission to access file")},
        {8, QStringLiteral("Undetermined error from sshfilexfer")},
        {9, QStringLiteral("File transfer protocol mismatch")},
        {255, QStringLiteral("Error occurred in SSH")}};
    return texts.value(code, QStringLiteral("underfined error"));
}

QStringList SshScp::lastArguments() const {
    return scp_->arguments();
}

// Runs at the start of each copy, so changed settings take effect without a new object. Without
// settings the previous host, options and program stay in use.
void SshScp::RefreshFromSettings() {
    if (sshSettings_) {
        scpOptions_ = sshSettings_->sshOptions;
        remoteHost_ = sshSettings_->remoteHost.toString();
        scp_->setProgram(sshSettings_->scpProgram.toString());
        setLogger(sshSettings_->logger());
    }
    // Both switches are removed before one is added, so the list holds exactly one of them and
    // does not grow on repeated calls. With verbose_ false, "-q -C" becomes "-C -q".
    scpOptions_.removeAll(QStringLiteral("-q"));
    scpOptions_.removeAll(QStringLiteral("--verbose"));
    scpOptions_ << (verbose_ ? QStringLiteral("--verbose") : QStringLiteral("-q"));
}

// Sets lastError_ and logs the reason itself, so Put and Get just return false after a refusal. It
// relies on remoteHost_ being refreshed already.
bool SshScp::CheckRemoteTarget(const QString& operation, const QString& remotePath) {
    // The host must never be read as an scp option, and a remote name must never reach a
    // remote shell as anything but a file name.
    if (!ExternalProcessSsh::IsValidRemoteHost(remoteHost_)) {
        lastError_ = 4;
        logger_->error()->Write(QStringLiteral("SshScp::%1 Invalid remote host name '%2'.\n")
                                    .arg(operation, remoteHost_));
        return false;
    }
    // Refuses control characters, quotes, wildcards, brackets and the characters that chain or
    // substitute commands. "/data/run1.txt" passes, while "/data/$(x)" is refused, and so is a
    // remote path with backslashes.
    static const QRegularExpression unsafe(
        QStringLiteral("[\\x00-\\x1f\\x7f$`\\\\;&|<>()'\"*?\\[\\]{}!#]"));
    if (remotePath.contains(unsafe)) {
        lastError_ = -1;
        logger_->error()->Write(
            QStringLiteral("SshScp::%1 The remote file name '%2' holds characters a remote shell "
                           "would interpret.\n")
                .arg(operation, remotePath));
        return false;
    }
    return true;
}

int SshScp::RunAndWait(int timeLimitMs) {
    // A limit of 1500 ms gives 2 ticks and one of 500 ms gives 1. Zero or a negative limit starts
    // the budget at -1, which counts away from 0, so the copy runs without a time limit.
    int budget = timeLimitMs <= 0 ? -1 : timeLimitMs / 1000 + 1;
    bool timedOut = false;
    // The copy is aborted at the tick that uses up the budget: 60000 ms gives 61 ticks.
    const int result = RunProcessAndWait(scp_, 1000, [this, &budget, &timedOut]() {
        logger_->info()->Write(QStringLiteral("."));
        --budget;
        if (budget != 0) return false;
        timedOut = true;
        logger_->warning()->Write(
            QStringLiteral("SshScp: the copy takes longer than its time limit, aborting scp.\n"));
        return true;
    });
    // An aborted client may report any exit code, so the time-out replaces it with -1.
    return timedOut ? -1 : result;
}

bool SshScp::Put(const QString& localFile, const QString& remoteFile, int timeLimitMs) {
    const QString remote = Configuration::instance()->ResolvePathForRun(remoteFile);
    // Must come before the first log line and the host checks, since it can replace both the
    // logger and the host.
    RefreshFromSettings();
    logger_->info()->Write(
        QStringLiteral("******** Copying local file %1 to remote %2 on %3 using scp...(Will "
                       "timeout after %4 msec)\n")
            .arg(QDir::toNativeSeparators(localFile), remote, remoteHost_)
            .arg(timeLimitMs));
    if (localFile.isEmpty() || !QFileInfo::exists(localFile)) {
        lastError_ = -1;
        logger_->error()->Write(
            QStringLiteral("SshScp::Put The local file %1 doesn't exist.\n").arg(localFile));
        return false;
    }
    // Checked apart from the host's form so that the log tells a missing name from a malformed
    // one; both give code 4.
    if (remoteHost_.isEmpty()) {
        lastError_ = 4;
        logger_->error()->Write(QStringLiteral("SshScp::Put The remote host name is empty.\n"));
        return false;
    }
    // A refused path (one starting with ".") maps to nothing; "host:" alone would copy into
    // the remote login folder instead.
    if (remote.isEmpty()) {
        lastError_ = -1;
        logger_->error()->Write(QStringLiteral("SshScp::Put: The remote file name is empty.\n"));
        return false;
    }
    if (!CheckRemoteTarget(QStringLiteral("Put"), remote)) return false;
    // "--" ends the options, so no file name is ever read as one.
    scp_->setArguments(scpOptions_ + QStringList{QStringLiteral("--"), LocalArgument(localFile),
                                                 QStringLiteral("%1:%2").arg(remoteHost_, remote)});
    // The exit code is kept as it came, so lastError() still tells the cause after Put has
    // returned false.
    lastError_ = RunAndWait(timeLimitMs);
    if (lastError_ != 0) {
        logger_->error()->Write(
            QStringLiteral("SshScp::Put error: %1\n").arg(ExitCodeText(lastError_)));
        return false;
    }
    return true;
}

bool SshScp::Get(const QString& remoteFile, const QString& localFile, int timeLimitMs) {
    Configuration* config = Configuration::instance();
    const QString remote = config->ResolvePathForRun(remoteFile);
    RefreshFromSettings();
    logger_->info()->Write(
        QStringLiteral("******** Copying remote file %2 on %3  to local file %1 using scp...(Will "
                       "timeout after %4 msec)\n")
            .arg(QDir::toNativeSeparators(localFile), remote, remoteHost_)
            .arg(timeLimitMs));
    const QString resolvedLocal = config->ResolveWorkDirPath(localFile, 1);
    // The client does not create folders, so missing parents of a new local file are made first.
    // An empty local name skips this step and is refused below with code 6.
    if (!localFile.isEmpty() && !QFileInfo::exists(resolvedLocal)) {
        const QString parent = QFileInfo(resolvedLocal).absolutePath();
        if (!QDir().mkpath(parent)) {
            lastError_ = -1;
            logger_->error()->Write(
                QStringLiteral("SshScp::Get The local file parent folder %1 can't be created.\n")
                    .arg(localFile));
            return false;
        }
    }
    if (remoteHost_.isEmpty()) {
        lastError_ = 4;
        logger_->error()->Write(QStringLiteral("SshScp::Get: The remote host name is empty.\n"));
        return false;
    }
    if (localFile.isEmpty()) {
        lastError_ = 6;
        logger_->error()->Write(QStringLiteral("SshScp::Get: The local file name is empty.\n"));
        return false;
    }
    if (remote.isEmpty()) {
        lastError_ = 6;
        logger_->error()->Write(QStringLiteral("SshScp::Get: The remote file name is empty.\n"));
        return false;
    }
    if (!CheckRemoteTarget(QStringLiteral("Get"), remote)) return false;
    scp_->setArguments(scpOptions_ + QStringList{QStringLiteral("--"),
                                                 QStringLiteral("%1:%2").arg(remoteHost_, remote),
                                                 LocalArgument(localFile)});
    lastError_ = RunAndWait(timeLimitMs);
    if (lastError_ != 0) {
        logger_->error()->Write(
            QStringLiteral("SshScp::Get error: %1\n").arg(ExitCodeText(lastError_)));
        return false;
    }
    return true;
}

// Returns 0 on success, -1 for a local failure or differing content, and otherwise the lastError_
// of the copy that failed.
int SshScp::TestScp(const QString& remoteFolder, bool quiet) {
    const bool savedVerbose = verbose_;
    // Set before the refresh because the switch is chosen there; Put and Get refresh again and
    // pick up the same value.
    verbose_ = !quiet;
    RefreshFromSettings();
    // The steps sit in a lambda so that each early return still passes the line that restores
    // verbose_.
    const int result = [&]() -> int {
        logger_->info()->Write(QStringLiteral("TestScp: creating a local file for copy.\n"));
        // open() creates the file under a unique name and close() leaves it on disk. It is removed
        // when the object goes at the end of the lambda, so both copies must be done within it.
        TemporaryFile file(QStringLiteral("file4copy"));
        if (!file.open()) return -1;
        const QString localPath = file.fileName();
        file.close();
        if (!SaveStringToFile(kTestText, localPath, logger_)) {
            logger_->error()->Write(QStringLiteral("TestScp: failed to create temp file.\n"));
            return -1;
        }
        const QString name = QFileInfo(localPath).fileName();
        // Without a folder the bare name is used, since a leading slash would point at the remote
        // root.
        const QString remotePath =
            remoteFolder.isEmpty() ? name : remoteFolder + QLatin1Char('/') + name;
        logger_->info()->Write(QStringLiteral("TestScp: coping a local file to remote.\n"));
        if (!Put(localPath, remotePath, 60000)) {
            logger_->error()->Write(QStringLiteral("Copy of %1 to %2 failed.\n")
                                        .arg(QDir::toNativeSeparators(localPath), remotePath));
            return lastError_;
        }
        // A name of its own, so that the comparison reads what came back and not the file that was
        // sent.
        const QString localCopy = localPath + QStringLiteral("_local_copied");
        logger_->info()->Write(QStringLiteral("TestScp: coping the file from remote back.\n"));
        if (!Get(remotePath, localCopy, 60000)) {
            logger_->error()->Write(
                QStringLiteral("Copy of %1 to %2 failed.\n").arg(remotePath, localCopy));
            return lastError_;
        }
        QFile copy(localCopy);
        if (!copy.open(QIODevice::ReadOnly)) {
            logger_->error()->Write(
                QStringLiteral("TestScp: failed to read copied back file %1\n").arg(localCopy));
            return -1;
        }
        const QString content = QString::fromUtf8(copy.readAll());
        logger_->info()->Write(QStringLiteral("TestScp: comparing the content....\n"));
        if (content == kTestText) {
            logger_->info()->Write(QStringLiteral("TestScp: PASSED!\n"));
            return 0;
        }
        logger_->error()->Write(QStringLiteral("TestScp: TEST FAILED: content doesn't match:The "
                                               "copied content: >>>%1<<<\nOriginal content: "
                                               ">>>%2<<<\n")
                                    .arg(content, kTestText));
        return -1;
    }();
    verbose_ = savedVerbose;
    return result;
}

}  // namespace harlo
