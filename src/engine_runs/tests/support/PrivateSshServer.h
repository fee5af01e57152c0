#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace harlo::test {

// Debian's OpenSSH server on a free loopback port, for one test: a temporary host key, an
// authorized key made for the test, a configuration of its own, running as the current user.
// The client reaches it with the options of `clientOptions` (a client configuration file that
// pins the port, the key and the host key).
class PrivateSshServer {
public:
    PrivateSshServer();
    ~PrivateSshServer();
    PrivateSshServer(const PrivateSshServer&) = delete;
    PrivateSshServer& operator=(const PrivateSshServer&) = delete;

    // Empty when the server answers; else why it could not be started (the test is skipped).
    const QString& failure() const { return failure_; }
    static QString host() { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }
    // The `ssh/options` of an installation that reaches this server.
    QStringList clientOptions() const;
    // Writes `ssh/program`, `ssh/scp_program` and `ssh/options` into an installation settings
    // file (INI), keeping its other keys.
    void WriteClientSettings(const QString& settingsFile) const;

private:
    bool Start();
    // Whether the running server lets the current user in; else `failure_` says why not.
    bool AdmitsThisUser(const QString& logFile);
    bool RunTool(const QString& program, const QStringList& arguments);
    bool WriteFile(const QString& name, const QByteArray& text);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> sshd_;
    int port_ = 0;
    QString failure_;
};

// Lets the event loop run, in turns of 50 ms, until the condition holds or the limit passes:
// the remote side (a console window, ssh, the feeder) works in processes of its own.
template <typename Condition>
bool AwaitCondition(Condition done, int limitMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QEventLoop turn;
        QTimer::singleShot(50, &turn, &QEventLoop::quit);
        turn.exec();
    }
    return done();
}

// Removes the two copies that the scp self test leaves: in "/tmp" of the host (this machine)
// and beside its local file, both named in the log of the test.
void RemoveScpTestCopy(const QString& log);

}  // namespace harlo::test

// In a test body or a SetUp: skip (never pass) when the machine cannot run the server.
#define HARLO_SKIP_WITHOUT_SSHD(server)                                                       \
    do {                                                                                      \
        if (!(server).failure().isEmpty())                                                    \
            GTEST_SKIP() << "private sshd unavailable: " << (server).failure().toStdString(); \
    } while (0)
