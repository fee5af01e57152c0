// Per-split channel files, the farm's task file and the worker that waits for the farm, over
// stand-ins for ssh and the console window.
#include "channel_builder/CBTolvarWorker.h"
#include "channel_builder/CbFarmTask.h"
#include "channel_builder/CbSplitFiles.h"
#include "framework/FileHelpers.h"
#include "framework/SplitVariablesTable.h"
#include "framework/tests/support/TestKey.h"
#include "framework/tests/support/Waits.h"
#include "support/ChannelFixtures.h"

#include <QSettings>
#include <QSignalSpy>

#include <cerrno>

// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the global
// namespace beside QString. Inside cb_data it would be missed and failed comparisons would no
// longer print as quoted text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace cb_data {
namespace {

using cb_test::ReadFile;
using cb_test::Stub;
using cb_test::WriteFile;

TEST(ChannelFarmTask, TaskFileIsByteExactWithJobsAndDoneMarker) {
    // Each value can be traced in the text below: "normal" names the queue, "/slot/a" the QSlot,
    // "SLES12" the Class, "/farm/res" leads the paths, the proxy and engine pair starts each job's
    // command, and "link__dovel" is the stem of its input and output.
    const ChannelFarmTask task{
        "normal", "/slot/a", "SLES12", "/farm/res", "/opt/dovel_proxy.sh /opt/zvrt", "link__dovel"};
    // Spacing and brace indentation count, because the whole text is compared. Adjacent literals
    // are joined, so a line of the task ends only at "\n": each tvjob entry spans three literals
    // here but is one line in the task.
    const QString expected = QStringLiteral(
        "Task \n"
        "{\n"
        "    SubmissionArgs --on-job-finish \"ExitStatus!=0:Exclude(5m):Requeue(3)\"\n"
        "\n"
        "    Environment\n"
        "    {\n"
        "        Setenv ZVRT_CACHE_ROOT /tmp/${USER}\n"
        "        Setenv ZVRT_INHIBIT_QAR_LOCK 1\n"
        "        Setenv DISPLAY \"\"\n"
        "    }\n"
        "\n"
        "    Queue normal\n"
        "    {\n"
        "      QSlot /slot/a\n"
        "      Class SLES12\n"
        "      MaxWaiting 75\n"
        "      MaxJobs 100\n"
        "    }\n"
        "\n"
        "    Policy mailOnEnd\n"
        "    {\n"
        "       Condition status==\"Completed\"\n"
        "       {\n"
        "           IfTrue Mail subject=\"Tolvar <task> is completed\":body=\"The Tolvar "
        "submission <task> has completed.\"\n"
        "       }\n"
        "    }\n"
        "\n"
        "    Policy StopTaskIf20PercentFail\n"
        "    {\n"
        "       Schedule\n"
        "       {\n"
        "           Recurrence 60s\n"
        "           Condition CountJobs(\"exitstatus!=0\")*100/TotalJobs>20\n"
        "           {\n"
        "               IfTrue StopTask\n"
        "           }\n"
        "       }\n"
        "   }\n"
        "   Jobs\n"
        "   {\n"
        "  tvjob run  --log-file-dir /farm/res/runCBlogs --log-file row_3.log "
        "/opt/dovel_proxy.sh /opt/zvrt /farm/res/link__dovel_3.xml /farm/res/link__dovel_3_output "
        "xml\n"
        "  tvjob run  --log-file-dir /farm/res/runCBlogs --log-file row_4.log "
        "/opt/dovel_proxy.sh /opt/zvrt /farm/res/link__dovel_4.xml /farm/res/link__dovel_4_output "
        "xml\n"
        "}\n"
        " Finalize\n"
        " {\n"
        "   Execute /bin/touch /farm/res/runCBlogs/done\n"
        " }\n"
        "}\n");
    // Both ends of the range are included, so 3 to 4 gives the two jobs row_3 and row_4.
    EXPECT_EQ(ChannelFarmTaskText(task, 3, 4).toStdString(), expected.toStdString());
}

TEST(ChannelFarmTask, RemoteCommandQuotesTheFoldersAndTheTask) {
    // The order matters: the two rm calls use relative names, so they must follow the cd. Removing
    // runCBlogs also drops the done file that an earlier task's Finalize step left there, which
    // could otherwise pass for the end of the new run. ${USER} stays unexpanded for the remote
    // shell to fill in.
    EXPECT_EQ(ChannelFarmRemoteCommand("/farm/res", "/site/tvfeeder", "a.tasks").toStdString(),
              "mkdir -p \"/farm/res\";cd \"/farm/res\";rm -rf cbtvfeeder;rm -rf runCBlogs;"
              "mkdir runCBlogs;setenv ZVRT_CACHE_ROOT /tmp/${USER};setenv DISPLAY 0:0;"
              "/site/tvfeeder start --join  --work-area \"/farm/res/tolvar\" --task "
              "\"/farm/res/a.tasks\"  | tee cbtvfeeder");
}

TEST(ChannelFarmTask, TaskNameTurnsBlanksAndTabsIntoUnderscores) {
    // The name is cut at the first dot, not the last: "/w/a b.c.xmle" loses ".c.xmle" and becomes
    // "a_b". Folders are dropped, and a blank or a tab becomes one underscore.
    const struct {
        const char* runDocument;
        const char* name;
    } cases[] = {{"/w/my chan\tx_dovel.xml", "my_chan_x_dovel"},
                 {"/w/a b.c.xmle", "a_b"},
                 {"/w/plain_dovel.xml", "plain_dovel"}};
    for (const auto& c : cases)
        EXPECT_EQ(RunDocumentTaskName(c.runDocument).toStdString(), c.name) << c.runDocument;
}

TEST(ChannelFarmTask, RefusesValuesThatWouldChangeTheTaskOrTheRemoteCommand) {
    ChannelFarmTask task{"q", "s", "c", "/r", "/p /z", "n"};
    // A null string, not merely an empty one, means that no value was refused.
    EXPECT_TRUE(FirstUnsafeTaskValue(task).isNull());
    // The control character case is written as two literals because a hex escape takes every hex
    // digit that follows: "\x01b" would be read as a single escape.
    for (const char* bad : {"a\nb", "a{b", "a}b", "a\"b",
                            "a\x01"
                            "b"}) {
        // A new copy for each case keeps qslot the one bad value, so the string returned must be
        // that very value.
        ChannelFarmTask broken = task;
        broken.qslot = bad;
        EXPECT_EQ(FirstUnsafeTaskValue(broken).toStdString(), std::string(bad));
    }
    // A blank is accepted because the remote command puts its folders in double quotes.
    for (const char* word : {"/farm/my res", "/a/b-c_d.e", "~/x"})
        EXPECT_TRUE(IsSafeRemoteWord(word)) << word;
    // Double quotes do not stop a shell from acting on a dollar sign, a backtick or a closing
    // quote, so quoting alone is not enough and words with these characters are refused.
    for (const char* word : {"/a\"b", "/a'b", "/a$b", "/a`b", "/a;b", "/a\nb", "/a\\b"})
        EXPECT_FALSE(IsSafeRemoteWord(word)) << word;
}

TEST(ChannelFarmTask, ExpectedOutputsCoverTheWholeSplitTable) {
    // The 3 is the number of splits, giving names from n_1 to n_3, and the 4 is the port count,
    // which shows up in the .s4p ending. "/w/res" lies under the work folder "/w", so that prefix
    // is written as "~".
    const ExpectedFarmOutputs inside = ExpectedChannelFarmOutputs("/w/res", "n", 3, 4, "/w");
    EXPECT_EQ(inside.touchstone, QStringList({"~/res/n_1_output.s4p", "~/res/n_2_output.s4p",
                                              "~/res/n_3_output.s4p"}));
    EXPECT_EQ(inside.stepResponse, QStringList({"~/res/n_1_output.csv", "~/res/n_2_output.csv",
                                                "~/res/n_3_output.csv"}));
    // Zero splits give an empty list rather than a lone n_0 or n_1 entry.
    EXPECT_TRUE(ExpectedChannelFarmOutputs("/w/res", "n", 0, 4, "/w").touchstone.isEmpty());
}

TEST(ChannelFarmTask, LooseSplitRange) {
    // Parsing never fails outright. A part that is absent stays at 1, so "5" gives 5 to 1, a range
    // whose end lies before its start. Text that is no number reads as 0, and empty parts are
    // skipped, so "3::6" is the same as "3:6".
    const struct {
        const char* text;
        int first;
        int last;
    } cases[] = {{"2:4", 2, 4}, {"", 1, 1}, {"5", 5, 1}, {"a:3", 0, 3}, {"3::6", 3, 6}};
    for (const auto& c : cases) {
        const LooseSplitRange range = ParseLooseSplitRange(c.text);
        EXPECT_EQ(range.first, c.first) << c.text;
        EXPECT_EQ(range.last, c.last) << c.text;
    }
}

// The tests pick elements by position, so their order must be kept: option 0 is the work folder,
// option 2 the ramp file, cascade entry 0 a "~" path and entry 1 an absolute path.
const char kChannel[] =
    "<DOVEL><OPTIONS>"
    "<param label=\"Working Directory\" value=\"C:\\work\\%CASE%\"/>"
    "<param label=\"Result Directory\" value=\"C:\\res\"/>"
    "<param label=\"Ramp File\" value=\"%RAMP%\"/>"
    "</OPTIONS><CascadeList>"
    "<Component filename=\"~/m_%CASE%.s4p\" mult=\"%MULT%\"/>"
    "<Component filename=\"/models/line_%CASE%.s4p\" mult=\"1\"/>"
    "</CascadeList></DOVEL>";

// Supplies a table of four splits in which split n has CASE "cn" and MULT 2n, so split 3 turns
// "~/m_%CASE%.s4p" into "~/m_c3.s4p" with mult 6. The different values reveal a file filled in
// from the wrong split.
class SplitFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        auto table = std::make_shared<harlo::SplitVariablesTable>();
        for (const char* name : {"CASE", "MULT", "RAMP"}) ASSERT_TRUE(table->AddVariable(name));
        for (int split = 1; split <= 4; ++split) {
            // A split is added just when the table has too few, so the loop ends with four splits
            // however many a new table starts with.
            if (split > table->SplitCount()) {
                ASSERT_TRUE(table->AddVarSplit());
            }
            table->Set(QStringLiteral("c%1").arg(split), "CASE", split);
            table->Set(QString::number(split * 2), "MULT", split);
            // Split 1 alone names a ramp file that exists; the other splits point at none.csv,
            // which is never created. The farm mode test depends on this difference.
            table->Set(split == 1 ? dir_.filePath("ramp.csv") : dir_.filePath("none.csv"), "RAMP",
                       split);
        }
        inputs_.table = table;
        inputs_.linuxWorkDirectory = "/home/u/farm";
        // A visible prefix stands in for the real mapping, so a result shows at once whether its
        // path went through this function.
        inputs_.toLinuxPath = [](const QString& path) { return "/linux" + path; };
        ASSERT_TRUE(WriteFile(dir_.filePath("ramp.csv"), "1,2\n"));
    }
    // Detecting the format lets one helper read both plain and encrypted split files. A failed
    // read is reported with EXPECT because ASSERT can be used only in functions that return void.
    QDomElement Root(const QString& path) {
        QDomDocument document;
        int mode = harlo::kReadDetect;
        EXPECT_TRUE(harlo::ReadXmlFile(path, log_, document, mode)) << path.toStdString();
        return document.documentElement();
    }
    // A missing list or an index past its end leads to null nodes and then to an empty string, so
    // a malformed file fails the comparison instead of crashing the test.
    static QString Attribute(const QDomElement& root, const char* list, int index,
                             const char* attribute) {
        return root.firstChildElement(list).childNodes().at(index).toElement().attribute(attribute);
    }

    harlo::TestKey key_{0};
    QTemporaryDir dir_;
    // Must be declared before log_, whose initializer takes its address; members are built in
    // order of declaration.
    QStringList lines_;
    std::shared_ptr<harlo::Logger> log_ =
        std::make_shared<harlo::StringListPrefixLogger>(5, &lines_);
    SplitFileInputs inputs_;
};

TEST_F(SplitFilesTest, RangeTwoToFourWritesThreeSubstitutedFilesBesideTheRunDocument) {
    const QString run = dir_.filePath("link__dovel.xml");
    ASSERT_TRUE(WriteFile(run, kChannel));
    inputs_.synthesisMode = 2;
    ASSERT_TRUE(SaveSplitFilesWithoutSynthesis(run, "2:4", inputs_, log_))
        << lines_.join("").toStdString();
    // Files 1 and 5 are the neighbours just outside 2:4, so an error of one at either end of the
    // range would show here.
    EXPECT_FALSE(QFile::exists(dir_.filePath("link__dovel_1.xml")));
    EXPECT_FALSE(QFile::exists(dir_.filePath("link__dovel_5.xml")));
    for (int split = 2; split <= 4; ++split) {
        const QDomElement root =
            Root(dir_.filePath(QStringLiteral("link__dovel_%1.xml").arg(split)));
        EXPECT_EQ(Attribute(root, "CascadeList", 0, "filename"),
                  QStringLiteral("~/m_c%1.s4p").arg(split));
        EXPECT_EQ(Attribute(root, "CascadeList", 0, "mult"), QString::number(split * 2));
        // Files only: substitution, no path rewriting.
        EXPECT_EQ(Attribute(root, "OPTIONS", 0, "value"),
                  QStringLiteral("C:\\work\\c%1").arg(split));
    }
    // Split files are copies, and the run document they come from has to outlive the call.
    EXPECT_TRUE(QFile::exists(run));
}

TEST_F(SplitFilesTest, EncryptedRunDocumentGivesEncryptedXmleSplitFiles) {
    const QString run = dir_.filePath("link__dovel.xmle");
    // The final true asks for encryption, so the source is already unreadable as plain XML before
    // it is split.
    ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted(kChannel, run, log_, true));
    ASSERT_TRUE(SaveSplitFilesWithoutSynthesis(run, "1:1", inputs_, log_));
    const QString split = dir_.filePath("link__dovel_1.xmle");
    // Plain XML would begin with "<". The check after it reads the file back, which shows that the
    // variables were still replaced in the encrypted copy: MULT is 2 for split 1.
    EXPECT_FALSE(ReadFile(split).startsWith("<"));
    EXPECT_EQ(Attribute(Root(split), "CascadeList", 0, "mult"), "2");
}

TEST_F(SplitFilesTest, FarmModeMapsPathsExceptTildeAndTakesTheLinuxWorkFolder) {
    const QString file = dir_.filePath("one.xml");
    inputs_.synthesisMode = 1;
    for (int split : {1, 2}) {
        // Replacement happens in the file itself, so the template is written again for each split;
        // otherwise split 2 would find no placeholders left.
        ASSERT_TRUE(WriteFile(file, kChannel));
        ASSERT_TRUE(ReplaceSplitVariablesInFile(file, split, inputs_, log_));
        const QDomElement root = Root(file);
        const QString c = QStringLiteral("c%1").arg(split);
        EXPECT_EQ(Attribute(root, "CascadeList", 0, "filename"), "~/m_" + c + ".s4p");
        EXPECT_EQ(Attribute(root, "CascadeList", 1, "filename"),
                  "/linux/models/line_" + c + ".s4p");
        // The work folder is replaced as a whole by linuxWorkDirectory; neither the substituted
        // "C:\work\c1" nor the "/linux" prefix appears in it.
        EXPECT_EQ(Attribute(root, "OPTIONS", 0, "value"), "/home/u/farm");
        // An existing ramp file is mapped; a missing one keeps its substituted value.
        EXPECT_EQ(Attribute(root, "OPTIONS", 2, "value"),
                  split == 1 ? "/linux" + dir_.filePath("ramp.csv") : dir_.filePath("none.csv"));
    }
}

TEST_F(SplitFilesTest, LocalModeSubstitutesWithoutFarmMapping) {
    const QString file = dir_.filePath("one.xml");
    ASSERT_TRUE(WriteFile(file, kChannel));
    inputs_.synthesisMode = 0;
    ASSERT_TRUE(ReplaceSplitVariablesInFile(file, 3, inputs_, log_));
    const QDomElement root = Root(file);
    // "\\" is no native separator here, so it stays.
    EXPECT_EQ(Attribute(root, "OPTIONS", 0, "value"), QDir::fromNativeSeparators("C:\\work\\c3"));
    EXPECT_EQ(Attribute(root, "CascadeList", 1, "filename"), "/models/line_c3.s4p");
    EXPECT_EQ(Attribute(root, "OPTIONS", 2, "value"), dir_.filePath("none.csv"));
}

TEST_F(SplitFilesTest, FailedSplitIsReportedAndTheOthersStillRun) {
    const QString run = dir_.filePath("run.xml");
    ASSERT_TRUE(WriteFile(run, kChannel));
    // The folder for job 2 does not exist, so its copy fails between two jobs that can succeed.
    std::vector<SplitFileJob> jobs{{1, dir_.filePath("ok_1.xml")},
                                   {2, dir_.filePath("missing/deeper/ok_2.xml")},
                                   {3, dir_.filePath("ok_3.xml")}};
    // One failure makes the overall result false without ending the loop, which is why the file of
    // job 3 must exist as well.
    EXPECT_FALSE(PrepareSplitFiles(run, jobs, inputs_, log_));
    EXPECT_TRUE(QFile::exists(dir_.filePath("ok_1.xml")));
    EXPECT_TRUE(QFile::exists(dir_.filePath("ok_3.xml")));
    EXPECT_TRUE(lines_.contains("ERROR: Failed to copy to file " +
                                dir_.filePath("missing/deeper/ok_2.xml") + ": " +
                                qt_error_string(ENOENT) + "\n"))
        << lines_.join("").toStdString();
    // An absent source gives a differently worded error from an unwritable target, so the two can
    // be told apart in the log.
    EXPECT_FALSE(
        PrepareSplitFile(dir_.filePath("absent.xml"), dir_.filePath("t.xml"), 1, inputs_, log_));
    EXPECT_TRUE(lines_.last().startsWith("ERROR: Failed to copy to the local file "));
}

// Points the worker at stub programs through two routes: the console program comes from a settings
// file named in the environment, while ssh, scp and the polling interval come from remote_. Tests
// may change either before they build a worker.
class TolvarWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QSettings ini(dir_.filePath("harlo.ini"), QSettings::IniFormat);
        ini.setValue("console/terminal", Stub("terminal_stub.sh"));
        // Writes the file out now, so that code opening it separately finds the terminal entry.
        ini.sync();
        qputenv("HARLO_SETTINGS_FILE", dir_.filePath("harlo.ini").toUtf8());
        qputenv("RECORD_FILE", dir_.filePath("record").toUtf8());
        remote_.host = "alice@farm-01";
        remote_.feeder = "/site/tvfeeder";
        remote_.sshProgram = Stub("record_ssh_stub.sh");
        remote_.scpProgram = "/bin/false";
        remote_.sshOptions = QStringList{"-o", "BatchMode=yes", "-q"};
        remote_.pollIntervalMs = 1;
    }
    // Environment variables belong to the whole process and would otherwise leak into later tests,
    // pointing at a deleted folder.
    void TearDown() override {
        qunsetenv("HARLO_SETTINGS_FILE");
        qunsetenv("RECORD_FILE");
    }
    QTemporaryDir dir_;
    QStringList lines_;
    std::shared_ptr<harlo::Logger> log_ =
        std::make_shared<harlo::StringListPrefixLogger>(5, &lines_);
    CBTolvarWorker::Remote remote_;
};

TEST_F(TolvarWorkerTest, StartsTheFeederOverSshAndFinishesWhenTheDoneMarkerAppears) {
    CBTolvarWorker worker("/farm/res/n.tasks", "/farm/res", dir_.path(), log_, remote_);
    // The spy has to be attached before the run, or an early signal would go uncounted.
    QSignalSpy finished(&worker, &CBTolvarWorker::finished);
    worker.runTVProcess();
    // The stand-in console runs detached: let events through until its record is there.
    harlo::test::SpinUntil(
        [&] { return ReadFile(dir_.filePath("record.ssh")).contains("tvfeeder"); });
    const QStringList ssh = QString::fromUtf8(ReadFile(dir_.filePath("record.ssh"))).split('\n');
    EXPECT_TRUE(ssh.contains("alice@farm-01"));
    EXPECT_TRUE(ssh.contains("BatchMode=yes"));
    // The record is split at line ends and whole entries are compared, so this holds only if the
    // complete remote command reached ssh as a single argument.
    EXPECT_TRUE(ssh.contains(worker.remoteCommand())) << ssh.join("|").toStdString();
    EXPECT_EQ(finished.count(), 0);
    // The marker goes into the local folder given as the worker's third argument, not into
    // "/farm/res", the path used on the remote side.
    ASSERT_TRUE(WriteFile(DoneMarkerPath(dir_.path()), ""));
    EXPECT_TRUE(harlo::test::Emitted(finished));
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(TolvarWorkerTest, FailedConsoleStartReportsTheRemoteCommandAndFinishes) {
    QSettings ini(dir_.filePath("harlo.ini"), QSettings::IniFormat);
    ini.setValue("console/terminal", dir_.filePath("no_such_terminal"));
    ini.sync();
    CBTolvarWorker worker("/farm/res/n.tasks", "/farm/res", dir_.path(), log_, remote_);
    QSignalSpy finished(&worker, &CBTolvarWorker::finished);
    worker.runTVProcess();
    // No events are processed between the run and this check, so the signal has to be emitted
    // within runTVProcess itself.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(
        lines_.contains("ERROR: Tolvar feeder returned an unexpected error.\n Try to "
                        "manually run in your tolvar work directory:\n " +
                        worker.remoteCommand() + "\n"))
        << lines_.join("").toStdString();
}

TEST_F(TolvarWorkerTest, PollingIsBoundedAndCanBeStopped) {
    remote_.maxPolls = 3;
    CBTolvarWorker worker("/farm/res/n.tasks", "/farm/res", dir_.path(), log_, remote_);
    QSignalSpy finished(&worker, &CBTolvarWorker::finished);
    QSignalSpy stopped(&worker, &CBTolvarWorker::stopped);
    // The status check is called directly, without a timer. With maxPolls at 3 and no marker
    // present, the third call reaches the limit and reports stopped, not finished.
    for (int i = 0; i < 3; ++i) worker.checkTolvarStatus();
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(finished.count(), 0);
    CBTolvarWorker second("/farm/res/n.tasks", "/farm/res", dir_.path(), log_, remote_);
    QSignalSpy secondStopped(&second, &CBTolvarWorker::stopped);
    second.stop();
    second.runTVProcess();  // after a stop the feeder is never started
    // The count covers both calls: stop reports once, and the refused run adds no second signal.
    EXPECT_EQ(secondStopped.count(), 1);
    EXPECT_FALSE(QFile::exists(dir_.filePath("record.ssh")));
}

}  // namespace
}  // namespace cb_data
