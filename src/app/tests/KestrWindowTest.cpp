// The KESTR page of the window as the program makes it, driven as the user drives it: what a
// case stores (file aliases, the output folder) survives Save and Open, a run cleans and reads
// the folder the engine writes, and a picked load is the one highlighted. The converter and the
// engine are stand-ins named by the installation settings; file choices come from a script.
#include "app/StartupGui.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/Logger.h"
#include "framework/Preferences.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"
#include "framework/tests/support/Waits.h"
#include "kestr/KestrEarlierResults.h"
#include "kestr/plugin/FileAliasesTablePanel.h"
#include "kestr/plugin/KestrSettingsModel.h"
#include "kestr/plugin/KestrSettingsPanel.h"
#include "kestr/plugin/SignalGroupTableModel.h"
#include "kestr/plugin/SignalGroupTablePanel.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/ProjectFilePrompts.h"
#include "mainwindow/WindowPrompts.h"
#include "widgets/CpTableView.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "QStringPrinter.h"

namespace harlo {
namespace {

class QuietPrompts : public WindowPrompts, public ProjectFilePrompts {
public:
    CloseAnswer AskCloseApplication() override { return CloseAnswer::Close; }
    bool ShowMessage(const QString& title, const QString& text, bool) override {
        messages << title + "|" + text;
        return false;
    }
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        messages << title + "|" + text;
    }
    int AskSaveChanges() override { return QMessageBox::Discard; }
    bool AskSwitchToDefaultEnvironment() override { return false; }
    void ShowInformation(QWidget*, const QString&, const QString&) override {}
    QStringList messages;
};

// The Qt file dialog itself: it is looked at once it has listed its folder (and kept as a
// picture when HARLO_SHOT_DIR is set), then cancelled.
class LookingChooser : public QtFileChooser {
public:
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                         const QString& filter) override {
        QTimer::singleShot(0, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            shownFolder = dialog->directory().absolutePath();
            auto* files = dialog->findChild<QFileSystemModel*>();
            if (files) {
                QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
                if (files->rowCount(files->index(shownFolder)) == 0) test::Emitted(loaded);
                const QModelIndex folder = files->index(shownFolder);
                for (int row = 0; row < files->rowCount(folder); ++row)
                    listed << files->index(row, 0, folder).data().toString();
            }
            const QString shots = qEnvironmentVariable("HARLO_SHOT_DIR");
            if (!shots.isEmpty()) {
                dialog->resize(760, 460);
                if (QTest::qWaitForWindowExposed(dialog))
                    dialog->grab().save(shots + "/kestr_load_results_dialog.png");
            }
            dialog->reject();
        });
        return QtFileChooser::OpenFileName(parent, caption, directory, filter);
    }
    QString shownFolder;
    QStringList listed;
};

// A step-response file with the nodes the cases name.
const char kSteps[] = "time,Vout,Vin\n0,0,0\n1e-12,0.1,0.1\n2e-12,0.2,0.2\n";

class KestrWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settingsStore_.isValid() && folder_.isValid() && install_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsStore_.path());
        // The engine stand-in is found where the installation keeps its engines.
        QDir().mkpath(folder_.filePath("engines"));
        QSettings ini(settingsStore_.filePath("install.ini"), QSettings::IniFormat);
        ini.setValue("engines/veldra_scripts_dir", folder_.filePath("engines"));
        ini.sync();
        qputenv("HARLO_SETTINGS_FILE", settingsStore_.filePath("install.ini").toUtf8());
        Configuration::ResetInstance();
        QFile::remove(Preferences::instance()->filePath());
        InstallWorkbenchServices();
        MainWindow::SetWindowPrompts(prompts_);
        SetProjectFilePrompts(prompts_);
        FileDialog::SetChooser(chooser_);
        // The example names its own engine, which the installation refuses; the user lets
        // the installed engine run in its place.
        kestr::KestrSettingsModel::SetDialogRunner([this](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (!box) return int(QDialog::Rejected);
            engineQuestions_ << box->text();
            box->button(QMessageBox::Yes)->click();
            return box->result();
        });
        window_ = MainWindow::instance();
        window_->resize(1400, 1000);
        window_->show();
        Write("a.csv", kSteps);
    }
    void TearDown() override {
        delete window_.data();
        kestr::KestrSettingsModel::SetDialogRunner({});
        MainWindow::SetWindowPrompts({});
        SetProjectFilePrompts({});
        FileDialog::SetChooser({});
        qunsetenv("HARLO_SETTINGS_FILE");
    }

    QString Write(const QString& relative, const QByteArray& bytes) {
        const QString path = folder_.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // The example project with a KESTR section holding `grp`, saved encrypted as `name`.
    QString WriteProject(const QString& grp, const QString& name = "case.harloe") {
        QFile example(QStringLiteral(HARLO_EXAMPLE_PROJECTS "/short_link.harlo"));
        EXPECT_TRUE(example.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(example.readAll());
        if (!grp.isEmpty())
            xml.replace("</HARLO>",
                        "<PELIX version=\"5.0\"><settings bus=\"\" signal=\"\" "
                        "platform_file=\"\"/><grp>" +
                            grp + "</grp></PELIX>\n</HARLO>");
        const QString path = folder_.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(
            SaveStringToFileMaybeEncrypted(xml, path, std::make_shared<DevNullLogger>(), true));
        return path;
    }
    // An eye curve file of three loads (node, load 1, load 2) for the result named `name`.
    static QByteArray EyeFile() {
        return "x,u0,d0,u1,d1,u2,d2\n0,0.1,-0.1,0.1,-0.1,0.1,-0.1\n"
               "1,0.3,-0.3,0.2,-0.2,0.1,-0.1\n"
               "2,0.1,-0.1,0.1,-0.1,0.1,-0.1\n";
    }
    // The engine stand-in: waits until the panel has cleaned the folder of its input, records
    // its argument and writes the result files of `results` (name, text) beside its input,
    // each with its eye curves.
    void InstallEngine(const QList<QPair<QString, QByteArray>>& results) {
        QByteArray body =
            "#!/bin/sh\nout=$(dirname \"$1\")\nprintf '%s\\n' \"$1\" > \"$0.log\"\n"
            "n=0; while [ -e \"$out/stale.dat\" ] && [ $n -lt 200 ]; do "
            "sleep 0.05; n=$((n+1)); done\n";
        for (const auto& result : results) {
            body += "printf '" + result.second + "' > \"$out/" + result.first.toUtf8() + "\"\n";
            const QByteArray base = result.first.toUtf8().replace("_ber_meas.dat", "");
            body += "printf '" + EyeFile().replace("\n", "\\n") + "' > \"$out/" + base +
                    ".eye_Vref.dat\"\n";
        }
        const QString engine = Write("engines/run_tarsa.py", body);
        QFile(engine).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner);
    }

    // File > Open with the chooser answering `path`.
    void Open(const QString& path) {
        chooser_->answers = QStringList{path};
        window_->form()->actionOpen->trigger();
        ASSERT_EQ(window_->projectFileName(), path) << LogText().toStdString();
    }
    void Save() { window_->form()->actionSave->trigger(); }
    // Clicks the KESTR tab and gives the panel on it.
    kestr::KestrSettingsPanel* ShowKestrPage() {
        QTabWidget* tabs = window_->form()->PluginViewTabs;
        auto* bar = tabs->findChild<QTabBar*>();
        int index = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "KESTR") index = i;
        EXPECT_GE(index, 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        EXPECT_EQ(tabs->currentIndex(), index);
        // A reload replaces the panel: the new one is shown by the event loop, the old one is
        // hidden and deleted later.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto* panel : tabs->widget(index)->findChildren<kestr::KestrSettingsPanel*>())
            if (!panel->isHidden()) return panel;
        return nullptr;
    }
    static void ClickCell(QAbstractItemView* view, const QModelIndex& index) {
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    static QPushButton* OutputBrowse(kestr::KestrSettingsPanel* panel) {
        for (auto* button : panel->findChildren<QPushButton*>("Output Folder")) return button;
        return nullptr;
    }
    QString LogText() const { return window_->form()->messageBox->toPlainText(); }
    // The last line of the log pane that holds text, and its colour.
    std::pair<QString, QColor> LastLogLine() const {
        QTextDocument* document = window_->form()->messageBox->document();
        for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous()) {
            if (block.text().trimmed().isEmpty()) continue;
            return {block.text(), block.begin().fragment().charFormat().foreground().color()};
        }
        return {};
    }
    // The configuration lines of the saved project's KESTR section.
    QStringList SavedCfgLines(const QString& path) const {
        QDomDocument document;
        int mode = kReadDetect;
        ReadXmlFile(path, std::make_shared<DevNullLogger>(), document, mode);
        QStringList lines;
        const QDomNodeList cfgs =
            document.documentElement().firstChildElement("PELIX").elementsByTagName("cfg");
        for (int i = 0; i < cfgs.size(); ++i) lines << cfgs.at(i).toElement().text();
        return lines;
    }
    // The keep folder's mark names a process that is gone, as a workbench killed during the
    // run leaves it (no process has a number above the largest one).
    void MarkHolderGone(const QString& keep) {
        QFile pidMax("/proc/sys/kernel/pid_max");
        ASSERT_TRUE(pidMax.open(QIODevice::ReadOnly));
        const QByteArray dead =
            "pid " + QByteArray::number(pidMax.readAll().trimmed().toLongLong() + 1);
        const QString mark = QDir(keep).filePath(".harlo_kept");
        QFile markFile(mark);
        ASSERT_TRUE(markFile.open(QIODevice::ReadOnly));
        QByteArray text = markFile.readAll();
        markFile.close();
        text.replace("pid " + QByteArray::number(QCoreApplication::applicationPid()), dead);
        Write(QDir(folder_.path()).relativeFilePath(mark), text);
    }
    // Waits for the run the panel started to end (the engine is a short script).
    static void WaitForRun(kestr::KestrSettingsPanel* panel) {
        EXPECT_TRUE(QTest::qWaitFor(
            [panel]() { return panel->runButton()->text() == "Run Case" && panel->isEnabled(); },
            test::kWaitMs));
    }

    QTemporaryDir settingsStore_;
    QTemporaryDir folder_;
    TestKey key_;
    ConverterInstall install_;
    std::shared_ptr<QuietPrompts> prompts_ = std::make_shared<QuietPrompts>();
    std::shared_ptr<testing::ScriptedFileChooser> chooser_ =
        std::make_shared<testing::ScriptedFileChooser>();
    QPointer<MainWindow> window_;
    QStringList engineQuestions_;
};

TEST_F(KestrWindow, AliasPathWithBlanksSurvivesSaveAndOpen) {
    Write("My Data/a.csv", kSteps);
    const QString project = WriteProject("<cfg>ALIAS a.csv a.csv</cfg><cfg>ISI a.csv Vout</cfg>");
    Open(project);
    kestr::KestrSettingsPanel* panel = ShowKestrPage();
    ASSERT_NE(panel, nullptr);
    auto* aliases = panel->findChild<kestr::FileAliasesTablePanel*>();
    ASSERT_NE(aliases, nullptr);
    QAbstractItemModel* model = aliases->view()->model();
    ASSERT_EQ(model->rowCount(), 1);
    ASSERT_EQ(model->index(0, 0).data().toString(), "a.csv");

    // The user picks the step-response file of the alias in a folder with a blank.
    const QString chosen = folder_.filePath("My Data/a.csv");
    chooser_->answers = QStringList{chosen};
    ClickCell(aliases->view(), model->index(0, 0));
    ASSERT_EQ(model->index(0, 1).data().toString(), chosen);
    Save();
    EXPECT_TRUE(SavedCfgLines(project).contains("ALIAS a.csv \"My Data/a.csv\""))
        << SavedCfgLines(project).join("\n").toStdString();

    Open(project);
    panel = ShowKestrPage();
    ASSERT_NE(panel, nullptr);
    aliases = panel->findChild<kestr::FileAliasesTablePanel*>();
    ASSERT_NE(aliases, nullptr);
    model = aliases->view()->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 1).data().toString(), chosen) << "the alias kept its file";
}

TEST_F(KestrWindow, OutputFolderIsTheCasesOutFileFolderThroughSaveOpenAndRun) {
    const QString project = WriteProject(
        "<cfg>OUT_FILE custom/out_file</cfg><cfg>ISI a.csv Vout</cfg>"
        "<eye_pass_fail>[0.5 0.2]</eye_pass_fail><eye_pass_fail_sign>[-1 -1]</eye_pass_fail_sign>");
    Open(project);
    kestr::KestrSettingsPanel* panel = ShowKestrPage();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->outputFolderEdit()->text(), "custom/");

    // Browse picks another folder; it reaches the section and comes back after Open.
    const QString picked = folder_.filePath("picked");
    QDir().mkpath(picked);
    chooser_->answers = QStringList{picked};
    QPushButton* browse = OutputBrowse(panel);
    ASSERT_NE(browse, nullptr);
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(panel->outputFolderEdit()->text(), picked);
    Save();
    EXPECT_TRUE(SavedCfgLines(project).contains("OUT_FILE picked/out_file"))
        << SavedCfgLines(project).join("\n").toStdString();
    Open(project);
    panel = ShowKestrPage();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->outputFolderEdit()->text(), "picked/");

    // Run Case works in the folder the engine writes, and only that one: earlier results the
    // run does not replace stay and are named as such; the default result is the one named
    // after the OUT_FILE stem, not the first of the folder.
    const QString stale = Write("picked/stale.dat", "x");
    const QString staleBin = Write("picked/old.bin", "x");
    const QString elsewhere = Write("results/keep.dat", "x");
    InstallEngine({{"a_ber_meas.dat", "EYE_W,EYE_H\\n0.9,0.9\\n0.9,0.9\\n"},
                   {"out_file_ber_meas.dat", "EYE_W,EYE_H\\n0.6,0.3\\n0.5,0.1\\n"}});
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    WaitForRun(panel);
    EXPECT_TRUE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(staleBin));
    EXPECT_TRUE(LogText().contains("The earlier results in " +
                                   QFileInfo(picked).canonicalFilePath() +
                                   " that the KESTR run did not replace are back in place: "
                                   "old.bin, stale.dat."))
        << LogText().toStdString();
    EXPECT_TRUE(QFile::exists(elsewhere));
    QFile engineLog(folder_.filePath("engines/run_tarsa.py.log"));
    ASSERT_TRUE(engineLog.open(QIODevice::ReadOnly)) << LogText().toStdString();
    EXPECT_EQ(QString::fromUtf8(engineLog.readAll()).trimmed(),
              QDir(folder_.path()).absoluteFilePath("picked/kestrxml_case.kxmle"));
    ASSERT_TRUE(panel->resultsLoaded()) << LogText().toStdString();
    EXPECT_EQ(panel->measurementsCombo()->currentText(),
              QDir(folder_.path()).absoluteFilePath("picked/out_file_ber_meas.dat"));
    QAbstractItemModel* table = panel->resultTable()->model();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->index(0, 2).data().toString(), "0.6");
    // Kept for a look when asked: KESTR_SHOT_DIR=/some/folder
    const QByteArray shots = qgetenv("KESTR_SHOT_DIR");
    if (!shots.isEmpty()) window_->grab().save(QString::fromUtf8(shots) + "/kestr_window.png");
}

// The user empties the Output Folder: the field then shows the default folder, and that one
// folder is what Save stores, where Run Case keeps earlier results aside and what it gives the
// engine, and where the results are read; the case's older folder is left alone.
TEST_F(KestrWindow, EmptiedOutputFolderIsOneFolderShownSavedAndUsed) {
    const QString project = WriteProject(
        "<cfg>OUT_FILE custom/out_file</cfg><cfg>ISI a.csv Vout</cfg>"
        "<eye_pass_fail>[0.5 0.2]</eye_pass_fail><eye_pass_fail_sign>[-1 -1]</eye_pass_fail_sign>");
    Open(project);
    kestr::KestrSettingsPanel* panel = ShowKestrPage();
    ASSERT_NE(panel, nullptr);
    QLineEdit* edit = panel->outputFolderEdit();
    ASSERT_EQ(edit->text(), "custom/");
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Return);
    // The mapper's delegate commits the edit on the next turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), "results");
    Save();
    EXPECT_TRUE(SavedCfgLines(project).contains("OUT_FILE results/out_file"))
        << SavedCfgLines(project).join("\n").toStdString();
    EXPECT_FALSE(SavedCfgLines(project).contains("OUT_FILE custom/out_file"));

    const QString stale = Write("results/stale.dat", "x");
    const QString older = Write("custom/old.dat", "x");
    InstallEngine({{"out_file_ber_meas.dat", "EYE_W,EYE_H\\n0.6,0.3\\n0.5,0.1\\n"}});
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    WaitForRun(panel);
    EXPECT_TRUE(LogText().contains("The earlier results in " +
                                   QFileInfo(stale).canonicalPath() +
                                   " that the KESTR run did not replace are back in place: "
                                   "stale.dat."))
        << LogText().toStdString();
    EXPECT_TRUE(QFile::exists(older)) << "the folder the case no longer names is left alone";
    QFile engineLog(folder_.filePath("engines/run_tarsa.py.log"));
    ASSERT_TRUE(engineLog.open(QIODevice::ReadOnly)) << LogText().toStdString();
    EXPECT_EQ(QString::fromUtf8(engineLog.readAll()).trimmed(),
              QDir(folder_.path()).absoluteFilePath("results/kestrxml_case.kxmle"));
    ASSERT_TRUE(panel->resultsLoaded()) << LogText().toStdString();
    QAbstractItemModel* table = panel->resultTable()->model();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->index(0, 2).data().toString(), "0.6");
    EXPECT_TRUE(SavedCfgLines(project).contains("OUT_FILE results/out_file"));
}

TEST_F(KestrWindow, PickedLoadIsHighlightedWhenTheVihlacColumnIsLeftOut) {
    // One data row: the engine's VIHLAC column is not shown.
    const QString project = WriteProject(
        "<cfg>OUT_FILE res/out_file</cfg><cfg>ISI a.csv Vout</cfg><cfg>M_ISI Vout Vin</cfg>"
        "<eye_pass_fail>[1 1 1]</eye_pass_fail><eye_pass_fail_sign>[1 1 1]</eye_pass_fail_sign>");
    const QString result =
        Write("res/out_file_ber_meas.dat", "EH,CALC_VIHLAC,EW\n1,2,3\n4,5,6\n7,8,9\n");
    Write("res/out_file.eye_Vref.dat", EyeFile());
    Open(project);
    kestr::KestrSettingsPanel* panel = ShowKestrPage();
    ASSERT_NE(panel, nullptr);
    chooser_->answers = QStringList{result};
    QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
    ASSERT_TRUE(panel->resultsLoaded()) << LogText().toStdString();

    QAbstractItemModel* before = panel->resultTable()->model();
    // The user selects the column of load 1 in the data table.
    auto* dataTable = panel->findChild<kestr::SignalGroupTablePanel*>();
    ASSERT_NE(dataTable, nullptr);
    QHeaderView* header = dataTable->view()->horizontalHeader();
    const int column = kestr::SignalGroupTableModel::kFirstLoadColumn;
    dataTable->view()->scrollTo(dataTable->view()->model()->index(0, column));
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
               header->height() / 2));
    // The load's results replace the table's model.
    ASSERT_TRUE(QTest::qWaitFor(
        [panel, before]() { return panel->resultTable()->model() != before; }, test::kWaitMs))
        << LogText().toStdString();
    ASSERT_TRUE(panel->resultsLoaded()) << LogText().toStdString();
    QAbstractItemModel* table = panel->resultTable()->model();
    ASSERT_NE(table, nullptr);
    QStringList highlighted;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->index(r, 0).data(Qt::BackgroundRole).isValid())
            highlighted << table->index(r, 0).data().toString() + " " +
                               table->index(r, 1).data().toString();
    EXPECT_EQ(highlighted, QStringList({"Load 1 EH", "Load 1 EW"})) << LogText().toStdString();
}

TEST_F(KestrWindow, ReopeningACaseWithoutPlatformFileReportsNoError) {
    const QString project = WriteProject(QString());
    const QString result = Write("res/out_file_ber_meas.dat", "EYE_W\n0.5\n");
    Write("res/out_file.eye_Vref.dat", EyeFile());
    Open(project);
    kestr::KestrSettingsPanel* panel = ShowKestrPage();
    ASSERT_NE(panel, nullptr);
    // Loading results gives the page a case of its own, which the next save stores.
    chooser_->answers = QStringList{result};
    QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
    Save();
    ASSERT_FALSE(SavedCfgLines(project).isEmpty()) << LogText().toStdString();
    Open(project);
    ShowKestrPage();
    EXPECT_FALSE(LogText().contains("path is empty")) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains("ERROR")) << LogText().toStdString();
}

// A case whose engine input is valid, writing its results into `folder`.
QString RunnableCase(const QString& folder) {
    return "<cfg>OUT_FILE " + folder +
           "/out_file</cfg><cfg>ISI a.csv Vout</cfg>"
           "<eye_pass_fail>[0.5 0.2]</eye_pass_fail><eye_pass_fail_sign>[-1 -1]"
           "</eye_pass_fail_sign>";
}

// Two projects with results of the same names: after loading the first one's, Load Results of
// the second starts in the second's output folder (or, before it has one, in its own folder),
// not where the chooser was last, and looking makes no folder.
TEST_F(KestrWindow, LoadResultsStartsInTheOpenProjectsOutputFolder) {
    Write("a.csv", kSteps);
    Write("first/a.csv", kSteps);
    Write("second/a.csv", kSteps);
    const QString first = WriteProject(RunnableCase("results"), "first/case.harloe");
    const QString second = WriteProject(RunnableCase("results"), "second/case.harloe");
    const QString firstResult =
        Write("first/results/out_file_ber_meas.dat", "EYE_W,EYE_H\n0.6,0.3\n0.5,0.1\n");
    Write("first/results/out_file.eye_Vref.dat", EyeFile());

    Open(first);
    kestr::KestrSettingsPanel* panel = ShowKestrPage();
    ASSERT_NE(panel, nullptr);
    chooser_->answers = QStringList{firstResult};
    QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
    ASSERT_TRUE(panel->resultsLoaded()) << LogText().toStdString();
    EXPECT_EQ(chooser_->calls.last().directory, folder_.filePath("first/results"));

    Open(second);
    panel = ShowKestrPage();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->outputFolderEdit()->text(), "results/");
    chooser_->answers.clear();
    chooser_->answer.clear();  // the user cancels
    QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
    EXPECT_EQ(chooser_->calls.last().caption, "Load results from file");
    EXPECT_EQ(chooser_->calls.last().directory, folder_.filePath("second"));
    EXPECT_FALSE(QFileInfo::exists(folder_.filePath("second/results")));

    QDir().mkpath(folder_.filePath("second/results"));
    QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
    EXPECT_EQ(chooser_->calls.last().directory, folder_.filePath("second/results"));
    EXPECT_FALSE(panel->resultsLoaded());

    // The Qt dialog itself opens there and lists that folder's result, then is cancelled.
    Write("second/results/out_file_ber_meas.dat", "EYE_W,EYE_H\n0.6,0.3\n0.5,0.1\n");
    auto looking = std::make_shared<LookingChooser>();
    FileDialog::SetChooser(looking);
    QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
    EXPECT_EQ(looking->shownFolder, folder_.filePath("second/results"));
    EXPECT_TRUE(looking->listed.contains("out_file_ber_meas.dat"))
        << looking->listed.join(" ").toStdString();
    EXPECT_FALSE(panel->resultsLoaded());
}

// A run kept the results aside and the workbench closed before the run ended: Load Results
// finds them back in the output folder.
TEST_F(KestrWindow, LoadResultsPutsBackWhatAnUnfinishedRunKeptAside) {
    Write("a.csv", kSteps);
    const QString project = WriteProject(RunnableCase("results"), "case.harloe");
    const QByteArray measured = "EYE_W,EYE_H\n0.6,0.3\n0.5,0.1\n";
    const QString result = Write("results/out_file_ber_meas.dat", measured);
    Write("results/out_file.eye_Vref.dat", EyeFile());
    const QString results = QFileInfo(folder_.filePath("results")).canonicalFilePath();
    // As the run left them: aside, with the mark of a process that is gone.
    const QString keep =
        kestr::KestrEarlierResults::SetAside(results, std::make_shared<DevNullLogger>())
            ->keepFolder();
    ASSERT_FALSE(keep.isEmpty());
    ASSERT_FALSE(QFileInfo::exists(result));
    ASSERT_NO_FATAL_FAILURE(MarkHolderGone(keep));

    Open(project);
    kestr::KestrSettingsPanel* panel = ShowKestrPage();
    ASSERT_NE(panel, nullptr);
    chooser_->answers = QStringList{result};
    QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->resultsLoaded()) << LogText().toStdString();
    EXPECT_EQ(chooser_->calls.last().directory, folder_.filePath("results"));
    EXPECT_FALSE(QFileInfo::exists(keep));
    QFile back(result);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), measured);
    EXPECT_TRUE(
        LogText().contains("An interrupted KESTR run had kept results aside; the earlier "
                           "results in " +
                           results + " are back in place"))
        << LogText().toStdString();
}

// Run Case with no engine starts nothing and leaves no folder it made for the run; a folder
// that was there before stays, empty as it was.
TEST_F(KestrWindow, RunCaseThatDoesNotStartLeavesNoFolderItMade) {
    QDir().mkpath(folder_.filePath("kept"));
    const struct {
        QString outFolder;
        QString gone;  // the first folder the run would have made; empty: none
    } cases[] = {
        {"results", "results"}, {"deep/er", "deep"}, {"kept/sub", "kept/sub"}, {"kept", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outFolder.toStdString());
        const QString project = WriteProject(RunnableCase(c.outFolder));
        Open(project);
        kestr::KestrSettingsPanel* panel = ShowKestrPage();
        ASSERT_NE(panel, nullptr);
        prompts_->messages.clear();
        QTest::mouseClick(panel->runButton(), Qt::LeftButton);
        EXPECT_EQ(panel->runButton()->text(), "Run Case");
        ASSERT_EQ(prompts_->messages.size(), 1) << LogText().toStdString();
        EXPECT_TRUE(prompts_->messages.first().contains("KESTR"))
            << prompts_->messages.first().toStdString();
        if (!c.gone.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(folder_.filePath(c.gone)));
        }
        EXPECT_TRUE(QFileInfo(folder_.filePath("kept")).isDir());
        EXPECT_TRUE(QDir(folder_.filePath("kept")).isEmpty());
    }
}

// The engine ends cleanly without writing results: one box says which file is missing and
// where; the log holds that reason and ends, in red, with the failure.
TEST_F(KestrWindow, RunWithoutResultsSaysOnceWhatIsMissingAndWhere) {
    const QString project = WriteProject(RunnableCase("res"));
    Open(project);
    kestr::KestrSettingsPanel* panel = ShowKestrPage();
    ASSERT_NE(panel, nullptr);
    InstallEngine({});
    prompts_->messages.clear();
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    WaitForRun(panel);
    ASSERT_TRUE(QFile::exists(folder_.filePath("engines/run_tarsa.py.log")))
        << LogText().toStdString();
    const QString folder = QDir(folder_.path()).absoluteFilePath("res");
    const QString missing = "Can not open eye measurements file : " + folder +
                            "/out_file_ber_meas.dat\nThe folder " + folder +
                            " holds no result file (*_ber_meas.dat).";
    ASSERT_EQ(prompts_->messages.size(), 1) << prompts_->messages.join("\n").toStdString();
    EXPECT_EQ(prompts_->messages.first().trimmed(), "Eye Measurements File|" + missing);
    EXPECT_TRUE(LogText().contains("Eye Measurements File: " + missing)) << LogText().toStdString();
    const auto [line, colour] = LastLogLine();
    EXPECT_EQ(line, "The KESTR run ended, but its results in " + folder + " could not be loaded.");
    EXPECT_EQ(colour, QColor(Qt::red));
    EXPECT_FALSE(LogText().contains("PopulateKestrResults")) << LogText().toStdString();
    EXPECT_FALSE(panel->resultsLoaded());
}

// The engine crashes after writing one result: one box says so, names what it wrote, what it
// replaced and what is back in place; the folder holds exactly that, with no folder of kept
// files and no engine input left.
TEST_F(KestrWindow, CrashedRunSaysInOneBoxHowItEndedAndWhatWasKept) {
    const QString project = WriteProject(RunnableCase("res"));
    Write("res/out_file_ber_meas.dat", "EYE_W,EYE_H\n0.1,0.1\n0.1,0.1\n");
    const QByteArray earlierEye = EyeFile();
    Write("res/out_file.eye_Vref.dat", earlierEye);
    Write("res/extra.bin", "earlier");
    const QByteArray written = "EYE_W,EYE_H\n0.6,0.3\n0.5,0.1\n";
    const QString engine =
        Write("engines/run_tarsa.py", "#!/bin/sh\nout=$(dirname \"$1\")\nprintf '" +
                                          QByteArray(written).replace("\n", "\\n") +
                                          "' > \"$out/out_file_ber_meas.dat\"\nkill -SEGV $$\n");
    QFile(engine).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner);
    Open(project);
    kestr::KestrSettingsPanel* panel = ShowKestrPage();
    ASSERT_NE(panel, nullptr);
    prompts_->messages.clear();
    QTest::mouseClick(panel->runButton(), Qt::LeftButton);
    WaitForRun(panel);
    QCoreApplication::processEvents();

    const QString folder = QDir(folder_.path()).absoluteFilePath("res");
    ASSERT_EQ(prompts_->messages.size(), 1) << LogText().toStdString();
    EXPECT_EQ(prompts_->messages.first().trimmed(),
              "KESTR Run Case|The KESTR engine crashed during its run in " + folder +
                  "; it wrote out_file_ber_meas.dat, which may be incomplete; the earlier files "
                  "of those names are replaced: out_file_ber_meas.dat; the earlier results it did "
                  "not replace are back in place: extra.bin, out_file.eye_Vref.dat.");
    // The log ends with the same account, in red.
    const auto [line, colour] = LastLogLine();
    EXPECT_TRUE(
        line.startsWith("KESTR Run Case: The KESTR engine crashed during its run in " + folder))
        << line.toStdString();
    EXPECT_EQ(colour, QColor(Qt::red));
    EXPECT_FALSE(panel->resultsLoaded());
    QStringList left =
        QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{"extra.bin", "out_file.eye_Vref.dat", "out_file_ber_meas.dat"}));
    QFile result(folder + "/out_file_ber_meas.dat");
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), written);
    QFile eye(folder + "/out_file.eye_Vref.dat");
    ASSERT_TRUE(eye.open(QIODevice::ReadOnly));
    EXPECT_EQ(eye.readAll(), earlierEye);
}

// A workbench killed during a run leaves its engine input beside the kept results: the next
// Load Results settles them and removes the input too, with earlier results to put back and
// without any.
TEST_F(KestrWindow, LoadResultsRemovesTheEngineInputOfAKilledWorkbench) {
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier);
        const QString name = earlier ? "with" : "without";
        const QString project = WriteProject(RunnableCase("res_" + name), name + ".harloe");
        const QString result =
            Write("res_" + name + "/out_file_ber_meas.dat", "EYE_W,EYE_H\n0.6,0.3\n0.5,0.1\n");
        Write("res_" + name + "/out_file.eye_Vref.dat", EyeFile());
        const QString input = Write("res_" + name + "/kestrxml_" + name + ".kxmle", "input");
        const QString results = QFileInfo(folder_.filePath("res_" + name)).canonicalFilePath();
        if (!earlier) {
            QFile::remove(result);
            QFile::remove(results + "/out_file.eye_Vref.dat");
        }
        const auto run =
            kestr::KestrEarlierResults::SetAside(results, std::make_shared<DevNullLogger>(), input);
        const QString keep = run->keepFolder();
        ASSERT_FALSE(keep.isEmpty());
        ASSERT_NO_FATAL_FAILURE(MarkHolderGone(keep));

        Open(project);
        kestr::KestrSettingsPanel* panel = ShowKestrPage();
        ASSERT_NE(panel, nullptr);
        // The user cancels the chooser: looking is enough to settle the earlier run.
        chooser_->answers = QStringList{QString()};
        QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
        EXPECT_FALSE(QFileInfo::exists(input));
        EXPECT_FALSE(QFileInfo::exists(keep));
        EXPECT_EQ(QFileInfo::exists(result), earlier);
        EXPECT_TRUE(LogText().contains("The engine input " + input +
                                       " an interrupted KESTR run left is removed."))
            << LogText().toStdString();
    }
}

}  // namespace
}  // namespace harlo
