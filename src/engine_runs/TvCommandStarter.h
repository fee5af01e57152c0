#pragma once

#include "engine_runs/ExternalCommand.h"
#include "engine_runs/TvProps.h"

#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <memory>

namespace harlo {

class CommandParamsAndSplit;
class ExternalProcessSsh;
class RemoteFilesystem;

// Sends a divided engine run to the Tolvar farm: task file, submission script and engine input
// are written locally, copied to the remote results folder and the script is started over ssh
// in a console window.
class TvCommandStarter : public LoggableObject {
public:
    using FilePair = QPair<QString, QString>;     // (local path, remote path)
    using ScriptFiles = std::array<FilePair, 3>;  // task file, submission script, engine input

    TvCommandStarter();
    ~TvCommandStarter() override;

    void setLogger(const std::shared_ptr<Logger>& logger) override;
    virtual void SetCommandParamsAndSplit(const std::shared_ptr<CommandParamsAndSplit>& record);
    void SetExecutor(ExternalProcessSsh* executor);
    void SetFileSystem(RemoteFilesystem* fileSystem);
    virtual bool Update();

    ScriptFiles CreateScripts(const QString& localFolder, const QString& remoteFolder);
    ScriptFiles CreateScriptsInTempFolder();
    bool CopyToRemote(const ScriptFiles& files);
    QString ComposeTask();
    QString ComposeSubmitScript(const QString& remoteTaskFile);
    bool Start();
    // The script may be written under "%HARLO_INSTALL_DIR%", as the file chooser gives it.
    bool Resubmit(const QString& localScript);
    // A chosen script path with "%HARLO_INSTALL_DIR%" in front made a real path; other paths,
    // and one that names no file under the installation, as given.
    static QString LocalScriptPath(const QString& chosen);

    const ExternalCommand::CommandList& jobs() const { return jobs_; }
    ExternalProcessSsh* executor() const { return executor_; }
    // Limit of the remote folder test and creation over ssh.
    void setRemoteCommandLimitMs(int limitMs) { remoteCommandLimitMs_ = limitMs; }
    const std::shared_ptr<CommandParamsAndSplit>& commandParamsAndSplit() const { return record_; }

    std::shared_ptr<TvProps> props_;

protected:
    void HandLoggerToReceivers();
    std::shared_ptr<CommandParamsAndSplit> record_;
    RemoteFilesystem* file_system = nullptr;
    ExternalProcessSsh* executor_ = nullptr;

private:
    bool PutWithRetry(const QString& local, const QString& remote);
    bool CreateRemoteFolder(const QString& remoteFile);
    bool RemoteFolderMissing(int copyError, const QString& remoteFile);
    int RunRemote(const QString& program, const QStringList& arguments);
    void SendUsageReports(const QStringList& features);

    QString scriptHeader_ = QStringLiteral("#!/bin/bash");
    int remoteCommandLimitMs_ = 60000;
    ExternalCommand::CommandList jobs_;
    QList<LoggableObject*> loggerReceivers_;
};

// The task file over the jobs; empty for no jobs or for a value that would break its layout.
// Maps ResultsPath and LogFileDir for the farm and stores them back.
QString composeTaskFileText(const ExternalCommand::CommandList& jobs,
                            const std::shared_ptr<TvProps>& props,
                            const std::shared_ptr<Logger>& logger);
// Lines from "Task " to the opening brace of the job list: environment, queue and policies.
QStringList TaskFileHeaderLines(const QString& queue, const QString& qslot, const QString& jobClass,
                                const QString& maxWaiting, const QString& maxJobs);
// False for a value holding a control character, a brace or a double quote: it would change
// the task file's structure.
bool IsSafeTaskValue(const QString& value);
// One "tvjob run" line; the job's CommandLine exception propagates.
QString ComposeBatchJobCommand(const std::shared_ptr<ExternalCommand>& job,
                               const std::shared_ptr<TvProps>& props);

}  // namespace harlo
