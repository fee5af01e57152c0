// Farm submission end to end over stand-ins: scp copies into a local "farm" folder, ssh runs
// the remote command here with bash, the console window runs its script, the feeder records.
#include "TestSupport.h"

#include "engine_runs/CommandParamsAndSplit.h"
#include "engine_runs/ExternalProcessSsh.h"
#include "engine_runs/SshScp.h"
#include "engine_runs/VeldraTvCommandStarter.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "framework/tests/support/ConverterInstall.h"

#include <QProcess>
#include <QSettings>

namespace harlo {
namespace {

using test::ReadLines;
using test::SpinUntil;
using test::StubPath;

// %1 takes the farm folder in SetUp, which makes linux_work_directory a path on this machine, so
// the tests can look on disk for what was copied to the remote side.
const char kProject[] =
    "<HARLO columns=\"2\"><environment veldra_workdir=\"work\"><linux_tolvar "
    "linux_work_directory=\"%1\"/></environment><topology><component name=\"TX\" "
    "type=\"TX\"/><component name=\"RX\" type=\"RX\"/></topology></HARLO>";

class TvCommandStarterTest : public testing_support::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        ASSERT_TRUE(install_.isValid());
        farm_ = PathOf("farm");
        ASSERT_TRUE(QDir().mkpath(farm_));
        ASSERT_TRUE(Open(WriteProject("link.harloe", QString(kProject).arg(farm_))))
            << lines_.join("").toStdString();
        {
            // The inner block ends the QSettings object, whose destructor writes pending values to
            // disk, before HARLO_SETTINGS_FILE names the file for readers.
            QSettings ini(PathOf("harlo.ini"), QSettings::IniFormat);
            ini.setValue("console/terminal", StubPath("terminal_stub.sh"));
            ini.setValue("tolvar/feeder_program", StubPath("feeder_stub.sh"));
            ini.setValue("tolvar/remote_veldra_command", "/site/run_veldra.sh /site/zvrt");
        }
        previousSettings_ = qgetenv("HARLO_SETTINGS_FILE");
        qputenv("HARLO_SETTINGS_FILE", PathOf("harlo.ini").toUtf8());
        qputenv("RECORD_FILE", record_.toUtf8());

        ssh_.setLogger(log_);
        ssh_.sshProgram = StubPath("ssh_stub.sh");
        ssh_.scpProgram = StubPath("scp_stub.sh");
        ssh_.remoteHost = "alice@farm-01";

        auto command = std::make_shared<veldra::VeldraCommand>();
        command->SetCommand("local_veldra");
        command->SetInputFile(PathOf("link.xml"));
        command->SetInputFileExtension("xml");
        record_split_ = CommandParamsAndSplit::create();
        // Loads the record's range values from the command, so the ranges below have to be
        // assigned after it or they would be overwritten.
        record_split_->SetEngineCommand(command);
        record_split_->columnStart.value = 1;
        record_split_->columnEnd.value = 1;
        record_split_->splitStart.value = 1;
        record_split_->splitEnd.value = 3;
        // Mode 0 puts n runs in one job: one column by three splits with n = 1 gives the three
        // jobs that the task tests count on.
        record_split_->splitMode = 0;
        record_split_->n = 1;

        props_ = TvProps::makeDefault();
        (*props_)[TvProps::Host] = "alice@farm-01";
        (*props_)[TvProps::Queue] = "normal";
        (*props_)[TvProps::Qslot] = "/slot a";
        (*props_)[TvProps::Class] = "SLES12";
        (*props_)[TvProps::ResultsPath] = "~/my results";
        (*props_)[TvProps::LogFileDir] = "~/my results/logs";
        (*props_)[TvProps::RemoteWorkDir] = farm_;
        // The starter reads this same object, so a later edit through props_ shows in its next
        // ComposeTask without a new assignment.
        starter_.props_ = props_;
        starter_.SetCommandParamsAndSplit(record_split_);
        starter_.SetExecutor(&ssh_);
        starter_.SetFileSystem(&scp_);
        starter_.setLogger(log_);
    }
    void TearDown() override {
        qputenv("HARLO_SETTINGS_FILE", previousSettings_);
        for (const char* name : {"STUB_EXIT_CODE", "RECORD_FILE", "STUB_SSH_SLEEP"})
            qunsetenv(name);
        ConfigurationTest::TearDown();
    }
    QString Log() const { return lines_.join(""); }
    int ScpCalls() const { return ReadLines(record_).count("CALL"); }

    ConverterInstall install_;
    test::ProcTempDir temp_;
    QString farm_;
    QString record_ = PathOf("rec");
    QByteArray previousSettings_;
    // Stands before ssh_ and scp_, which are given its address, just as scp_ is given that of
    // ssh_. Members are built in this order and destroyed in reverse, so the object pointed at
    // outlives its users.
    QObject owner_;
    ExternalProcessSsh ssh_{&owner_};
    SshScp scp_{&ssh_, &owner_};
    std::shared_ptr<CommandParamsAndSplit> record_split_;
    std::shared_ptr<TvProps> props_;
    veldra::VeldraTvCommandStarter starter_;
};

TEST_F(TvCommandStarterTest, DefaultPropertiesComeFromTheInstallation) {
    const auto props = TvProps::makeDefault();
    EXPECT_EQ((*props)[TvProps::MaxWaiting], QVariant(75));
    EXPECT_EQ((*props)[TvProps::MaxJobs], QVariant(100));
    EXPECT_EQ((*props)[TvProps::TaskName].toString(), "HARLO");
    EXPECT_EQ((*props)[TvProps::RemoteVeldraCommand].toString(), "/site/run_veldra.sh /site/zvrt");
    // Null here means not set, which ComposeTask tells apart from an empty text:
    // TaskNeedsItsNamedValues refuses a null Queue and accepts an empty one.
    EXPECT_TRUE((*props)[TvProps::Host].isNull());
    EXPECT_TRUE((*props)[TvProps::RemoteDovelCommand].isNull());
}

TEST_F(TvCommandStarterTest, TaskFileListsOneLinePerJobInOrder) {
    ASSERT_TRUE(starter_.Update()) << Log().toStdString();
    ASSERT_EQ(starter_.jobs().size(), 3);
    const QStringList lines = starter_.ComposeTask().split('\n');
    ASSERT_EQ(lines.size(), 40 + 3 + 2 + 1);  // fixed head, jobs, two braces, final line feed
    EXPECT_EQ(lines[0], "Task ");
    EXPECT_EQ(lines[11], "    Queue normal");
    EXPECT_EQ(lines[13], "      QSlot /slot a");
    EXPECT_EQ(lines[14], "      Class SLES12");
    EXPECT_EQ(lines[15], "      MaxWaiting 75");
    EXPECT_EQ(lines[16], "      MaxJobs 100");
    EXPECT_EQ(lines[39], "   {");
    // The properties say ~/my results, and the farm folder from RemoteWorkDir takes the place of
    // the tilde. The path has to be written out because a shell does not expand a tilde inside the
    // double quotes of the job lines.
    const QString results = farm_ + "/my results";
    // For s = 2 this is position 41, with log file split_2_col_1.log and split range 2:2. The
    // first arg fills both %1 marks, the second the three %2 marks.
    for (int s = 1; s <= 3; ++s)
        EXPECT_EQ(
            lines[39 + s].toStdString(),
            QString("tvjob run --log-file-dir \"%1/logs\" --log-file \"split_%2_col_1.log\" "
                    "\"/site/run_veldra.sh\" \"/site/zvrt\" \"%1/link.xml\" \"1:1\" \"%2:%2\" "
                    "\"xml\"")
                .arg(results)
                .arg(s)
                .toStdString());
    EXPECT_EQ(lines[43], "    }");
    EXPECT_EQ(lines[44], "}");
}

TEST_F(TvCommandStarterTest, TaskNeedsItsNamedValues) {
    ASSERT_TRUE(starter_.Update());
    // A null variant counts as a missing value. A line feed or a closing brace in a value is
    // refused as well, because it would add lines to the task file or end one of its blocks early.
    const struct {
        TvProps::Index cleared;
        QVariant value;
        QString error;
    } cases[] = {
        {TvProps::Queue, QVariant(),
         "ERROR: TvCommandStarter::ComposeTask props_->Queue is empty.\n"},
        {TvProps::TaskName, QVariant(),
         "ERROR: TvCommandStarter::ComposeTask props_->TaskName is empty.\n"},
        {TvProps::Qslot, QVariant(),
         "ERROR: TvCommandStarter::ComposeTask props_->Qslot is empty.\n"},
        {TvProps::Queue, QString("q\n    Queue evil"),
         "ERROR: TvCommandStarter::ComposeTask farm value"},
        {TvProps::Class, QString("c}"), "ERROR: TvCommandStarter::ComposeTask farm value"},
    };
    for (const auto& c : cases) {
        const QVariant saved = (*props_)[c.cleared];
        (*props_)[c.cleared] = c.value;
        // Without this, a message from an earlier round could satisfy the check below.
        lines_.clear();
        EXPECT_TRUE(starter_.ComposeTask().isEmpty());
        EXPECT_TRUE(Log().contains(c.error)) << Log().toStdString();
        (*props_)[c.cleared] = saved;
    }
    (*props_)[TvProps::Queue] = QString("");
    EXPECT_TRUE(starter_.ComposeTask().contains("\n    Queue \n"));
}

TEST_F(TvCommandStarterTest, ProjectValuesThatAShellWouldExpandAreRefused) {
    const struct {
        TvProps::Index index;
        const char* value;
    } cases[] = {
        {TvProps::ResultsPath, "~/res$(id)"},
        {TvProps::ResultsPath, "~/res`id`"},
        {TvProps::LogFileDir, "~/logs$HOME"},
        {TvProps::RemoteVeldraCommand, "/site/run_veldra.sh `reboot`"},
        {TvProps::RemoteDovelCommand, "/site/dovel $(id)"},
        {TvProps::TaskName, "t\nevil"},
    };
    for (const auto& c : cases) {
        const QVariant saved = (*props_)[c.index];
        (*props_)[c.index] = QString(c.value);
        lines_.clear();
        // Update has to run again for the changed value to reach the jobs. Its result is not
        // checked: the refusal is looked for in ComposeTask, whatever Update returned.
        starter_.Update();
        EXPECT_TRUE(starter_.ComposeTask().isEmpty()) << c.value;
        EXPECT_TRUE(Log().contains("ERROR: TvCommandStarter::ComposeTask ")) << Log().toStdString();
        (*props_)[c.index] = saved;
    }
    // A job line is checked as a whole: an input path from the project with "$" in it.
    auto command = std::dynamic_pointer_cast<veldra::VeldraCommand>(record_split_->command);
    ASSERT_TRUE(command);
    ASSERT_TRUE(starter_.Update());
    const auto jobs = starter_.jobs();
    ASSERT_FALSE(jobs.isEmpty());
    auto job = std::dynamic_pointer_cast<veldra::VeldraCommand>(jobs.first());
    ASSERT_TRUE(job);
    // The list holds shared pointers, so this edit is seen through jobs, which is handed straight
    // to composeTaskFileText with no Update in between.
    job->SetInputFile("/farm/in$(id).xml");
    lines_.clear();
    EXPECT_TRUE(composeTaskFileText(jobs, props_, log_).isEmpty());
    EXPECT_TRUE(Log().contains("job line holds"));
}

TEST_F(TvCommandStarterTest, SubmitScriptQuotesValuesAndEmptiesTheLogFolderEachRun) {
    (*props_)[TvProps::ResultsPath] = "~/it's results";
    (*props_)[TvProps::LogFileDir] = "~/it's results/logs";
    ASSERT_TRUE(starter_.Update());
    const QString results = farm_ + "/it's results";
    // The apostrophe in the folder would end a single-quoted shell word, and $(id) in the file
    // name would run a command if it stood unquoted. Both have to reach the feeder as plain text.
    const QString script = starter_.ComposeSubmitScript(results + "/task $(id).txt");
    const QStringList lines = script.split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "#!/bin/bash");
    EXPECT_EQ(lines[1], "cd " + ShellQuote(results) + " || exit 1");
    EXPECT_EQ(lines[3], "\\rm -rf " + ShellQuote(results + "/logs") + "/*");

    ASSERT_TRUE(SaveStringToFile(script, PathOf("submit.sh"), log_));
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(QDir().mkpath(results + "/logs"));
        ASSERT_TRUE(SaveStringToFile("old", results + "/logs/old.log", log_));
        EXPECT_EQ(QProcess::execute("bash", {PathOf("submit.sh")}), 0);
        EXPECT_FALSE(QFileInfo::exists(results + "/logs/old.log")) << "run " << run;
        EXPECT_TRUE(QFileInfo(results + "/logs").isDir());
        EXPECT_EQ(ReadLines(record_ + ".feeder"),
                  (QStringList{"start", "--join", "--work-area", results + "/tolvar", "--task",
                               results + "/task $(id).txt", results}));
    }
}

TEST_F(TvCommandStarterTest, EmptyLogFolderNeverEmptiesTheRoot) {
    ASSERT_TRUE(starter_.Update());
    for (const QString& logDir : {QString(""), QString("/"), QString("./logs")}) {
        (*props_)[TvProps::LogFileDir] = logDir;
        lines_.clear();
        EXPECT_TRUE(starter_.ComposeSubmitScript("/t.txt").isEmpty()) << logDir.toStdString();
        EXPECT_TRUE(Log().contains("ComposeSubmitScript results or run-log folder is empty"));
    }
}

TEST_F(TvCommandStarterTest, StartCreatesTheMissingFolderCopiesAndRunsTheScript) {
    ASSERT_TRUE(starter_.Update());
    ASSERT_TRUE(starter_.Start()) << Log().toStdString();
    const QString results = farm_ + "/my results";
    // First copy failed as OpenSSH fails (exit 1), the host said the folder is missing, the
    // folder was made over ssh, then three copies.
    EXPECT_EQ(ScpCalls(), 4);
    const QStringList ssh = ReadLines(record_ + ".ssh");
    // The first CALL stands at position 0, so the search for the second begins at 1. The part
    // before it is the folder test, the part from it on begins with the mkdir.
    const int second = ssh.indexOf("CALL", 1);
    ASSERT_GT(second, 0);
    const QStringList first = ssh.mid(0, second);
    EXPECT_EQ(first.mid(first.indexOf("--") + 1),
              (QStringList{"alice@farm-01", "test", "-d", ShellQuote(results)}));
    EXPECT_EQ(ssh.mid(ssh.indexOf("--", second) + 1, 5),
              (QStringList{"alice@farm-01", "mkdir", "-p", "--", ShellQuote(results)}));
    EXPECT_TRUE(Log().contains("INFO: Create remote folder " + results + " done.\n"));
    for (const char* name : {"task_file.txt", "submit_harlo_jobs.sh", "link.xml"})
        EXPECT_TRUE(QFileInfo::exists(results + "/" + name)) << name;
    // The feeder's last line is its working folder, written after every argument.
    EXPECT_TRUE(SpinUntil([&] { return ReadLines(record_ + ".feeder").size() == 7; }))
        << ReadLines(record_ + ".terminal").join("\n").toStdString();
    EXPECT_EQ(ReadLines(record_ + ".feeder").value(5), results + "/task_file.txt");
    EXPECT_EQ(ReadLines(record_ + ".feeder").value(6), results);
}

TEST_F(TvCommandStarterTest, StartWithoutResultsPathWritesNothing) {
    (*props_)[TvProps::ResultsPath] = QString();
    // Called without Update, since the missing path has to be noticed before anything is prepared.
    // The listing below is of temp_, not of the PathOf folder, where SetUp has already put the
    // farm and harlo.ini.
    EXPECT_FALSE(starter_.Start());
    EXPECT_TRUE(
        Log().contains("ERROR: TvCommandStarter::Start remote results path was not set.\n"));
    EXPECT_TRUE(
        QDir(temp_.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(TvCommandStarterTest, OtherCopyFailureIsTriedExactlyTwice) {
    ASSERT_TRUE(starter_.Update());
    const auto files = starter_.CreateScriptsInTempFolder();
    ASSERT_FALSE(files[0].first.isEmpty()) << Log().toStdString();
    qputenv("STUB_EXIT_CODE", "7");
    EXPECT_FALSE(starter_.CopyToRemote(files));
    EXPECT_EQ(ScpCalls(), 2);
    EXPECT_FALSE(QFileInfo::exists(record_ + ".ssh"));
    EXPECT_TRUE(Log().contains("ERROR: Copy of "));
}

TEST_F(TvCommandStarterTest, FailureWithTheFolderPresentMakesNoFolder) {
    ASSERT_TRUE(starter_.Update());
    const auto files = starter_.CreateScriptsInTempFolder();
    ASSERT_FALSE(files[0].first.isEmpty()) << Log().toStdString();
    // With the folder in place, code 1 still makes the starter ask the host once. The answer rules
    // out the folder as the cause, so the copy is tried again without mkdir.
    ASSERT_TRUE(QDir().mkpath(farm_ + "/my results"));
    qputenv("STUB_EXIT_CODE", "1");
    EXPECT_FALSE(starter_.CopyToRemote(files));
    EXPECT_EQ(ScpCalls(), 2);
    const QStringList ssh = ReadLines(record_ + ".ssh");
    EXPECT_EQ(ssh.count("CALL"), 1);
    EXPECT_FALSE(ssh.contains("mkdir"));
    EXPECT_FALSE(Log().contains("Trying to create remote folder"));
}

TEST_F(TvCommandStarterTest, HungRemoteFolderTestIsKilledAtItsLimit) {
    ASSERT_TRUE(starter_.Update());
    const auto files = starter_.CreateScriptsInTempFolder();
    ASSERT_FALSE(files[0].first.isEmpty()) << Log().toStdString();
    qputenv("STUB_SSH_SLEEP", "60");
    // Half a second against a sleep of 60 seconds: the call can come back within the 20 seconds
    // allowed below only if the waiting is cut off.
    starter_.setRemoteCommandLimitMs(500);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(starter_.CopyToRemote(files));  // the folder is missing, the host never answers
    qunsetenv("STUB_SSH_SLEEP");
    EXPECT_LT(timer.elapsed(), 20000);
    ASSERT_NE(ssh_.child(), nullptr);
    EXPECT_EQ(ssh_.child()->state(), QProcess::NotRunning);
    EXPECT_FALSE(Log().contains("Trying to create remote folder"));
    // A host that gave no answer is not taken to have said that the folder is missing: no mkdir
    // follows, but the copy still gets its second try.
    EXPECT_EQ(ScpCalls(), 2);
}

TEST_F(TvCommandStarterTest, ResubmitCopiesAndRunsTheScriptInTheResultsFolder) {
    ASSERT_TRUE(starter_.Update());
    const QString results = farm_ + "/my results";
    ASSERT_TRUE(QDir().mkpath(results));
    ASSERT_TRUE(SaveStringToFile("#!/bin/bash\npwd > '" + PathOf("resubmitted") + "'\n",
                                 PathOf("harlo_tvflow.pl"), log_));
    ASSERT_TRUE(starter_.Resubmit(PathOf("harlo_tvflow.pl"))) << Log().toStdString();
    // The shell creates the file before pwd writes into it: wait for the line itself.
    EXPECT_TRUE(SpinUntil([&] { return !ReadLines(PathOf("resubmitted")).isEmpty(); }));
    EXPECT_EQ(ReadLines(PathOf("resubmitted")), QStringList{results});
}

TEST_F(TvCommandStarterTest, QuotedEngineProgramWithBlanksStaysOneQuotedItem) {
    (*props_)[TvProps::RemoteVeldraCommand] = "\"/opt/my tools/run_veldra.sh\" /site/zvrt";
    ASSERT_TRUE(starter_.Update()) << Log().toStdString();
    const QString task = starter_.ComposeTask();
    EXPECT_TRUE(
        task.contains("\"split_1_col_1.log\" \"/opt/my tools/run_veldra.sh\" "
                      "\"/site/zvrt\" \"" +
                      farm_ + "/my results/link.xml\""))
        << task.toStdString() << Log().toStdString();
    // A brace inside the quotes would still change the task file's layout.
    (*props_)[TvProps::RemoteVeldraCommand] = "\"/opt/{x}/run_veldra.sh\" /site/zvrt";
    // Update accepts the braces; the refusal comes from ComposeTask, where the text would enter
    // the task file.
    ASSERT_TRUE(starter_.Update());
    EXPECT_TRUE(starter_.ComposeTask().isEmpty());
}

TEST_F(TvCommandStarterTest, ScriptChosenUnderTheInstallationResolvesToItsFile) {
    ASSERT_TRUE(QDir().mkpath(install_.path() + "/scripts"));
    // The placeholder is resolved only when the file is there, so an empty one is created; none.pl
    // below stays unresolved for lack of one.
    QFile script(install_.path() + "/scripts/resubmit_only_here.pl");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    EXPECT_EQ(
        TvCommandStarter::LocalScriptPath("%HARLO_INSTALL_DIR%/scripts/resubmit_only_here.pl"),
        QDir::cleanPath(script.fileName()));
    // A name that is not there, and a plain path, stay as given.
    EXPECT_EQ(TvCommandStarter::LocalScriptPath("%HARLO_INSTALL_DIR%/scripts/none.pl"),
              "%HARLO_INSTALL_DIR%/scripts/none.pl");
    EXPECT_EQ(TvCommandStarter::LocalScriptPath("/home/a/resubmit.pl"), "/home/a/resubmit.pl");
}

}  // namespace
}  // namespace harlo
