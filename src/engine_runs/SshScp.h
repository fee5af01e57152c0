#pragma once

#include "engine_runs/RemoteFilesystem.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

namespace harlo {

class ExternalProcessMultiRun;
class ExternalProcessSsh;

// Copies single files with the scp client, taking client, options, host and logger from the
// user's ssh settings at every operation.
class SshScp : public QObject, public RemoteFilesystem {
    Q_OBJECT
public:
    SshScp(ExternalProcessSsh* sshSettings, QObject* parent);
    ~SshScp() override;

    void setLogger(const std::shared_ptr<Logger>& logger) override;
    bool Put(const QString& localFile, const QString& remoteFile, int timeLimitMs) override;
    bool Get(const QString& remoteFile, const QString& localFile, int timeLimitMs) override;
    // Round trip of a small file through the remote folder; 0 when the content came back equal.
    int TestScp(const QString& remoteFolder, bool quiet);

    int lastError() const { return lastError_; }
    // "underfined error" for a code the table lacks.
    static QString ExitCodeText(int code);
    // The argument list of the last copy, as handed to the client.
    QStringList lastArguments() const;

signals:
    void finished(int ec, QProcess::ExitStatus es);

private:
    void RefreshFromSettings();
    int RunAndWait(int timeLimitMs);
    bool CheckRemoteTarget(const QString& operation, const QString& remotePath);

    ExternalProcessMultiRun* scp_;
    ExternalProcessSsh* sshSettings_;
    QStringList scpOptions_;
    int lastError_ = 0;
    QString remoteHost_;
    bool verbose_ = false;
};

}  // namespace harlo
