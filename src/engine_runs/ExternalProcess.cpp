#include "engine_runs/ExternalProcess.h"

#include "engine_runs/ProcessGroups.h"
#include "engine_runs/SessionRemains.h"
#include "engine_runs/TemporaryFile.h"
#include "framework/InstallSettings.h"
#include "framework/ProgramTrust.h"

#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QThread>
#include <QTimer>

#include <memory>

#include <unistd.h>
#include <csignal>

namespace harlo {

namespace {

constexpr int kStartTimeoutMs = 10000;

// A child that starts a session of its own, so it leads a process group that holds everything
// it starts, and a terminal's signals reach it only through us.
class SessionLeaderProcess : public QProcess {
protected:
    void setupChildProcess() override {
        ::setsid();
        // The workbench ignores it to report its own writes past a file-size limit; a child
        // keeps the usual disposition.
        ::signal(SIGXFSZ, SIG_DFL);
        UnblockEndRequestsInChild();
    }
};

// The processes of a group, as "pid (name)", for the log; the group must be proved ours, so
// that its number is no other's while it has members.
QString GroupMembersText(long group) {
    QStringList members;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const long pid = entry.toLong(&number);
        if (!number) continue;
        ProcessStat stat;
        if (!ReadProcessStat(pid, stat) || stat.zombie || stat.group != group) continue;
        members << QStringLiteral("%1 (%2)").arg(entry, stat.name);
    }
    return members.join(QStringLiteral(", "));
}

// Logs every whole line of `pending` and keeps the rest for the next read; with `all` (the
// child has ended) a last line without its line end too.
void LogOutputLines(QByteArray& pending, LoggerSink* sink, bool all) {
    int start = 0;
    for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
        int stop = end;
        if (stop > start && pending.at(stop - 1) == '\r') --stop;
        sink->Write(VisibleOutputLine(pending.mid(start, stop - start)) + QLatin1Char('\n'));
        start = end + 1;
    }
    pending.remove(0, start);
    if (all && !pending.isEmpty()) {
        sink->Write(VisibleOutputLine(pending) + QLatin1Char('\n'));
        pending.clear();
    }
}

}  // namespace

QString VisibleOutputLine(const QByteArray& line) {
    QByteArray shown;
    shown.reserve(line.size());
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // A TAB is layout; every other control byte would vanish or garble the log line.
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            shown += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            shown += c;
    }
    return QString::fromUtf8(shown.constData(), shown.size());
}

QString ShellQuote(const QString& word) {
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString ShellQuoteWords(const QStringList& words) {
    QStringList quoted;
    for (const QString& word : words) quoted << ShellQuote(word);
    return quoted.join(QLatin1Char(' '));
}

ExternalProcess::ExternalProcess(QObject* parent)
    : QObject(parent), deleteWhenFinished_(parent == nullptr) {}

ExternalProcess::~ExternalProcess() {
    if (child_) {
        // The child must not outlive its wrapper, nor keep signalling into it; nor may what it
        // started.
        disconnect(child_, nullptr, this, nullptr);
        if (child_->state() != QProcess::NotRunning) {
            group_.EndAndWait(kStopGraceMs);
            ForgetRunningGroup(groupToken_);
            child_->waitForFinished(kReapWaitMs);
        }
        child_->close();
        child_->deleteLater();
    }
}

bool ExternalProcess::Start() {
    return StartInvocation(StoredInvocation());
}

bool ExternalProcess::StartInvocation(const Invocation& run) {
    if (run.program.isEmpty() && run.commandLine.isEmpty()) {
        logger_->error()->Write(QStringLiteral("No program or command to start was specified.\n"));
        return false;
    }
    if (child_ && child_->state() != QProcess::NotRunning) {
        logger_->error()->Write(QStringLiteral(
            "Can't start new ExternalProcess, since the previous hasn't finished yet.\n"));
        return false;
    }
    const QString display = !run.commandLine.isEmpty()
                                ? run.commandLine
                                : run.program + QLatin1Char(' ') + run.arguments.join(' ');
    logger_->info()->Write(QStringLiteral("starting: %1\n").arg(display));

    // Whatever ends this process, its children's groups end with it.
    StartGroupKeeper(kStopGraceMs);
    finished_ = false;
    stopping_ = false;
    if (child_) {
        disconnect(child_, nullptr, this, nullptr);
        child_->deleteLater();
    }
    child_ = new SessionLeaderProcess();
    pendingOut_.clear();
    pendingErr_.clear();
    group_ = ProcessGroup();
    groupToken_ = 0;
    if (!workingFolder_.isEmpty()) child_->setWorkingDirectory(workingFolder_);
    if (!environment_.isEmpty()) child_->setProcessEnvironment(environment_);
    child_->setProcessChannelMode(QProcess::SeparateChannels);
    connect(child_, &QProcess::readyReadStandardOutput, this, &ExternalProcess::ProcessStdout);
    connect(child_, &QProcess::readyReadStandardError, this, &ExternalProcess::ProcessStderr);
    connect(child_, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &ExternalProcess::ProcessFinished);

    // The file that runs is the one a trust check sees: no link in the project folder is
    // followed at exec time, so a launcher's own folder is the installation's.
    QString program = run.program;
    QStringList arguments = run.arguments;
    if (!run.commandLine.isEmpty()) {
        arguments = QProcess::splitCommand(run.commandLine);
        program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    }
    const QString resolved = ProgramToStart(program, workingFolder_);
    if (!IsStartableProgram(resolved)) {
        // The start would look the bare name up again, relative PATH entries included.
        logger_->error()->Write(ProgramNotFoundText(program) + QLatin1Char('\n'));
        disconnect(child_, nullptr, this, nullptr);
        ProcessFinished(1, QProcess::CrashExit);
        return false;
    }
    child_->setProgram(resolved);
    child_->setArguments(arguments);
    {
        // A request to end that arrives while it starts waits until it is noted, so it ends
        // the child too.
        const ChildStartGuard starting;
        child_->start(QIODevice::ReadWrite);
        // Noted before this thread's event loop or wait may reap it, while its number is
        // surely its own.
        group_ = ProcessGroup::OfChild(child_->processId());
        groupToken_ = RememberRunningGroup(group_);
    }
    if (child_->waitForStarted(kStartTimeoutMs)) {
        emit childStarted(group_.number());
        return true;
    }

    logger_->error()->Write(
        QStringLiteral("Failed to start the process '%1'.\n").arg(child_->program()));
    // A child that failed to start still reports its end once, as a crash.
    disconnect(child_, nullptr, this, nullptr);
    ProcessFinished(1, QProcess::CrashExit);
    return false;
}

void ExternalProcess::ProcessFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    // Output still buffered at the end belongs before the summary line, a last line without
    // its line end too.
    ProcessStdout();
    ProcessStderr();
    LogOutputLines(pendingOut_, logger_->info(), true);
    LogOutputLines(pendingErr_, logger_->error(), true);
    exitStatus_ = exitStatus;
    exitCode_ = exitStatus == QProcess::CrashExit ? 1 : exitCode;
    finished_ = true;
    // What a child that ended by itself left running in its group (an engine's helpers started
    // in the background) ends with it: the pidfd still proves the group ours after the leader
    // is reaped. A stopped group stays noted until its kill is due.
    if (!stopping_ && group_.HasLiveMember()) {
        logger_->warning()->Write(
            QStringLiteral("'%1' has ended; ending what it left running in its process group: "
                           "%2\n")
                .arg(program_, GroupMembersText(group_.number())));
        stopping_ = true;
        EndGroup();
    }
    // What left the group but not the session (a process group of its own) and was orphaned
    // to this process as the child subreaper ends too; what left the session did so on purpose.
    const QVector<LeftProcess> left = ProcessesLeftInSession(group_.number());
    if (!left.isEmpty())
        logger_->warning()->Write(
            QStringLiteral("'%1' has ended; ending what it left running in its session: %2\n")
                .arg(program_, EndProcessesLeftInSession(left, kStopGraceMs)));
    if (!stopping_) ForgetRunningGroup(groupToken_);
    groupToken_ = 0;
    group_ = ProcessGroup();
    const char* statusName = QMetaEnum::fromType<QProcess::ExitStatus>().valueToKey(exitStatus_);
    const QString line = QStringLiteral("Process '%1' exit with status %2 and exit code %3\n")
                             .arg(program_, QString::fromLatin1(statusName))
                             .arg(exitCode_);
    (exitCode_ == expectedExitCode_ ? logger_->info() : logger_->error())->Write(line);
    if (deleteWhenFinished_) deleteLater();
    emit finished(exitCode_, exitStatus_);
}

void ExternalProcess::ProcessStdout() {
    if (!child_) return;
    pendingOut_ += child_->readAllStandardOutput();
    LogOutputLines(pendingOut_, logger_->info(), false);
}

void ExternalProcess::ProcessStderr() {
    if (!child_) return;
    pendingErr_ += child_->readAllStandardError();
    LogOutputLines(pendingErr_, logger_->error(), false);
}

void ExternalProcess::Stop() {
    if (!child_ || child_->state() == QProcess::NotRunning || group_.number() <= 0) return;
    stopping_ = true;
    EndGroup();
}

void ExternalProcess::EndGroup() {
    group_.Signal(SIGTERM);
    // The kill is due even when this object is gone by then (a one-shot object ends with its
    // child); a group that ended in time gets no kill, nor does a later one of its number.
    const auto group = std::make_shared<ProcessGroup>(group_.Duplicate());
    const long token = groupToken_;
    QTimer::singleShot(kStopGraceMs, [group, token] {
        if (group->HasLiveMember()) group->Signal(SIGKILL);
        ForgetRunningGroup(token);
    });
}

void ExternalProcess::StopAndWait() {
    if (!child_ || child_->state() == QProcess::NotRunning || group_.number() <= 0) return;
    stopping_ = true;
    // No event loop may run before the caller goes on: the kill cannot wait for a timer.
    group_.EndAndWait(kStopGraceMs);
    const long token = groupToken_;
    // Reaped here, so the end is recorded and announced before the caller reports it.
    child_->waitForFinished(kReapWaitMs);
    ForgetRunningGroup(token);
}

int ExternalProcess::WaitForFinished(int timeLimitMs) {
    if (!child_) return exitCode_;
    if (!child_->waitForFinished(timeLimitMs)) return kWaitFailed;
    for (int i = 0; i < 1000 && !finished_; ++i) QThread::msleep(100);
    return exitCode_;
}

int ExternalProcess::RunCommandAndWait(const QString& commandLine, int timeLimitMs) {
    commandLine_ = commandLine;
    const bool started = Start();
    commandLine_.clear();
    // A one-shot object that failed to start is already scheduled for deletion, but is still
    // valid until the event loop runs, so the wait below is safe.
    if (!started && !child_) return kWaitFailed;
    return WaitForFinished(timeLimitMs);
}

bool ExternalProcess::StartInShellWindow() {
    return StartInShellWindow(ShellQuoteWords(QStringList{program_} + arguments_));
}

bool ExternalProcess::StartInShellWindow(const QString& command) {
    logger_->info()->Write(
        QStringLiteral("Starting in separate shell window command: '%1'\n").arg(command));
    const bool started = StartShellScript(command);
    if (deleteWhenFinished_) deleteLater();
    return started;
}

bool ExternalProcess::StartShellScript(const QString& scriptBody) {
    // The command goes into a private script file, never pasted into another shell string; the
    // window stays open on the user's shell after it.
    TemporaryFile script(QStringLiteral("ExternalProcess_StartInShellWindow_XXXXXX.sh"));
    if (!script.open()) {
        logger_->fatal()->Write(QStringLiteral("File Write Error::Can not create the file: %1\n")
                                    .arg(QDir::toNativeSeparators(script.fileTemplate())));
        return false;
    }
    script.setAutoRemove(false);
    const QByteArray body = QByteArrayLiteral("#!/bin/sh\n") + scriptBody.toUtf8() +
                            QByteArrayLiteral("\nexec \"${SHELL:-/bin/sh}\"\n");
    if (script.write(body) != body.size() || !script.flush()) {
        logger_->fatal()->Write(QStringLiteral("File Write Error::Can not write the file: %1\n")
                                    .arg(QDir::toNativeSeparators(script.fileName())));
        return false;
    }
    logger_->info()->Write(QStringLiteral("Using the script file:'%1'\n")
                               .arg(QDir::toNativeSeparators(script.fileName())));
    const QString setting =
        InstallSetting(QStringLiteral("console/terminal"), QStringLiteral("xterm")).toString();
    const QString terminal = ProgramToStart(setting);
    if (!IsStartableProgram(terminal)) {
        logger_->error()->Write(ProgramNotFoundText(setting) + QLatin1Char('\n'));
        return false;
    }
    return QProcess::startDetached(
        terminal, {QStringLiteral("-e"), QStringLiteral("/bin/sh"), script.fileName()});
}

}  // namespace harlo
