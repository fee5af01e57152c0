// Synthesis runs of the channel builder window over stand-ins: engine check, node assignment,
// the ends of a run in each mode, files only and the batch-farm submission.
#include "PrivateSshServer.h"
#include "WindowFixture.h"
#include "framework/ProgramTrust.h"
#include "framework/tests/support/Waits.h"

#include "channel_builder/CbFarmTask.h"
#include "framework/SplitVariablesTable.h"

#include <QAction>
#include <QDialog>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

namespace window_test {
namespace {

// Builds a small installation in the test's folder: an engine script, a runtime folder and a
// settings file naming both, which the program finds through HARLO_SETTINGS_FILE. Derived fixtures
// add to that same settings file.
class CbSynthesisTest : public CbWindowTest {
protected:
    void SetUp() override {
        CbWindowTest::SetUp();
        engine_ = Path("dovel_proxy.sh");
        // The script has no commands. These tests need a launcher that exists, not one that
        // computes something.
        ASSERT_TRUE(WriteText(engine_, "#!/bin/sh\n"));
        ASSERT_TRUE(QDir().mkpath(Path("runtime")));
        QSettings ini(Path("harlo.ini"), QSettings::IniFormat);
        ini.setValue("console/terminal", HARLO_CB_WINDOW_STUBS "/terminal_stub.sh");
        // The stand-in engine and its runtime folder are the installation's own.
        ini.setValue("engines/dovel_scripts_dir", dir_.path());
        ini.setValue("engines/host_runtime_dir", Path("runtime"));
        // Writes the file out now, so it is complete on disk before the variable below points the
        // program at it.
        ini.sync();
        qputenv("HARLO_SETTINGS_FILE", Path("harlo.ini").toUtf8());
        qputenv("RECORD_FILE", Path("record").toUtf8());
    }
    void TearDown() override {
        CbWindowTest::TearDown();
        // Environment variables belong to the whole process. Left set, they would send later tests
        // in the same run to this test's settings and record files.
        qunsetenv("HARLO_SETTINGS_FILE");
        qunsetenv("RECORD_FILE");
    }
    // Window over a project whose engine check passes and whose node assignment is made.
    void OpenReady() {
        Open();
        Configuration* config = Configuration::instance();
        // The engine setting is one string: the launcher, a blank and the runtime folder. The node
        // assignment is in parameters 62 and 63 of the channel. Tests that want a refusal spoil
        // one of these values after calling this.
        config->SetEnvironmentAttribute("dovel", engine_ + " " + Path("runtime"));
        config->SetParamValue("[1]", 62, "DATA_CHANNEL");
        config->SetParamValue("[2]", 63, "DATA_CHANNEL");
    }
    // Appends straight to the document without looking for an existing param of the same label, so
    // a second call with one label leaves two. The tree is not rebuilt.
    void AddOption(const QString& label, const QString& value) {
        QDomElement options = window_->dovelElement().firstChildElement("OPTIONS");
        // The element has to be created by the document that will own it.
        QDomElement param = options.ownerDocument().createElement("param");
        param.setAttribute("label", label);
        param.setAttribute("value", value);
        options.appendChild(param);
    }
    QString engine_;
};

TEST_F(CbSynthesisTest, EngineCheckOnLinuxNeedsALauncherAndAnExistingRuntime) {
    Open();
    // The setting is divided at blanks, and extra blanks before, between or after the parts do not
    // count, as the last case shows. The box is the expected error as title, bar and text.
    const struct {
        QString dovel;
        QString box;  // empty: the check passes
    } cases[] = {
        {engine_ + " " + Path("runtime") + " x",
         "Zorvic Runtime Is Missing|Please add zorvic runtime to DOVEL binary path under "
         "Environment Settings (the row \"KAVRO\" of the Environment pane: the engine's launch "
         "script, a blank and the zorvic runtime folder)"},
        {engine_, QString()},
        {Path("none.sh") + " " + Path("runtime"), "DOVEL Binary Error|Dovel binary " +
                                                      Path("none.sh") + " " + Path("runtime") +
                                                      " is not accessible"},
        {engine_ + " " + Path("no_runtime"),
         "Zorvic Runtime Not Found|" + Path("no_runtime") +
             " is not accessible. Please check DOVEL binary path and correct the zorvic runtime "
             "under Environment Settings"},
        {"  " + engine_ + "   " + Path("runtime") + " ", QString()},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the comparison below sees only the boxes of this one. It
        // compares the whole list, so a surplus box fails as well.
        prompts_.critical.clear();
        Configuration::instance()->SetEnvironmentAttribute("dovel", c.dovel);
        EXPECT_EQ(window_->checkDovelBinary(), c.box.isEmpty()) << c.dovel.toStdString();
        EXPECT_EQ(prompts_.critical, c.box.isEmpty() ? QStringList() : QStringList{c.box});
    }
}

// Build Channel with a project whose DOVEL engine lies elsewhere asks first; No runs nothing,
// Yes is remembered for the run's later steps (port tracking, synthesis).
TEST_F(CbSynthesisTest, AProjectsOwnEngineRunsOnlyAfterTheUserSaysYes) {
    Open();
    ASSERT_TRUE(QDir().mkpath(Path("elsewhere")));
    // The settings name the test's folder itself as the place for engine scripts. This one lies a
    // level deeper, in 'elsewhere', and that does not count as the installation's own.
    const QString foreign = Path("elsewhere/run_dovel_x.sh");
    ASSERT_TRUE(WriteText(foreign, "#!/bin/sh\n"));
    Configuration::instance()->SetEnvironmentAttribute("dovel", foreign + " " + Path("runtime"));
    prompts_.yes = false;
    EXPECT_FALSE(window_->checkDovelBinary());
    // A refusal gives one question, which shows the full path of the program, and then one error
    // box. Nothing is remembered from a No, so the next check asks again.
    ASSERT_EQ(prompts_.asked.size(), 1);
    EXPECT_TRUE(prompts_.asked.first().contains(foreign)) << prompts_.asked.first().toStdString();
    ASSERT_EQ(prompts_.critical.size(), 1);
    EXPECT_TRUE(prompts_.critical.first().startsWith("DOVEL Engine Not Allowed|"));
    EXPECT_FALSE(harlo::ProgramRunsWithoutAsking(foreign));

    prompts_.yes = true;
    // Yes lets the check pass and records the program. The list of questions is then emptied to
    // prove that a third check asks nothing.
    EXPECT_TRUE(window_->checkDovelBinary());
    EXPECT_TRUE(harlo::ProgramRunsWithoutAsking(foreign));
    prompts_.asked.clear();
    EXPECT_TRUE(window_->checkDovelBinary());
    EXPECT_TRUE(prompts_.asked.isEmpty());
}

TEST_F(CbSynthesisTest, MissingNodeAssignmentStopsBeforeAnyFile) {
    for (const char* txNodes : {"", "[]"}) {
        OpenReady();
        window_->setSaveDovelWithoutSynthesis();
        // Has to come after OpenReady, which fills parameter 62 with '[1]'. An empty text and '[]'
        // both count as no assignment.
        Configuration::instance()->SetParamValue(txNodes, 62, "DATA_CHANNEL");
        QSignalSpy started(window_.get(), &ChannelBuilder::channelSynthesisStarted);
        QSignalSpy finished(window_.get(), &ChannelBuilder::channelSynthesisFinished);
        EXPECT_FALSE(window_->invokeDOVELEngine());
        // value(0) gives an empty string when no box was shown, so the test fails here instead of
        // reading past the end of the list.
        EXPECT_EQ(prompts_.critical.value(0),
                  "Channel Synthesis Error|Please specify the ISI/xtalk node assignment first");
        EXPECT_EQ(started.count(), 0);
        // The finished signal is sent even though the run never got as far as started. Listeners
        // must not rely on the two coming in pairs.
        EXPECT_EQ(finished.count(), 1);
        EXPECT_TRUE(window_->buildAction()->isEnabled());
        EXPECT_FALSE(window_->abortAction()->isEnabled());
        EXPECT_FALSE(QFile::exists(window_->portTrackingFilePath()));
        EXPECT_FALSE(QFile::exists(window_->runDocumentPath()));
        // Without this the second pass would read the first pass's box at index 0 and prove
        // nothing.
        prompts_.critical.clear();
    }
}

TEST_F(CbSynthesisTest, LocalRunWithBadSplitRangeEndsWithTheFormatError) {
    // One range runs backwards, the other has a letter for a bound; both must be turned down.
    for (const char* splits : {"3:1", "a:2"}) {
        // No mode is chosen after opening, so the run is a local one, as the function name in the
        // expected message shows.
        OpenReady();
        window_->setSplits(splits);
        QSignalSpy started(window_.get(), &ChannelBuilder::channelSynthesisStarted);
        QSignalSpy finished(window_.get(), &ChannelBuilder::channelSynthesisFinished);
        EXPECT_FALSE(window_->invokeDOVELEngine());
        EXPECT_TRUE(PaneText().contains(
            QStringLiteral("ChannelBuilder::BuildChannelLocally wrong formatted splits "
                           "parameter:'%1'")
                .arg(splits)))
            << PaneText().toStdString();
        // Local end: no run document, no start signal, the actions are back.
        EXPECT_EQ(started.count(), 0);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(QFile::exists(window_->runDocumentPath()));
        EXPECT_TRUE(window_->buildAction()->isEnabled());
        EXPECT_FALSE(window_->abortAction()->isEnabled());
    }
}

TEST_F(CbSynthesisTest, FilesOnlyRunWritesRunDocumentAndOneFilePerSplit) {
    OpenReady();
    window_->setSaveDovelWithoutSynthesis();
    // The range includes both ends: 2:4 writes files for splits 2, 3 and 4. The loop below goes
    // from 1 to 5 so that a file too many on either side is noticed.
    window_->setSplits("2:4");
    QSignalSpy started(window_.get(), &ChannelBuilder::channelSynthesisStarted);
    QSignalSpy finished(window_.get(), &ChannelBuilder::channelSynthesisFinished);
    // True here means that the files were written; in this mode no engine is started, and started
    // and finished are both sent within the call.
    ASSERT_TRUE(window_->invokeDOVELEngine()) << PaneText().toStdString();
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(window_->buildAction()->isEnabled());
    EXPECT_FALSE(window_->abortAction()->isEnabled());

    const QString run = window_->runDocumentPath();
    EXPECT_TRUE(run.endsWith("__dovel.xml")) << run.toStdString();  // no digit: two "_"
    ASSERT_TRUE(QFile::exists(run));
    const QFileInfo info(run);
    for (int split = 1; split <= 5; ++split)
        EXPECT_EQ(QFile::exists(
                      cb_data::SplitFilePath(info.absolutePath(), info.baseName(), split, "xml")),
                  split >= 2 && split <= 4)
            << split;
    EXPECT_TRUE(
        PaneText().contains("DOVEL files have been saved to location " + info.absolutePath()));

    // The project is a "harloe": the port-tracking file is enciphered.
    const QString tracking = window_->portTrackingFilePath();
    EXPECT_TRUE(tracking.endsWith("__dovel_port_tracking.xmle")) << tracking.toStdString();
    ASSERT_TRUE(QFile::exists(tracking));
    // Plain XML would begin with '<', so a different first byte shows that the content was not
    // written as it is.
    EXPECT_FALSE(ReadBytes(tracking).startsWith("<"));
}

TEST_F(CbSynthesisTest, ChannelWithoutPortsGivesTheFatalAndNoWizardRun) {
    OpenReady();
    int shown = 0;
    window_->setSetupWizardMaker([&](const ChannelBuilder::SetupWizardArgs& args) {
        EXPECT_TRUE(args.portTrackingFile.isEmpty());
        auto wizard = std::make_unique<QDialog>();
        // Counts wizards that were shown and closed, so making a dialog without running it leaves
        // the count at zero.
        QObject::connect(wizard.get(), &QDialog::finished, [&]() { ++shown; });
        return wizard;
    });
    window_->runDOVEL(true);
    // With no ports in the channel the run stops at this box. The list may hold others, hence
    // contains and not an exact comparison.
    EXPECT_TRUE(prompts_.critical.contains(
        "Channel Synthesis Error|Invalid number of ports of the synthesized channel"))
        << prompts_.critical.join('\n').toStdString();
    EXPECT_EQ(shown, 0);
}

TEST_F(CbSynthesisTest, AbortBringsTheActionsBack) {
    OpenReady();
    // Sets the two actions by hand as they are during a run, so abortSynthesis can be tested
    // without starting one.
    window_->buildAction()->setEnabled(false);
    window_->abortAction()->setEnabled(true);
    window_->abortSynthesis();
    EXPECT_TRUE(window_->buildAction()->isEnabled());
    EXPECT_FALSE(window_->abortAction()->isEnabled());
    EXPECT_TRUE(PaneText().contains("Synthesis aborted"));
}

// Adds what a submission needs on top of a ready window: farm parameters, proxy, host, result and
// work folders. The remote side is replaced by a recording script, so no job is run and tests
// write the done marker themselves.
class CbFarmTest : public CbSynthesisTest {
protected:
    // The parameters are the farm's option string. Tests pass --class, --queue and --qslot in
    // varying order, or leave out --class to have the submission refused.
    void OpenFarm(const QString& parameters) {
        OpenReady();
        // The blank in the name is on purpose: it shows whether the path is quoted in the ssh
        // command.
        farm_ = Path("farm res");
        ASSERT_TRUE(QDir().mkpath(farm_));
        ASSERT_TRUE(QDir().mkpath(Path("linux work")));
        Configuration* config = Configuration::instance();
        config->SetEnvironmentElementAttribute("linux_tolvar", "tolvar_parameters", parameters);
        config->SetEnvironmentElementAttribute("linux_tolvar", "dovel_linux_tolvar_proxy",
                                               engine_ + " " + Path("runtime"));
        config->SetEnvironmentElementAttribute("linux_tolvar", "linux_host", "alice@farm-01");
        // Comes after the environment changes above, because the refresh they cause would
        // otherwise overwrite the options set here.
        SetFarmOptions();
        AddOption("Save Step .csv", "1");
        AddOption("Save full channel .snp", "1");
        window_->setTolvarSynthesis();
        window_->setFarmRemoteAdjuster([](CBTolvarWorker::Remote& remote) {
            remote.sshProgram = HARLO_CB_WINDOW_STUBS "/record_ssh_stub.sh";
            remote.feeder = "/site/tvfeeder";
            remote.pollIntervalMs = 1;
        });
    }
    void SetFarmOptions() {
        // The window refreshes its environment options on the next event turn; let it do so
        // before the options are set.
        QCoreApplication::processEvents();
        const QDomNode dovel = window_->dovelElement();
        // A trailing "/" on the result folder never reaches the job lines.
        EXPECT_TRUE(cb_window::SetOptionValue(dovel, "Result Directory", farm_ + "/"));
        // Both names lead to one folder, so files written under the mapped name are found again
        // under the Linux name.
        EXPECT_TRUE(cb_window::SetOptionValue(dovel, "Windows Mapped Result Directory", farm_));
        EXPECT_TRUE(cb_window::SetOptionValue(dovel, "Working Directory", Path("linux work")));
        EXPECT_TRUE(cb_window::SetOptionValue(dovel, "Linux Work Directory", Path("linux work")));
    }
    QString farm_;
};

TEST_F(CbFarmTest, SubmitsTaskWithOneJobPerSplitAndCompletesOnTheDoneMarker) {
    OpenFarm("--class SLES12 --queue normal --qslot /slot");
    window_->setSplits("1:2");
    // Three splits in the project, two in the range: the expected outputs cover all three.
    harlo::SplitVariablesTable* table = Configuration::instance()->splitVariablesTable();
    ASSERT_TRUE(table->AddVariable("CASE"));
    while (table->SplitCount() < 3) ASSERT_TRUE(table->AddVarSplit());
    QSignalSpy done(window_.get(), &ChannelBuilder::channelSynthFinishedSuccessfully);
    ASSERT_TRUE(window_->invokeDOVELEngine())
        << PaneText().toStdString() << lines_.join("").toStdString()
        << prompts_.critical.join("\n").toStdString();
    const QString name = QFileInfo(window_->runDocumentPath()).baseName();
    // The task file lies in the result folder and takes the run document's base name. It is cut
    // into lines so that whole lines can be compared, indentation included.
    const QStringList task =
        QString::fromUtf8(ReadBytes(farm_ + "/" + name + ".tasks")).split('\n');
    EXPECT_TRUE(task.contains("    Queue normal"));
    // The line for split 2 names its log row_2.log, then the launcher and runtime, the input
    // ending in _2.xml, the output stem ending in _2_output, and the format.
    EXPECT_TRUE(task.contains("  tvjob run  --log-file-dir " + farm_ +
                              "/runCBlogs --log-file "
                              "row_2.log " +
                              engine_ + " " + Path("runtime") + " " + farm_ + "/" + name +
                              "_2.xml " + farm_ + "/" + name + "_2_output xml"))
        << task.join('\n').toStdString();
    // Input files follow the range 1:2, so there are two, while the output lists below have three
    // entries, one for each split in the project.
    EXPECT_EQ(window_->farmInputFiles(),
              QStringList({farm_ + "/" + name + "_1.xml", farm_ + "/" + name + "_2.xml"}));
    for (const QString& input : window_->farmInputFiles()) EXPECT_TRUE(QFile::exists(input));
    EXPECT_TRUE(PaneText().contains("Tolvar jobs have been submitted."));
    // These sizes are asserted because the checks below index the lists; going on with shorter
    // ones would read past their end.
    ASSERT_EQ(window_->farmStepOutputs().size(), 3);
    ASSERT_EQ(window_->farmTouchstoneOutputs().size(), 3);
    EXPECT_TRUE(window_->farmStepOutputs()[2].endsWith("/" + name + "_3_output.csv"));
    for (int split = 1; split <= 3; ++split) {
        // Splits count from 1 and the lists from 0, hence split - 1. The table gets each output
        // path under the builder's suffix, which has no digit here.
        EXPECT_EQ(table->Get("_stepResponse", split), window_->farmStepOutputs()[split - 1]);
        EXPECT_EQ(table->Get("_cascadedSParameter", split),
                  window_->farmTouchstoneOutputs()[split - 1]);
    }

    // While the worker waits, a second submission is refused.
    EXPECT_FALSE(window_->submitTolvarSynthesis(window_->runDocumentPath(), "1:2"));
    EXPECT_TRUE(PaneText().contains("still running"));

    ASSERT_TRUE(QDir().mkpath(farm_ + "/runCBlogs"));
    // Stands in for the farm's final step. The polling worker finds the marker, and that leads to
    // the success signal awaited next.
    ASSERT_TRUE(WriteText(cb_data::DoneMarkerPath(farm_), "x"));
    EXPECT_TRUE(harlo::test::Emitted(done));
    EXPECT_TRUE(PaneText().contains("*************Channel Synthesis Finished************"));
    // The detached stand-in console records the ssh call; wait for it so the folder can go.
    harlo::test::SpinUntil([&] { return ReadBytes(Path("record.ssh")).contains("tvfeeder"); });
    const QString ssh = QString::fromUtf8(ReadBytes(Path("record.ssh")));
    // The recorder writes one argument to a line, so the line break shows that the host was passed
    // as an argument of its own.
    EXPECT_TRUE(ssh.contains("alice@farm-01\n"));
    // The work area is quoted inside the command because the remote shell would otherwise cut
    // 'farm res' at the blank.
    EXPECT_TRUE(ssh.contains("/site/tvfeeder start --join  --work-area \"" + farm_ + "/tolvar\""))
        << ssh.toStdString();
}

TEST_F(CbFarmTest, ClosingTheWindowEndsTheWaitForTheFarm) {
    OpenFarm("--queue normal --qslot /slot --class c");
    QSignalSpy completed(window_.get(), &ChannelBuilder::channelSynthFinishedSuccessfully);
    ASSERT_TRUE(window_->invokeDOVELEngine()) << PaneText().toStdString();
    harlo::test::SpinUntil([&] { return ReadBytes(Path("record.ssh")).contains("tvfeeder"); });
    // A QPointer turns null when its object is deleted, so the test can ask afterwards whether the
    // worker still exists; a raw pointer would dangle.
    const QPointer<CBTolvarWorker> worker = window_->farmWorker();
    ASSERT_FALSE(worker.isNull());
    window_.reset();  // returns only once the worker's thread has ended
    // The worker's deletion may still be waiting as a posted event, so it is delivered here before
    // the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The polling ended with the window, and the worker with its thread.
    EXPECT_TRUE(worker.isNull());
    // No marker was ever written, so a success signal could only come from a wait that was cut
    // short and taken for a finished run.
    EXPECT_EQ(completed.count(), 0);
}

TEST_F(CbFarmTest, MissingClassStopsTheSubmissionBeforeAnyFile) {
    OpenFarm("--queue normal --qslot /slot");
    // Called directly with a run document that this test never writes; the parameters are checked
    // before that file would matter.
    EXPECT_FALSE(window_->submitTolvarSynthesis(Path("run_dovel.xml"), "1:1"));
    // The project's own logger reports the parameters.
    EXPECT_TRUE(lines_.join("").contains("FATAL: Invalid Tolvar Parameter::"))
        << lines_.join("").toStdString();
    EXPECT_TRUE(QDir(farm_).entryList(QDir::Files).isEmpty());
}

TEST_F(CbFarmTest, RefusesProxyThatIsNotTwoAbsolutePathsAndUnsafeHosts) {
    OpenFarm("--queue normal --qslot /slot --class c");
    Configuration* config = Configuration::instance();
    // The value does have two parts, but neither is an absolute path.
    config->SetEnvironmentElementAttribute("linux_tolvar", "dovel_linux_tolvar_proxy",
                                           "dovel_proxy.sh runtime");
    // Changing the environment makes the window refresh its options, so the folders are set again
    // after each change. Otherwise the submission could stop for another reason than the one
    // tested.
    SetFarmOptions();
    EXPECT_FALSE(window_->submitTolvarSynthesis(Path("run_dovel.xml"), "1:1"));
    EXPECT_EQ(prompts_.critical.value(0),
              "DOVEL Linux Proxy Error|Please check DOVEL linux proxy path.");
    // The proxy is put right again, so the host is the only thing left that can stop the second
    // attempt.
    config->SetEnvironmentElementAttribute("linux_tolvar", "dovel_linux_tolvar_proxy",
                                           engine_ + " " + Path("runtime"));
    // ssh reads an argument with a leading '-' as an option and not as a host name, so such a
    // value must never reach its command line.
    config->SetEnvironmentElementAttribute("linux_tolvar", "linux_host", "-oProxyCommand=x");
    SetFarmOptions();
    EXPECT_FALSE(window_->submitTolvarSynthesis(Path("run_dovel.xml"), "1:1"));
    EXPECT_TRUE(PaneText().contains("Invalid remote host for ssh: '-oProxyCommand=x'"))
        << PaneText().toStdString() << prompts_.critical.join("\n").toStdString();
    // Covers both attempts: neither left a task or input file behind.
    EXPECT_TRUE(QDir(farm_).entryList(QDir::Files).isEmpty());
}

// The farm road against a real OpenSSH server on 127.0.0.1, on Linux as a user has it: no
// "Windows Mapped Result Directory". The feeder is the installation's stand-in, run on the host
// over ssh in the console window; it runs each split's job and the task's final step.
class CbFarmOverSshTest : public CbFarmTest {
protected:
    void SetUp() override {
        // Comes first, so that a skipped test has not built the rest of the set-up.
        HARLO_SKIP_WITHOUT_SSHD(server_);
        // Writes harlo.ini, to which the lines below add, so it has to run before them.
        CbFarmTest::SetUp();
        {
            // The block ends the life of this QSettings object, which writes its values to disk
            // before WriteClientSettings is handed the same file.
            QSettings ini(Path("harlo.ini"), QSettings::IniFormat);
            ini.setValue("tolvar/feeder_program", HARLO_FARM_FEEDER);
            ini.setValue("tolvar/poll_interval_ms", 50);
        }
        server_.WriteClientSettings(Path("harlo.ini"));
        // The engine on the farm host records what it was given.
        QFile engine(engine_);
        // Opening with WriteOnly empties the file, so this script replaces the one without
        // commands from the base fixture.
        ASSERT_TRUE(engine.open(QIODevice::WriteOnly));
        // Writes its arguments, one to a line, beside the input file: $2 is the input, so
        // 'x_1.xml' gives 'x_1.xml.ran'.
        engine.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$2.ran\"\n");
        engine.close();
        // This engine is really executed, so the owner's execute right is added to the rights it
        // already has.
        ASSERT_TRUE(engine.setPermissions(engine.permissions() | QFileDevice::ExeOwner));
    }
    harlo::test::PrivateSshServer server_;
};

TEST_F(CbFarmOverSshTest, LinuxRunWithoutMappedFolderUsesTheResultFolderAndCompletes) {
    OpenFarm("--queue normal --qslot /slot --class c");
    window_->setFarmRemoteAdjuster(nullptr);
    Configuration::instance()->SetEnvironmentElementAttribute(
        "linux_tolvar", "linux_host", harlo::test::PrivateSshServer::host());
    // The task file's lines carry R unquoted, as the farm reads them: a folder without blanks.
    farm_ = Path("farm_results");
    ASSERT_TRUE(QDir().mkpath(farm_));
    // Run again for the new farm_ and the changed host. It also fills the mapped folder, so
    // emptying that option has to come afterwards.
    SetFarmOptions();
    ASSERT_TRUE(
        cb_window::SetOptionValue(window_->dovelElement(), "Windows Mapped Result Directory", ""));
    window_->setSplits("1:2");
    QSignalSpy done(window_.get(), &ChannelBuilder::channelSynthFinishedSuccessfully);
    ASSERT_TRUE(window_->invokeDOVELEngine())
        << PaneText().toStdString() << prompts_.critical.join("\n").toStdString();
    const QString name = QFileInfo(window_->runDocumentPath()).baseName();
    // With no mapped folder the input files are written under the result folder itself.
    EXPECT_EQ(window_->farmInputFiles(),
              QStringList({farm_ + "/" + name + "_1.xml", farm_ + "/" + name + "_2.xml"}));
    // The host ran both jobs and the final step; the worker saw the marker in R.
    ASSERT_TRUE(harlo::test::AwaitCondition([&] { return done.count() > 0; }));
    ASSERT_EQ(done.count(), 1) << PaneText().toStdString()
                               << ReadBytes(Path("record.terminal")).toStdString();
    EXPECT_TRUE(QFileInfo::exists(cb_data::DoneMarkerPath(farm_)));
    for (int split : {1, 2}) {
        // The first arg call fills %1 and %2 together, the second puts the split number into %3.
        const QString input = QStringLiteral("%1/%2_%3.xml").arg(farm_, name).arg(split);
        // The final line break leaves an empty entry at the end of the list, so only the first
        // four are compared: runtime, input, output stem and format. The launcher is not among
        // them, as "$@" leaves out the script's own name.
        const QStringList ran = QString::fromUtf8(ReadBytes(input + ".ran")).split('\n');
        EXPECT_EQ(
            ran.mid(0, 4),
            (QStringList{Path("runtime"), input,
                         QStringLiteral("%1/%2_%3_output").arg(farm_, name).arg(split), "xml"}))
            << ran.join('|').toStdString();
        EXPECT_TRUE(QFileInfo::exists(farm_ + QStringLiteral("/runCBlogs/row_%1.log").arg(split)));
        // Nothing went to the root folder.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/%1_%2.xml").arg(name).arg(split)));
    }
    EXPECT_FALSE(QFileInfo::exists("/" + name + ".tasks"));
}

}  // namespace
}  // namespace window_test
