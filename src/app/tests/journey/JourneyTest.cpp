// A new user's first hour, on the shipped files: the README command lines as they stand, and
// the window made by the program's own start-up path driven through its menus and the real
// file choosers, with the files on disk checked after every step.
#include "JourneySupport.h"
#include "framework/tests/support/Waits.h"

#include "../ProgramRunner.h"
#include "framework/FileHelpers.h"
#include "framework/Logger.h"
#include "framework/Preferences.h"
#include "kestr/plugin/BerPlot.h"
#include "kestr/plugin/KestrResults.h"
#include "kestr/plugin/KestrSettingsModel.h"
#include "kestr/plugin/KestrSettingsPanel.h"
#include "kestr/plugin/SignalGroupTableModel.h"
#include "kestr/plugin/SignalGroupTablePanel.h"
#include "mainwindow/MainWindowForm.h"
#include "widgets/CpTableView.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include "../QStringPrinter.h"

namespace harlo {
namespace journey {
namespace {

QDomElement RootOf(const QString& path, int* modeOut = nullptr) {
    QDomDocument document;
    int mode = kReadDetect;
    if (!ReadXmlFile(path, std::make_shared<DevNullLogger>(), document, mode)) return {};
    if (modeOut) *modeOut = mode;
    return document.documentElement();
}

class Journey : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(clone_.isValid());
        QDir::setCurrent(clone_.path());
        QFile::remove(Preferences::instance()->filePath());
        MainWindow::SetWindowPrompts(prompts_);
        SetProjectFilePrompts(prompts_);
    }
    void TearDown() override {
        delete window_.data();
        MainWindow::SetWindowPrompts({});
        SetProjectFilePrompts({});
    }
    void Open(const QStringList& arguments) {
        delete window_.data();
        window_ = StartWindow(arguments);
    }
    QString Title() const { return window_ ? window_->windowTitle() : QString(); }
    QAction* NewAction() const { return window_->findChild<QAction*>("actionNew"); }
    QString LogText() const { return window_->form()->messageBox->toPlainText(); }

    ScratchClone clone_;
    std::shared_ptr<Prompts> prompts_ = std::make_shared<Prompts>();
    QPointer<MainWindow> window_;
};

// Help > About, then a click on each licence link of the box, as the user does: the links'
// places are found by hovering over the labels. Which text goes with which link is the window
// test's; here every link must open a text of its own.
TEST_F(Journey, AboutLicenceLinksOpenTheirTextsWhenClicked) {
    Open({});
    ASSERT_FALSE(window_.isNull());
    window_->findChild<QAction*>("actionAbout")->trigger();
    QDialog* about = nullptr;
    for (QDialog* dialog : window_->findChildren<QDialog*>())
        if (dialog->windowTitle() == "About HARLO") about = dialog;
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    ASSERT_NE(about->findChild<QGroupBox*>(), nullptr);

    QMap<QString, QPair<QLabel*, QPoint>> links;  // anchor -> where a click reaches it
    for (QLabel* label : about->findChild<QGroupBox*>()->findChildren<QLabel*>()) {
        for (int y = 1; y < label->height(); y += 3) {
            for (int x = 1; x < label->width(); x += 3) {
                QSignalSpy hovered(label, &QLabel::linkHovered);
                QMouseEvent move(QEvent::MouseMove, QPointF(x, y), label->mapToGlobal(QPoint(x, y)),
                                 Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(label, &move);
                if (hovered.isEmpty()) continue;
                const QString anchor = hovered.last().at(0).toString();
                if (!anchor.isEmpty() && !links.contains(anchor)) links[anchor] = {label, {x, y}};
            }
        }
    }
    ASSERT_EQ(links.size(), 6) << links.keys().join(' ').toStdString();
    QSet<QString> texts;
    for (auto link = links.cbegin(); link != links.cend(); ++link) {
        SCOPED_TRACE(link.key().toStdString());
        prompts_->shown.clear();
        QTest::mouseClick(link.value().first, Qt::LeftButton, Qt::NoModifier, link.value().second);
        ASSERT_EQ(prompts_->shown.size(), 1);
        EXPECT_TRUE(prompts_->shown[0].startsWith("License Information|"));
        EXPECT_GT(prompts_->shown[0].size(), 200);
        texts.insert(prompts_->shown[0]);
    }
    EXPECT_EQ(texts.size(), 6);
}

// Every command line of the two READMEs, in order, in a copy of the clone: batch commands as
// child processes of the built program, window commands through the start-up path.
TEST_F(Journey, ReadmeCommandsWorkAsWritten) {
    QList<QStringList> commands = ReadmeCommands(clone_.path("README.md"));
    commands += ReadmeCommands(clone_.path("examples/projects/README.txt"));
    ASSERT_GE(commands.size(), 8);
    for (const QStringList& command : commands) {
        const std::string shown = command.join(' ').toStdString();
        SCOPED_TRACE(shown);
        if (OpensWindow(command)) {
            // Each line is a new program started in the clone.
            QDir::setCurrent(clone_.path());
            Open(command.mid(1));
            ASSERT_FALSE(window_.isNull());
            EXPECT_FALSE(window_->projectFileName().isEmpty())
                << prompts_->shown.join('\n').toStdString();
            EXPECT_TRUE(QFileInfo::exists(window_->projectFileName()));
            EXPECT_EQ(Title(),
                      "HARLO: " + QFileInfo(window_->projectFileName()).absoluteFilePath());
            continue;
        }
        const ProgramRun run =
            RunProgram(clone_.path(command[0]), command.mid(1), {}, clone_.path());
        if (command.contains("--run_tool")) {
            // Documented: without the engines installed the run stops and says which.
            EXPECT_TRUE(run.exitCode == 0 || run.err.contains("Can't find Veldra executable"))
                << run.err.toStdString();
            continue;
        }
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    // What the commands promise, on disk.
    EXPECT_EQ(FileBytes(clone_.path("my_link.harlo")),
              FileBytes(clone_.path("examples/projects/short_link.harlo")));
    int mode = -1;
    EXPECT_EQ(RootOf(clone_.path("my_link.harloe"), &mode).attribute("columns"), "2");
    EXPECT_EQ(mode, kReadEncrypted);
    EXPECT_TRUE(FileBytes(clone_.path("my_link_splits.csv")).startsWith("length\n50"));
    EXPECT_EQ(FileBytes(clone_.path("my_copy.harloe")), FileBytes(clone_.path("my_link.harloe")));
    EXPECT_TRUE(FileBytes(clone_.path("short_link_splits.csv")).startsWith("length\n50"));
}

TEST_F(Journey, NewOpenSaveSaveAsQuitAndReopen) {
    Open({});
    ASSERT_FALSE(window_.isNull());

    // New: the chooser takes a new name; the shipped template becomes the project.
    AnswerNextFileDialog(clone_.path("first_link"));
    NewAction()->trigger();
    const QString created = clone_.path("first_link.harloe");
    int mode = -1;
    EXPECT_EQ(RootOf(created, &mode).firstChildElement("topology").attribute("name"), "new link");
    EXPECT_EQ(mode, kReadEncrypted);
    EXPECT_EQ(Title(), "HARLO: " + created);

    // Open each shipped example through the Open dialog, which offers plain projects.
    const QStringList examples{clone_.path("examples/projects/short_link.harlo"),
                               clone_.path("examples/projects/kestr_link.harlo"),
                               clone_.path("examples/projects/channel_builder_link.harlo")};
    for (const QString& example : examples) {
        SCOPED_TRACE(example.toStdString());
        const QByteArray before = FileBytes(example);
        QStringList filters;
        AnswerNextFileDialog(example,
                             [&filters](QFileDialog* dialog) { filters = dialog->nameFilters(); });
        window_->form()->actionOpen->trigger();
        EXPECT_EQ(filters.value(0), "HARLO File(*.harloe *.harlo)");
        EXPECT_EQ(window_->projectFileName(), example) << prompts_->shown.join('\n').toStdString();
        EXPECT_EQ(Title(), "HARLO: " + example);
        EXPECT_EQ(FileBytes(example), before);
    }
    EXPECT_FALSE(prompts_->asked.contains("Save Changes")) << "nothing was edited";

    // Save: a plain project is written enciphered beside it, and the window says so.
    const QString plain = examples.last();
    const QByteArray plainBytes = FileBytes(plain);
    window_->form()->actionSave->trigger();
    const QString saved = plain + ".harloe";
    EXPECT_EQ(RootOf(saved, &mode).tagName(), "HARLO");
    EXPECT_EQ(mode, kReadEncrypted);
    EXPECT_EQ(FileBytes(plain), plainBytes);
    EXPECT_EQ(Title(), "HARLO: " + saved);
    EXPECT_EQ(Preferences::instance()->recentFiles().value(0), saved);

    // Save As into a new name. The chooser proposes the enciphered file and leaves the replace
    // question to the window, which asks about the name it really writes.
    bool chooserAsks = true;
    QStringList proposed;
    AnswerNextFileDialog(clone_.path("saved_as"), [&](QFileDialog* dialog) {
        chooserAsks = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        proposed = dialog->selectedFiles();
    });
    window_->form()->actionSaveAs->trigger();
    EXPECT_FALSE(chooserAsks);
    EXPECT_EQ(proposed.value(0), saved);
    const QString savedAs = clone_.path("saved_as.harloe");
    EXPECT_EQ(RootOf(savedAs).tagName(), "HARLO");
    EXPECT_EQ(Title(), "HARLO: " + savedAs);

    // Quit: nothing changed since the save, so nothing is asked.
    prompts_->asked.clear();
    EXPECT_TRUE(window_->close());
    EXPECT_TRUE(prompts_->asked.isEmpty()) << prompts_->asked.join(',').toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Reopen the program and the project from Recent Files.
    Open({});
    ASSERT_FALSE(window_.isNull());
    QMenu* recent = nullptr;
    for (QAction* action : window_->form()->menuFile->actions())
        if (action->menu() && action->iconText() == "Recent Files") recent = action->menu();
    ASSERT_NE(recent, nullptr);
    ASSERT_FALSE(recent->actions().isEmpty());
    EXPECT_EQ(recent->actions().first()->text(), savedAs);
    recent->actions().first()->trigger();
    EXPECT_EQ(window_->projectFileName(), savedAs);
    EXPECT_EQ(Title(), "HARLO: " + savedAs);
}

// -s onto the source itself, from the command line: refused, the project kept byte for byte;
// --copy onto itself leaves it alone too.
TEST_F(Journey, CopiesOntoTheirOwnSourceLoseNothing) {
    const QString project = clone_.path("examples/projects/short_link.harlo");
    const QByteArray before = FileBytes(project);
    Open({"-s", project, project});
    ASSERT_FALSE(window_.isNull());
    EXPECT_EQ(FileBytes(project), before);
    EXPECT_TRUE(prompts_->shown.join('\n').contains("is the source project itself"))
        << prompts_->shown.join('\n').toStdString();
    Open({"-s", clone_.path("examples/projects"), project});
    EXPECT_EQ(FileBytes(project), before);

    const ProgramRun run =
        RunHarlo({"--copy", "./short_link.harlo", project}, {}, clone_.path("examples/projects"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(FileBytes(project), before);
}

// A project in a folder the user cannot write, opened through File > Open: the load first asks
// for a writable folder; Cancel stops it, Ok and a folder from the chooser let it go on.
TEST_F(Journey, ProjectInAReadOnlyFolderAsksForAWritableOne) {
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const QString shared = place.filePath("shared");
    const QString work = place.filePath("work");
    const QString project = shared + "/short_link.harlo";
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(work));
    ASSERT_TRUE(QFile::copy(clone_.path("examples/projects/short_link.harlo"), project));
    const QFileDevice::Permissions readAndList = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                 QFileDevice::ReadOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions all =
        readAndList | QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(place.path(), readAndList | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(work, all));
    ASSERT_TRUE(QFile::setPermissions(shared, readAndList));
    // The installation key, readable by its users as an installation for several users has it.
    const QString key = place.filePath("harlo.key");
    ASSERT_TRUE(QFile::copy(HARLO_BUILD_DIR "/etc/harlo.key", key));
    ASSERT_TRUE(QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    qputenv("HARLO_KEY_FILE", key.toUtf8());
    const QByteArray before = FileBytes(project);
    Open({});
    ASSERT_FALSE(window_.isNull());
    const QString emptyTitle = Title();
    {
        ActAsNobody user;
        if (!user.isActive()) GTEST_SKIP() << "cannot act as an unprivileged user here";
        ASSERT_FALSE(QFileInfo(shared).isWritable());

        // Cancel: the load stops before the window changes.
        prompts_->yes = false;
        AnswerNextFileDialog(project);
        window_->form()->actionOpen->trigger();
        EXPECT_EQ(prompts_->asked, QStringList{"Create Directory"})
            << prompts_->shown.join('\n').toStdString() << LogText().toStdString();
        EXPECT_TRUE(LogText().contains("Failed to specify writable project directory."));
        EXPECT_EQ(Title(), emptyTitle);

        // Ok: the work-run folder chooser opens at the project's folder; the load goes on.
        prompts_->yes = true;
        prompts_->asked.clear();
        QString chooserTitle, chooserStart;
        bool foldersOnly = false;
        AnswerNextFileDialog(project, [&](QFileDialog*) {
            AnswerNextFileDialog(work, [&](QFileDialog* chooser) {
                chooserTitle = chooser->windowTitle();
                chooserStart = chooser->directory().absolutePath();
                foldersOnly = chooser->testOption(QFileDialog::ShowDirsOnly);
            });
        });
        window_->form()->actionOpen->trigger();
        EXPECT_EQ(prompts_->asked, QStringList{"Create Directory"});
        EXPECT_EQ(chooserTitle, "Choose work-run directory");
        EXPECT_EQ(chooserStart, shared);
        EXPECT_TRUE(foldersOnly);
        EXPECT_EQ(window_->projectFileName(), project);
        EXPECT_EQ(Title(), "HARLO: " + project);
    }
    qunsetenv("HARLO_KEY_FILE");
    EXPECT_EQ(FileBytes(project), before);
}

// The shipped KESTR example as a user meets it: open it, click the KESTR tab, Load Results,
// then the header of a load column of the ISI table.
TEST_F(Journey, ShippedKestrCaseShowsVerdictsAndPlots) {
    const QString project = clone_.path("examples/projects/kestr_link.harlo");
    Open({project});
    ASSERT_FALSE(window_.isNull());
    ASSERT_EQ(window_->projectFileName(), project) << prompts_->shown.join('\n').toStdString();

    QTabWidget* tabs = window_->form()->PluginViewTabs;
    auto* bar = tabs->findChild<QTabBar*>();
    int kestrTab = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "KESTR") kestrTab = i;
    ASSERT_GE(kestrTab, 0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(kestrTab).center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kestr::KestrSettingsPanel* panel = nullptr;
    for (auto* candidate : tabs->widget(kestrTab)->findChildren<kestr::KestrSettingsPanel*>())
        if (!candidate->isHidden()) panel = candidate;
    ASSERT_NE(panel, nullptr);
    const QString log = LogText();
    EXPECT_FALSE(log.contains("ERROR")) << log.toStdString();
    EXPECT_EQ(panel->busCombo()->currentText(), "DDR5 channel A");
    EXPECT_EQ(panel->signalGroupCombo()->currentText(), "DQ byte 0");

    // Every file and node the ISI table names is shipped: no cell is red.
    auto* isi = panel->findChild<kestr::SignalGroupTablePanel*>();
    ASSERT_NE(isi, nullptr);
    QAbstractItemModel* rows = isi->view()->model();
    ASSERT_EQ(rows->rowCount(), 3);
    const int load2 = kestr::SignalGroupTableModel::kFirstLoadColumn + 1;
    ASSERT_EQ(rows->headerData(load2, Qt::Horizontal).toString(), "Load 2");
    // The cells are readable: the columns are as wide as their texts.
    const QFontMetrics metrics(isi->view()->font());
    EXPECT_GE(isi->view()->columnWidth(0), metrics.horizontalAdvance("dq_byte0_steps.csv"));
    for (int r = 0; r < rows->rowCount(); ++r)
        for (int c : {0, 1, load2 - 1, load2})
            EXPECT_FALSE(rows->index(r, c).data(Qt::ForegroundRole).isValid())
                << "row " << r << " column " << c;

    // Load Results, answered in the real chooser.
    AnswerNextFileDialog(clone_.path("examples/projects/kestr/results/out_file_ber_meas.dat"));
    QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
    ASSERT_TRUE(panel->resultsLoaded()) << LogText().toStdString();
    EXPECT_FALSE(panel->resultsGroup()->isHidden());
    auto verdicts = [panel](QStringList* highlighted) {
        QAbstractItemModel* table = panel->resultTable()->model();
        QStringList rows;
        for (int r = 0; table && r < table->rowCount(); ++r) {
            rows << QStringList{table->index(r, 0).data().toString(),
                                table->index(r, 1).data().toString(),
                                table->index(r, 3).data().toString()}
                        .join(' ');
            if (table->index(r, 0).data(Qt::BackgroundRole).isValid()) *highlighted << rows.last();
        }
        return rows;
    };
    QStringList highlighted;
    EXPECT_EQ(verdicts(&highlighted),
              QStringList({"Node EYE_WIDTH PASS", "Node EYE_HEIGHT PASS", "Node TJ PASS",
                           "Load 1 EYE_WIDTH PASS", "Load 1 EYE_HEIGHT PASS", "Load 1 TJ PASS",
                           "Load 2 EYE_WIDTH FAIL", "Load 2 EYE_HEIGHT FAIL", "Load 2 TJ FAIL"}));
    EXPECT_EQ(highlighted.size(), 3);
    EXPECT_GE(panel->resultTable()->columnWidth(1),
              QFontMetrics(panel->resultTable()->font()).horizontalAdvance("EYE_HEIGHT"));
    kestr::KestrPlots& plots = panel->model()->results().plots();
    // At the window's first-use size the BER plot has the room to be read, with the table
    // below it, without the user moving a pane border.
    window_->resize(1200, 850);
    QCoreApplication::processEvents();
    QWidget* plot = plots.plotWidget();
    ASSERT_NE(plot, nullptr);
    ASSERT_TRUE(plot->isVisible());
    EXPECT_GE(plot->height(), kestr::KestrSettingsPanel::kMinimumPlotHeight - 20);
    EXPECT_GE(plot->width(), 400);
    const QRect plotArea(plot->mapTo(window_, QPoint()), plot->size());
    const QRect tableArea(panel->resultTable()->mapTo(window_, QPoint()),
                          panel->resultTable()->size());
    EXPECT_GE(tableArea.top(), plotArea.bottom());
    EXPECT_GE(panel->resultTable()->height(), kestr::KestrSettingsPanel::kMinimumTableHeight);
    const QImage shot = plot->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) colours.insert(shot.pixel(x, y));
    // The colour map, the curves, the axes: far more than a blank or a bare frame.
    EXPECT_GT(colours.size(), 20);
    EXPECT_EQ(plots.LegendTitles(),
              QStringList({"BER Gradient ", "BER -12 Contour ", "PDA ", "OS/US "}));
    EXPECT_EQ(plots.AxisRanges(), QVector<double>({-1, 1, -0.2, 0.2}));

    // The header of the Load 2 column: that load's rows are the highlighted ones.
    isi->view()->scrollTo(rows->index(0, load2));
    QHeaderView* header = isi->view()->horizontalHeader();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(load2) + header->sectionSize(load2) / 2,
               header->height() / 2));
    const QStringList load2Rows{"Load 2 EYE_WIDTH FAIL", "Load 2 EYE_HEIGHT FAIL",
                                "Load 2 TJ FAIL"};
    EXPECT_TRUE(QTest::qWaitFor(
        [&]() {
            highlighted.clear();
            verdicts(&highlighted);
            return highlighted == load2Rows;
        },
        harlo::test::kWaitMs))
        << highlighted.join(',').toStdString();
    ASSERT_TRUE(panel->resultsLoaded());
    EXPECT_TRUE(plots.hasBerItem() && plots.hasPdaItem() && plots.hasOsUsItem())
        << LogText().toStdString();
}

}  // namespace
}  // namespace journey
}  // namespace harlo
