/*
 * Presses Run Case on a real KESTR settings panel while shell scripts play the converter and the
 * engine, then checks the button, the log and the command lines those scripts wrote down. The
 * fixture points the installation and settings variables into a temporary folder, and a test may
 * swap a script, the dialog runner or the project document before it clicks. A run goes from click
 * to converter to engine and back to idle, so a test that started one must wait for idle before it
 * reads the recorded arguments. The environment, the default engine, the dialog runner and the
 * Configuration instance are shared by the whole process, so what one test sets can reach the next
 * unless it is put back or set anew.
 */
#include "KestrPluginFixture.h"
#include "engine_runs/widgets/CommandParamsAndSplitPanel.h"
#include "framework/Configuration.h"
#include "framework/tests/support/Waits.h"
#include "kestr/KestrData.h"
#include "kestr/KestrSettingsData.h"
#include "kestr/plugin/KestrSettingsModel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace kestr {
namespace {

using kestr_test::PluginFixture;

// A run with stand-in converter and engine: each records its command line.
class KestrRunTest : public PluginFixture {
public:
    // The variables are set here, before a test body can create a panel. The old values are kept
    // so that the destructor can put them back.
    KestrRunTest() {
        install_ = dir_.filePath("install");
        oldInstall_ = qgetenv("HARLO_INSTALL_DIR");
        qputenv("HARLO_INSTALL_DIR", install_.toLocal8Bit());
        converterLog_ = dir_.filePath("converter.args");
        WriteScript("install/bin/HARLO_converter/run_HARLO_converter.sh",
                    "printf '%s\\n' \"$@\" > '" + converterLog_.toUtf8() +
                        "'\nfor a in \"$@\"; do last=$a; done\nprintf x > \"$last\"\n");
        engineLog_ = dir_.filePath("engine.args");
        // $PWD is written ahead of the arguments, so the first recorded line is the folder the
        // engine was started in.
        SetEngine("printf '%s\\n' \"$PWD\" \"$@\" > '" + engineLog_.toUtf8() + "'\n");
        oldSettings_ = qgetenv("HARLO_SETTINGS_FILE");
        // Points the settings at a file in the temporary folder, so the user's own settings cannot
        // decide a test. The consent test writes this same harlo.ini to allow project engines.
        qputenv("HARLO_SETTINGS_FILE", dir_.filePath("harlo.ini").toLocal8Bit());
    }
    // The dialog runners set by the tests capture locals of the test body by reference. Clearing
    // the runner here keeps a later dialog from calling into variables that are gone, and
    // resetting Configuration drops the project document a test put there.
    ~KestrRunTest() override {
        qputenv("HARLO_INSTALL_DIR", oldInstall_);
        qputenv("HARLO_SETTINGS_FILE", oldSettings_);
        KestrSettingsModel::SetDialogRunner({});
        Configuration::ResetInstance();
    }
    // Can be called again within a test: the script at the same path is rewritten, so the next run
    // behaves differently. The lambda holds its own copy of the path and stays valid after this
    // method returns.
    void SetEngine(const QByteArray& body) {
        const QString engine = WriteScript("engine/kestr", body);
        kestr::setKestrDefaultProgram([engine]() { return engine; });
    }
    // Skipping empty parts drops the piece after the final newline. An empty argument would vanish
    // from the list in the same way.
    QStringList Lines(const QString& path) const {
        return ReadFile(path).split('\n', Qt::SkipEmptyParts);
    }
    // Waits for the run the panel started to end (the engine is a short script).
    void WaitForIdle(KestrSettingsPanel* panel) {
        // The button text is the sign of a running process: "Stop" during a run, "Run Case" when
        // idle. qWaitFor keeps the event loop turning, which the panel needs to hear that the
        // process ended. If the button is already idle it returns at once, so call this after the
        // click; a timeout is reported but does not end the test.
        EXPECT_TRUE(QTest::qWaitFor([panel]() { return panel->runButton()->text() == "Run Case"; },
                                    harlo::test::kWaitMs));
    }
    // Compares whole entries, so the text must carry its level prefix and its trailing newline.
    // Despite the name it is also used for INFO, WARNING and FATAL entries.
    bool Error(const QString& text) const { return framework_.lines.contains(text); }
    // Entries meant for a message box have the form "FATAL: title::text". Comparing the returned
    // list with a one-entry list therefore also proves that there was no second box.
    QStringList Fatals() const { return framework_.lines.filter(QRegularExpression("^FATAL: ")); }
    // A run whose results were loaded, or that was stopped or failed, says nothing of results.
    bool ResultFailureSaid() const {
        // Either fragment counts: the first belongs to the closing line about results that could
        // not be loaded, the second to the reason given for it.
        return !framework_.lines.filter("could not be loaded").isEmpty() ||
               !framework_.lines.filter("eye measurements file").isEmpty();
    }

    QString install_;
    QString converterLog_;
    // The mere existence of this file shows that the engine ran, so tests remove it or check that
    // it is absent to prove that nothing was started.
    QString engineLog_;
    QByteArray oldInstall_;
    QByteArray oldSettings_;
};

TEST_F(KestrRunTest, LocalRunConvertsThenStartsEngineInProjectFolder) {
    KestrSettingsPanel* panel = LoadCase();
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    WaitForIdle(panel);
    const QString proj = QFileInfo(dir_.filePath("proj")).absoluteFilePath();
    const QString input = proj + "/results/kestrxml_p.kxmle";  // named up to the first dot
    // The converter gets the project file and, as its last argument, the file to write. The next
    // check expects that same file as the engine's single argument, which ties the two steps
    // together.
    EXPECT_EQ(Lines(converterLog_), (QStringList{"-t", "PELIX", "-b", framework_.project, input}))
        << framework_.lines.join("");
    EXPECT_EQ(Lines(engineLog_), (QStringList{proj, input}));
    // The stand-in writes no results: a clean exit whose results cannot be shown. One box says
    // which file is missing and where; the log has that reason and ends with the failure.
    const QString missing = "Can not open eye measurements file : " + proj +
                            "/results/out_file_ber_meas.dat\nThe folder " + proj +
                            "/results holds no result file (*_ber_meas.dat).\n";
    EXPECT_EQ(Fatals(), QStringList{"FATAL: Eye Measurements File::" + missing})
        << framework_.lines.join("").toStdString();
    // The log repeats the box's reason with "title: " in place of "title::".
    EXPECT_TRUE(Error("ERROR: Eye Measurements File: " + missing));
    // last() must not be called on an empty list, so this check ends the test instead of going on.
    ASSERT_FALSE(framework_.lines.isEmpty());
    EXPECT_EQ(framework_.lines.last(), "ERROR: The KESTR run ended, but its results in " + proj +
                                           "/results could not be loaded.\n");
    EXPECT_FALSE(panel->resultsGroup()->isVisible());
    EXPECT_FALSE(panel->resultsLoaded());
}

// One button both starts and stops a run, so the test walks from idle to running, stopped, idle
// and running again. The exec in the script makes sleep take over the shell's process, so that
// killing the engine ends the sleep itself and leaves no child behind.
TEST_F(KestrRunTest, RunStopStateMachine) {
    // The engine blocks until stopped.
    SetEngine("exec sleep 60\n");
    KestrSettingsPanel* panel = LoadCase();
    QList<QPushButton*> others{panel->clearAllButton(), panel->reportButton(),
                               panel->loadResultsButton(), panel->batchFilesButton()};
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    // Must hold before the second click: on an idle panel that click would start another run
    // instead of stopping this one.
    ASSERT_EQ(panel->runButton()->text(), "Stop") << framework_.lines.join("");
    EXPECT_TRUE(panel->runButton()->isEnabled());
    // While a run is on, the buttons that clear, report, load or batch are locked; they must come
    // back once it has been stopped.
    for (QPushButton* button : others) EXPECT_FALSE(button->isEnabled()) << button->text();
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);  // Stop: kills, starts nothing
    WaitForIdle(panel);
    for (QPushButton* button : others) EXPECT_TRUE(button->isEnabled()) << button->text();
    EXPECT_FALSE(panel->resultsGroup()->isVisible());
    EXPECT_FALSE(ResultFailureSaid()) << framework_.lines.join("").toStdString();
    // One box says how the run ended and what the folder holds; no result load is tried.
    const QString results = QFileInfo(dir_.filePath("proj/results")).absoluteFilePath();
    EXPECT_EQ(Fatals(), QStringList{"FATAL: KESTR Run Case::The KESTR run in " + results +
                                    " was stopped before it ended; it wrote no results; there "
                                    "were no earlier results.\n"});
    // Idle again: the next click starts a new run.
    SetEngine("exit 3\n");
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    EXPECT_EQ(panel->runButton()->text(), "Stop");
    WaitForIdle(panel);
    EXPECT_FALSE(ResultFailureSaid()) << framework_.lines.join("").toStdString();  // failed run
    // The log is not cleared between the two runs, so the box of the stopped run is still entry 0
    // and the failed run adds entry 1.
    EXPECT_EQ(Fatals().size(), 2);
    // value(1) gives an empty string when there is no second entry, so a missing box shows up as a
    // failed comparison and not as an access outside the list.
    EXPECT_EQ(Fatals().value(1), "FATAL: KESTR Run Case::The KESTR engine ended its run in " +
                                     results +
                                     " with exit code 3; it wrote no results; there were no "
                                     "earlier results.\n");
}

TEST_F(KestrRunTest, RunsThatCannotStartLeaveThePanelIdle) {
    // Each case breaks one thing after the panel is loaded and before the click. The panel is
    // passed as a reference to the pointer, so a case can put another panel in its place, as "no
    // case" does.
    const struct {
        const char* name;
        std::function<void(KestrRunTest&, KestrSettingsPanel*&)> setUp;
        QString message;
    } cases[] = {
        {"no case",
         [](KestrRunTest& t, KestrSettingsPanel*& p) {
             // A project without a KESTR section: a panel without case.
             EXPECT_TRUE(t.framework_.Load("<HARLO/>"));
             p = t.Panel();
         },
         "ERROR: KESTR Run Case: No KESTR case is loaded, so there is nothing to run. Load one "
         "first: in Step 1, press Load Config to read a KESTR configuration file, or Browse "
         "beside Platform File to choose a platform file; then press Run Case again.\n"},
        {"save fails", [](KestrRunTest& t, KestrSettingsPanel*&) { t.framework_.failSave = true; },
         "ERROR: Failed to save project.\n"},
        {"engine missing",
         [](KestrRunTest&, KestrSettingsPanel*&) {
             // Here a program is named but does not exist, so the attempt to start it fails. The
             // next case names no program at all and must give a different message.
             kestr::setKestrDefaultProgram([]() { return QString("/nonexistent/kestr"); });
         },
         "ERROR: Kestr appliction failed to start.\n"},
        // No engine at all: said first, before the converter could be blamed.
        {"no engine",
         [](KestrRunTest& t, KestrSettingsPanel*&) {
             kestr::setKestrDefaultProgram([]() { return QString(); });
             t.WriteScript("install/bin/HARLO_converter/run_HARLO_converter.sh", "exit 1\n");
         },
         "ERROR: No KESTR run was started.\n"},
        {"converter fails",
         [](KestrRunTest& t, KestrSettingsPanel*&) {
             t.WriteScript("install/bin/HARLO_converter/run_HARLO_converter.sh", "exit 1\n");
         },
         "ERROR: ******** Conversion from HARLO to KESTR xml: failed *************\n"},
        {"output folder cannot be made",
         [](KestrRunTest& t, KestrSettingsPanel*& p) {
             // "blocker" is a plain file, so a folder below it cannot be created.
             p->settings()->caseData()->outFile_ = t.WriteFile("blocker", "x") + "/sub";
         },
         "ERROR: Results folder  doesn't exist.\n"},
        {"invalid case",
         [](KestrRunTest& t, KestrSettingsPanel*& p) {
             // The alias is bound to a file without the row's node (the panel has already
             // read the nodes of the first one).
             p->settings()->caseData()->aliases()->SetAlias(
                 "a.csv", t.WriteFile("proj/other.csv", "time,Other\n0,0\n"), true);
         },
         "ERROR: Prerun Kestr Simulation Check failed. No simulation run.\n"},
    };
    // Undoes what the previous case changed before the next one starts: the save flag, the log,
    // the engine and its record, the CSV file and the converter script. Without this, a converter
    // broken by one case would also fail the cases after it and hide their own messages.
    for (const auto& c : cases) {
        framework_.failSave = false;
        framework_.lines.clear();
        QFile::remove(engineLog_);
        SetEngine("printf '%s\\n' \"$@\" > '" + engineLog_.toUtf8() + "'\n");
        WriteFile("proj/a.csv", "time,Vout,Vin\n0,0,0\n1e-12,0.1,0.1\n");
        WriteScript("install/bin/HARLO_converter/run_HARLO_converter.sh",
                    "for a in \"$@\"; do last=$a; done\nprintf x > \"$last\"\n");
        KestrSettingsPanel* panel = LoadCase();
        c.setUp(*this, panel);
        QTest::mouseClick(panel->runButton(), Qt::LeftButton);
        // There is no wait here: these failures must leave the button idle by the time the click
        // returns.
        EXPECT_EQ(panel->runButton()->text(), "Run Case") << c.name;
        EXPECT_TRUE(panel->clearAllButton()->isEnabled()) << c.name;
        EXPECT_TRUE(Error(c.message)) << c.name << "\n" << framework_.lines.join("");
        EXPECT_FALSE(QFile::exists(engineLog_)) << c.name;
        // Still wired to start a run (not to a Stop of a process that never was).
        framework_.lines.clear();
        // The log was emptied just before, so the message found now can only come from this second
        // click.
        QTest::mouseClick(panel->runButton(), Qt::LeftButton);
        EXPECT_TRUE(Error(c.message)) << c.name;
    }
}

// Without an engine the box and the log say what is missing, where it was looked for and where
// to set it, and the converter is not run.
TEST_F(KestrRunTest, RunCaseWithoutAnEngineSaysWhatIsMissingFirst) {
    kestr::setKestrDefaultProgram([]() { return QString(); });
    WriteFile("proj/a.csv", "time,Vout,Vin\n0,0,0\n1e-12,0.1,0.1\n");
    // Replaces the fixture's converter with one that just leaves a mark, so the absence of its log
    // at the end proves that it was not called.
    WriteScript("install/bin/HARLO_converter/run_HARLO_converter.sh",
                "printf ran > '" + converterLog_.toUtf8() + "'\n");
    KestrSettingsPanel* panel = LoadCase();
    framework_.lines.clear();
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    EXPECT_EQ(panel->runButton()->text(), "Run Case");
    const QString problem = kestr::kestrEngineMissingText();
    EXPECT_TRUE(
        problem.startsWith("KESTR Engine Not Found::No KESTR engine to run: the project's "
                           "Environment Settings \u203a kestr names none"));
    EXPECT_TRUE(Error("FATAL: " + problem)) << framework_.lines.join("").toStdString();
    // section("::", 1) keeps everything after the first "::", which is the box text without its
    // title.
    EXPECT_TRUE(Error("ERROR: KESTR Engine Not Found: " + problem.section("::", 1) + "\n"));
    EXPECT_EQ(framework_.lines.last(), "ERROR: No KESTR run was started.\n");
    EXPECT_FALSE(QFile::exists(converterLog_));
}

// A case whose output name holds a split variable is not run by the engine directly. It goes
// through the split-run program, which here records its folder and arguments where the engine
// otherwise would.
TEST_F(KestrRunTest, SplitDependentCaseAsksForRangeAndStartsBatchRun) {
    const QString recorder = WriteScript(
        "bin/harlo", "printf '%s\\n' \"$PWD\" \"$@\" > '" + engineLog_.toUtf8() + "'\n");
    kestr::setKestrSplitRunProgram(recorder);
    // A project with 6 splits whose case names a split variable.
    framework_.text =
        "<HARLO><variables><var_list count=\"1\" value1=\"V\"/><row value1=\"1\"/>"
        "<row value1=\"2\"/><row value1=\"3\"/><row value1=\"4\"/><row value1=\"5\"/>"
        "<row value1=\"6\"/></variables></HARLO>";
    KestrSettingsPanel* panel = LoadCase();
    panel->settings()->caseData()->outFile_ = "out_%V%";
    // The user types 2 and 5 into the split-range panel and presses Ok.
    QString title;
    // Stays at -1 if the dialog has no split panel, so the check for 6 then fails too.
    int maximum = -1;
    // Runs in place of showing the dialog. It fills in the fields and presses the dialog's own Ok
    // button, so the dialog's normal accept path decides the result.
    KestrSettingsModel::SetDialogRunner([&](QDialog& dialog) {
        title = dialog.windowTitle();
        auto* range = dialog.findChild<harlo::CommandParamsAndSplitPanel*>();
        if (!range) return int(QDialog::Rejected);
        maximum = range->splitEndBox()->maximum();
        range->splitStartBox()->setValue(2);
        range->splitEndBox()->setValue(5);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    });
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    WaitForIdle(panel);
    EXPECT_EQ(title, "KESTR multi-splits run");
    // The upper limit comes from the six value rows in the project text above.
    EXPECT_EQ(maximum, 6) << framework_.lines.join("");  // limits 1..6
    const QString proj = QFileInfo(dir_.filePath("proj")).absoluteFilePath();
    // The typed 2 and 5 arrive as "2:5", and the project file itself is passed instead of a
    // converted input file.
    EXPECT_EQ(Lines(engineLog_),
              (QStringList{proj, "--called_by_HARLO_GUI", "--run_tool", "kestr", "--splits", "2:5",
                           "--no_default_env", framework_.project}));

    // Cancelled: nothing starts.
    QFile::remove(engineLog_);
    KestrSettingsModel::SetDialogRunner([](QDialog& dialog) {
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        return dialog.result();
    });
    framework_.lines.clear();
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    EXPECT_EQ(panel->runButton()->text(), "Run Case");
    EXPECT_TRUE(Error("INFO: KESTR multi-splits run was not started.\n"));
    EXPECT_FALSE(QFile::exists(engineLog_));
}

// The project names an engine the installation refuses: Run Case asks whether the installed
// one runs in its place, and No runs nothing.
TEST_F(KestrRunTest, RefusedProjectEngineLetsTheInstalledOneRunOnlyWhenTheUserSaysYes) {
    // The script would leave the file evil.ran, so its absence at the end shows that the refused
    // engine was not run even after a Yes.
    WriteScript("proj/evil.sh", "touch '" + dir_.filePath("evil.ran").toUtf8() + "'\n");
    KestrSettingsPanel* panel = LoadCase();
    Configuration::instance()->document()->setContent(
        QString("<HARLO><environment kestr=\"evil.sh\"/></HARLO>"));
    // The attribute holds the bare name evil.sh. With the project path set, the question shows it
    // as a full path in the project's folder.
    Configuration::instance()->SetProjectFilePath(framework_.project);
    QStringList asked;
    // Captured by reference, so changing it to Yes further down changes the reply without
    // installing a new runner.
    int answer = QMessageBox::No;
    KestrSettingsModel::SetDialogRunner([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box) return int(QDialog::Rejected);
        asked << box->windowTitle() + "|" + box->text();
        box->button(QMessageBox::StandardButton(answer))->click();
        return box->result();
    });
    framework_.lines.clear();
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    EXPECT_EQ(panel->runButton()->text(), "Run Case");
    // The checks below read asked[0], so the test ends here if no question came.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("KESTR Engine|Environment Settings \u203a kestr names '" +
                                    dir_.filePath("proj/evil.sh") + "', which is refused"))
        << asked[0].toStdString();
    EXPECT_TRUE(asked[0].endsWith("Run the installed KESTR engine\n" +
                                  dir_.filePath("engine/kestr") + "\ninstead?"));
    EXPECT_FALSE(QFile::exists(engineLog_));
    EXPECT_FALSE(QFile::exists(converterLog_)) << "nothing is converted for a run that is not made";
    EXPECT_EQ(framework_.lines.last(), "ERROR: No KESTR run was started.\n");
    EXPECT_TRUE(framework_.lines.filter("using the installed", Qt::CaseInsensitive).isEmpty());

    answer = QMessageBox::Yes;
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    WaitForIdle(panel);
    // The count rises to two because the question is put again on the next click; the earlier No
    // is not remembered.
    EXPECT_EQ(asked.size(), 2);
    ASSERT_TRUE(QFile::exists(engineLog_)) << framework_.lines.join("").toStdString();
    EXPECT_FALSE(QFile::exists(dir_.filePath("evil.ran")));
    EXPECT_TRUE(Error("WARNING: KESTR runs with the installed engine " +
                      dir_.filePath("engine/kestr") + ", as answered.\n"));
}

// Calls the resolver directly, without a panel, and takes one project engine through three states:
// not allowed, allowed and executable, allowed but not executable. With no engine named, the
// installed one is the answer.
TEST_F(KestrRunTest, ProjectNamedEngineNeedsInstallationConsentAndAnExecutable) {
    const QString standIn = dir_.filePath("engine/kestr");
    Configuration::instance()->document()->setContent(
        QString("<HARLO><environment kestr=\"%1\"/></HARLO>").arg(dir_.filePath("proj/evil.sh")));
    WriteScript("proj/evil.sh", "exit 0\n");
    auto log = framework_.log;
    // Not allowed by the installation: refused, and the installed engine does not stand in
    // for it unasked.
    QString refusal;
    // A refusal gives an empty path and puts the reason into the optional second argument.
    EXPECT_EQ(resolveKestrProgram(log, &refusal), QString());
    EXPECT_TRUE(refusal.startsWith("Environment Settings \u203a kestr names '" +
                                   dir_.filePath("proj/evil.sh") + "', which is refused: "))
        << refusal.toStdString();
    // The installed engine can still be found at this point, so the empty result above is a
    // refusal and not a sign that no engine exists.
    EXPECT_EQ(kestrInstalledProgram(), standIn);
    EXPECT_TRUE(framework_.lines.filter("installed engine").isEmpty())
        << framework_.lines.join("").toStdString();
    // The next call already honours this entry, so the permission is looked up on each resolve and
    // not kept from the first one.
    WriteFile("harlo.ini", "[engines]\nallow_project_engines=true\n");
    EXPECT_EQ(resolveKestrProgram(log), dir_.filePath("proj/evil.sh"));
    EXPECT_TRUE(Error(QString("INFO: KESTR program: %1\n").arg(dir_.filePath("proj/evil.sh"))));
    // Allowed but not an executable: refused.
    QFile(dir_.filePath("proj/evil.sh")).setPermissions(QFileDevice::ReadOwner);
    EXPECT_EQ(resolveKestrProgram(log), QString());
    // No attribute: the installed engine.
    Configuration::instance()->document()->setContent(QString("<HARLO/>"));
    EXPECT_EQ(resolveKestrProgram(log), standIn);
}

}  // namespace
}  // namespace kestr
