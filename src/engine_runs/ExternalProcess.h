#pragma once

#include "engine_runs/ProcessGroups.h"
#include "framework/LoggableObject.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace harlo {

// One outside program run by the workbench: its standard output goes to INFO and its standard
// error to ERROR of the logger, its end is logged once and announced by `finished`.
// Without a Qt parent the object is one-shot and deletes itself after its child ends.
class ExternalProcess : public QObject, public LoggableObject {
    Q_OBJECT
public:
    // Result of the blocking waits when no finished child ended the wait.
    static constexpr int kWaitFailed = 0x0BADF00D;
    // Time a stopped child's process group has to end after the terminate request, before it
    // is killed.
    static constexpr int kStopGraceMs = 3000;
    // Time a killed child is given to be reaped.
    static constexpr int kReapWaitMs = 1000;

    explicit ExternalProcess(QObject* parent = nullptr);
    ~ExternalProcess() override;

    // Runs a command text in a console window, detached; the window stays open on a shell.
    virtual bool StartInShellWindow(const QString& command);
    // Runs program and arguments in a console window, each word quoted for the shell.
    virtual bool StartInShellWindow();
    virtual bool Start();

    // Waits up to the limit (-1: without end); a child that outlives it keeps running.
    int WaitForFinished(int timeLimitMs);
    // Stop for the blocking paths: the terminate request, up to kStopGraceMs for the group to
    // end, the kill of what is left, and the child reaped; returns when the group is gone.
    void StopAndWait();
    int RunCommandAndWait(const QString& commandLine, int timeLimitMs);
    // Starts and waits, asking the installed run prompts "wait or abort" every pollMs; the exit
    // code, or -1 when the user aborted. A parentless one-shot process is gone afterwards.
    int RunAndWait(int pollMs);

    void setProgram(const QString& program) { program_ = program; }
    const QString& program() const { return program_; }
    void setArguments(const QStringList& arguments) { arguments_ = arguments; }
    const QStringList& arguments() const { return arguments_; }
    void setCommandLine(const QString& commandLine) { commandLine_ = commandLine; }
    const QString& commandLine() const { return commandLine_; }
    void setEnvironment(const QProcessEnvironment& environment) { environment_ = environment; }
    const QProcessEnvironment& environment() const { return environment_; }
    void setWorkingDirectory(const QString& folder) { workingFolder_ = folder; }
    const QString& workingDirectory() const { return workingFolder_; }
    void setExpectedExitCode(int code) { expectedExitCode_ = code; }

    int exitCode() const { return exitCode_; }
    QProcess::ExitStatus exitStatus() const { return exitStatus_; }
    bool isFinished() const { return finished_; }
    bool deletesWhenFinished() const { return deleteWhenFinished_; }
    // A blocking wait takes over a one-shot object and clears this, so it can own it.
    void setDeleteWhenFinished(bool on) { deleteWhenFinished_ = on; }
    QProcess* child() const { return child_; }

signals:
    // The child is running with this process id.
    void childStarted(qint64 pid);
    void finished(int exitCode, QProcess::ExitStatus exitStatus);

public slots:
    void ProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void ProcessStdout();
    void ProcessStderr();
    // Ends the child and everything it started: each child leads a process group (a session) of
    // its own, which gets a terminate request at once and a kill after kStopGraceMs.
    void Stop();

protected:
    // What one start hands to the child; derived classes wrap it without touching the members.
    struct Invocation {
        QString program;
        QStringList arguments;
        QString commandLine;
    };
    Invocation StoredInvocation() const { return {program_, arguments_, commandLine_}; }
    bool StartInvocation(const Invocation& invocation);
    // The console-window start of a finished command text (already quoted for the shell).
    bool StartShellScript(const QString& scriptBody);

private:
    // The terminate request to the current group, and its kill after kStopGraceMs.
    void EndGroup();

    int expectedExitCode_ = 0;
    QProcess* child_ = nullptr;
    QStringList arguments_;
    QString program_;
    QString commandLine_;
    int exitCode_ = 0;
    QProcess::ExitStatus exitStatus_ = QProcess::NormalExit;
    bool finished_ = true;
    bool deleteWhenFinished_;
    QProcessEnvironment environment_;
    QString workingFolder_;
    // Process group of the current child while it is unreaped, with the proof that it is.
    ProcessGroup group_;
    // Its note in the table of running groups; 0 when not noted.
    long groupToken_ = 0;
    // Stop has asked the current child's group to end.
    bool stopping_ = false;
    // What the child wrote after its last line end, logged once the line is complete.
    QByteArray pendingOut_;
    QByteArray pendingErr_;
};

// One line of a child's output as it is logged: a control byte other than TAB (a NUL, an
// escape) shown as \xNN, so that it neither ends the text nor garbles the log.
QString VisibleOutputLine(const QByteArray& line);

// POSIX shell quoting of one word: 'it'\''s' form.
QString ShellQuote(const QString& word);
QString ShellQuoteWords(const QStringList& words);

}  // namespace harlo
