// Texts of a farm submission from the window: queue values, names, the finishing block, the
// combined channel-and-engine task, the remote feeder line and the retrying ssh script.
#include "framework/tests/support/Waits.h"
#include "mainwindow/WindowFarmTask.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Shows the compared texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace harlo {
namespace {

TEST(WindowFarmTask, QueueValuesFollowTheirOptionInAnyOrder) {
    // The options stand in another order than they are asked for, so a lookup by position would
    // fail.
    const QString parameters = "--class c1 --queue q1 --qslot s1";
    EXPECT_EQ(QueueOptionValue(parameters, "--queue"), "q1");
    EXPECT_EQ(QueueOptionValue(parameters, "--qslot"), "s1");
    EXPECT_EQ(QueueOptionValue(parameters, "--class"), "c1");
    // An option that is the last word, or missing, has no value.
    EXPECT_EQ(QueueOptionValue("--queue q1 --class", "--class"), QString());
    // A missing option gives a null text and not the value of a neighbour.
    EXPECT_EQ(QueueOptionValue("--queue q1", "--qslot"), QString());
    // Inside a longer word the option is no word of its own.
    EXPECT_EQ(QueueOptionValue("x--queue q1", "--queue"), QString());
}

TEST(WindowFarmTask, TaskAndCopyNamesOfTheEngineInput) {
    EXPECT_EQ(FarmTaskName("W/veldraxml_my proj.xmle"), "veldraxml_my_proj");
    // The name is cut at the first dot and the folder is dropped. A run of blanks and tabs becomes
    // one underscore, so "a \t b" turns into "a_b".
    EXPECT_EQ(FarmTaskName("W/veldraxml_a \t b.v2.xml"), "veldraxml_a_b");
    // The copy keeps its blanks, unlike the task name, and takes "_linux" before the ending.
    EXPECT_EQ(EngineInputCopyPath("W/veldraxml_my proj.xmle", "Z:/res"),
              "Z:/res/veldraxml_my proj_linux.xmle");
}

TEST(WindowFarmTask, FinishingBlockFollowsTheJobsBlock) {
    const QString composed = "Task \n{\n   Jobs\n   {\ntvjob run x\n    }\n}\n";
    // The new block goes directly behind the brace that closes Jobs, inside the task, whose own
    // brace stays last. A text without braces comes back unchanged.
    EXPECT_EQ(WithFinalizeBlock(composed, "/farm/res"),
              "Task \n{\n   Jobs\n   {\ntvjob run x\n    } Finalize\n {\n   Execute /bin/touch "
              "/farm/res/runlogs/done\n }\n\n}\n");
    EXPECT_EQ(WithFinalizeBlock("no braces", "/f"), "no braces");
}

// Sample input shared by two tests. The splits start at 2, so a split number differs from its
// position, and the engine input has a blank in its path.
CombinedFarmTask TwoSplitsTwoColumns() {
    CombinedFarmTask task;
    task.queue = "q1";
    task.qslot = "s1";
    task.jobClass = "c1";
    task.farmResults = "/farm/res";
    task.projectBaseName = "my_link";
    task.dovelProxy = "/opt/run_dovel.sh /opt/rt";
    task.veldraProxy = "/opt/run_veldra.sh /opt/rt";
    task.farmEngineInput = "/farm/res/veldraxml_my link_linux.xmle";
    task.firstSplit = 2;
    task.lastSplit = 3;
    task.firstColumn = 1;
    task.lastColumn = 2;
    return task;
}

TEST(WindowFarmTask, CombinedTaskSynthesisesEachSplitBeforeItsEngineJobs) {
    const QString channel =
        "      tvjob run --class c1 --log-file-dir /farm/res/runCBlogs --log-file row_%1.log "
        "/opt/run_dovel.sh /opt/rt /farm/res/my_link_dovel_%1.xml "
        "/farm/res/my_link_dovel_%1_output xml\n";
    // The engine input is in double quotes because of its blank. The first arg() call fills both
    // %1 with the column, the second fills %2 with the split.
    const QString engine =
        "      tvjob run --class c1 --log-file-dir /farm/res/runlogs --log-file col%1_row%2.log "
        "/opt/run_veldra.sh /opt/rt \"/farm/res/veldraxml_my link_linux.xmle\" %1 %2 xml\n";
    QString expected =
        "Task \n{\n  Queue q1\n  {\n    QSlot s1\n    MaxWaiting 75 \n    MaxJobs 100 \n  }\n";
    // Task names count from 1 while files and logs carry the split number: split 2 belongs to
    // tDOVEL1 and tVELDRA1. The engine task depends on the success of its channel task, so its
    // jobs find the channel output ready.
    for (const auto& [k, split] : {std::pair<int, int>{1, 2}, {2, 3}}) {
        expected += QStringLiteral("  Task tDOVEL%1\n  {\n    Jobs\n    {\n").arg(k) +
                    channel.arg(split) + "    }\n  }\n";
        expected += QStringLiteral(
                        "  Task tVELDRA%1\n  {\n    DependsOn tDOVEL%1[OnSuccess]\n"
                        "    Jobs\n    {\n")
                        .arg(k) +
                    engine.arg(1).arg(split) + engine.arg(2).arg(split) + "    }\n  }\n";
    }
    expected += "}\n";
    EXPECT_EQ(CombinedFarmTaskText(TwoSplitsTwoColumns()), expected);
}

TEST(WindowFarmTask, CombinedTaskRefusesValuesThatBreakItsLayout) {
    // A line break with a brace would close a block early, a double quote would end the quoting,
    // and $(id) would be run by a shell. The refusal is an empty text, which a caller has to check
    // for.
    for (const QString& bad : {QString("c1\n}"), QString("c\"1"), QString("$(id)")}) {
        CombinedFarmTask task = TwoSplitsTwoColumns();
        task.jobClass = bad;
        EXPECT_EQ(CombinedFarmTaskText(task), QString()) << bad.toStdString();
    }
}

TEST(WindowFarmTask, FeederLinesQuoteEveryValue) {
    // The line uses csh syntax such as setenv. Cleaning uses relative names, so it depends on the
    // cd in front. ${USER} stays outside quotes for the remote shell to expand.
    EXPECT_EQ(FeederShellLine(FeederRun::Veldra, "/farm/my res", "/site/tvfeeder",
                              "/farm/my res/t.tasks"),
              "cd '/farm/my res';rm harlotvfeeder;rm -rf runlogs tasks.log;mkdir runlogs;setenv "
              "ZVRT_CACHE_ROOT /tmp/${USER};setenv DISPLAY 0:0;'/site/tvfeeder' start --join "
              "--block --terminate-on-finish --work-area '/farm/my res/tolvar' --task "
              "'/farm/my res/t.tasks' |& tee harlotvfeeder");
    // The combined run also clears and creates runCBlogs, where the channel jobs write their logs.
    // It pipes only the standard output to tee, while |& above takes the error output too.
    EXPECT_EQ(FeederShellLine(FeederRun::ChannelAndVeldra, "/f", "tvfeeder", "/f/t.tasks"),
              "cd '/f';rm harlotvfeeder;rm -rf runlogs;rm -rf runCBlogs tasks.log;mkdir "
              "runlogs;mkdir runCBlogs;setenv ZVRT_CACHE_ROOT /tmp/${USER};setenv DISPLAY "
              "0:0;'tvfeeder' start --join --block --terminate-on-finish --work-area '/f/tolvar' "
              "--task '/f/t.tasks'  | tee harlotvfeeder");
}

TEST(WindowFarmTask, FeederLineRefusesAnEmptyFolderAndUnquotableValues) {
    // "cd ;" would clean the logs of the remote home folder.
    EXPECT_EQ(FeederShellLine(FeederRun::Veldra, "", "tvfeeder", "/t.tasks"), QString());
    // A folder of one blank is refused just like an empty one.
    EXPECT_EQ(FeederShellLine(FeederRun::Veldra, " ", "tvfeeder", " /t.tasks"), QString());
    EXPECT_EQ(FeederShellLine(FeederRun::Veldra, "/f", "", "/f/t.tasks"), QString());
    // A single quote would end the quoting, csh expands "!" even inside single quotes, and a line
    // break would split the command.
    for (const QString& bad : {QString("/f';rm -rf ~;'"), QString("/f!1"), QString("/f\nx")})
        EXPECT_EQ(FeederShellLine(FeederRun::Veldra, bad, "tvfeeder", "/f/t.tasks"), QString())
            << bad.toStdString();
}

// The script runs the command, and once more only when it ended with ssh's 255.
TEST(WindowFarmTask, SubmissionScriptRetriesAFailedConnectionOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The blank in the stub's name checks that the script quotes the program as well as its
    // arguments.
    const QString stub = dir.filePath("ssh stub.sh");
    QFile file(stub);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Records its arguments; answers each call with the next code of CODES.
    file.write(
        "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$RECORD\"\necho >> \"$RECORD\"\n"
        "n=$(wc -l < \"$RECORD\")\nexit $(echo $CODES | cut -d' ' -f$n)\n");
    // The content must be flushed and the file closed for writing before the script can run it.
    file.close();
    // A newly written file is not executable, and the script starts the stub by its path.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);

    // The stub adds one line per call and uses the line count to pick its exit code. With "255 0"
    // the first call ends with 255 and the second with 0. "255 255" stops after two calls, and "3
    // 0" after one, because 3 is the command's own failure.
    for (const auto& [codes, calls] :
         {std::pair<const char*, int>{"255 0", 2}, {"255 255", 2}, {"0 0", 1}, {"3 0", 1}}) {
        const QString record = dir.filePath("record.txt");
        // The stub appends, so lines left from the previous round would shift the chosen code and
        // the count of calls.
        QFile::remove(record);
        const QString script = dir.filePath("submit.sh");
        QFile out(script);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(SubmissionScriptText({stub, "-o", "a b", "--", "host", "cd '/f';x"}).toUtf8());
        out.close();
        QProcess shell;
        // Starts from the system environment so that the stub still finds wc and cut through PATH.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("RECORD", record);
        environment.insert("CODES", codes);
        shell.setProcessEnvironment(environment);
        shell.start("/bin/sh", {script});
        ASSERT_TRUE(test::Ended(shell));
        QFile recorded(record);
        ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), calls) << codes;
        // The bar after each argument shows where it ended: "a b" arrives as one word and the
        // inner single quotes survive.
        EXPECT_EQ(lines.value(0), "-o|a b|--|host|cd '/f';x|") << codes;
    }
}

}  // namespace
}  // namespace harlo
