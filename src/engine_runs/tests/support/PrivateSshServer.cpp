/*
 * Sets up a throwaway sshd on loopback for one test, with its keys, configuration and log in a
 * temporary folder. The constructor runs Start, which checks the tools, makes the keys, writes the
 * server and client files, launches sshd, waits for its log to report listening, and then tries a
 * login. The order matters, as the configuration files embed the port and keys made before them.
 * Each step that gives up leaves its reason in failure_, and an empty failure_ is what tells
 * callers to go on. RemoveScpTestCopy stands apart and cleans up files named in a test's log.
 */
#include "PrivateSshServer.h"

#include "framework/tests/support/Waits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace harlo::test {

namespace {

// sshd must be started by absolute path, because it executes itself again for connections.
constexpr char kSshd[] = "/usr/sbin/sshd";
constexpr int kToolLimitMs = kWaitMs;
constexpr int kReadyLimitMs = kWaitMs;

// A port the kernel hands out for 127.0.0.1; free when this returns.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel to choose; getsockname then reads the choice back. A failure on the
    // way leaves the result at 0, which Start treats as an error.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Empty when the user id has no account entry; Start then gives up, since AllowUsers needs a name.
QString CurrentUser() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

}  // namespace

// Failure does not throw. A server that runs but was not accepted by Start is killed at once; if
// Start gave up before creating sshd_, there is nothing to stop.
PrivateSshServer::PrivateSshServer() {
    if (!Start() && sshd_) {
        sshd_->kill();
        sshd_->waitForFinished(5000);
    }
}

// Asks with SIGTERM first and kills after five seconds. This runs before the members are
// destroyed, so the server is stopped before dir_ removes the folder holding its keys and log.
PrivateSshServer::~PrivateSshServer() {
    if (!sshd_ || sshd_->state() == QProcess::NotRunning) return;
    sshd_->terminate();
    if (!sshd_->waitForFinished(5000)) {
        sshd_->kill();
        sshd_->waitForFinished(5000);
    }
}

// Runs a program to its end and blocks meanwhile. A timeout, a crash and a nonzero exit code all
// count as failure, with the tool's error output kept in failure_.
bool PrivateSshServer::RunTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!test::Ended(tool, kToolLimitMs) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        failure_ = program + QStringLiteral(" failed: ") +
                   QString::fromLocal8Bit(tool.readAllStandardError());
        return false;
    }
    return true;
}

// A short write counts as failure too. The file closes on return, so its text is on disk before
// sshd or ssh reads it.
bool PrivateSshServer::WriteFile(const QString& name, const QByteArray& text) {
    QFile file(dir_.filePath(name));
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size()) return true;
    failure_ = QStringLiteral("cannot write ") + file.fileName();
    return false;
}

bool PrivateSshServer::Start() {
    const QString keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
    if (!QFileInfo(QString::fromLatin1(kSshd)).isExecutable() || keygen.isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("ssh")).isEmpty()) {
        failure_ = QStringLiteral("needs the packages openssh-server and openssh-client");
        return false;
    }
    if (!dir_.isValid()) {
        failure_ = QStringLiteral("no temporary folder");
        return false;
    }
    // A root sshd insists on its privilege-separation folder, which a container may lack.
    if (::geteuid() == 0 && !QDir().mkpath(QStringLiteral("/run/sshd"))) {
        failure_ = QStringLiteral("/run/sshd is missing and cannot be made");
        return false;
    }
    const QString user = CurrentUser();
    // Chosen before any file is written, because the server configuration, the client
    // configuration and the known_hosts entry must all carry the same number.
    port_ = FreeLoopbackPort();
    if (user.isEmpty() || port_ == 0) {
        failure_ = QStringLiteral("no user name or no free loopback port");
        return false;
    }
    for (const char* key : {"host_key", "client_key"})
        if (!RunTool(keygen, {"-q", "-t", "ed25519", "-N", "", "-C", "harlo-test", "-f",
                              dir_.filePath(QString::fromLatin1(key))}))
            return false;
    QFile hostPublic(dir_.filePath(QStringLiteral("host_key.pub")));
    QFile clientPublic(dir_.filePath(QStringLiteral("client_key.pub")));
    if (!hostPublic.open(QIODevice::ReadOnly) || !clientPublic.open(QIODevice::ReadOnly)) {
        failure_ = QStringLiteral("generated keys are unreadable");
        return false;
    }
    const QByteArray hostKey = hostPublic.readAll().trimmed();
    const QByteArray port = QByteArray::number(port_);
    const QByteArray folder = dir_.path().toUtf8();
    // Only the current user may log in, and only with a key. Root is allowed on the same terms, so
    // the tests also work when run as root.
    const QByteArray server =
        "Port " + port + "\nListenAddress 127.0.0.1\nHostKey " + folder + "/host_key\nPidFile " +
        folder + "/sshd.pid\nAuthorizedKeysFile " + folder + "/authorized_keys\nAllowUsers " +
        user.toUtf8() +
        "\nPermitRootLogin prohibit-password\nPubkeyAuthentication yes\n"
        "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\n"
        // The temporary folder is not owned the way StrictModes wants.
        "StrictModes no\nPrintMotd no\nSubsystem sftp internal-sftp\nLogLevel INFO\n";
    // Keeps the client apart from the user's own ssh setup: no agent keys are offered and no other
    // known hosts are consulted. BatchMode makes a login that would prompt fail instead of hanging
    // the test.
    const QByteArray client = "Host 127.0.0.1\n  Port " + port + "\n  IdentityFile " + folder +
                              "/client_key\n  IdentitiesOnly yes\n  UserKnownHostsFile " + folder +
                              "/known_hosts\n  GlobalKnownHostsFile /dev/null\n"
                              "  StrictHostKeyChecking yes\n  BatchMode yes\n"
                              "  ConnectTimeout 15\n  LogLevel ERROR\n";
    if (!WriteFile(QStringLiteral("sshd_config"), server) ||
        !WriteFile(QStringLiteral("authorized_keys"), clientPublic.readAll()) ||
        !WriteFile(QStringLiteral("known_hosts"), "[127.0.0.1]:" + port + " " + hostKey + "\n") ||
        !WriteFile(QStringLiteral("ssh_config"), client))
        return false;

    sshd_ = std::make_unique<QProcess>();
    // The log goes to a file through -E, so no output pipe has to be drained while the server
    // runs.
    sshd_->setStandardOutputFile(QProcess::nullDevice());
    sshd_->setStandardErrorFile(QProcess::nullDevice());
    const QString logFile = dir_.filePath(QStringLiteral("sshd.log"));
    // With -D sshd stays in the foreground. Otherwise it would detach, and sshd_ would no longer
    // track the process that must be stopped.
    const QStringList sshd{QString::fromLatin1(kSshd),
                           "-D",
                           "-E",
                           logFile,
                           "-f",
                           dir_.filePath(QStringLiteral("sshd_config"))};
    // The server goes with the test program even when that one is killed.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        sshd_->start(sshd.first(), sshd.mid(1));
    else
        sshd_->start(setpriv, QStringList{"--pdeathsig", "TERM", "--"} + sshd);
    if (!test::Started(*sshd_, kToolLimitMs)) {
        failure_ = QStringLiteral("sshd did not start: ") + sshd_->errorString();
        return false;
    }
    // Ready once its log says it listens; the bounded process wait paces the look.
    QElapsedTimer clock;
    clock.start();
    QByteArray log;
    while (clock.elapsed() < kReadyLimitMs) {
        QFile file(logFile);
        if (file.open(QIODevice::ReadOnly)) log = file.readAll();
        if (log.contains("Server listening on")) return AdmitsThisUser(logFile);
        // An sshd that exits early, for instance over a bad configuration, ends the wait at once,
        // and its log goes into failure_.
        if (test::Ended(*sshd_, 100)) break;
    }
    failure_ = QStringLiteral("sshd is not listening: ") + QString::fromLocal8Bit(log);
    return false;
}

bool PrivateSshServer::AdmitsThisUser(const QString& logFile) {
    // A login runs the command through the account's shell; one made to refuse (nologin,
    // false) takes none, as for the system's own accounts.
    const passwd* entry = ::getpwuid(::getuid());
    const QString shell = entry && entry->pw_shell ? QString::fromLocal8Bit(entry->pw_shell) : "";
    const QString shellName = QFileInfo(shell).fileName();
    if (shellName == QLatin1String("nologin") || shellName == QLatin1String("false")) {
        failure_ = QStringLiteral("the account's shell %1 takes no commands").arg(shell);
        return false;
    }
    // Logs in with the same options the tests use and runs "true", so keys, host key, account and
    // shell are all exercised together.
    QProcess probe;
    probe.start(
        QStandardPaths::findExecutable(QStringLiteral("ssh")),
        clientOptions() + QStringList{QStringLiteral("--"), host(), QStringLiteral("true")});
    if (test::Ended(probe, kToolLimitMs) && probe.exitStatus() == QProcess::NormalExit &&
        probe.exitCode() == 0)
        return true;
    probe.kill();
    probe.waitForFinished(5000);
    // Only the server's own refusal of the account (a locked one, say) skips; any other failed
    // login is the test's to report.
    QFile file(logFile);
    const QByteArray log = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    for (const QByteArray& line : log.split('\n'))
        if (line.contains(" not allowed because ")) {
            failure_ = QStringLiteral("sshd refuses this account: ") + QString::fromLocal8Bit(line);
            return false;
        }
    // Reached after a failed login as well; failure_ stays empty, so the test runs and meets the
    // problem itself.
    return true;
}

// With -F, ssh reads neither the user's nor the system's configuration. The file exists only once
// Start has written it.
QStringList PrivateSshServer::clientOptions() const {
    return {QStringLiteral("-F"), dir_.filePath(QStringLiteral("ssh_config")),
            QStringLiteral("-q")};
}

void PrivateSshServer::WriteClientSettings(const QString& settingsFile) const {
    // The values reach the file when ini is destroyed at the latest, so it is complete on return.
    QSettings ini(settingsFile, QSettings::IniFormat);
    ini.setValue(QStringLiteral("ssh/program"), QStandardPaths::findExecutable("ssh"));
    ini.setValue(QStringLiteral("ssh/scp_program"), QStandardPaths::findExecutable("scp"));
    ini.setValue(QStringLiteral("ssh/options"), clientOptions());
}

// The patterns accept only file4copy names, so other paths in the log are left alone. A log
// without a match removes nothing, and a file already gone is ignored.
void RemoveScpTestCopy(const QString& log) {
    // The copy on the host, and the one copied back beside the test's own file.
    static const QRegularExpression copies(
        QStringLiteral("to remote (/tmp/file4copy[.\\w]+) on |to local file "
                       "(/\\S+/file4copy[.\\w]+_local_copied) "));
    QRegularExpressionMatchIterator found = copies.globalMatch(log);
    while (found.hasNext()) {
        const QRegularExpressionMatch match = found.next();
        // Each match fills one group only: "to remote /tmp/file4copy.ab on" fills the first, while
        // a "_local_copied" path fills the second and leaves the first empty.
        QFile::remove(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
    }
}

}  // namespace harlo::test
