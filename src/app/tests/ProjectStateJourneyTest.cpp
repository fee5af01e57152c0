// What the window shows belongs to the open project: results tabs go with it, the next project
// lands on its diagram, the file choosers start where the project's files are, and the controls
// that act on a project wait for one. Driven through the user's input in the window the
// program's start-up path makes, with the shipped examples.
#include "app/tests/JourneyFixture.h"
#include "kestr/plugin/KestrSettingsPanel.h"
#include "mainwindow/ResultsTab.h"
#include "mainwindow/ResultsTabForm.h"
#include "property_dialogs/BitStreamTab.h"
#include "widgets/CpTableView.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/TxPropertyDlg.h"
#include "property_dialogs/data_channel/XTalkTab.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QScrollBar>
#include <QHeaderView>

#include "QStringPrinter.h"

namespace journey {
namespace {

class ProjectStateJourney : public DialogJourney {
protected:
    void SetUp() override {
        previousFolder_ = QDir::currentPath();
        DialogJourney::SetUp();
        ResultsTab::SetWarningPresenter([](QWidget*, const QString&, const QString&) {});
    }
    void TearDown() override {
        DialogJourney::TearDown();
        ResultsTab::SetWarningPresenter({});
        QDir::setCurrent(previousFolder_);
    }
    QStringList PluginTabTexts() const {
        QStringList texts;
        QTabWidget* tabs = window_->form()->PluginViewTabs;
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
        return texts;
    }
    // A results folder as the engine leaves it: one CSV with its heading line.
    QString ResultsFolder(const QString& name) const {
        const QString folder = folder_.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile csv(folder + "/1_1.csv");
        EXPECT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("Property,Value\nEye height,0.25\nEye width,0.5\n");
        return folder;
    }
    void LoadExternalResults(const QString& folder) {
        chooser_->calls.clear();
        chooser_->answers << folder;
        window_->form()->actionLoadResults->trigger();
    }
    QPushButton* ToolBarButton(QAction* action) const {
        auto* bar = window_->findChild<QToolBar*>();
        return bar ? qobject_cast<QPushButton*>(bar->widgetForAction(action)) : nullptr;
    }
    // A click on a radio's indicator, where the user clicks it.
    static void ClickRadio(QAbstractButton* radio) {
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    }
    QString previousFolder_;
};

// File > Load External Results on short_link, then another project opened: the tab and its data
// go with the project they were loaded for, and the next project shows its diagram with the
// split as it was. The heading line of the CSV is the table's header, not a row.
TEST_F(ProjectStateJourney, ResultsTabsGoWithTheirProjectAndTheNextLandsOnItsDiagram) {
    OpenWithMenu(ExampleText("short_link.harlo"), "short_link.harloe");
    QTabWidget* tabs = window_->form()->PluginViewTabs;
    const QList<int> split = window_->form()->MainHor->sizes();
    LoadExternalResults(ResultsFolder("external"));
    ASSERT_TRUE(PluginTabTexts().contains("External Results")) << PluginTabTexts().join(",").toStdString();
    auto* results = qobject_cast<ResultsTab*>(tabs->currentWidget());
    ASSERT_NE(results, nullptr);
    KeepShot(window_, "external_results");
    QAbstractItemModel* model = results->form()->csvResultsTable->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), "Eye height");
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Property");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Value");

    for (const char* next : {"second.harloe", "third.harloe"}) {
        SCOPED_TRACE(next);
        ASSERT_TRUE(ClickTab(tabs, "External Results"));
        OpenWithMenu(ExampleText("short_link.harlo"), next);
        EXPECT_FALSE(PluginTabTexts().contains("External Results"))
            << PluginTabTexts().join(",").toStdString();
        EXPECT_TRUE(window_->findChildren<ResultsTab*>().isEmpty());
        EXPECT_EQ(tabs->currentWidget(), window_->form()->veldraTab)
            << tabs->tabText(tabs->currentIndex()).toStdString();
        EXPECT_EQ(window_->form()->MainHor->sizes(), split);
        LoadExternalResults(ResultsFolder("external"));
    }
    // On the KESTR tab the next project stays there: only a tab that goes moves the choice.
    ASSERT_TRUE(ClickTab(tabs, "KESTR"));
    OpenWithMenu(ExampleText("short_link.harlo"), "fourth.harloe");
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "KESTR");
    EXPECT_FALSE(PluginTabTexts().contains("External Results"));
}

// Every chooser starts from one rule: the folder of the file it names, else the open project's
// folder, else the folder the program was started in.
TEST_F(ProjectStateJourney, ChoosersStartAtTheNamedFileElseTheProjectElseTheWorkingFolder) {
    QTemporaryDir started;
    ASSERT_TRUE(started.isValid());
    QDir::setCurrent(started.path());
    chooser_->answers << QString();
    window_->form()->actionOpen->trigger();
    ASSERT_EQ(chooser_->calls.size(), 1);
    EXPECT_EQ(chooser_->calls[0].directory, QDir::currentPath());

    const QString project = folder_.filePath("projects/short_link.harloe");
    ASSERT_TRUE(QDir().mkpath(folder_.filePath("projects/models")));
    OpenWithMenu(ExampleText("short_link.harlo"), "projects/short_link.harloe");
    const QString projectFolder = QFileInfo(project).absolutePath();

    chooser_->calls.clear();
    chooser_->answers << QString();
    window_->form()->actionOpen->trigger();
    ASSERT_EQ(chooser_->calls.size(), 1);
    EXPECT_EQ(chooser_->calls[0].directory, projectFolder);

    LoadExternalResults(QString());
    ASSERT_EQ(chooser_->calls.size(), 1);
    EXPECT_EQ(chooser_->calls[0].caption, "Open Directory");
    EXPECT_EQ(chooser_->calls[0].directory, projectFolder);

    // RX > CTLE > Tabular > Load: the project's folder while the field names nothing, then the
    // folder of the file it names.
    DoubleClick("RX");
    auto* dialog = window_->findChild<RXPropertyDlg*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "CTLE"));
    auto* enable = FindByText<QCheckBox>(dialog, "Enable built-in model");
    ASSERT_NE(enable, nullptr);
    if (!enable->isChecked()) QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(8, enable->height() / 2));
    auto* tabular = FindByText<QRadioButton>(dialog, "Tabular CTLE model");
    ASSERT_NE(tabular, nullptr);
    ClickRadio(tabular);
    auto* load = dialog->findChild<QPushButton*>("Load CTLE file");
    ASSERT_TRUE(load && load->isEnabled());
    const QString model = folder_.filePath("projects/models/ctle.csv");
    QFile csv(model);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("2\n1e9,1,0\n2e9,2,0\n");
    csv.close();
    for (const QString& expected : {projectFolder, projectFolder + "/models"}) {
        chooser_->calls.clear();
        chooser_->answers << model;
        QTest::mouseClick(load, Qt::LeftButton);
        ASSERT_EQ(chooser_->calls.size(), 1);
        EXPECT_EQ(chooser_->calls[0].caption, "CTLE model file");
        EXPECT_EQ(chooser_->calls[0].directory, expected);
        // The model below the project's folder is named relative to it.
        auto* field = FindByText<LineEdit>(dialog, "models/ctle.csv");
        EXPECT_NE(field, nullptr);
    }
}

// With no project open, what acts on a project is greyed; KESTR Generate Report says what to
// load first, as Run Case does, instead of asking where to write a report of nothing.
TEST_F(ProjectStateJourney, ControlsThatNeedAProjectWaitForOne) {
    DOESweepTable* doe = DOESweepTable::instance();
    ASSERT_TRUE(ClickTab(window_->form()->OptionTabs, "DOE / Sweep"));
    const auto needing = [&] {
        return QList<QWidget*>{doe->createButton(), doe->loadButton(),
                               FindByText<QPushButton>(window_->form()->varTableWidget, "Browse")};
    };
    QPushButton* add = nullptr;
    for (auto* button : window_->form()->varTableWidget->findChildren<QPushButton*>())
        if (button->toolTip() == "Add missing variable") add = button;
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(window_->simulateAction()->isEnabled());
    EXPECT_FALSE(add->isEnabled());
    QToolButton* connectionTool = nullptr;
    for (auto* tool : window_->findChildren<QToolButton*>())
        if (tool->toolTip() == "Add Connection") connectionTool = tool;
    ASSERT_NE(connectionTool, nullptr);
    EXPECT_FALSE(connectionTool->isEnabled());
    for (QWidget* control : needing()) {
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    }
    KeepShot(window_, "no_project_doe");
    QTest::mouseClick(doe->createButton(), Qt::LeftButton);
    ClickSimulate();
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(chooser_->calls.isEmpty());

    // A project opened: each is live again.
    OpenWithMenu(ExampleText("short_link.harlo"), "short_link.harloe");
    EXPECT_TRUE(window_->simulateAction()->isEnabled());
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(connectionTool->isEnabled());
    for (QWidget* control : needing()) EXPECT_TRUE(control->isEnabled());

    // KESTR with no case loaded (the project has none).
    ASSERT_TRUE(ClickTab(window_->form()->PluginViewTabs, "KESTR"));
    QCoreApplication::processEvents();
    kestr::KestrSettingsPanel* panel = nullptr;
    for (auto* shown : window_->findChildren<kestr::KestrSettingsPanel*>())
        if (shown->isVisible()) panel = shown;
    ASSERT_NE(panel, nullptr);
    prompts_->criticals.clear();
    chooser_->calls.clear();
    QTest::mouseClick(panel->reportButton(), Qt::LeftButton);
    EXPECT_TRUE(chooser_->calls.isEmpty()) << "no save box for a report of nothing";
    const QString said = (prompts_->criticals + prompts_->messages).join("\n");
    EXPECT_TRUE(said.contains("KESTR Generate Report|No KESTR case is loaded, so there is "
                              "nothing to report. Load one first"))
        << said.toStdString();
}

// TX > Bit Stream: choosing Random greys the PRBS group (Order, Randomize, 8b10b) as it greys
// the coding group; back on PRBS they are live. A project saved on Random opens so too.
TEST_F(ProjectStateJourney, RandomGreysThePrbsGroup) {
    OpenWithMenu(ExampleText("short_link.harlo"), "bits.harloe");
    BitStreamTab* tab = OpenBitStream();
    ASSERT_NE(tab, nullptr);
    auto* random = FindByText<QRadioButton>(tab, "Random");
    auto* prbs = FindByText<QRadioButton>(tab, "PRBS");
    auto* randomize = FindByText<QPushButton>(tab, "Randomize");
    auto* encode = FindByText<QCheckBox>(tab, "enable 8b10b encoding");
    ASSERT_TRUE(random && prbs && randomize && encode);
    const auto prbsLive = [&] { return randomize->isEnabled() || encode->isEnabled(); };
    ASSERT_TRUE(random->isChecked()) << "the example runs on random bits";
    EXPECT_FALSE(prbsLive());
    KeepShot(tab, "bit_stream_random");
    ClickRadio(prbs);
    ASSERT_TRUE(prbs->isChecked());
    EXPECT_TRUE(randomize->isEnabled());
    EXPECT_TRUE(encode->isEnabled());
    ClickRadio(random);
    ASSERT_TRUE(random->isChecked());
    EXPECT_FALSE(prbsLive());
    QTest::mouseClick(randomize, Qt::LeftButton);  // greyed: makes no pattern
    EXPECT_TRUE(tab->prbsText().isEmpty());
}

// A 512-bit pattern file that is no PRBS: the tab says the order shown is not the file's.
TEST_F(ProjectStateJourney, APatternThatIsNoPrbsIsSaidToBeNone) {
    QString text = ExampleText("short_link.harlo");
    const QRegularExpression coding(
        "(<param name=\"Coding\"[^>]*gui_index=\"20\"[^>]*>\\s*<column no=\"1\" "
        "value=\")disable(\"/>)");
    ASSERT_TRUE(coding.match(text).hasMatch());
    text.replace(coding, "\\1enable\\2");
    const QString pattern = folder_.filePath("not_prbs.txt");
    QFile file(pattern);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 512; ++i) file.write(i % 3 == 0 ? "1\n" : "0\n");
    file.close();
    const QString empty = "gui_index=\"21\" user_profile=\"0\" source=\"prbs\">\n     <column "
                          "no=\"1\" value=\"\"/>";
    ASSERT_TRUE(text.contains(empty));
    text.replace(empty, "gui_index=\"21\" user_profile=\"0\" source=\"prbs\">\n     <column "
                        "no=\"1\" value=\"" + pattern + "\"/>");
    OpenWithMenu(text, "not_prbs.harloe");
    BitStreamTab* tab = OpenBitStream();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(FindByText<QRadioButton>(tab, "PRBS")->isChecked());
    QLabel* said = nullptr;
    for (auto* label : tab->findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains("is not a PRBS pattern")) said = label;
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->text().contains(pattern));
    KeepShot(tab, "bit_stream_not_prbs");
    // A pattern made afresh is the tab's own: the note goes.
    QTest::mouseClick(FindByText<QPushButton>(tab, "Randomize"), Qt::LeftButton);
    EXPECT_FALSE(said->isVisible());
}

// File > Save As lists the new name in File > Recent Files at once, not after a restart.
TEST_F(ProjectStateJourney, SaveAsListsTheNewNameInRecentFiles) {
    OpenWithMenu(ExampleText("short_link.harlo"), "first.harloe");
    const QString renamed = folder_.filePath("renamed.harloe");
    chooser_->answers << renamed;
    window_->form()->actionSaveAs->trigger();
    ASSERT_TRUE(QFileInfo::exists(renamed)) << LogText().toStdString();
    QMenu* recent = nullptr;
    for (QAction* action : window_->form()->menuFile->actions())
        if (action->menu() && action->iconText() == "Recent Files") recent = action->menu();
    ASSERT_NE(recent, nullptr);
    QStringList listed;
    for (QAction* action : recent->actions()) listed << action->text();
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(listed.first(), renamed) << listed.join(",").toStdString();
}

// DATA CHANNEL > ISI/XTalk: on a pre-calculated S-parameter file Launch ChannelBuilder is greyed
// and the builder's output format hidden; the table has no blank strip under its rows.
TEST_F(ProjectStateJourney, ThePrecalculatedSourcesHaveNoBuilderControls) {
    OpenWithMenu(ExampleText("short_link.harlo"), "isi.harloe");
    DoubleClick("DATA_CHANNEL");
    auto* dialog = window_->findChild<DCPropertyDlg*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "ISI/XTalk"));
    XTalkTab* tab = dialog->xtalkTab();
    QPushButton* launch = FindByText<QPushButton>(tab, "Launch ChannelBuilder");
    ASSERT_NE(launch, nullptr);
    QWidget* format = tab->timeDomainRadio()->parentWidget();
    for (QRadioButton* radio : {tab->sParameterRadio(), tab->stepResponseRadio(),
                                tab->channelBuildingRadio(), tab->sParameterRadio()}) {
        SCOPED_TRACE(radio->text().toStdString());
        ClickRadio(radio);
        ASSERT_TRUE(radio->isChecked());
        const bool offered = radio != tab->sParameterRadio();
        EXPECT_EQ(launch->isEnabled(), offered);
        EXPECT_EQ(format->isVisible(), offered);
        QCoreApplication::processEvents();
        // Every shown row of the table is whole and nothing lies over it.
        QTableWidget* table = tab->table();
        // As tall as its header and shown rows: no blank strip under the last row.
        EXPECT_EQ(table->height(), table->horizontalHeader()->height() +
                                       table->verticalHeader()->length() +
                                       2 * table->frameWidth());
        EXPECT_FALSE(table->geometry().intersects(format->geometry()) && format->isVisible());
        KeepShot(dialog, radio == tab->sParameterRadio()      ? "isi_precalculated_sparameter"
                         : radio == tab->stepResponseRadio() ? "isi_precalculated_step"
                                                             : "isi_channel_building");
    }
}

}  // namespace
}  // namespace journey
