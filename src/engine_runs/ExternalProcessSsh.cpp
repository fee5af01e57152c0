/*
 * Turns a program start into a run through the local ssh client. Start checks the settings, then
 * hands a freshly wrapped copy of the stored program or command line to the base class, which
 * starts and watches the ssh process. The console-window path builds shell text instead and checks
 * only the ssh program and the host. In both paths the host must match one pattern before anything
 * is started.
 */
#include "engine_runs/ExternalProcessSsh.h"

#include "framework/UsageReporter.h"

#include <QDir>
#include <QRegularExpression>

namespace harlo {

ExternalProcessSsh::ExternalProcessSsh(QObject* parent)
    : ExternalProcessMultiRun(parent),
      sshProgram(DefaultSshProgram()),
      scpProgram(DefaultScpProgram()),
      sshOptions(DefaultSshOptions()) {}

bool ExternalProcessSsh::IsValidRemoteHost(const QString& host) {
    // The user part and the host part must each begin with something other than '-': me@node-1
    // matches, while -oX and node:22 do not.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[A-Za-z0-9._][A-Za-z0-9._-]*@)?[A-Za-z0-9._][A-Za-z0-9._-]*$"));
    return pattern.match(host).hasMatch();
}

bool ExternalProcessSsh::CheckSettings() {
    // The first gap ends the check, so one call logs at most one error.
    if (program().isEmpty() && commandLine().isEmpty()) {
        logger_->error()->Write(QStringLiteral("No program or command to start was specified.\n"));
        return false;
    }
    if (sshProgram.toString().isEmpty()) {
        logger_->error()->Write(QStringLiteral("No ssh executable program was specified.\n"));
        return false;
    }
    if (scpProgram.toString().isEmpty()) {
        logger_->error()->Write(QStringLiteral("No scp executable program was specified.\n"));
        return false;
    }
    const QString host = remoteHost.toString();
    if (host.isEmpty()) {
        logger_->error()->Write(QStringLiteral("No remote host for ssh was specified.\n"));
        return false;
    }
    // A host read from a project must never become an ssh option such as -oProxyCommand.
    if (!IsValidRemoteHost(host)) {
        logger_->error()->Write(
            QStringLiteral("Invalid remote host for ssh: '%1'. Expected [user@]host made of "
                           "letters, digits, '.', '-' and '_'.\n")
                .arg(host));
        return false;
    }
    return true;
}

QStringList ExternalProcessSsh::SshArguments() const {
    return sshOptions + QStringList{QStringLiteral("--"), remoteHost.toString()};
}

ExternalProcess::Invocation ExternalProcessSsh::WrappedInvocation() const {
    Invocation run;
    if (!commandLine().isEmpty()) {
        // Options quoted as words, then "--", the checked host and the remote command.
        QStringList words{sshProgram.toString()};
        words += sshOptions;
        // The base class splits this text into words again; the double quotes keep an ssh path or
        // option with spaces in one piece.
        for (QString& word : words) word = QLatin1Char('"') + word + QLatin1Char('"');
        words << QStringLiteral("--") << remoteHost.toString() << commandLine();
        run.commandLine = words.join(QLatin1Char(' '));
    } else {
        run.program = sshProgram.toString();
        run.arguments = SshArguments() + QStringList{program()} + arguments();
    }
    return run;
}

bool ExternalProcessSsh::Start() {
    if (!CheckSettings()) return false;
    return StartInvocation(WrappedInvocation());
}

// The base version quotes program and arguments and calls the virtual one-argument form, so the
// command still gets its ssh wrapping below.
bool ExternalProcessSsh::StartInShellWindow() { return ExternalProcess::StartInShellWindow(); }

bool ExternalProcessSsh::StartInShellWindow(const QString& command) {
    if (sshProgram.toString().isEmpty() || !IsValidRemoteHost(remoteHost.toString())) {
        logger_->error()->Write(QStringLiteral("Invalid remote host for ssh: '%1'.\n")
                                    .arg(remoteHost.toString()));
        return false;
    }
    const QStringList ssh = QStringList{QDir::toNativeSeparators(sshProgram.toString())} +
                            SshArguments();
    QString text;
    if (connectionLineFirst) text += ShellQuoteWords(ssh + QStringList{"echo"}) + "\n";
    // The remote command travels as one word; the remote shell runs it, which is the job.
    text += ShellQuoteWords(ssh + QStringList{command});
    // The qualified call reaches the base version; an unqualified one would enter this override
    // again and wrap without end.
    return ExternalProcess::StartInShellWindow(text);
}

}  // namespace harlo
