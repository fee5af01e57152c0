// The remote roads against a real OpenSSH server on 127.0.0.1: scp copies both ways, the
// round-trip self test, the remote folder made over ssh before a second copy, and a whole
// Veldra farm submission whose jobs a stand-in feeder runs on the "farm host" with a stand-in
// engine whose path holds a blank. The ssh client, its options and the console window are the
// installation's settings; nothing in this process is replaced.
#include "TestSupport.h"

#include "PrivateSshServer.h"
#include "engine_runs/CommandParamsAndSplit.h"
#include "engine_runs/ExternalProcessSsh.h"
#include "engine_runs/SshScp.h"
#include "engine_runs/VeldraTvCommandStarter.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "framework/tests/support/ConverterInstall.h"

#include <QFileInfo>
#include <QSettings>

namespace harlo {
namespace {

using test::AwaitCondition;
using test::StubPath;

const char kProject[] =
    "<HARLO columns=\"1\"><environment veldra_workdir=\"work\"><linux_tolvar "
    "linux_work_directory=\"%1\"/></environment><topology><component name=\"TX\" "
    "type=\"TX\"/><component name=\"RX\" type=\"RX\"/></topology></HARLO>";

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes, bool executable = false) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

class RemoteRoadsTest : public testing_support::ConfigurationTest {
protected:
    void SetUp() override {
        HARLO_SKIP_WITHOUT_SSHD(server_);
        ConfigurationTest::SetUp();
        ASSERT_TRUE(install_.isValid());
        farm_ = PathOf("farm host");
        ASSERT_TRUE(QDir().mkpath(farm_));
        ASSERT_TRUE(Open(WriteProject("link.harloe", QString(kProject).arg(farm_))))
            << Log().toStdString();
        const QString settings = PathOf("harlo.ini");
        {
            QSettings ini(settings, QSettings::IniFormat);
            ini.setValue("console/terminal", StubPath("terminal_stub.sh"));
            ini.setValue("tolvar/feeder_program", StubPath("farm_feeder.sh"));
        }
        server_.WriteClientSettings(settings);
        previousSettings_ = qgetenv("HARLO_SETTINGS_FILE");
        qputenv("HARLO_SETTINGS_FILE", settings.toUtf8());
        qputenv("RECORD_FILE", PathOf("console").toUtf8());
        // Made after the settings: it starts from the installation's ssh client and options.
        ssh_ = new ExternalProcessSsh(&owner_);
        ssh_->remoteHost = test::PrivateSshServer::host();
        ssh_->setLogger(log_);
        scp_ = new SshScp(ssh_, &owner_);
    }
    void TearDown() override {
        if (!server_.failure().isEmpty()) return;
        qputenv("HARLO_SETTINGS_FILE", previousSettings_);
        qunsetenv("RECORD_FILE");
        ConfigurationTest::TearDown();
    }
    QString Log() const { return lines_.join(""); }

    test::PrivateSshServer server_;
    ConverterInstall install_;
    test::ProcTempDir temp_;
    QString farm_;
    QByteArray previousSettings_;
    QObject owner_;
    ExternalProcessSsh* ssh_ = nullptr;
    SshScp* scp_ = nullptr;
};

TEST_F(RemoteRoadsTest, SshClientAndOptionsComeFromTheInstallation) {
    EXPECT_EQ(ssh_->sshOptions, server_.clientOptions());
    ssh_->setProgram("echo");
    ssh_->setArguments({"over", "ssh"});
    ASSERT_TRUE(ssh_->Start()) << Log().toStdString();
    EXPECT_EQ(ssh_->WaitForFinished(60000), 0) << Log().toStdString();
    EXPECT_TRUE(Log().contains("INFO: over ssh\n")) << Log().toStdString();
}

TEST_F(RemoteRoadsTest, ScpPutsAndGetsFilesWithBlanksInTheirNames) {
    const QByteArray bytes("line one\r\nline two\n\x01\xff");
    const QString local = PathOf("local copy.bin");
    ASSERT_TRUE(WriteBytes(local, bytes));
    ASSERT_TRUE(QDir().mkpath(farm_ + "/in box"));
    const QString remote = farm_ + "/in box/put copy.bin";
    ASSERT_TRUE(scp_->Put(local, remote, 60000)) << Log().toStdString();
    EXPECT_EQ(scp_->lastError(), 0);
    EXPECT_EQ(ReadBytes(remote), bytes);

    // Get makes the missing local folder first.
    const QString back = PathOf("back here/got copy.bin");
    ASSERT_TRUE(scp_->Get(remote, back, 60000)) << Log().toStdString();
    EXPECT_EQ(ReadBytes(back), bytes);

    // A missing remote folder: OpenSSH's scp ends with 1.
    EXPECT_FALSE(scp_->Put(local, farm_ + "/nowhere/x.bin", 60000));
    EXPECT_EQ(scp_->lastError(), 1);
    EXPECT_TRUE(Log().contains("SshScp::Put error: Undetermined error in file copy\n"));
}

TEST_F(RemoteRoadsTest, ScpSelfTestPassesOnTheFirstQuietRound) {
    EXPECT_EQ(scp_->TestScp(farm_, true), 0) << Log().toStdString();
    EXPECT_TRUE(Log().contains("TestScp: PASSED!\n"));
    // Both copies stay: the remote one in the folder, the local one beside the test file.
    const QStringList remote = QDir(farm_).entryList({"file4copy*"}, QDir::Files);
    EXPECT_EQ(remote.size(), 1);
}

TEST_F(RemoteRoadsTest, MissingRemoteFolderIsMadeOverSshAndTheCopyRetried) {
    veldra::VeldraTvCommandStarter starter;
    starter.SetExecutor(ssh_);
    starter.SetFileSystem(scp_);
    starter.setLogger(log_);
    const QString local = PathOf("task.txt");
    ASSERT_TRUE(WriteBytes(local, "Task \n"));
    const QString remote = farm_ + "/new results/deeper/task.txt";
    TvCommandStarter::ScriptFiles files;
    files[0] = {local, remote};
    ASSERT_TRUE(starter.CopyToRemote(files)) << Log().toStdString();
    EXPECT_EQ(ReadBytes(remote), "Task \n");
    EXPECT_TRUE(Log().contains("Trying to create remote folder " + farm_ + "/new results/deeper"));
    EXPECT_TRUE(Log().contains("Create remote folder " + farm_ + "/new results/deeper done.\n"));
    // The folder came from the remote mkdir, after exactly one failed copy.
    EXPECT_EQ(Log().count("SshScp::Put error:"), 1);
}

class VeldraFarmRunTest : public RemoteRoadsTest {
protected:
    void SetUp() override {
        RemoteRoadsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The engine's program path holds a blank; it writes what it ran next to its input.
        tools_ = PathOf("my tools");
        ASSERT_TRUE(QDir().mkpath(tools_) && QDir().mkpath(PathOf("runtime")));
        ASSERT_TRUE(WriteBytes(tools_ + "/run_veldra.sh",
                               "#!/bin/sh\n"
                               "out=\"$(dirname \"$2\")/ran_$(echo \"$4\" | tr : _).txt\"\n"
                               "printf '%s\\n' \"$0\" \"$@\" > \"$out\"\n",
                               true));
        results_ = farm_ + "/my results";

        auto command = std::make_shared<veldra::VeldraCommand>();
        command->SetCommand("placeholder");
        command->SetInputFile(PathOf("link_input.xml"));
        command->SetInputFileExtension("xml");
        record_ = CommandParamsAndSplit::create();
        record_->SetEngineCommand(command);
        record_->columnStart.value = 1;
        record_->columnEnd.value = 1;
        record_->splitStart.value = 1;
        record_->splitEnd.value = 3;
        record_->splitMode = 1;  // "Split to N jobs"
        record_->n = 3;

        props_ = TvProps::makeDefault();
        (*props_)[TvProps::Host] = test::PrivateSshServer::host();
        (*props_)[TvProps::Queue] = "normal";
        (*props_)[TvProps::Qslot] = "/slot";
        (*props_)[TvProps::Class] = "SLES12";
        (*props_)[TvProps::ResultsPath] = results_;
        (*props_)[TvProps::LogFileDir] = results_ + "/runlogs";
        (*props_)[TvProps::RemoteWorkDir] = farm_;
        // The documented form for a program path with blanks.
        (*props_)[TvProps::RemoteVeldraCommand] =
            "\"" + tools_ + "/run_veldra.sh\" " + PathOf("runtime");
        starter_.props_ = props_;
        starter_.SetCommandParamsAndSplit(record_);
        starter_.SetExecutor(ssh_);
        starter_.SetFileSystem(scp_);
        starter_.setLogger(log_);
    }
    QString Ran(int split) const { return results_ + QStringLiteral("/ran_%1_%1.txt").arg(split); }

    QString tools_;
    QString results_;
    std::shared_ptr<CommandParamsAndSplit> record_;
    std::shared_ptr<TvProps> props_;
    veldra::VeldraTvCommandStarter starter_;
};

TEST_F(VeldraFarmRunTest, SplitRunIsSubmittedOverSshAndEveryJobRunsTheQuotedEngine) {
    ASSERT_TRUE(starter_.Update()) << Log().toStdString();
    ASSERT_EQ(starter_.jobs().size(), 3);
    ASSERT_TRUE(starter_.Start()) << Log().toStdString();
    // The console runs ssh, the host runs the script, the feeder runs the three jobs.
    ASSERT_TRUE(AwaitCondition([this] {
        return QFileInfo::exists(Ran(1)) && QFileInfo::exists(Ran(2)) && QFileInfo::exists(Ran(3));
    })) << ReadBytes(PathOf("console.terminal")).toStdString()
        << Log().toStdString();
    // The results folder did not exist: the first copy made it over ssh.
    EXPECT_TRUE(Log().contains("Create remote folder " + results_ + " done.\n"));
    for (int split = 1; split <= 3; ++split) {
        const QStringList ran = QString::fromUtf8(ReadBytes(Ran(split))).split('\n');
        EXPECT_EQ(ran.mid(0, 6), (QStringList{tools_ + "/run_veldra.sh", PathOf("runtime"),
                                              results_ + "/link_input.xml", "1:1",
                                              QStringLiteral("%1:%1").arg(split), "xml"}))
            << ran.join('|').toStdString();
        EXPECT_TRUE(
            QFileInfo::exists(results_ + QStringLiteral("/runlogs/split_%1_col_1.log").arg(split)));
    }
    // The task file on the host names the engine as one quoted item.
    EXPECT_TRUE(ReadBytes(results_ + "/task_file.txt")
                    .contains("\"" + tools_.toUtf8() + "/run_veldra.sh\" \"" +
                              PathOf("runtime").toUtf8() + "\""));
    EXPECT_TRUE(QFileInfo::exists(results_ + "/link_input.xml"));
}

}  // namespace
}  // namespace harlo
