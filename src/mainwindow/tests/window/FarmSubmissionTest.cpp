// Farm submission from the window: the task file byte for byte, the engine input copy, the
// script that starts the feeder through ssh, and every refusal before anything is started.
#include "RunControlTestSupport.h"

#include <QProcess>
#include <QRegularExpression>

namespace harlo {
namespace testing_window {
namespace {

// The header every task file of a Veldra run begins with, for queue q1, qslot s1, class c1.
const char kTaskHeader[] =
    "Task \n{\n"
    "    SubmissionArgs --on-job-finish \"ExitStatus!=0:Exclude(5m):Requeue(3)\"\n\n"
    "    Environment\n    {\n        Setenv ZVRT_CACHE_ROOT /tmp/${USER}\n"
    "        Setenv ZVRT_INHIBIT_QAR_LOCK 1\n        Setenv DISPLAY \"\"\n    }\n\n"
    "    Queue q1\n    {\n      QSlot s1\n      Class c1\n      MaxWaiting 75\n"
    "      MaxJobs 100\n    }\n\n"
    "    Policy mailOnEnd\n    {\n       Condition status==\"Completed\"\n       {\n"
    "           IfTrue Mail subject=\"Tolvar <task> is completed\":body=\"The Tolvar submission "
    "<task> has completed.\"\n       }\n    }\n\n"
    "    Policy StopTaskIf20PercentFail\n    {\n       Schedule\n       {\n"
    "           Recurrence 60s\n"
    "           Condition CountJobs(\"exitstatus!=0\")*100/TotalJobs>20\n           {\n"
    "               IfTrue StopTask\n           }\n       }\n   }\n   Jobs\n   {\n";

// Each arg() call fills all places of its marker, so one number serves the log name and the range.
// JobLine(3, 1) logs to split_3_col_1.log and passes "1:1" and then "3:3": the column range stands
// before the split range.
QString JobLine(int split, int column) {
    return QStringLiteral(
               "tvjob run --log-file-dir \"/farm/res/runlogs\" --log-file \"split_%1_col_%2.log\" "
               "\"/opt/run_veldra.sh\" \"/opt/rt\" \"/farm/res/veldraxml_link_linux.xmle\" "
               "\"%2:%2\" \"%1:%1\" \"xml\"\n")
        .arg(split)
        .arg(column);
}

// Closes the Jobs block that kTaskHeader leaves open, adds the final step and closes the task. An
// expected file is always the header, the job lines and this end.
const char kTaskEnd[] =
    "    } Finalize\n {\n   Execute /bin/touch /farm/res/runlogs/done\n }\n\n}\n";

// Takes a submission as far as its script with no farm behind it. The same results folder has two
// names here: /farm/res is its path on the farm and goes into the texts, while mapped_ is where
// this machine sees it, so the files are looked up there. A shell stub takes the place of ssh.
class FarmSubmission : public RunControlFixture {
protected:
    void SetUp() override {
        RunControlFixture::SetUp();
        ASSERT_TRUE(mapped_.isValid());
        // Set before OpenLink() is called. A test that needs another folder has to change results_
        // before it calls OpenFarmLink().
        results_ = "/farm/res";
        // The console is not opened in tests; the script it would run is checked instead.
        SetInstallSetting("console/terminal", "/bin/true");
        SetInstallSetting("tolvar/feeder_program", "/site/tvfeeder");
        ssh_ = tools_.filePath("ssh_stub.sh");
        QFile stub(ssh_);
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        // The stub writes each of its arguments on a line of its own, so the test can see where
        // the shell split them. The file is written afresh on each call.
        stub.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$SSH_RECORD\"\n");
        stub.close();
        // A file newly written this way is not executable, so the owner's right to run it is added
        // afterwards.
        stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner);
        qputenv("SSH_RECORD", tools_.filePath("ssh-args.txt").toUtf8());
    }
    void TearDown() override {
        // The environment belongs to the whole process and would otherwise reach the tests that
        // run after this one.
        qunsetenv("SSH_RECORD");
        RunControlFixture::TearDown();
    }
    // The link with farm settings, opened, the farm chosen and a stored ssh client.
    void OpenFarmLink(int splits = 4) {
        OpenLink(splits);
        Configuration* configuration = Configuration::instance();
        // The farm settings are written into the open project's environment, so the link has to be
        // opened first.
        configuration->SetEnvironmentElementAttribute("linux_tolvar", "windows_mapped_results_path",
                                                      mapped_.path());
        configuration->SetEnvironmentElementAttribute(
            "linux_tolvar", "windows_mapped_work_directory", folder_.path());
        Preferences::instance()->SetSshProgram(ssh_);
        window_->setTolvarSim();
    }
    QString TaskFile() const { return mapped_.filePath("veldraxml_link.tasks"); }
    QString TaskText() const { return QString::fromUtf8(FileBytes(TaskFile())); }
    // The submission script named in the log.
    QString ScriptPath() const {
        // captured(1) is empty when nothing matches, so an empty path means that no script was
        // announced. The first match in the log counts; a test with several submissions must clear
        // the log to see the later script.
        const QRegularExpressionMatch match =
            QRegularExpression("Executing in external shell the batch file: \"([^\"]+)\"")
                .match(LogText());
        return match.captured(1);
    }

    QTemporaryDir mapped_;
    QString ssh_;
};

TEST_F(FarmSubmission, SimulateWritesTheTaskCopiesTheInputAndStartsTheFeeder) {
    OpenFarmLink(4);
    // The range prompt is answered with splits 3 to 4 of the link's four, so exactly two jobs for
    // column 1 are expected in the task file.
    runPrompts_->firstSplit = 3;
    runPrompts_->lastSplit = 4;
    window_->simulateAction()->trigger();

    EXPECT_EQ(runPrompts_->informations,
              QStringList{"Successful Submission|Tolvar jobs have been submitted, which need to "
                          "be currently tracked externally. Once they are finalized, use the load "
                          "external results menu item to access results."})
        << prompts_->criticals.join(",").toStdString() << LogText().toStdString();
    EXPECT_EQ(TaskText(), QString(kTaskHeader) + JobLine(3, 1) + JobLine(4, 1) + kTaskEnd);
    EXPECT_EQ(window_->lastTaskFile(), TaskFile());
    EXPECT_TRUE(QFileInfo::exists(mapped_.filePath("veldraxml_link_linux.xmle")));
    EXPECT_EQ(usage_, (QStringList{"TOLVAR", "TOLVAR:Simulate_Button", "NSPL:2-3", "VELDRA"}));
    // The farm does the work: the local engine must not have run, and the window must be ready for
    // the next command.
    EXPECT_FALSE(EngineRan());
    EXPECT_TRUE(Idle());

    // The script: private, and it runs ssh with host-key checking, the installation's options,
    // the checked host and the quoted feeder line.
    const QString script = ScriptPath();
    ASSERT_FALSE(script.isEmpty()) << LogText().toStdString();
    // The mask 0x0077 covers the read, write and execute bits of group and others in Qt's
    // permission flags. Only the owner may have any access.
    EXPECT_EQ(QFileInfo(script).permissions() & 0x0077, 0);
    EXPECT_TRUE(QFileInfo(script).isExecutable());
    // The window did not run the script, because its terminal is /bin/true. Running it here puts
    // the quoting through a real shell, and the stub records what ssh would be given.
    ASSERT_EQ(QProcess::execute(script, {}), 0);
    QFile recorded(tools_.filePath("ssh-args.txt"));
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    QStringList arguments = QString::fromUtf8(recorded.readAll()).split('\n');
    // The stub ends the last argument with a newline too, so split() leaves an empty text at the
    // end that is no argument.
    arguments.removeLast();
    // Two arguments are checked at the front and three at the back. Between them the
    // installation's own options may stand in any number.
    ASSERT_GE(arguments.size(), 5);
    EXPECT_EQ(arguments.mid(0, 2), (QStringList{"-o", "StrictHostKeyChecking=ask"}));
    // "--" ends the options for ssh, so what follows is read as a host name whatever it begins
    // with.
    EXPECT_EQ(arguments.mid(arguments.size() - 3, 2), (QStringList{"--", "farmhost"}));
    // The whole feeder line arrives as one argument with ${USER} unexpanded: the local shell must
    // leave it alone, and the shell on the host takes it apart. setenv and "|&" are C shell
    // syntax.
    EXPECT_EQ(arguments.last(),
              "cd '/farm/res';rm harlotvfeeder;rm -rf runlogs tasks.log;mkdir runlogs;setenv "
              "ZVRT_CACHE_ROOT /tmp/${USER};setenv DISPLAY 0:0;'/site/tvfeeder' start --join "
              "--block --terminate-on-finish --work-area '/farm/res/tolvar' --task "
              "'/farm/res/veldraxml_link.tasks' |& tee harlotvfeeder");
}

TEST_F(FarmSubmission, JobsRunColumnsInOrderAndSplitsWithinThem) {
    OpenFarmLink();
    // The column range comes first and the split range second. Columns 1 to 2 with splits 3 to 4
    // give four jobs: both splits of column 1, then both of column 2.
    ASSERT_TRUE(window_->invokeVELDRATolvar("1:2", "3:4")) << LogText().toStdString();
    EXPECT_EQ(TaskText(), QString(kTaskHeader) + JobLine(3, 1) + JobLine(4, 1) + JobLine(3, 2) +
                              JobLine(4, 2) + kTaskEnd);
    // A single split number is its own range.
    ASSERT_TRUE(window_->invokeVELDRATolvar("1:1", "7"));
    // The second submission writes the same file anew. None of the four job lines from before may
    // be left in it.
    EXPECT_EQ(TaskText(), QString(kTaskHeader) + JobLine(7, 1) + kTaskEnd);
}

TEST_F(FarmSubmission, OneStepModeIsRefusedBeforeAnythingElse) {
    window_->setTolvarSim();
    window_->setOneStepSim(true);
    window_->simulateAction()->trigger();
    ASSERT_EQ(prompts_->criticals.size(), 1);
    EXPECT_EQ(prompts_->criticals.first(),
              "One Step on Tolvar|'One Step' simulation mode on Tolvar is not supported.\nUncheck "
              "'One Step' under Preferences Menu.\nRun Channel Builder using Tolvar\nRun full "
              "simulation using Tolvar\n");
    // No range was asked for and no usage was noted, so the refusal comes before both. The test
    // opens no link at all, so the check cannot depend on one.
    EXPECT_EQ(runPrompts_->rangeDialogs, 0);
    EXPECT_TRUE(usage_.isEmpty());
    EXPECT_TRUE(Idle());
}

TEST_F(FarmSubmission, AnEmptyMappedResultsFolderIsNamedAfterTheConversion) {
    OpenFarmLink();
    // OpenFarmLink() fills this attribute, so it is emptied only afterwards.
    Configuration::instance()->SetEnvironmentElementAttribute("linux_tolvar",
                                                              "windows_mapped_results_path", "");
    RecordConverterCalls();
    window_->simulateAction()->trigger();
    // The converter had already been called when the missing folder was noticed. value(0) gives an
    // empty text if there was no call, so the check fails without reading out of range.
    EXPECT_EQ(RecordedArguments().value(0), "-b");
    // Two messages are expected in this order: first the cause, then the general failure of the
    // launch.
    EXPECT_EQ(prompts_->criticals,
              (QStringList{"Tolvar Error|\"windows_mapped_results_path\" is not specified under "
                           "Environment settings.",
                           "Tolvar Error|Could not launch tolvar."}));
    EXPECT_EQ(usage_, (QStringList{"NSPL:1", "VELDRA"}));
    EXPECT_TRUE(Idle());
}

TEST_F(FarmSubmission, SubmissionsThatCannotBeMadeStopBeforeTheConsole) {
    // taskWritten tells how far a submission gets. A missing launch command or class stops it
    // before the task file is written, whereas the host is checked only after that.
    const struct {
        const char* attribute;
        const char* value;
        bool taskWritten;
    } cases[] = {
        // No launch command: the jobs have no program.
        {"linux_tolvar_proxy", "", false},
        // The option is there, its value is not.
        {"tolvar_parameters", "--queue q1 --qslot s1 --class", false},
        // A host that would be read as an ssh option.
        {"linux_host", "-oProxyCommand=touch /tmp/x", true},
    };
    for (const auto& c : cases) {
        // Opened anew for each case, so that an attribute spoilt by the case before does not cause
        // the next refusal.
        OpenFarmLink();
        // A task file left by an earlier case would make the check on taskWritten meaningless.
        QFile::remove(TaskFile());
        prompts_->criticals.clear();
        // ScriptPath() reads the log, so a script announced earlier must not remain in it.
        window_->form()->messageBox->clear();
        Configuration::instance()->SetEnvironmentElementAttribute("linux_tolvar", c.attribute,
                                                                  c.value);
        EXPECT_FALSE(window_->invokeVELDRATolvar("1:1", "1:1")) << c.attribute;
        EXPECT_EQ(QFileInfo::exists(TaskFile()), c.taskWritten) << c.attribute;
        EXPECT_TRUE(ScriptPath().isEmpty()) << c.attribute;
        EXPECT_TRUE(Idle());
    }
}

TEST_F(FarmSubmission, AnEmptyFarmResultsFolderIsRefused) {
    results_.clear();
    OpenFarmLink();
    // The options pane fills an empty path when it shows it; the user can still empty it.
    Configuration* configuration = Configuration::instance();
    configuration->SetNodeValue(configuration->FindParamNode(400, QString()), "", -1);
    EXPECT_FALSE(window_->invokeVELDRATolvar("1:1", "1:1"));
    EXPECT_TRUE(LogText().contains("the results folder for the farm is empty"))
        << LogText().toStdString();
    // The paths in the job lines begin with this folder, so the refusal has to come before a task
    // file is written.
    EXPECT_FALSE(QFileInfo::exists(TaskFile()));
}

TEST_F(FarmSubmission, TheDefaultSshClientIsStoredOrItsAbsenceShown) {
    OpenFarmLink();
    // With no client stored, the installation's setting is used and then stored in the
    // preferences, as the comparison after the submission shows.
    Preferences::instance()->SetSshProgram("");
    SetInstallSetting("ssh/program", ssh_);
    ASSERT_TRUE(window_->invokeVELDRATolvar("1:1", "1:1")) << LogText().toStdString();
    EXPECT_EQ(Preferences::instance()->sshProgram(), ssh_);

    // A stored client that does not exist is reported and not replaced by the installation's,
    // although that one is still set and would work.
    Preferences::instance()->SetSshProgram(tools_.filePath("no_ssh"));
    EXPECT_FALSE(window_->invokeVELDRATolvar("1:1", "1:1"));
    ASSERT_EQ(prompts_->criticals.size(), 1);
    EXPECT_TRUE(prompts_->criticals.first().startsWith(
        "SSH Path error|ssh2 path \"" + tools_.filePath("no_ssh") + "\" does not exist."));
}

TEST_F(FarmSubmission, CombinedTaskGoesIntoTheLastTaskFile) {
    OpenFarmLink();
    // Nothing has been submitted yet, so there is no last task file, and the message ends with an
    // empty name after the colon.
    EXPECT_FALSE(window_->invokeCBAndVELDRATolvar("", ""));
    EXPECT_EQ(prompts_->criticals,
              QStringList{"File Write Error|Can not write tolvar task file: "});

    // This submission makes its task file the last one. The combined task below then replaces the
    // content of that same file.
    ASSERT_TRUE(window_->invokeVELDRATolvar("1:2", "2:3"));
    window_->runSimulationFromCommandLine("1:2", "2:3");
    // Drops the entries of the calls before, so that the first two checked below belong to the
    // combined submission.
    usage_.clear();
    ASSERT_TRUE(window_->invokeCBAndVELDRATolvar("", ""));
    const QString text = TaskText();
    EXPECT_TRUE(text.startsWith("Task \n{\n  Queue q1\n  {\n    QSlot s1\n")) << text.toStdString();
    // Samples of the combined file, not the whole of it: the two kinds of task, a dependency that
    // waits for a successful tDOVEL2, and one command line of each program.
    for (const char* line :
         {"  Task tDOVEL1\n", "  Task tVELDRA2\n", "    DependsOn tDOVEL2[OnSuccess]\n",
          "--log-file row_3.log /opt/run_dovel.sh /opt/rt /farm/res/link_dovel_3.xml "
          "/farm/res/link_dovel_3_output xml\n",
          "--log-file col2_row2.log /opt/run_veldra.sh /opt/rt "
          "\"/farm/res/veldraxml_link_linux.xmle\" 2 2 xml\n"})
        EXPECT_TRUE(text.contains(line)) << line;
    EXPECT_EQ(usage_.mid(0, 2), (QStringList{"TOLVAR", "TOLVAR:Simulate_Button:One_Step"}));
    EXPECT_TRUE(ScriptPath().size() > 0);
}

}  // namespace
}  // namespace testing_window
}  // namespace harlo
