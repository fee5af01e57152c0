// Remote copies over the stand-in scp, which copies locally and records its command line.
#include "TestSupport.h"

#include "engine_runs/ExternalProcessSsh.h"
#include "engine_runs/SshScp.h"
#include "framework/tests/ConfigurationTestSupport.h"

namespace harlo {
namespace {

using test::ReadLines;
using test::StubPath;

// %1 takes the farm folder of the running test, which becomes the place that "~" in remote names
// stands for.
const char kFarmProject[] =
    "<HARLO columns=\"1\"><environment veldra_workdir=\"work\"><linux_tolvar "
    "linux_work_directory=\"%1\"/></environment><topology><component name=\"TX\" "
    "type=\"TX\"/><component name=\"RX\" type=\"RX\"/></topology></HARLO>";

class SshScpTest : public testing_support::ConfigurationTest {
protected:
    void SetUp() override {
        // The base fixture goes first, as the calls below write files and open the project through
        // it.
        ConfigurationTest::SetUp();
        farm_ = PathOf("farm");
        ASSERT_TRUE(QDir().mkpath(farm_));
        ASSERT_TRUE(Open(WriteProject("p.harloe", QString(kFarmProject).arg(farm_))))
            << lines_.join("").toStdString();
        // The stub finds its record file through the environment, so this must be set before the
        // first copy.
        qputenv("RECORD_FILE", record_.toUtf8());
        ssh_.setLogger(log_);
        ssh_.scpProgram = StubPath("scp_stub.sh");
        ssh_.remoteHost = "alice@farm-01";
        local_ = PathOf("in.txt");
        ASSERT_TRUE(SaveStringToFile("payload\n", local_, log_));
    }
    void TearDown() override {
        // Environment variables belong to the whole test process, so a value left here would
        // change the copies of later tests.
        for (const char* name : {"STUB_EXIT_CODE", "STUB_SLEEP", "STUB_CRLF", "RECORD_FILE"})
            qunsetenv(name);
        ConfigurationTest::TearDown();
    }
    // Arguments of the last recorded scp call.
    QStringList LastCall() const {
        const QStringList lines = ReadLines(record_);
        // The record holds a CALL line for each start, followed by the arguments one per line.
        // Without a record, lastIndexOf gives -1 and the list stays empty.
        const int at = lines.lastIndexOf("CALL");
        return at < 0 ? QStringList() : lines.mid(at + 1);
    }
    int Calls() const { return ReadLines(record_).count("CALL"); }

    QString farm_, local_;
    QString record_ = PathOf("scp.txt");
    // owner_ is declared before the two objects that receive its address, so it is destroyed after
    // them. scp_ comes last because it also needs ssh_.
    QObject owner_;
    ExternalProcessSsh ssh_{&owner_};
    SshScp scp_{&ssh_, &owner_};
};

TEST_F(SshScpTest, PutCopiesUnderTheFarmWorkFolderWithOneQuietOption) {
    // Both "-q" entries and "--verbose" are expected to vanish from their places, with one "-q"
    // added after the remaining options. The "--" then ends the options, so the names behind it
    // can't be read as such.
    ssh_.sshOptions = QStringList{"-q", "-o", "BatchMode=yes", "--verbose", "-q"};
    ASSERT_TRUE(scp_.Put(local_, "~/in.txt", 60000)) << lines_.join("").toStdString();
    EXPECT_EQ(scp_.lastError(), 0);
    EXPECT_EQ(LastCall(), (QStringList{"-o", "BatchMode=yes", "-q", "--", local_,
                                       "alice@farm-01:" + farm_ + "/in.txt"}));
    EXPECT_EQ(ReadLines(farm_ + "/in.txt"), QStringList{"payload"});
}

TEST_F(SshScpTest, GetCreatesTheLocalFolderAndCopiesBack) {
    ASSERT_TRUE(scp_.Put(local_, "~/in.txt", 0));
    const QString back = PathOf("new/deeper/back.txt");
    ASSERT_TRUE(scp_.Get("~/in.txt", back, 60000)) << lines_.join("").toStdString();
    // Comparing only what follows "--" leaves the options out. The order is the reverse of Put:
    // remote source first, local target second.
    EXPECT_EQ(LastCall().mid(LastCall().indexOf("--") + 1),
              (QStringList{"alice@farm-01:" + farm_ + "/in.txt", back}));
    EXPECT_EQ(ReadLines(back), QStringList{"payload"});
}

TEST_F(SshScpTest, RefusalsStartNoProcessAndSetTheirCodes) {
    // The first case has an empty host as well as a missing local file, and its code is -1, not 4.
    // That fixes the order of the checks: local file first, then host.
    struct Case {
        const char* local;
        const char* remote;
        const char* host;
        int code;
        const char* message;
    } cases[] = {
        {"missing.txt", "~/x", "", -1,
         "ERROR: SshScp::Put The local file missing.txt doesn't exist.\n"},
        {"in.txt", "~/x", "", 4, "ERROR: SshScp::Put The remote host name is empty.\n"},
        {"in.txt", "~/x", "-oProxyCommand=id", 4, "ERROR: SshScp::Put Invalid remote host name"},
        {"in.txt", "~/x;rm -rf y", "alice@farm-01", -1, "ERROR: SshScp::Put The remote file name"},
        {"in.txt", "~/$(id)", "alice@farm-01", -1, "ERROR: SshScp::Put The remote file name"},
    };
    for (const Case& c : cases) {
        // All cases share one log, so a message from the previous round could otherwise satisfy
        // this one.
        lines_.clear();
        ssh_.remoteHost = c.host;
        // The in.txt entries stand for the real file made in SetUp, so their refusal can't come
        // from a missing local file.
        const QString local = QString(c.local) == "in.txt" ? local_ : QString(c.local);
        EXPECT_FALSE(scp_.Put(local, c.remote, 1000)) << c.remote;
        EXPECT_EQ(scp_.lastError(), c.code) << c.remote;
        EXPECT_TRUE(lines_.join("").contains(c.message)) << lines_.join("").toStdString();
    }
    // The record would show a CALL line if a refused copy had still started the program.
    EXPECT_EQ(Calls(), 0);
}

TEST_F(SshScpTest, DotPathIsRefusedAndCopiedNowhere) {
    // The mapping refuses "./x.txt"; scp must not get "host:" (the remote login folder).
    qputenv("STUB_EXIT_CODE", "0");
    // The stub is set to succeed, so a false result here must come from the refusal and not from
    // scp.
    EXPECT_FALSE(scp_.Put(local_, "./x.txt", 0));
    EXPECT_TRUE(lines_.join("").contains("ERROR: SshScp::Put: The remote file name is empty.\n"));
    EXPECT_EQ(Calls(), 0);
    EXPECT_FALSE(scp_.Get("./x.txt", PathOf("b.txt"), 0));
    EXPECT_EQ(scp_.lastError(), 6);
    EXPECT_EQ(Calls(), 0);
}

TEST_F(SshScpTest, ScpExitCodeIsTheLastErrorWithItsText) {
    // The code set for the stub must come back unchanged in lastError, and the logged text is the
    // one that belongs to 7.
    qputenv("STUB_EXIT_CODE", "7");
    EXPECT_FALSE(scp_.Put(local_, "~/in.txt", 0));
    EXPECT_EQ(scp_.lastError(), 7);
    EXPECT_TRUE(
        lines_.join("").contains("ERROR: SshScp::Put error: No permission to access file\n"));
    // 2 and -1 have no text of their own and share one fallback, while 255 has its own.
    EXPECT_EQ(SshScp::ExitCodeText(2), "underfined error");
    EXPECT_EQ(SshScp::ExitCodeText(-1), "underfined error");
    EXPECT_EQ(SshScp::ExitCodeText(255), "Error occurred in SSH");
}

TEST_F(SshScpTest, TimeLimitAbortsScpWithMinusOne) {
    // The stub would run for 30 seconds, so finishing below the 15-second bound shows that the
    // limit ended it. The bound is far above the 2 ticks to leave room for slow machines.
    qputenv("STUB_SLEEP", "30");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(scp_.Put(local_, "~/in.txt", 1500));  // 1500 / 1000 + 1 = 2 ticks
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_EQ(scp_.lastError(), -1);
    EXPECT_TRUE(lines_.join("").contains("ERROR: SshScp::Put error: underfined error\n"));
}

TEST_F(SshScpTest, RoundTripTestPassesAndCatchesChangedLineEnds) {
    test::ProcTempDir temp;
    EXPECT_EQ(scp_.TestScp(farm_, true), 0) << lines_.join("").toStdString();
    EXPECT_TRUE(lines_.join("").contains("INFO: TestScp: PASSED!\n"));
    EXPECT_TRUE(LastCall().contains("-q")) << "quiet run";
    EXPECT_FALSE(LastCall().contains("--verbose"));
    // The quiet run changes the options of its own command line, but the list held by ssh_ must
    // still have its entry afterwards.
    EXPECT_TRUE(ssh_.sshOptions.contains("-q")) << "settings stay as they were";

    // The same round trip now returns changed line ends. The copy itself isn't reported as failed,
    // so only comparing the content can reveal the difference.
    qputenv("STUB_CRLF", "1");
    EXPECT_NE(scp_.TestScp(farm_, true), 0);
    EXPECT_TRUE(lines_.join("").contains("ERROR: TestScp: TEST FAILED: content doesn't match"));
}

}  // namespace
}  // namespace harlo
