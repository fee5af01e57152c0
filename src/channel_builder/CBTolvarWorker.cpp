/*
 * Launches a remote command through ssh and learns of its end only by polling for a marker file.
 * The constructor prepares the command, runTVProcess starts it and the timer, and each tick runs
 * checkTolvarStatus until the marker appears or the polls run out. The timer belongs to the
 * worker's thread, so the slots must run there.
 */
#include "channel_builder/CBTolvarWorker.h"

#include "channel_builder/CbFarmTask.h"
#include "engine_runs/ExternalProcessSsh.h"
#include "framework/InstallSettings.h"
#include "framework/UsageReporter.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

CBTolvarWorker::Remote CBTolvarWorker::Remote::FromSettings(const QString& host) {
    Remote remote;
    remote.host = host;
    remote.feeder =
        harlo::InstallSetting(QStringLiteral("tolvar/feeder_program"), QStringLiteral("tvfeeder"))
            .toString();
    remote.sshProgram = harlo::DefaultSshProgram();
    remote.scpProgram = harlo::DefaultScpProgram();
    remote.sshOptions = harlo::DefaultSshOptions() + QStringList{QStringLiteral("-q")};
    remote.pollIntervalMs =
        harlo::InstallSetting(QStringLiteral("tolvar/poll_interval_ms"), remote.pollIntervalMs)
            .toInt();
    // Text that is not a number reads as 0 and also lands here. maxPolls is not a setting, so a
    // shorter interval shortens the whole wait: 1000 ms gives 17280 seconds, or 4.8 hours.
    if (remote.pollIntervalMs <= 0) remote.pollIntervalMs = Remote().pollIntervalMs;
    return remote;
}

CBTolvarWorker::CBTolvarWorker(const QString& taskFile, const QString& resultFolder,
                               const QString& localResultFolder,
                               const std::shared_ptr<harlo::Logger>& logger, Remote remote)
    : taskFile_(taskFile),
      sshCommand_(remote.sshProgram),
      pollTimer_(new QTimer(this)),
      resultFolder_(resultFolder),
      localResultFolder_(localResultFolder),
      remote_(std::move(remote)) {
    // `remote` has been moved from by now, so the body must use remote_.
    setLogger(logger);
    remoteCommand_ = cb_data::ChannelFarmRemoteCommand(resultFolder_, remote_.feeder,
                                                       QFileInfo(taskFile_).fileName());
    connect(pollTimer_, &QTimer::timeout, this, &CBTolvarWorker::checkTolvarStatus);
}

void CBTolvarWorker::runTVProcess() {
    // A stop that arrives before the start wins: nothing is launched.
    if (stopped_) return;
    QObject scope;
    // Owned by `scope`, so it is deleted on either return path.
    auto* ssh = new harlo::ExternalProcessSsh(&scope);
    ssh->sshProgram = remote_.sshProgram;
    ssh->scpProgram = remote_.scpProgram;
    ssh->sshOptions = remote_.sshOptions;
    ssh->remoteHost = remote_.host;
    ssh->connectionLineFirst = true;
    ssh->setLogger(logger_);
    // Reported from pool threads so that a slow report does not delay the launch. The name is
    // captured by value because the loop variable is gone before the task may run.
    for (const QString& feature :
         {QStringLiteral("TOLVAR"), QStringLiteral("TOLVAR:Channel_Builder")})
        QThreadPool::globalInstance()->start([feature]() { harlo::ReportUsage(feature); });
    if (ssh->StartInShellWindow(remoteCommand_)) {
        pollTimer_->start(remote_.pollIntervalMs);
        return;
    }
    logger_->error()->Write(
        QStringLiteral("Tolvar feeder returned an unexpected error.\n Try to manually run in your "
                       "tolvar work directory:\n %1\n")
            .arg(remoteCommand_));
    emit finished();
}

void CBTolvarWorker::checkTolvarStatus() {
    // Tested before the count, so a marker found on the very last poll still ends in finished().
    if (QFileInfo::exists(cb_data::DoneMarkerPath(localResultFolder_))) {
        pollTimer_->stop();
        emit finished();
        return;
    }
    if (++polls_ < remote_.maxPolls) return;
    pollTimer_->stop();
    logger_->error()->Write(
        QStringLiteral("Tolvar task %1 did not finish: no done marker after %2 checks.\n")
            .arg(taskFile_)
            .arg(polls_));
    emit stopped();
}

// Ends the watching only; nothing is sent to the remote host.
void CBTolvarWorker::stop() {
    stopped_ = true;
    pollTimer_->stop();
    emit stopped();
}
