// The engines as a user meets them in the window the program makes: "Set Default" writes the
// installation's engine, and Simulate and KESTR's split runs then reach it; with no engine
// installed, Simulate says what is missing, where it was looked for and where to set it. The
// engines are stand-in scripts in the folder the installation settings name.
#include "JourneyFixture.h"

#include "engine_runs/widgets/CommandParamsAndSplitPanel.h"
#include "engine_runs/widgets/SimulationInputDialog.h"
#include "kestr/KestrEarlierResults.h"
#include "kestr/plugin/KestrEngineLaunch.h"
#include "kestr/plugin/KestrSettingsModel.h"
#include "kestr/plugin/KestrSettingsPanel.h"
#include "mainwindow/ResultsTab.h"
#include "mainwindow/RunWindowPrompts.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/CriticalMessagePresenter.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSpinBox>
#include <QTextBlock>
#include <QTreeWidget>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "QStringPrinter.h"

namespace journey {
namespace {

// Accepts the range dialog with split 1 and column 1.
class OneRunPrompts : public harlo::RunWindowPrompts {
public:
    int ExecRangeDialog(SimulationInputDialog* dialog) override {
        for (const char* name : {"splitMin", "splitMax", "colMin", "colMax"})
            if (auto* box = dialog->findChild<QSpinBox*>(name)) box->setValue(1);
        return QDialog::Accepted;
    }
    void ShowInformation(QWidget*, const QString&, const QString&) override {}
    bool AskRunProjectEngine(QWidget*, const QString& program, const QString&) override {
        engineQuestions << program;
        return false;
    }
    bool AskRunProjectRuntimeFolder(QWidget*, const QString& program,
                                    const QString& folder) override {
        runtimeQuestions << program + "|" + folder;
        return runtimeAnswer;
    }
    bool AskPrecision(QWidget*, int&) override { return false; }
    QStringList engineQuestions;
    QStringList runtimeQuestions;
    bool runtimeAnswer = false;
};

// Critical boxes are recorded; under Xvfb (HARLO_SHOT_DIR) the real box is shown and kept as a
// picture before it is closed.
class ShotWindowPrompts : public ScriptedWindowPrompts {
public:
    void ShowCritical(QWidget* parent, const QString& title, const QString& text) override {
        ScriptedWindowPrompts::ShowCritical(parent, title, text);
        const QString folder = qEnvironmentVariable("HARLO_SHOT_DIR");
        if (folder.isEmpty()) return;
        const QString name = shotName;
        QTimer::singleShot(300, [folder, name] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->grab().save(folder + "/" + name + ".png");
                box->close();
            }
        });
        harlo::QMessageBoxPresenter().ShowCritical(parent, title, text);
    }
    QString shotName = QStringLiteral("simulate_without_engine_box");
};

// A link that passes the local pre-run checks; its environment names no engine yet.
QString LinkText(const QString& results) {
    return QStringLiteral(
               "<HARLO columns=\"1\" rows=\"1\">"
               "<environment veldra=\"\" dovel=\"\" kestr=\"\" veldra_workdir=\"work\"/>"
               "<settings><simulation tool_scope=\"veldra\">"
               "<param name=\"Steps per UI\" gui_index=\"19\"><column no=\"1\" "
               "value=\"32\"/></param>"
               "<param name=\"Impulse response step size\" gui_index=\"18\"><column no=\"1\" "
               "value=\"1e-12\"/></param>"
               "<param name=\"RX equalisation\" gui_index=\"140\"><column no=\"1\" "
               "value=\"analytical\"/></param></simulation>"
               "<outputs tool_scope=\"veldra\">"
               "<param name=\"Results path\" gui_index=\"400\"><column no=\"1\" value=\"%1\"/>"
               "</param>"
               "<param name=\"Result file hierarchy\"><column no=\"1\" value=\"flat results\"/>"
               "</param></outputs></settings>"
               "<topology name=\"link\">"
               "<component name=\"TX\" type=\"TX\" previous=\"-1\" next=\"RX\" xloc=\"40\" "
               "yloc=\"80\" tool_scope=\"veldra\" user_profile=\"2\"/>"
               "<component name=\"RX\" type=\"RX\" previous=\"TX\" next=\"-1\" xloc=\"200\" "
               "yloc=\"80\" tool_scope=\"veldra\" user_profile=\"2\"/></topology>"
               "<variables><var_list count=\"1\" value1=\"length\"/><row value1=\"50\"/>"
               "</variables></HARLO>")
        .arg(results.toHtmlEscaped());
}

class EngineJourney : public WorkbenchJourney {
protected:
    // The shipped KESTR example's platform and step files, with an empty results folder.
    void CopyKestrExampleData() {
        const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
        ASSERT_TRUE(QDir().mkpath(folder_.filePath("kestr/results")));
        for (const char* file : {"kestr/ddr_platform.xml", "kestr/dq_byte0_steps.csv"})
            ASSERT_TRUE(QFile::copy(examples + "/" + file, folder_.filePath(file)));
    }
    // Clicks the KESTR tab as the user does and answers the panel it shows.
    void ShowKestrPage(kestr::KestrSettingsPanel** panel) {
        ASSERT_TRUE(ClickTab(window_->form()->PluginViewTabs, "KESTR"));
        QCoreApplication::processEvents();
        for (auto* shown : window_->findChildren<kestr::KestrSettingsPanel*>())
            if (shown->isVisible()) *panel = shown;
        ASSERT_NE(*panel, nullptr);
    }
    // Opens the shipped KESTR example, presses Run Case and waits for the panel to be idle;
    // the boxes shown meanwhile, one a line.
    void RunKestrExampleCase(QString* shown) {
        OpenWithMenu(ExampleText("kestr_link.harlo"), "kestr_link.harloe");
        kestr::KestrSettingsPanel* panel = nullptr;
        ASSERT_NO_FATAL_FAILURE(ShowKestrPage(&panel));
        QTest::mouseClick(panel->runButton(), Qt::LeftButton);
        ASSERT_TRUE(SpinUntil([&] { return panel->runButton()->text() == "Run Case"; }));
        *shown = (prompts_->messages + prompts_->criticals).join("\n");
    }
    void SetUp() override {
        ASSERT_TRUE(site_.Install());
        prompts_ = std::make_shared<ShotWindowPrompts>();
        MainWindow::SetRunWindowPrompts(runPrompts_);
        ResultsTab::SetWarningPresenter([](QWidget*, const QString&, const QString&) {});
        WorkbenchJourney::SetUp();
    }
    void TearDown() override {
        WorkbenchJourney::TearDown();
        kestr::KestrSettingsModel::SetDialogRunner({});
        MainWindow::SetRunWindowPrompts({});
        ResultsTab::SetWarningPresenter({});
    }
    // The installation's engine: records its arguments.
    QString InstallEngine() {
        return site_.InstallVeldraEngine("printf '%s\\n' \"$@\" >> \"$0.args\"\nexit 0\n");
    }
    QStringList EngineArguments() const {
        QFile file(site_.filePath("engines/run_tarsa.py.args"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString Environment(const QString& name) const {
        return Configuration::instance()->environmentAttribute(name);
    }
    // The last line of the log pane that holds text, and its colour.
    std::pair<QString, QColor> LastLogLine() const {
        QTextDocument* document = window_->form()->messageBox->document();
        for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous()) {
            if (block.text().trimmed().isEmpty()) continue;
            return {block.text(), block.begin().fragment().charFormat().foreground().color()};
        }
        return {};
    }

    EngineSite site_;
    std::shared_ptr<OneRunPrompts> runPrompts_ = std::make_shared<OneRunPrompts>();
};

// What Set Default writes (a launcher alone) is what Simulate runs, without asking.
TEST_F(EngineJourney, SimulateAfterSetDefaultReachesTheInstalledEngine) {
    const QString engine = InstallEngine();
    OpenWithMenu(LinkText(folder_.filePath("results")), "link.harloe");
    PressSetDefault();
    EXPECT_EQ(Environment("veldra"), QFileInfo(engine).canonicalFilePath());

    window_->simulateAction()->trigger();
    ASSERT_TRUE(SpinUntil([&] { return EngineArguments().size() == 3; }))
        << LogText().toStdString() << prompts_->criticals.join("\n").toStdString();
    EXPECT_EQ(EngineArguments().mid(1), (QStringList{"1:1", "1:1"}));
    EXPECT_TRUE(runPrompts_->engineQuestions.isEmpty());
    EXPECT_TRUE(prompts_->criticals.isEmpty()) << prompts_->criticals.join("\n").toStdString();
}

// A split value still being typed when the user presses Simulate is the value of the project the
// run writes and hands to the engine.
TEST_F(EngineJourney, SimulateTakesTheValueStillBeingTyped) {
    InstallEngine();
    const QString path = OpenWithMenu(LinkText(folder_.filePath("results")), "typed_run.harloe");
    PressSetDefault();
    ASSERT_TRUE(ClickTab(window_->form()->OptionTabs, "Variables"));
    TypeWithoutEnter(SplitTable(), Cell(SplitTable(), "length", 1), "77");
    ClickSimulate();
    ASSERT_TRUE(SpinUntil([&] { return EngineArguments().size() == 3; }))
        << LogText().toStdString() << prompts_->criticals.join("\n").toStdString();
    EXPECT_EQ(ReadSaved(path)
                  .documentElement()
                  .firstChildElement("variables")
                  .firstChildElement("row")
                  .attribute("value1"),
              "77");
}

// Every shipped project, beside the shipped channel and model files, passes its pre-run checks
// and runs the installation's engine after Set Default. The channel builder's link has no
// channel until it is synthesised, and says so.
TEST_F(EngineJourney, ShippedProjectsPassTheirChecksAndRunTheInstalledEngine) {
    InstallEngine();
    const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
    for (const char* sub : {"channels", "models"}) {
        ASSERT_TRUE(QDir().mkpath(folder_.filePath(sub)));
        for (const QString& file : QDir(examples + "/" + sub).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(examples + "/" + sub + "/" + file,
                                    folder_.filePath(QString(sub) + "/" + file)));
    }
    const struct {
        const char* example;
        bool runs;
        QString box;
    } cases[] = {
        {"short_link.harlo", true, {}},
        {"repeater_link.harlo", true, {}},
        {"kestr_link.harlo", true, {}},
        {"channel_builder_link.harlo", false,
         "Data Insertion Loss File Not Found|Data insertion loss file  in Data Channel is not "
         "accessible"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        QFile::remove(site_.filePath("engines/run_tarsa.py.args"));
        prompts_->criticals.clear();
        prompts_->messages.clear();
        OpenWithMenu(ExampleText(c.example), QString(c.example) + "e");
        ASSERT_NO_FATAL_FAILURE(PressSetDefault());
        ASSERT_NO_FATAL_FAILURE(ClickSimulate());
        ASSERT_TRUE(SpinUntil([&] { return window_->simulateAction()->isEnabled(); }));
        EXPECT_TRUE(prompts_->criticals.isEmpty()) << prompts_->criticals.join("\n").toStdString();
        EXPECT_EQ(prompts_->messages.join("\n"), c.box);
        const QStringList ranges = c.runs ? QStringList{"1:1", "1:1"} : QStringList();
        EXPECT_EQ(EngineArguments().mid(1), ranges) << LogText().toStdString();
        KeepShot(window_, QStringLiteral("simulate_%1").arg(QFileInfo(c.example).baseName()));
    }
}

// No engine installed: the box and the log say which program is missing, where it was looked
// for and where to set it; the log ends with a red line saying that nothing runs.
TEST_F(EngineJourney, SimulateWithoutAnEngineSaysWhatIsMissingAndWhere) {
    OpenWithMenu(LinkText(folder_.filePath("results")), "link.harloe");
    PressSetDefault();
    EXPECT_EQ(Environment("veldra"), "");

    window_->simulateAction()->trigger();
    ASSERT_TRUE(SpinUntil([&] { return window_->simulateAction()->isEnabled(); }));
    const QString where =
        "the installation's engine folder " + site_.filePath("engines") + " holds no run_tarsa.py";
    ASSERT_EQ(prompts_->criticals.size(), 1) << LogText().toStdString();
    const QString box = prompts_->criticals.first();
    EXPECT_TRUE(
        box.startsWith("VELDRA Engine Not Found|No Veldra engine is set for this project: "
                       "Environment Settings \u203a veldra is empty"))
        << box.toStdString();
    EXPECT_TRUE(box.contains(where)) << box.toStdString();
    EXPECT_TRUE(LogText().contains("VELDRA Engine Not Found: No Veldra engine is set"))
        << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(where)) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains("/..")) << LogText().toStdString();
    const auto [line, colour] = LastLogLine();
    EXPECT_EQ(line, "No simulation was started.");
    EXPECT_EQ(colour, QColor(Qt::red));
    KeepShot(window_, "simulate_without_engine_log");
    EXPECT_FALSE(QFile::exists(site_.filePath("engines/run_tarsa.py.args")));
}

// The shipped KESTR example with a case that depends on the split: after Set Default its split
// run (this program in batch mode, with the project's engines) runs the installed engine.
TEST_F(EngineJourney, KestrSplitRunOfTheShippedExampleRunsTheInstalledEngine) {
    InstallEngine();
    ASSERT_NO_FATAL_FAILURE(CopyKestrExampleData());
    QString text = ExampleText("kestr_link.harlo");
    // Each split writes its own results.
    text.replace("OUT_FILE kestr/results/out_file", "OUT_FILE kestr/results/out_%length%");
    const QString project = OpenWithMenu(text, "kestr_link.harloe");
    PressSetDefault();
    ASSERT_FALSE(Environment("kestr").isEmpty());

    kestr::setKestrSplitRunProgram(QStringLiteral(HARLO_PROGRAM));
    kestr::KestrSettingsModel::SetDialogRunner([](QDialog& dialog) {
        auto* range = dialog.findChild<harlo::CommandParamsAndSplitPanel*>();
        if (!range) return int(QDialog::Rejected);
        range->splitStartBox()->setValue(2);
        range->splitEndBox()->setValue(2);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    });
    kestr::KestrSettingsPanel* panel = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowKestrPage(&panel));
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    const bool ended = SpinUntil(
        [&] { return panel->runButton()->text() == "Run Case" && panel->isEnabled(); }, 60000);
    kestr::setKestrSplitRunProgram(QString());
    kestr::KestrSettingsModel::SetDialogRunner({});
    ASSERT_TRUE(ended) << LogText().toStdString();
    const QStringList ran = EngineArguments();
    ASSERT_EQ(ran.size(), 1) << LogText().toStdString();
    EXPECT_TRUE(ran.first().endsWith("_2.kxmle")) << ran.first().toStdString();
    EXPECT_FALSE(LogText().contains("not allowed")) << LogText().toStdString();
    EXPECT_TRUE(QFileInfo(project).isFile());
}

// Set Default takes from the installation what it has: an entry it has no program for keeps
// the project's own (the example's scripts beside it), and the log says which were set and which
// were kept and why.
TEST_F(EngineJourney, SetDefaultKeepsTheEntriesTheInstallationHasNothingFor) {
    const QString path = OpenWithMenu(ExampleText("short_link.harlo"), "link.harloe");
    const auto entries = [this] {
        return QStringList{Environment("veldra"), Environment("dovel"), Environment("kestr")};
    };
    const QStringList own{"veldra_run.sh", "dovel_run.sh", "kestr_run.sh"};
    ASSERT_EQ(entries(), own);
    const QString noTarsa = "the installation has no run_tarsa.py in " + site_.filePath("engines");
    const QString noDovel =
        "KAVRO kept as \"dovel_run.sh\" (the installation names no engine "
        "folder)";

    PressSetDefault();
    KeepShot(window_, "set_default_without_engines");
    EXPECT_EQ(entries(), own);
    EXPECT_TRUE(LogText().contains("Default environment: veldra kept as \"veldra_run.sh\" (" +
                                   noTarsa + "); " + noDovel +
                                   "; kestr kept as \"kestr_run.sh\" (" + noTarsa + ")."))
        << LogText().toStdString();
    SaveWithKeys();
    const QDomElement saved = ReadSaved(path).documentElement().firstChildElement("environment");
    EXPECT_EQ(QStringList(
                  {saved.attribute("veldra"), saved.attribute("dovel"), saved.attribute("kestr")}),
              own);

    const QString engine = QFileInfo(InstallEngine()).canonicalFilePath();
    PressSetDefault();
    EXPECT_EQ(entries(), QStringList({engine, "dovel_run.sh", engine}));
    EXPECT_TRUE(LogText().contains("Default environment: set veldra = " + engine +
                                   ", kestr = " + engine + ". " + noDovel + "."))
        << LogText().toStdString();
}

// The runtime folder a project hands the installation's engine is asked about, as the engine
// itself would be; the window reads "launcher  folder" (runs of blanks) as a batch run does.
TEST_F(EngineJourney, AProjectsRuntimeFolderRunsOnlyWhenTheUserSaysYes) {
    const QString engine = InstallEngine();
    ASSERT_TRUE(QDir().mkpath(folder_.filePath("runtime")));
    const QString folder = folder_.filePath("runtime");
    QString text = LinkText(folder_.filePath("results"));
    text.replace("veldra=\"\"", "veldra=\"" + engine + "  " + folder + "\"");
    OpenWithMenu(text, "link.harloe");

    window_->simulateAction()->trigger();
    ASSERT_TRUE(SpinUntil([&] { return window_->simulateAction()->isEnabled(); }));
    EXPECT_EQ(runPrompts_->runtimeQuestions, QStringList{engine + "|" + folder});
    EXPECT_TRUE(runPrompts_->engineQuestions.isEmpty());
    EXPECT_TRUE(EngineArguments().isEmpty());
    EXPECT_TRUE(LogText().contains("The engine program '" + engine +
                                   "' was not run: the runtime "
                                   "folder '" +
                                   folder +
                                   "' named by the project is not the "
                                   "installation's (engines/host_runtime_dir)."))
        << LogText().toStdString();

    runPrompts_->runtimeAnswer = true;
    window_->simulateAction()->trigger();
    ASSERT_TRUE(SpinUntil([&] { return EngineArguments().size() == 4; }))
        << LogText().toStdString() << prompts_->criticals.join("\n").toStdString();
    EXPECT_EQ(EngineArguments().first(), QFileInfo(folder).canonicalFilePath());
    EXPECT_EQ(EngineArguments().mid(2), (QStringList{"1:1", "1:1"}));
    EXPECT_EQ(runPrompts_->runtimeQuestions.size(), 2);
}

// An engine but no converter: one box names the converter, where it was looked for and how to
// install it; the log ends saying that nothing runs.
TEST_F(EngineJourney, SimulateWithoutTheConverterShowsOneBoxThatNamesIt) {
    InstallEngine();
    OpenWithMenu(LinkText(folder_.filePath("results")), "link.harloe");
    PressSetDefault();
    const QByteArray previous = qgetenv("HARLO_INSTALL_DIR");
    qunsetenv("HARLO_INSTALL_DIR");
    static_cast<ShotWindowPrompts*>(prompts_.get())->shotName =
        QStringLiteral("simulate_without_converter_box");
    window_->simulateAction()->trigger();
    const bool ended = SpinUntil([&] { return window_->simulateAction()->isEnabled(); });
    qputenv("HARLO_INSTALL_DIR", previous);
    ASSERT_TRUE(ended);
    ASSERT_EQ(prompts_->criticals.size() + prompts_->messages.size(), 1)
        << (prompts_->criticals + prompts_->messages).join("\n").toStdString();
    ASSERT_EQ(prompts_->criticals.size(), 1);
    const QString installation = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
    EXPECT_EQ(prompts_->criticals.first(),
              "HARLO Converter Not Found|Failed to find HARLO_Converter application: "
              "bin/HARLO_converter/run_HARLO_converter.sh is not in the installation folder " +
                  installation + ", and HARLO_INSTALL_DIR is not set. Install the converter as " +
                  installation +
                  "/bin/HARLO_converter/run_HARLO_converter.sh, or set HARLO_INSTALL_DIR to a "
                  "folder that holds bin/HARLO_converter/run_HARLO_converter.sh.");
    EXPECT_EQ(LastLogLine().first, "No simulation was started.");
    EXPECT_FALSE(LogText().contains("Internal Error")) << LogText().toStdString();
    EXPECT_TRUE(EngineArguments().isEmpty());
}

// A shipped example names `veldra_run.sh`, which is not there: the box says where it was looked
// for and which setting names it.
TEST_F(EngineJourney, SimulateOnAShippedExampleSaysWhereItsEngineWasLookedFor) {
    for (const char* example : {"short_link.harlo", "kestr_link.harlo"}) {
        SCOPED_TRACE(example);
        static_cast<ShotWindowPrompts*>(prompts_.get())->shotName =
            QStringLiteral("simulate_example_without_engine_box");
        prompts_->criticals.clear();
        const QString project = OpenWithMenu(ExampleText(example), "example.harloe");
        window_->simulateAction()->trigger();
        ASSERT_TRUE(SpinUntil([&] { return window_->simulateAction()->isEnabled(); }));
        ASSERT_FALSE(prompts_->criticals.isEmpty()) << LogText().toStdString();
        const QString looked = QFileInfo(project).absolutePath() + "/veldra_run.sh";
        EXPECT_TRUE(prompts_->criticals.first().startsWith(
            "VELDRA Binary Not Found|veldra_run.sh is not accessible: Environment Settings "
            "\u203a veldra names it, and it was looked for as " +
            looked + "."))
            << prompts_->criticals.first().toStdString();
        EXPECT_TRUE(prompts_->criticals.first().contains("the installation's engine folder " +
                                                         site_.filePath("engines") +
                                                         " holds no run_tarsa.py"))
            << prompts_->criticals.first().toStdString();
        EXPECT_EQ(LastLogLine().first, "No simulation was started.");
    }
}

// The settings file HARLO_SETTINGS_FILE names is not there: the box of an engine not found says
// so, and so why the installation seemed to name no engine folder.
TEST_F(EngineJourney, AnEngineNotFoundBoxNamesTheUnusableSettingsFile) {
    const QString missing = site_.filePath("missing.ini");
    const struct {
        const char* road;
        bool kestr;
        QString box;
    } cases[] = {
        {"Simulate", false, "VELDRA Engine Not Found|No Veldra engine is set for this project"},
        {"KESTR Run Case", true, "KESTR Engine Not Found|No KESTR engine to run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        qputenv("HARLO_SETTINGS_FILE", missing.toLocal8Bit());
        prompts_->criticals.clear();
        prompts_->messages.clear();
        if (c.kestr) {
            ASSERT_NO_FATAL_FAILURE(CopyKestrExampleData());
            OpenWithMenu(ExampleText("kestr_link.harlo"), "kestr_link.harloe");
            kestr::KestrSettingsPanel* panel = nullptr;
            ASSERT_NO_FATAL_FAILURE(ShowKestrPage(&panel));
            QTest::mouseClick(panel->runButton(), Qt::LeftButton);
            ASSERT_TRUE(SpinUntil([&] { return panel->runButton()->text() == "Run Case"; }));
        } else {
            OpenWithMenu(LinkText(folder_.filePath("results")), "link.harloe");
            window_->simulateAction()->trigger();
            ASSERT_TRUE(SpinUntil([&] { return window_->simulateAction()->isEnabled(); }));
        }
        const QString shown = (prompts_->messages + prompts_->criticals).join("\n");
        EXPECT_TRUE(shown.contains(c.box)) << shown.toStdString() << LogText().toStdString();
        EXPECT_TRUE(
            shown.contains("the installation names no engine folder (setting "
                           "engines/veldra_scripts_dir). "))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains("The installation settings file " + missing +
                                   " named by HARLO_SETTINGS_FILE could not be used: it does not "
                                   "exist; every setting took its default."))
            << shown.toStdString();
    }
}

// The shipped KESTR example names an executable `kestr_run.sh` in the project folder: Run Case
// refuses it and the box says so and why, instead of asking to set exactly that.
TEST_F(EngineJourney, KestrRunCaseSaysWhyTheProjectsEngineIsRefused) {
    ASSERT_NO_FATAL_FAILURE(CopyKestrExampleData());
    const QString named = folder_.filePath("kestr_run.sh");
    {
        QFile script(named);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntouch \"$0.ran\"\n");
    }
    QFile(named).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    static_cast<ShotWindowPrompts*>(prompts_.get())->shotName =
        QStringLiteral("kestr_refused_engine_box");
    QString shown;
    ASSERT_NO_FATAL_FAILURE(RunKestrExampleCase(&shown));
    EXPECT_TRUE(
        shown.contains("KESTR Engine Not Found|No KESTR engine to run: Environment "
                       "Settings \u203a kestr names '" +
                       named +
                       "', which is refused: it "
                       "is not the installation's engine, and the installation does not "
                       "run engines a project names (engines/allow_project_engines)"))
        << shown.toStdString() << LogText().toStdString();
    EXPECT_FALSE(shown.contains("Set the engine's launch script")) << shown.toStdString();
    EXPECT_FALSE(QFile::exists(named + ".ran"));
    // There is no installed engine to use, and the log does not claim one.
    EXPECT_FALSE(LogText().contains("using the installed engine", Qt::CaseInsensitive))
        << LogText().toStdString();
}

// The project's engine is simply missing and no engine is installed: the box says to set the
// launch script or install the engine, and never to let the installation run project engines,
// whether that is on or off (it would not help).
TEST_F(EngineJourney, KestrMissingEngineBoxAdvisesOnlyWhatWouldHelp) {
    ASSERT_NO_FATAL_FAILURE(CopyKestrExampleData());
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        QSettings ini(site_.filePath("install.ini"), QSettings::IniFormat);
        ini.setValue("engines/allow_project_engines", allowed);
        ini.sync();
        prompts_->criticals.clear();
        prompts_->messages.clear();
        QString shown;
        ASSERT_NO_FATAL_FAILURE(RunKestrExampleCase(&shown));
        EXPECT_TRUE(
            shown.contains("KESTR Engine Not Found|No KESTR engine to run: Environment "
                           "Settings \u203a kestr names 'kestr_run.sh', a file that is "
                           "missing"))
            << shown.toStdString() << LogText().toStdString();
        EXPECT_TRUE(
            shown.contains("Set the engine's launch script under Environment Settings "
                           "\u203a kestr, or install the engine and press \"Set "
                           "Default\" there."))
            << shown.toStdString();
        EXPECT_FALSE(shown.contains("allow_project_engines")) << shown.toStdString();
    }
}

// The bytes of every file of a folder, by name.
QMap<QString, QByteArray> FolderBytes(const QString& folder) {
    QMap<QString, QByteArray> bytes;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(info.absoluteFilePath());
        bytes[info.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>";
    }
    return bytes;
}

// The shipped KESTR example with its results, opened as the user opens it; the question to
// switch to the installed environment is answered No, so the project keeps its own
// `kestr_run.sh`, which is missing. Run Case asks whether the installed engine runs in its
// place: No runs nothing; Yes runs it. A run that writes nothing leaves the shipped results byte
// for byte; one that writes some replaces those, keeps the others, and the log says which; one
// that writes all replaces all. No run leaves its engine input or a folder of kept files.
TEST_F(EngineJourney, KestrRunCaseAsksForTheInstalledEngineAndKeepsResultsItDoesNotReplace) {
    const QString engine = InstallEngine();
    const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
    ASSERT_TRUE(QDir().mkpath(folder_.filePath("kestr/results")));
    QStringList shippedResults;
    for (const QFileInfo& info : QDir(examples + "/kestr/results").entryInfoList(QDir::Files)) {
        ASSERT_TRUE(QFile::copy(info.absoluteFilePath(),
                                folder_.filePath("kestr/results/" + info.fileName())));
        shippedResults << info.fileName();
    }
    ASSERT_EQ(shippedResults.size(), 9);
    for (const char* file : {"kestr/ddr_platform.xml", "kestr/dq_byte0_steps.csv"})
        ASSERT_TRUE(QFile::copy(examples + "/" + file, folder_.filePath(file)));
    const QString results = QFileInfo(folder_.filePath("kestr/results")).canonicalFilePath();
    const QMap<QString, QByteArray> shipped = FolderBytes(results);

    OpenWithMenu(ExampleText("kestr_link.harlo"), "kestr_link.harloe");
    EXPECT_EQ(projectPrompts_->environmentQuestions, 1);
    ASSERT_EQ(Environment("kestr"), "kestr_run.sh");

    // The question is the real box; the user presses one of its buttons.
    QStringList questions;
    QMessageBox::StandardButton answer = QMessageBox::No;
    kestr::KestrSettingsModel::SetDialogRunner([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box) return int(QDialog::Rejected);
        questions << box->text();
        box->button(answer)->click();
        return box->result();
    });
    kestr::KestrSettingsPanel* panel = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowKestrPage(&panel));
    // Run Case as the user clicks it; done once the panel is idle and nothing is kept aside.
    const auto runCase = [&] {
        QTest::mouseClick(panel->runButton(), Qt::LeftButton);
        return SpinUntil([&] {
            return panel->runButton()->text() == "Run Case" &&
                   QDir(results)
                       .entryList({".harlo_earlier_results_*"}, QDir::Dirs | QDir::Hidden)
                       .isEmpty();
        });
    };

    ASSERT_TRUE(runCase());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(
        questions[0].contains("kestr names 'kestr_run.sh', a file that is missing: "
                              "there is no " +
                              folder_.filePath("kestr_run.sh") +
                              " (a relative launch script is looked for in the "
                              "project's folder " +
                              folder_.path() + ")"))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(engine)) << questions[0].toStdString();
    EXPECT_TRUE(EngineArguments().isEmpty());
    EXPECT_FALSE(LogText().contains("using the installed engine", Qt::CaseInsensitive))
        << LogText().toStdString();
    EXPECT_TRUE(LogText().contains("No KESTR run was started.")) << LogText().toStdString();
    EXPECT_EQ(FolderBytes(results), shipped);

    // Yes: the installed engine runs, and writes nothing.
    answer = QMessageBox::Yes;
    ASSERT_TRUE(runCase()) << LogText().toStdString();
    EXPECT_EQ(questions.size(), 2);
    ASSERT_EQ(EngineArguments().size(), 1) << LogText().toStdString();
    EXPECT_EQ(EngineArguments()[0], folder_.filePath("kestr/results/kestrxml_kestr_link.kxmle"));
    EXPECT_TRUE(LogText().contains("KESTR runs with the installed engine " + engine))
        << LogText().toStdString();
    // The engine input the run made is gone with the run.
    EXPECT_EQ(FolderBytes(results), shipped);
    EXPECT_TRUE(LogText().contains("The KESTR run wrote no results; the earlier results in " +
                                   results + " are back in place: " + shippedResults.join(", ") +
                                   "."))
        << LogText().toStdString();
    // The box says so, rather than that the folder holds no results.
    const QString boxes = prompts_->criticals.join('\n');
    EXPECT_TRUE(boxes.contains("KESTR Run Case|The KESTR run ended without writing results in " +
                               results + "; the earlier results there are back in place"))
        << boxes.toStdString();
    EXPECT_FALSE(boxes.contains("holds no result file")) << boxes.toStdString();

    // An engine that writes results: they replace the shipped ones.
    ASSERT_TRUE(QDir().mkpath(folder_.filePath("made")));
    QFile made(folder_.filePath("made/out_file_ber_meas.dat"));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("EYE_WIDTH,EYE_HEIGHT,TJ\n0.61,0.17,0.39\n0.52,0.12,0.47\n0.48,0.09,0.52\n");
    made.close();
    ASSERT_TRUE(QFile::copy(examples + "/kestr/results/out_file.eye_Vref.dat",
                            folder_.filePath("made/out_file.eye_Vref.dat")));
    QFile script(engine);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.args\"\ncp '" +
                 folder_.filePath("made").toUtf8() + "'/* \"$(dirname \"$1\")\"\n");
    script.close();
    ASSERT_TRUE(runCase()) << LogText().toStdString();
    EXPECT_EQ(EngineArguments().size(), 2);
    QMap<QString, QByteArray> some = FolderBytes(results);
    EXPECT_EQ(some.keys(), shipped.keys());
    EXPECT_TRUE(some["out_file_ber_meas.dat"].startsWith("EYE_WIDTH,EYE_HEIGHT,TJ\n0.61"));
    QStringList kept = shippedResults;
    for (const QString name : {"out_file.eye_Vref.dat", "out_file_ber_meas.dat"}) {
        kept.removeAll(name);
        some.remove(name);
    }
    QMap<QString, QByteArray> unreplaced = shipped;
    unreplaced.remove("out_file.eye_Vref.dat");
    unreplaced.remove("out_file_ber_meas.dat");
    EXPECT_EQ(some, unreplaced);
    EXPECT_TRUE(LogText().contains("The KESTR run replaced the earlier results in " + results +
                                   ": out_file.eye_Vref.dat, out_file_ber_meas.dat."))
        << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(
        "The earlier results in " + results +
        " that the KESTR run did not replace are back in place: " + kept.join(", ") + "."))
        << LogText().toStdString();
    EXPECT_TRUE(panel->resultsLoaded()) << LogText().toStdString();

    // An engine that writes all nine replaces all nine; each new file differs from the one
    // it replaces, so one kept by mistake shows.
    for (const QString& name : shippedResults) {
        QFile file(folder_.filePath("made/" + name));
        if (FolderBytes(folder_.filePath("made")).value(name, shipped[name]) != shipped[name])
            continue;
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(shipped[name] + "\n");
    }
    const QMap<QString, QByteArray> nine = FolderBytes(folder_.filePath("made"));
    ASSERT_EQ(nine.size(), 9);
    for (const QString& name : shippedResults)
        ASSERT_NE(nine[name], shipped[name]) << name.toStdString();
    ASSERT_TRUE(runCase()) << LogText().toStdString();
    EXPECT_EQ(EngineArguments().size(), 3);
    EXPECT_EQ(FolderBytes(results), nine);
    EXPECT_TRUE(LogText().contains("The KESTR run replaced the earlier results in " + results +
                                   ": " + shippedResults.join(", ") + "."))
        << LogText().toStdString();
}

// A KESTR run the user stops after it wrote one result, and one whose workbench was killed after
// it wrote another: each leaves in the results folder what the run wrote and, byte for byte,
// every earlier result it did not replace, and neither a folder of kept files nor its engine
// input.
TEST_F(EngineJourney, KilledKestrRunsLeaveExactlyTheEarlierResultsTheyDidNotReplace) {
    const QString engine = InstallEngine();
    ASSERT_NO_FATAL_FAILURE(CopyKestrExampleData());
    const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
    for (const QFileInfo& info : QDir(examples + "/kestr/results").entryInfoList(QDir::Files))
        ASSERT_TRUE(QFile::copy(info.absoluteFilePath(),
                                folder_.filePath("kestr/results/" + info.fileName())));
    const QString results = QFileInfo(folder_.filePath("kestr/results")).canonicalFilePath();
    QMap<QString, QByteArray> expected = FolderBytes(results);
    ASSERT_EQ(expected.size(), 9);
    OpenWithMenu(ExampleText("kestr_link.harlo"), "kestr_link.harloe");
    PressSetDefault();
    ASSERT_FALSE(Environment("kestr").isEmpty());
    kestr::KestrSettingsPanel* panel = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowKestrPage(&panel));
    const auto keepFolders = [&] {
        return QDir(results).entryList({".harlo_earlier_results_*"}, QDir::Dirs | QDir::Hidden);
    };

    // The engine writes one result, then waits on a pipe nobody writes until it is stopped.
    const QString fifo = folder_.filePath("never_written");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray written = "EYE_WIDTH,EYE_HEIGHT,TJ\n0.44,0.08,0.56\n";
    ASSERT_NE(written, expected["out_file_ber_meas.dat"]);
    ASSERT_TRUE(QDir().mkpath(folder_.filePath("made")));
    QFile made(folder_.filePath("made/out_file_ber_meas.dat"));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write(written);
    made.close();
    QFile script(engine);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.args\"\ncp '" +
                 made.fileName().toUtf8() + "' \"$(dirname \"$1\")\"\nexec cat '" + fifo.toUtf8() +
                 "'\n");
    script.close();
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    ASSERT_TRUE(SpinUntil([&] {
        return FolderBytes(results).value("out_file_ber_meas.dat") == written;
    })) << LogText().toStdString();
    ASSERT_EQ(panel->runButton()->text(), "Stop");
    EXPECT_EQ(keepFolders().size(), 1) << "the earlier results are aside while it runs";
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    ASSERT_TRUE(SpinUntil([&] {
        return panel->runButton()->text() == "Run Case" && keepFolders().isEmpty();
    })) << LogText().toStdString();
    expected["out_file_ber_meas.dat"] = written;
    EXPECT_EQ(FolderBytes(results), expected) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains("The KESTR run replaced the earlier results in " + results +
                                   ": out_file_ber_meas.dat."))
        << LogText().toStdString();

    // A workbench of its own sets the results aside as Run Case does, its run writes one, and
    // the workbench is killed before the run ends.
    const QByteArray interrupted = expected["out_file_ber_mat_load_3.bin"] + "new";
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const auto aside =
            kestr::KestrEarlierResults::SetAside(results, std::make_shared<harlo::DevNullLogger>());
        QFile file(results + "/out_file_ber_mat_load_3.bin");
        if (aside->names().size() != 9 || !file.open(QIODevice::WriteOnly)) ::_exit(1);
        file.write(interrupted);
        file.close();
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_EQ(keepFolders().size(), 1);
    ASSERT_EQ(FolderBytes(results).keys(), QStringList{"out_file_ber_mat_load_3.bin"});

    // Load Results looks at the folder first; the user then leaves the chooser.
    QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
    EXPECT_TRUE(keepFolders().isEmpty());
    expected["out_file_ber_mat_load_3.bin"] = interrupted;
    EXPECT_EQ(FolderBytes(results), expected) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains("An interrupted KESTR run replaced the earlier results in " +
                                   results + ": out_file_ber_mat_load_3.bin."))
        << LogText().toStdString();
}

}  // namespace
}  // namespace journey
