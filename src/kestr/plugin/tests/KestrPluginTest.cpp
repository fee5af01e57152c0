#include "KestrPluginFixture.h"
#include "framework/XmlHelpers.h"
#include "kestr/KestrData.h"
#include "kestr/KestrSettingsData.h"
#include "kestr/plugin/FileAliasesTablePanel.h"
#include "kestr/plugin/KestrSettingsModel.h"
#include "kestr/plugin/SignalGroupTablePanel.h"
#include "widgets/CpTableView.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

namespace kestr {
namespace {

using kestr_test::PluginFixture;

QString PelixOf(const QString& xml) {
    QDomDocument document;
    document.setContent(xml);
    const QDomElement pelix = document.documentElement().firstChildElement("PELIX");
    return pelix.isNull() ? QString() : harlo::DomNodeToString(pelix);
}

TEST(KestrPluginAlone, WorksWithoutFrameworkOrPage) {
    KestrPlugin plugin;
    plugin.attach(nullptr);
    EXPECT_EQ(plugin.framework(), nullptr);
    EXPECT_EQ(plugin.parent(), nullptr);
    // The command-line use: no page, the panel is only stored.
    QDomDocument document;
    document.setContent(QStringLiteral("<HARLO/>"));
    EXPECT_TRUE(plugin.populateFromProject(document, "/tmp/x.harlo"));
    EXPECT_NE(qobject_cast<KestrSettingsPanel*>(plugin.widget()), nullptr);
    EXPECT_EQ(plugin.widget()->parent(), nullptr);
    delete plugin.widget();
}

TEST_F(PluginFixture, AttachParentsRegistersHooksAndShowsPlaceholder) {
    EXPECT_EQ(plugin_->parent(), &framework_);
    EXPECT_EQ(framework_.dumps.size(), 1u);
    EXPECT_EQ(framework_.populates.size(), 1u);
    EXPECT_EQ(framework_.states.size(), 1u);
    EXPECT_EQ(plugin_->logger(), framework_.log);
    ASSERT_NE(page_->layout(), nullptr);
    EXPECT_EQ(page_->layout()->indexOf(plugin_->widget()), 0);
    // Before any load the placeholder writes nothing: the save must fail, not drop the case.
    EXPECT_FALSE(framework_.saveProject());
}

TEST_F(PluginFixture, ConfigLoadReplacesPanelInPlaceAndSaveWritesSection) {
    KestrSettingsPanel* first = LoadCase();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(page_->layout()->count(), 1);
    EXPECT_EQ(page_->layout()->indexOf(first), 0);
    ASSERT_TRUE(framework_.saveProject()) << framework_.lines.join("");
    const QString section = PelixOf(framework_.text);
    EXPECT_TRUE(section.contains("Vout")) << section;

    // A missing file: false, the panel and its case stay.
    EXPECT_FALSE(plugin_->loadConfigFile(dir_.filePath("nope.cfg")));
    EXPECT_EQ(Panel(), first);
    EXPECT_FALSE(plugin_->loadPlatformFile(dir_.filePath("nope.xml")));
    EXPECT_EQ(Panel(), first);

    QPointer<KestrSettingsPanel> old(first);
    KestrSettingsPanel* second = LoadCase();
    EXPECT_NE(second, first);
    EXPECT_EQ(page_->layout()->indexOf(second), 0);
    EXPECT_FALSE(old.isNull());  // deleted later, never under a running slot
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST_F(PluginFixture, ClearAllThenSaveKeepsTheStoredSection) {
    LoadCase();
    ASSERT_TRUE(framework_.saveProject());
    const QString before = PelixOf(framework_.text);
    ASSERT_FALSE(before.isEmpty());
    QTest::mouseClick(Panel()->clearAllButton(), Qt::LeftButton);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->settings()->caseData(), nullptr);
    ASSERT_TRUE(framework_.saveProject());
    EXPECT_EQ(PelixOf(framework_.text), before);
}

// The host's unsaved-edits check: the state hook writes the section a save would write, follows
// the page's edits, and says nothing where the save logs.
TEST_F(PluginFixture, StateWritesTheSavedSectionFollowsEditsAndLogsNothing) {
    const auto state = [this] {
        QDomDocument document;
        document.setContent(QStringLiteral("<HARLO/>"));
        EXPECT_TRUE(framework_.states.at(0)(document));
        return PelixOf(document.toString());
    };
    KestrSettingsPanel* panel = LoadCase();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(framework_.saveProject());
    const QString loaded = state();
    EXPECT_EQ(loaded, PelixOf(framework_.text));

    panel->outputFolderEdit()->clear();
    QTest::keyClicks(panel->outputFolderEdit(), "out/b");
    QTest::keyClick(panel->outputFolderEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits queued
    const QString edited = state();
    EXPECT_NE(edited, loaded);
    EXPECT_TRUE(edited.contains("OUT_FILE out/b/out_file")) << edited;

    // A strobe row whose UI is no number: the save logs why, the state hook stays silent.
    const auto& data = panel->settings()->caseData();
    ASSERT_TRUE(data->DispatchLine("STB_ISI a.csv Vin"));
    data->ui_ = "wide";
    framework_.lines.clear();
    EXPECT_TRUE(state().contains("STB_ISI a.csv Vin")) << state();
    EXPECT_EQ(framework_.lines, QStringList());
    ASSERT_TRUE(framework_.saveProject());
    EXPECT_TRUE(framework_.lines.join("").contains("is not a number")) << framework_.lines.join("");
}

TEST_F(PluginFixture, ProjectPopulateCases) {
    LoadCase();
    ASSERT_TRUE(framework_.saveProject());
    const QString saved = framework_.text;

    // No section: an empty panel, nothing written over the next project.
    EXPECT_TRUE(framework_.Load("<HARLO/>"));
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->settings()->caseData(), nullptr);
    EXPECT_TRUE(Panel()->busCombo()->currentText().isEmpty());

    // The saved section reads back into a case.
    EXPECT_TRUE(framework_.Load(saved));
    ASSERT_NE(Panel()->settings()->caseData(), nullptr);

    // An unreadable section fails; the case of the previous project must not reach this one.
    KestrSettingsPanel* before = Panel();
    EXPECT_FALSE(framework_.Load("<HARLO><PELIX><broken/></PELIX></HARLO>"));
    EXPECT_NE(Panel(), before);
    EXPECT_EQ(Panel()->settings()->caseData(), nullptr);
    ASSERT_TRUE(framework_.saveProject());
    EXPECT_EQ(PelixOf(framework_.text), "<PELIX>\n <broken/>\n</PELIX>\n");
}

TEST_F(PluginFixture, OutputFolderFollowsTheProjectAndMapperEdits) {
    KestrSettingsPanel* panel = LoadCase();
    KestrSettingsModel* model = panel->model();
    // The default folder lies beside the project and is created.
    const QString expected = QDir(dir_.filePath("proj")).absoluteFilePath("results");
    EXPECT_EQ(model->OutputFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());

    // Typing into the line edit reaches the case.
    panel->outputFolderEdit()->clear();
    QTest::keyClicks(panel->outputFolderEdit(), "out/a");
    QTest::keyClick(panel->outputFolderEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits queued
    EXPECT_EQ(panel->settings()->caseData()->outFile_, "out/a");
    EXPECT_EQ(model->OutputFolder(), QDir(dir_.filePath("proj")).absoluteFilePath("out/a"));

    // With no project file a relative folder stays relative.
    framework_.project.clear();
    EXPECT_EQ(model->OutputFolder(), "out/a");
    QDir().rmpath("out/a");

    // A folder that cannot be made gives an empty answer and the reason.
    WriteFile("blocker", "x");
    panel->settings()->caseData()->outFile_ = dir_.filePath("blocker/sub");
    framework_.lines.clear();
    EXPECT_EQ(model->OutputFolder(), QString());
    EXPECT_TRUE(framework_.lines.contains(
        QString("ERROR: faild to create path: '%1'\n").arg(dir_.filePath("blocker/sub"))));
}

TEST_F(PluginFixture, BusAndGroupPicksSwitchAndCacheCases) {
    KestrSettingsPanel* panel = LoadCase();
    const std::shared_ptr<KestrData> first = panel->settings()->caseData();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(panel->busCombo()->count(), 2);
    EXPECT_EQ(panel->signalGroupCombo()->currentText(), "G0");

    // A new bus only refills the groups; the case waits for a group.
    panel->busCombo()->setCurrentText("B2");
    EXPECT_EQ(panel->settings()->caseData(), first);
    EXPECT_EQ(panel->signalGroupCombo()->count(), 1);
    EXPECT_EQ(panel->signalGroupCombo()->currentIndex(), -1);
    panel->signalGroupCombo()->setCurrentIndex(0);
    const std::shared_ptr<KestrData> second = panel->settings()->caseData();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->bus_, "B2");
    EXPECT_EQ(second->group_, "H0");
    second->outFile_ = "edited";

    // Back to the first pair: the cached case object, then to the second one with its edit.
    panel->busCombo()->setCurrentText("B1");
    panel->signalGroupCombo()->setCurrentText("G0");
    EXPECT_EQ(panel->settings()->caseData(), first);
    panel->busCombo()->setCurrentText("B2");
    panel->signalGroupCombo()->setCurrentIndex(0);
    EXPECT_EQ(panel->settings()->caseData(), second);
    EXPECT_EQ(panel->outputFolderEdit()->text(), "edited");
}

TEST_F(PluginFixture, ItemModelFace) {
    KestrSettingsModel* model = LoadCase()->model();
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->columnCount(), 8);
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 0);
    EXPECT_EQ(model->data(model->index(0, 3), Qt::ToolTipRole).toString(), "3");
    EXPECT_FALSE(model->data(model->index(0, 3)).isValid());
    EXPECT_FALSE(model->setData(model->index(0, 7), "x", Qt::DisplayRole));
    EXPECT_TRUE(model->setData(model->index(0, 7), "folder"));
    EXPECT_EQ(model->data(model->index(0, 7)).toString(), "folder");
    EXPECT_TRUE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
}

TEST_F(PluginFixture, CleanResultFolderRemovesOnlyResultFiles) {
    KestrSettingsPanel* panel = LoadCase();
    const QString out = panel->model()->OutputFolder();
    WriteFile("proj/results/a_ber_meas.dat", "x");
    WriteFile("proj/results/m.bin", "x");
    WriteFile("proj/results/keep.txt", "x");
    QDir().mkpath(dir_.filePath("proj/results/sub.dat"));
    WriteFile("elsewhere/precious.dat", "x");
    QFile::link(dir_.filePath("elsewhere/precious.dat"), dir_.filePath("proj/results/link.dat"));
    panel->model()->CleanResultFolder();
    // The link is left alone, and so is what it points to.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              (QStringList{"keep.txt", "link.dat", "sub.dat"}));
    EXPECT_TRUE(QFile::exists(dir_.filePath("elsewhere/precious.dat")));

    // The project folder itself, the home folder or the root are never cleaned.
    const QString precious = WriteFile("proj/data.dat", "x");
    for (const QString& folder : {dir_.filePath("proj"), QDir::homePath(), QString("/")}) {
        panel->settings()->caseData()->outFile_ = folder;
        panel->model()->CleanResultFolder();
        EXPECT_TRUE(QFile::exists(precious)) << folder;
    }
}

TEST_F(PluginFixture, PanelLayoutAndGrab) {
    KestrSettingsPanel* panel = LoadCase();
    page_->resize(1100, 600);
    page_->show();
    EXPECT_NE(panel->findChild<QSplitter*>("KestrVer"), nullptr);
    EXPECT_NE(panel->findChild<QComboBox*>("KESTR_Bus"), nullptr);
    EXPECT_NE(panel->findChild<QComboBox*>("KESTR_Signal_Group"), nullptr);
    QStringList buttons;
    for (QPushButton* button : panel->findChildren<QPushButton*>()) buttons << button->text();
    // Two file rows of the panel, the rise, fall and single-file rows of the table tab, then
    // the CTLE file of the CTLE tab.
    EXPECT_EQ(buttons, (QStringList{"Load Config", "Browse", "Browse", "Browse", "Browse", "Browse",
                                    "Browse", "Clear All", "Run Case", "Generate Report",
                                    "Load Results", "Batch Files"}));
    auto* tabs = panel->findChild<QTabWidget*>("KestrSignalGrpTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_GE(tabs->count(), 1);
    EXPECT_FALSE(panel->resultsGroup()->isVisible());
    const QImage image = page_->grab().toImage();
    const QString shot = qEnvironmentVariable("KESTR_PANEL_SHOT");
    if (!shot.isEmpty()) image.save(shot);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
}

TEST_F(PluginFixture, StepFourTablesTakeTheSpareHeight) {
    KestrSettingsPanel* panel = LoadCase();
    page_->show();
    auto tablePanel = [panel]() { return panel->findChild<kestr::SignalGroupTablePanel*>(); };
    ASSERT_NE(tablePanel(), nullptr);
    auto layOut = [this](int width, int height) {
        page_->resize(width, height);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    // A small window keeps its size: the steps scroll, the buttons and a usable table stay.
    layOut(1000, 520);
    EXPECT_EQ(page_->height(), 520);
    const QRect run(panel->runButton()->mapTo(page_.get(), QPoint(0, 0)),
                    panel->runButton()->size());
    EXPECT_TRUE(page_->rect().contains(run)) << run.y();
    EXPECT_GE(tablePanel()->view()->height(), kestr::SignalGroupTablePanel::kMinimumTableHeight);
    // A large one gives its spare height to the signal table rather than to the aliases.
    layOut(1260, 1000);
    const int table = tablePanel()->view()->height();
    EXPECT_GT(table, 2 * tablePanel()->aliasPanel()->height());
    EXPECT_GT(table, 300);
}

TEST_F(PluginFixture, WholeColumnSelectionAsksThePanelForItsLoad) {
    KestrSettingsPanel* panel = LoadCase();
    auto* table = panel->findChild<kestr::SignalGroupTablePanel*>();
    ASSERT_NE(table, nullptr);
    QAbstractItemModel* model = table->view()->model();
    const QString asked =
        "DEBUG: KestrSettingsPanel::onLoadChanged was called with load_num = %1\n";
    const std::pair<int, int> cases[] = {{8, 3}, {1, 0}, {4, -1}};
    for (const auto& c : cases) {
        table->view()->clearSelection();
        framework_.lines.clear();
        table->view()->selectionModel()->select(
            QItemSelection(model->index(0, c.first), model->index(model->rowCount() - 1, c.first)),
            QItemSelectionModel::Select);
        // Queued: nothing reaches the panel before the event loop runs.
        EXPECT_FALSE(framework_.lines.contains(asked.arg(c.second))) << c.first;
        QCoreApplication::processEvents();
        QStringList calls = framework_.lines.filter("onLoadChanged");
        EXPECT_EQ(calls, c.second < 0 ? QStringList() : QStringList{asked.arg(c.second)})
            << c.first;
    }
}

TEST_F(PluginFixture, ModelLoadFailuresKeepThePanelAndSayWhy) {
    const struct {
        const char* name;
        std::function<void(KestrSettingsModel*)> act;
        QString message;
        bool replaced;
    } cases[] = {
        {"missing cfg",
         [this](KestrSettingsModel* m) { m->PopulateConfigFile(dir_.filePath("no.cfg")); },
         "ERROR: Failed to PopulateConfigFile.\n", false},
        {"missing platform",
         [this](KestrSettingsModel* m) { m->PopulatePlatformFile(dir_.filePath("no.xml")); },
         "ERROR: Failed to PopulatePlatformFile.\n", false},
        {"save fails, load goes on",
         [this](KestrSettingsModel* m) {
             framework_.failSave = true;
             m->PopulateConfigFile(cfg_);
         },
         "ERROR: Failed to save project.\n", true},
        {"picked folder cannot be made",
         [this](KestrSettingsModel* m) { m->SetOutputFolder(dir_.filePath("blocker/sub")); },
         QString("FATAL: Can't create folder %1").arg(dir_.filePath("blocker/sub")), false},
    };
    WriteFile("blocker", "x");
    for (const auto& c : cases) {
        framework_.failSave = false;
        KestrSettingsPanel* panel = LoadCase();
        framework_.lines.clear();
        c.act(panel->model());
        EXPECT_TRUE(framework_.lines.contains(c.message)) << c.name << "\n"
                                                          << framework_.lines.join("");
        EXPECT_EQ(Panel() != panel, c.replaced) << c.name;
    }
}

}  // namespace
}  // namespace kestr
