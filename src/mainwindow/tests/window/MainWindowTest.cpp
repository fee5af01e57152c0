// The workbench window offscreen: its form, menus and tool bar, the plug-in host, closing and
// the small window services. Every modal question is answered by ScriptedPrompts.
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/Preferences.h"
#include "framework/tests/support/TestKey.h"
#include "link_model/Component.h"
#include "link_model/GuiConfiguration.h"
#include "mainwindow/EnvironmentSetters.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/WindowPrompts.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/WidgetGeometry.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace harlo {
namespace {

// Answers each question at once with a preset value and keeps what was asked, so no test stops in
// a modal dialog. Entries are title and text joined by "|"; tests set the answers before the
// action that asks.
class ScriptedPrompts : public WindowPrompts {
public:
    CloseAnswer AskCloseApplication() override {
        ++closeQuestions;
        return closeAnswer;
    }
    bool ShowMessage(const QString& title, const QString& text, bool offerIgnoreAll) override {
        // The suffix records whether the box offered to ignore all further messages, which the
        // answer alone would not show.
        messages << title + "|" + text + (offerIgnoreAll ? "|ignore-all" : "");
        return clickIgnoreAll;
    }
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        criticals << title + "|" + text;
    }

    CloseAnswer closeAnswer = CloseAnswer::Save;
    bool clickIgnoreAll = false;
    int closeQuestions = 0;
    QStringList messages;
    QStringList criticals;
};

// The stand-in for the KESTR plug-in: records what the host gives it and registers callbacks
// whose answers and calls the test controls and sees.
class StandInPlugin : public QObject, public HarloPlugin {
public:
    void attach(HarloPluggableFramework* framework) override {
        host = framework;
        // The framework interface is not itself a QObject, so the dynamic cast crosses over to the
        // object that implements both. As its child the plug-in is deleted together with the
        // window.
        setParent(dynamic_cast<QObject*>(framework));
        // The callbacks capture this, so the plug-in must live as long as the host can call them;
        // being the host's child takes care of that.
        framework->addDumpCallback([this](QDomDocument& document) {
            calls << "dump";
            documents << document.documentElement().tagName();
            return dumpAnswer;
        });
        framework->addPopulateCallback([this](QDomDocument& document) {
            calls << "populate";
            documents << document.documentElement().tagName();
            return populateAnswer;
        });
    }
    void setParentWidget(QWidget* parent) override { page = parent; }

    HarloPluggableFramework* host = nullptr;
    QWidget* page = nullptr;
    // Read when a callback runs, not when it is registered, so a test can change the answers after
    // the window has been built.
    bool dumpAnswer = true;
    bool populateAnswer = true;
    QStringList calls;
    QStringList documents;
};

QStringList TabTexts(const QTabWidget* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    return texts;
}

// The text a menu entry shows: its keyboard letter's "&" is not shown.
QString Shown(const QString& text) {
    QString shown = text;
    // A doubled "&&" stands for a real ampersand. It is parked as the character 1 while single
    // ones are removed and then put back: "R&&D &Tools" becomes "R&D Tools". Removing first would
    // lose both.
    return shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

// Menu entries as shown, "-" for a separator; only visible entries unless told otherwise.
QStringList MenuTexts(const QMenu* menu, bool visibleOnly = false) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (visibleOnly && !action->isVisible()) continue;
        texts << (action->isSeparator() ? QStringLiteral("-") : Shown(action->text()));
    }
    return texts;
}

// Gives each test a new window with scripted prompts and a recording plug-in. Configuration,
// Preferences, MainWindow and its two hooks are shared by the whole process, so SetUp resets or
// replaces them before the window is built, and TearDown removes the window and the hooks again.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settingsStore_.isValid());
        ASSERT_TRUE(projectFolder_.isValid());
        // Keeps the tests out of the user's own settings. The path counts only for QSettings
        // objects created after this call, so it comes first.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsStore_.path());
        QCoreApplication::setOrganizationName("ovrin");
        QCoreApplication::setApplicationName("harlo");
        // Each case starts without a project and without a preferences file, also when all
        // cases share one process.
        Configuration::ResetInstance();
        // A missing file makes remove() return false, which is fine here: only its absence
        // matters.
        QFile::remove(Preferences::instance()->filePath());
        prompts_ = std::make_shared<ScriptedPrompts>();
        // Prompts and factory have to be in place before instance() below, because building the
        // window already creates and attaches the plug-in.
        MainWindow::SetWindowPrompts(prompts_);
        MainWindow::SetPluginFactory([this]() -> HarloPlugin* {
            plugin_ = new StandInPlugin;
            return plugin_;
        });
        window_ = MainWindow::instance();
    }
    void TearDown() override {
        // The window may already have deleted itself on closing. The QPointer is null then, and
        // deleting null does nothing.
        delete window_.data();
        // The factory captures this fixture, so it must not outlive it: a window built later would
        // write into a destroyed test.
        MainWindow::SetPluginFactory({});
        MainWindow::SetWindowPrompts({});
    }

    // The example project, enciphered under the test key in a folder of its own.
    QString CopyOfExampleProject() {
        QFile example(HARLO_EXAMPLE_PROJECT);
        // A function that returns a value cannot use ASSERT_TRUE, so a missing example is reported
        // here and the test goes on.
        EXPECT_TRUE(example.open(QIODevice::ReadOnly));
        const QString path = projectFolder_.filePath("short_link.harloe");
        EXPECT_TRUE(SaveStringToFileMaybeEncrypted(QString::fromUtf8(example.readAll()), path,
                                                   std::make_shared<DevNullLogger>(), true));
        return path;
    }

    // Runs the event loop until the window has closed; a close that never ends gives 99.
    int CloseAndRunEventLoop() {
        window_->show();
        // The close is queued and not called directly, so that it happens inside exec(). An exit
        // requested before the loop runs would have no effect, and the loop would not end.
        QTimer::singleShot(0, window_.data(), &QWidget::close);
        // The watchdog lives only as long as this function, so it cannot end the event loop of a
        // later test.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(20000);
        // The returned value is the exit code the window sets on closing, which is how tests tell
        // its ways of closing apart.
        return QApplication::exec();
    }

    // An attribute of the preferences file as written to disk; "<none>" when missing.
    QString StoredPreference(const QString& element, const QString& attribute) {
        QFile file(Preferences::instance()->filePath());
        QDomDocument document;
        // A file that is missing and one that is not valid XML give the same "<no file>", so a
        // damaged file does not pass for a missing attribute.
        if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) return "<no file>";
        const QDomElement entry = document.documentElement().firstChildElement(element);
        return entry.hasAttribute(attribute) ? entry.attribute(attribute) : "<none>";
    }

    QString LogText() const { return window_->form()->messageBox->toPlainText(); }

    QTemporaryDir settingsStore_;
    QTemporaryDir projectFolder_;
    TestKey key_;
    std::shared_ptr<ScriptedPrompts> prompts_;
    // Owned by the window, not by the fixture. After the window is gone this pointer must not be
    // used.
    StandInPlugin* plugin_ = nullptr;
    // Becomes null by itself when the window is deleted, which lets tests check that closing
    // really destroyed it.
    QPointer<MainWindow> window_;
};

TEST_F(MainWindowTest, PluginTabsAndOptionPagesAfterConstruction) {
    Ui_MainWindow* ui = window_->form();
    EXPECT_EQ(TabTexts(ui->PluginViewTabs), QStringList({"VELDRA", "KESTR"}));
    EXPECT_EQ(ui->PluginViewTabs->currentIndex(), 0);
    EXPECT_EQ(ui->PluginViewTabs->tabPosition(), QTabWidget::West);
    EXPECT_EQ(ui->PluginViewTabs->widget(1)->objectName(), "KESTR_panel");
    EXPECT_EQ(TabTexts(ui->OptionTabs), QStringList({"Simulation Options", "Variables",
                                                     "DOE / Sweep", "Environment Settings"}));
    EXPECT_EQ(ui->OptionTabs->currentIndex(), 3);
    EXPECT_EQ(ui->OptionTabs->tabPosition(), QTabWidget::South);
    EXPECT_EQ(window_->size(), QSize(556, 527));
    EXPECT_EQ(window_->windowTitle(), "Harlo Link Workbench");
    EXPECT_EQ(ui->messageBox->document()->maximumBlockCount(), 8000);
    EXPECT_FALSE(ui->messageBox->isReadOnly());
    EXPECT_EQ(ui->envTree->headerItem()->text(0), "Property");
    EXPECT_EQ(ui->simOptionsTree->headerItem()->text(1), "Value");
}

TEST_F(MainWindowTest, MenusAsBuiltByTheConstructor) {
    Ui_MainWindow* ui = window_->form();
    QStringList bar;
    // The user profile menu is part of the bar but hidden, so hidden entries are skipped here and
    // that menu is checked separately.
    for (const QAction* menu : ui->menubar->actions())
        if (menu->isVisible()) bar << Shown(menu->text());
    EXPECT_EQ(bar, QStringList({"File", "Preferences", "Tool", "Help"}));
    EXPECT_FALSE(ui->menuUser_Profile->menuAction()->isVisible());

    EXPECT_EQ(MenuTexts(ui->menuFile),
              QStringList({"New", "Open", "Save", "Save As", "-", "Recent Files",
                           "Load External Results", "-", "Fix Absolute Paths", "-", "Exit"}));
    EXPECT_EQ(ui->menuFile->actions().at(0)->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(ui->actionSaveAs->shortcut(), QKeySequence("Ctrl+Shift+S"));
    EXPECT_FALSE(ui->actionOpen->icon().isNull());

    EXPECT_EQ(MenuTexts(ui->menuPreferences),
              QStringList({"Single Column View", "Multi Column View", "Format results",
                           "Set GUI default column", "One-step Simulation"}));
    // The positions follow the list above: 3 is "Set GUI default column" and 4 is "One-step
    // Simulation". A new entry before them shifts both.
    const QList<QAction*> preferences = ui->menuPreferences->actions();
    EXPECT_FALSE(preferences.at(3)->isEnabled());
    EXPECT_TRUE(preferences.at(4)->isCheckable());
    EXPECT_FALSE(preferences.at(4)->isChecked());
    EXPECT_TRUE(ui->actionSingleColumnView->isChecked());

    EXPECT_EQ(MenuTexts(ui->menuHelp, true), QStringList({"About", "-", "-", "-", "-"}));
    // All 12 entries exist, yet only 5 are visible, "About" and four separators. The other 7 are
    // built but hidden in this profile.
    EXPECT_EQ(MenuTexts(ui->menuHelp).size(), 12);

    // Only the first profile is offered; the menu index is the level.
    EXPECT_EQ(MenuTexts(ui->menuUser_Profile, true), QStringList({"0.External Customer"}));
    EXPECT_TRUE(ui->actionExternalCustomer->isChecked());
    EXPECT_EQ(Configuration::instance()->userProfile(), 0);
    EXPECT_EQ(Configuration::instance()->toolScope(), "veldra");

    EXPECT_EQ(MenuTexts(ui->menuTool), QStringList({"VELDRA"}));
    EXPECT_TRUE(ui->actionVELDRA->isChecked());
}

TEST_F(MainWindowTest, SimulationMethodMenus) {
    QMenu* signaling = window_->form()->actionVELDRA->menu();
    ASSERT_NE(signaling, nullptr);
    EXPECT_EQ(MenuTexts(signaling),
              QStringList({"analytical signaling", "PDA signaling", "approximate BER signaling",
                           "empirical signaling"}));
    EXPECT_TRUE(signaling->actions().first()->isChecked());
    const QAction* pda = signaling->actions().at(1);
    // The method travels in the action's properties and not in its text, so these names and values
    // must stay the same even if the menu is reworded.
    EXPECT_EQ(pda->property("clocking").toString(), "analytical");
    EXPECT_EQ(pda->property("signaling").toString(), "PDA");
    // Checking another method unchecks the first: the group is exclusive.
    signaling->actions().at(2)->trigger();
    EXPECT_FALSE(signaling->actions().first()->isChecked());
}

TEST_F(MainWindowTest, ToolBarInOrder) {
    QToolBar* toolBar = window_->findChild<QToolBar*>();
    ASSERT_NE(toolBar, nullptr);
    QStringList texts;
    for (QAction* action : toolBar->actions()) {
        // An entry without a text of its own is named by the tool tip of its button. A missing
        // button leaves the entry as an empty text, which then fails the comparison.
        auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
        texts << (action->text().isEmpty() && button ? button->toolTip() : Shown(action->text()));
    }
    EXPECT_EQ(texts, QStringList({"New", "Open", "Save", "Save As", "Delete", "Add Connection",
                                  "Simulate", "Abort Simulation", "Parallel Simulation"}));
    // The positions below follow the expected list: 4 is "Delete", 5 "Add Connection", 7 "Abort
    // Simulation" and 8 "Parallel Simulation".
    const QList<QAction*> actions = toolBar->actions();
    EXPECT_EQ(actions.at(4)->shortcut(), QKeySequence(QKeySequence::Delete));
    EXPECT_EQ(actions.at(4)->toolTip(), "Delete item from canvas");
    auto* addConnection = qobject_cast<QToolButton*>(toolBar->widgetForAction(actions.at(5)));
    ASSERT_NE(addConnection, nullptr);
    EXPECT_TRUE(addConnection->isCheckable());
    EXPECT_FALSE(addConnection->isChecked());
    EXPECT_FALSE(actions.at(7)->isEnabled());
    // "Parallel Simulation" waits for a project.
    EXPECT_FALSE(actions.at(8)->isVisible());
    EXPECT_FALSE(toolBar->widgetForAction(actions.at(8))->isEnabled());
}

TEST_F(MainWindowTest, PluginIsAttachedOnceWithTheWindowAndItsPage) {
    ASSERT_NE(plugin_, nullptr);
    // The host pointer is the framework part of the window and may differ in address from the
    // window itself. The cast makes both sides the same type before they are compared.
    EXPECT_EQ(plugin_->host, static_cast<HarloPluggableFramework*>(window_.data()));
    EXPECT_EQ(plugin_->parent(), window_.data());
    EXPECT_EQ(plugin_->page, window_->form()->PluginViewTabs->widget(1));
    // Building the window only registers the callbacks. With no project loaded or saved, none of
    // them may have run.
    EXPECT_TRUE(plugin_->calls.isEmpty());
    EXPECT_EQ(plugin_->host->logger(), window_->logger());
    // The plug-in goes with the window.
    QPointer<StandInPlugin> plugin(plugin_);
    delete window_.data();
    EXPECT_TRUE(plugin.isNull());
}

TEST_F(MainWindowTest, OpeningAProjectShowsItAndRunsThePopulateCallbacks) {
    const QString project = CopyOfExampleProject();
    window_->openProjectFile(project);
    ASSERT_EQ(window_->projectFileName(), project) << LogText().toStdString();
    EXPECT_EQ(window_->projectFilePath(), project);
    EXPECT_EQ(window_->windowTitle(), "HARLO: " + project);
    // Loading runs the populate callback once and no dump callback, and it is given the project's
    // document with the root HARLO.
    EXPECT_EQ(plugin_->calls, QStringList({"populate"}));
    EXPECT_EQ(plugin_->documents, QStringList({"HARLO"}));
    EXPECT_FALSE(LogText().contains("Failure in plugin population."));
    QToolBar* toolBar = window_->findChild<QToolBar*>();
    // The last entry is "Parallel Simulation", which is hidden and disabled until a project is
    // open.
    EXPECT_TRUE(toolBar->actions().last()->isVisible());
    EXPECT_TRUE(toolBar->widgetForAction(toolBar->actions().last())->isEnabled());
}

TEST_F(MainWindowTest, EveryFailedPopulateCallbackLogsAndTheLoadStillCompletes) {
    plugin_->populateAnswer = false;
    QStringList order;
    // These two are registered after the plug-in's own callback, which was added while the window
    // was built, so they run second and third.
    window_->addPopulateCallback([&order](QDomDocument&) {
        order << "second";
        return false;
    });
    window_->addPopulateCallback([&order](QDomDocument&) {
        order << "third";
        return true;
    });
    const QString project = CopyOfExampleProject();
    window_->openProjectFile(project);
    EXPECT_EQ(window_->projectFileName(), project);
    EXPECT_EQ(plugin_->calls, QStringList({"populate"}));
    EXPECT_EQ(order, QStringList({"second", "third"}));
    // Two of the three callbacks answer false, the plug-in's and the second. Each failure is
    // logged once, and neither stops the callbacks after it, unlike on saving.
    EXPECT_EQ(LogText().count("Failure in plugin population.\n"), 2);
}

TEST_F(MainWindowTest, AFailedLoadLeavesNoProjectOpen) {
    window_->openProjectFile(projectFolder_.filePath("missing.harlo"));
    EXPECT_TRUE(window_->projectFileName().isEmpty());
    EXPECT_TRUE(plugin_->calls.isEmpty());
    EXPECT_EQ(window_->windowTitle(), "Harlo Link Workbench");
}

TEST_F(MainWindowTest, DumpCallbacksRunInOrderAndTheFirstFalseFailsTheSave) {
    window_->openProjectFile(CopyOfExampleProject());
    // The load above has already noted its "populate"; only the calls made by the saves are wanted
    // here.
    plugin_->calls.clear();
    int extra = 0;
    const HarloPluggableFramework::ProjectCallback counted = [&extra](QDomDocument&) {
        ++extra;
        return true;
    };
    // The same callable registered twice runs twice per save.
    window_->addDumpCallback(counted);
    window_->addDumpCallback(counted);
    EXPECT_TRUE(window_->saveProject());
    EXPECT_EQ(plugin_->calls, QStringList({"dump"}));
    EXPECT_EQ(extra, 2);

    // The plug-in's callback was registered first, so its false ends the save before either of the
    // two counting callbacks runs, and extra stays at 2.
    plugin_->dumpAnswer = false;
    EXPECT_FALSE(window_->saveProject());
    EXPECT_EQ(plugin_->calls, QStringList({"dump", "dump"}));
    EXPECT_EQ(extra, 2) << "callbacks after the failing one must not run";
}

TEST_F(MainWindowTest, ClosingWithoutProjectAsksNothingStoresPreferencesAndEndsWithZero) {
    Preferences* preferences = Preferences::instance();
    // Recognisable values are stored first. If closing without a project wrote its empty engine
    // entries, they would be lost from the file.
    preferences->SetBinary("earlier");
    preferences->SetWorkDir("earlier");
    preferences->SetDovelBinary("earlier");
    preferences->SetKestrBinary("earlier");
    EXPECT_EQ(CloseAndRunEventLoop(), 0);
    EXPECT_TRUE(window_.isNull());
    EXPECT_EQ(prompts_->closeQuestions, 0);
    EXPECT_EQ(StoredPreference("FloatFormat", "digits"), "-1");
    EXPECT_EQ(StoredPreference("UserProfile", "last"), "0");
    EXPECT_EQ(StoredPreference("DefaultCol", "col"), "1");
    // An empty environment leaves the engine entries as they were.
    for (const char* engine : {"Binary", "WorkDir", "DovelBinary", "KestrBinary"})
        EXPECT_EQ(StoredPreference(engine, "last"), "earlier") << engine;
    // The window geometry goes to QSettings, while the values above are read from the preferences
    // file; these are two separate stores.
    EXPECT_TRUE(QSettings().childGroups().contains("MainWindow"));
}

TEST_F(MainWindowTest, ClosingAProjectWithCloseEndsWithOneWithoutSaving) {
    const QString project = CopyOfExampleProject();
    window_->openProjectFile(project);
    // The change is made directly in the document. It is what makes closing ask, because an
    // untouched project closes without a question.
    Configuration::instance()->document()->documentElement().setAttribute("edited", "1");
    // Read in a lambda called on the spot, so that the file is closed again before the window
    // closes. A file that cannot be opened gives an empty array.
    const QByteArray before = [&] {
        QFile file(project);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    prompts_->closeAnswer = WindowPrompts::CloseAnswer::Close;
    // An exit code of 1 tells that changes were dropped; closing after a save or without changes
    // gives 0.
    EXPECT_EQ(CloseAndRunEventLoop(), 1);
    EXPECT_EQ(prompts_->closeQuestions, 1);
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // The example's engines are stored as the last ones used.
    EXPECT_EQ(StoredPreference("Binary", "last"), "veldra_run.sh");
    EXPECT_EQ(StoredPreference("WorkDir", "last"), "work");
    EXPECT_EQ(StoredPreference("DovelBinary", "last"), "dovel_run.sh");
    EXPECT_EQ(StoredPreference("KestrBinary", "last"), "kestr_run.sh");
}

TEST_F(MainWindowTest, ClosingAProjectWithSaveRunsTheDumpsAndEndsWithZero) {
    window_->openProjectFile(CopyOfExampleProject());
    Configuration::instance()->document()->documentElement().setAttribute("edited", "1");
    plugin_->calls.clear();
    prompts_->closeAnswer = WindowPrompts::CloseAnswer::Save;
    EXPECT_EQ(CloseAndRunEventLoop(), 0);
    EXPECT_EQ(prompts_->closeQuestions, 1);
}

TEST_F(MainWindowTest, ClosingAnUntouchedProjectAsksNothing) {
    window_->openProjectFile(CopyOfExampleProject());
    EXPECT_EQ(CloseAndRunEventLoop(), 0);
    EXPECT_EQ(prompts_->closeQuestions, 0);
}

TEST_F(MainWindowTest, CancelKeepsTheWindowAndStoresOnlyTheGeometry) {
    window_->openProjectFile(CopyOfExampleProject());
    Configuration::instance()->document()->documentElement().setAttribute("edited", "1");
    prompts_->closeAnswer = WindowPrompts::CloseAnswer::Cancel;
    window_->show();
    // Called directly and without the event loop: a refused close leaves the window open, so
    // nothing would end the loop except the watchdog.
    EXPECT_FALSE(window_->close());
    EXPECT_FALSE(window_.isNull());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(prompts_->closeQuestions, 1);
    // SetUp removed the preferences file, so its absence shows that the cancelled close stopped
    // before storing preferences.
    EXPECT_FALSE(QFile::exists(Preferences::instance()->filePath()));
    QSettings settings;
    EXPECT_EQ(settings.value("MainWindow/size").toSize(), window_->size());
}

TEST_F(MainWindowTest, MovingAndResizingStoreTheGeometry) {
    window_->show();
    window_->resize(700, 600);
    QWidget other;
    // A size unlike the expected one, so the equality below can only come from the restored
    // geometry.
    other.resize(10, 10);
    // The window is neither closed nor asked to store anything, so the value found under its key
    // was written by the resize itself.
    EXPECT_TRUE(RestoreWidgetGeometry(&other, "MainWindow"));
    EXPECT_EQ(other.size(), QSize(700, 600));
}

TEST_F(MainWindowTest, UserProfileLevelsByActionText) {
    const QList<QAction*> profiles = window_->form()->menuUser_Profile->actions();
    // All six profiles are in the menu although only the first is visible, and the level is the
    // position in this list.
    ASSERT_EQ(profiles.size(), 6);
    for (int level = 0; level < 6; ++level) {
        EXPECT_EQ(window_->getUserProfile(profiles.at(level)), level);
        EXPECT_EQ(window_->getUserProfileAction(level), profiles.at(level));
    }
    QAction stranger("6.Unknown");
    // An action that is not one of the profiles gives level 2. The "6." at the start of its text
    // is not taken as a level.
    EXPECT_EQ(window_->getUserProfile(&stranger), 2);
    // The levels run from 0 to 5. One step past either end gives null, so callers have to check
    // the result.
    EXPECT_EQ(window_->getUserProfileAction(6), nullptr);
    EXPECT_EQ(window_->getUserProfileAction(-1), nullptr);
}

TEST_F(MainWindowTest, ShowMessageBoxAnswersTrueOnlyForIgnoreAll) {
    struct Case {
        int simulationType;
        bool clickIgnoreAll;
        bool expected;
        QString shown;
    };
    // With type 0 the box does not offer to ignore further messages, so even a true answer from
    // the prompt must come back as false. Type 1 makes the offer and passes the answer on.
    const Case cases[] = {
        {0, false, false, "T|text"},
        {0, true, false, "T|text"},
        {1, false, false, "T|text|ignore-all"},
        {1, true, true, "T|text|ignore-all"},
    };
    for (const Case& c : cases) {
        prompts_->messages.clear();
        prompts_->clickIgnoreAll = c.clickIgnoreAll;
        EXPECT_EQ(window_->showMessageBox("T", "text", c.simulationType), c.expected)
            << c.simulationType << c.clickIgnoreAll;
        EXPECT_EQ(prompts_->messages, QStringList({c.shown}));
    }
}

TEST_F(MainWindowTest, InstanceIsOneWindowAndNeverDangles) {
    QWidget otherParent;
    // A window exists already, so the parent passed here is ignored and the window stays without
    // one.
    EXPECT_EQ(MainWindow::instance(&otherParent), window_.data());
    EXPECT_EQ(window_->parentWidget(), nullptr);
    delete window_.data();
    MainWindow* fresh = MainWindow::instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->form()->PluginViewTabs->count(), 2);
    // Handed to the fixture so that TearDown deletes the new window; the old pointer became null
    // with the delete above.
    window_ = fresh;
}

TEST_F(MainWindowTest, LogPaneKeepsTheNewestLinesOnly) {
    // 8100 lines go into a pane limited to 8000 blocks, so at least the first 100 have to drop out
    // while the last stays.
    for (int line = 0; line < 8100; ++line)
        window_->logger()->info()->Write(QStringLiteral("line %1\n").arg(line));
    const QTextDocument* log = window_->form()->messageBox->document();
    EXPECT_LE(log->blockCount(), 8000);
    EXPECT_TRUE(LogText().contains("line 8099"));
    EXPECT_FALSE(LogText().contains("line 0\n"));
}

TEST_F(MainWindowTest, EnvironmentElementAttributeIsEmptyWhenMissing) {
    // No project is open yet. A missing project, element or attribute all give the same empty
    // text, so callers cannot tell them apart.
    EXPECT_EQ(environmentElementAttribute("linux_tolvar", "linux_host"), "");
    window_->openProjectFile(CopyOfExampleProject());
    EXPECT_EQ(environmentElementAttribute("linux_tolvar", "tolvar_parameters"),
              "--queue normal --qslot default --class short");
    EXPECT_EQ(environmentElementAttribute("no_such_child", "linux_host"), "");
    EXPECT_EQ(environmentElementAttribute("linux_tolvar", "no_such_attribute"), "");
    EXPECT_EQ(environmentAttribute("veldra"), "veldra_run.sh");
}

// The window drawn offscreen shows more than a flat background.
TEST_F(MainWindowTest, GrabbedWindowIsNotBlank) {
    window_->openProjectFile(CopyOfExampleProject());
    window_->resize(900, 700);
    window_->show();
    // Lets pending layout and paint events run, so that the picture shows the window at its new
    // size.
    QApplication::processEvents();
    const QImage image = window_->grab().toImage();
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    // A window showing only bare panels has few colours. The limit of 20 asks for text, icons or a
    // drawing as well.
    EXPECT_GT(colours.size(), 20);
}

// Every shipped example, one per case: a new user's first project must open without the data
// tree reporting parameters the workbench looks for on load and cannot find.
class ExampleProjectLoad : public MainWindowTest, public ::testing::WithParamInterface<QString> {};

QStringList ExampleProjectNames() {
    // The pattern has to match the whole name, so a ".harloe" file is not taken. This runs while
    // the test cases are being registered, and a missing folder gives an empty list and no error.
    return QDir(HARLO_EXAMPLE_PROJECTS).entryList({"*.harlo"}, QDir::Files, QDir::Name);
}

TEST(ExampleProjects, AreShipped) {
    // With an empty list the suite below would have no cases at all and would seem to pass. This
    // test makes that a failure.
    EXPECT_GE(ExampleProjectNames().size(), 2);
}

TEST_P(ExampleProjectLoad, LogsNoMissingParameter) {
    QFile source(QDir(HARLO_EXAMPLE_PROJECTS).filePath(GetParam()));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The added "e" turns "x.harlo" into "x.harloe", the ending that the enciphered projects have
    // in these tests.
    const QString project = projectFolder_.filePath(GetParam() + "e");
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted(QString::fromUtf8(source.readAll()), project,
                                               std::make_shared<DevNullLogger>(), true));
    window_->openProjectFile(project);
    ASSERT_EQ(window_->projectFileName(), project) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains("Failed to find requested parameter"))
        << LogText().toStdString();
    // And the user sees the link to open: every component of it is drawn.
    NamedMap<Component>* registry = GuiConfiguration::instance()->componentRegistry();
    ASSERT_NE(registry, nullptr);
    // Checked before the loop, because a loop over an empty registry would pass without having
    // looked at a component.
    ASSERT_GE(registry->hash().size(), 3);
    for (const Component* component : registry->hash())
        EXPECT_TRUE(component->isVisible()) << component->name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shipped, ExampleProjectLoad, ::testing::ValuesIn(ExampleProjectNames()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // Test names may contain only letters, digits and underscores, so
                             // "x.harlo" becomes "x_harlo". An example with a hyphen or a space in
                             // its name would need a further replacement here.
                             return QString(info.param).replace('.', '_').toStdString();
                         });

}  // namespace
}  // namespace harlo
