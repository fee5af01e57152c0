#pragma once

#include "framework/LoggableObject.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

// Starts the farm's feeder for one channel task on the Linux host through ssh in a console
// window, then watches for the done marker that the task's final step creates. Lives in a
// thread of its own.
class CBTolvarWorker : public QObject, public harlo::LoggableObject {
    Q_OBJECT

public:
    // Where and how the feeder is started; the defaults come from the installation settings.
    struct Remote {
        QString host;
        QString feeder;
        QString sshProgram;
        QString scpProgram;
        QStringList sshOptions;
        int pollIntervalMs = 5000;
        int maxPolls = 17280;  // a day at the default interval
        static Remote FromSettings(const QString& host);
    };

    CBTolvarWorker(const QString& taskFile, const QString& resultFolder,
                   const QString& localResultFolder, const std::shared_ptr<harlo::Logger>& logger,
                   Remote remote);

    const QString& remoteCommand() const { return remoteCommand_; }

signals:
    // The done marker exists, or the feeder could not be started.
    void finished();
    // Polling gave up or was stopped before the marker appeared.
    void stopped();

public slots:
    void runTVProcess();
    void checkTolvarStatus();
    void stop();

private:
    QString taskFile_;
    QString sshCommand_;
    QTimer* pollTimer_;
    QString resultFolder_;
    QString localResultFolder_;
    Remote remote_;
    QString remoteCommand_;
    int polls_ = 0;
    bool stopped_ = false;
};
