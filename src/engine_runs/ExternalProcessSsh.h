#pragma once

#include "engine_runs/ExternalProcessMultiRun.h"

#include <QVariant>

namespace harlo {

// Runs its program or command on a remote host through the ssh client; also carries the
// user's ssh settings, which remote copies and farm submissions read.
class ExternalProcessSsh : public ExternalProcessMultiRun {
    Q_OBJECT
public:
    explicit ExternalProcessSsh(QObject* parent);

    bool StartInShellWindow(const QString& command) override;
    bool StartInShellWindow() override;
    bool Start() override;

    // Completeness of the settings, each gap logged at ERROR.
    bool CheckSettings();

    // The ssh arguments (options, "--", host) in front of a remote command or program.
    QStringList SshArguments() const;
    // The whole ssh invocation for the stored program/arguments or command line; the stored
    // members stay as they are, so a restart never wraps twice.
    Invocation WrappedInvocation() const;

    // `[user@]host` of letters, digits, '.', '-', '_', not starting with '-'.
    static bool IsValidRemoteHost(const QString& host);

    QVariant sshProgram;
    QVariant scpProgram;
    QStringList sshOptions;
    QVariant remoteHost;
    bool connectionLineFirst = true;
};

}  // namespace harlo
