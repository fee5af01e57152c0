// Nothing the user saved is lost or silently rewritten by the window, and a failure says what
// and where: each case driven through the menus, keys and dialogs of the window the program's
// own start-up path makes. Outside programs (converter, scp, ssh, terminal) are stand-ins named
// by the installation settings.
#include "app/tests/JourneyFixture.h"
#include "engine_runs/widgets/TvCommandStarterPanel.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/FileFixtures.h"
#include "property_dialogs/GuiIdCompNamePair.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/TxPropertyDlg.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <unistd.h>

#include "QStringPrinter.h"

namespace journey {
namespace {

using harlo::FileBytes;

// The example with a design-of-experiments row for its split variable.
QString ExampleWithSweepRow() {
    return ExampleText("short_link.harlo")
        .replace("</HARLO>",
                 "<doe_sweep><doe_variables var_names=\"\"/><sweep_variables "
                 "var_names=\"length\"/><var name=\"length\" single=\"\" doe_min=\"\" "
                 "doe_typ=\"\" doe_max=\"\" sweep_range=\"50:50:150\"/></doe_sweep>\n</HARLO>");
}

class WindowSafety : public WorkbenchJourney {
protected:
    // The last line of the log pane and whether it is written in red.
    QString LastLogLine(bool* red) const {
        QTextBlock block = window_->form()->messageBox->document()->lastBlock();
        while (block.isValid() && block.text().trimmed().isEmpty()) block = block.previous();
        *red = block.isValid() && block.begin() != block.end() &&
               block.begin().fragment().charFormat().foreground().color() == QColor(Qt::red);
        return block.text();
    }
    void Write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

// A save blocked by the folder or by the file says which of the two is in the way and names it,
// in the box and in the log. The faults are ones that stop root too: the project's folder
// replaced by a file, the project file replaced by a folder.
TEST_F(WindowSafety, FailedSaveNamesTheFolderOrTheFileInTheWay) {
    const struct {
        const char* name;
        bool folderReplaced;
    } cases[] = {{"folder replaced by a file", true}, {"file replaced by a folder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = folder_.filePath(c.folderReplaced ? "one" : "two");
        const QString a = OpenWithMenu(ExampleText("short_link.harlo"),
                                       QFileInfo(folder).fileName() + "/a.harloe");
        prompts_->criticals.clear();
        window_->form()->messageBox->clear();
        QString inTheWay;
        if (c.folderReplaced) {
            ASSERT_TRUE(QDir().rename(folder, folder + ".moved"));
            Write(folder, "not a folder");
            inTheWay = "'" + QDir::toNativeSeparators(folder) + "' is a file, not a folder.";
        } else {
            ASSERT_TRUE(QFile::remove(a));
            ASSERT_TRUE(QDir().mkpath(a));
            inTheWay = "'" + QDir::toNativeSeparators(a) + "' is a folder, not a file.";
        }
        SaveWithKeys();
        ASSERT_EQ(prompts_->criticals.size(), 1) << LogText().toStdString();
        const QString box = prompts_->criticals.first();
        EXPECT_TRUE(box.startsWith("File Write Error|")) << box.toStdString();
        EXPECT_TRUE(box.contains(QDir::toNativeSeparators(a))) << box.toStdString();
        EXPECT_TRUE(box.contains(inTheWay)) << box.toStdString();
        EXPECT_FALSE(box.contains("might have no write permissions")) << box.toStdString();
        bool red = false;
        EXPECT_EQ(LastLogLine(&red), "Failed to save project.");
        EXPECT_TRUE(red);
        if (!c.folderReplaced) {
            EXPECT_TRUE(LogText().contains(inTheWay)) << LogText().toStdString();
        }
    }
}

// A read-only project folder is named as what refuses the save. Root writes past permission
// bits, so the case exists only for other users.
TEST_F(WindowSafety, FailedSaveInAReadOnlyFolderNamesTheFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes past permission bits";
    const QString a = OpenWithMenu(ExampleText("short_link.harlo"), "locked/a.harloe");
    const QString folder = QFileInfo(a).absolutePath();
    prompts_->criticals.clear();
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    SaveWithKeys();
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(prompts_->criticals.size(), 1) << LogText().toStdString();
    EXPECT_TRUE(prompts_->criticals.first().contains(
        "User has no write permission for the folder '" + QDir::toNativeSeparators(folder) + "'."))
        << prompts_->criticals.first().toStdString();
}

// After File > Open of a project that cannot be read the previous project stays open, whole;
// after a New whose template copy fails the window holds no project and Ctrl+S writes nothing.
// Either way the previous project keeps its bytes, its sweep row included.
TEST_F(WindowSafety, FailedOpenOrNewNeverSavesTheEmptiedWindowOverThePreviousProject) {
    const QString broken = folder_.filePath("broken.harloe");
    ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted(
        "<OTHER/>", broken, std::make_shared<harlo::DevNullLogger>(), true));
    const struct {
        const char* what;
        std::function<void()> fail;
        QString box;
        bool keepsProject;
    } cases[] = {
        {"open",
         [&] {
             chooser_->answers << broken;
             window_->form()->actionOpen->trigger();
         },
         "Input File Error|Not a HARLO input file\n\n" + broken +
             ": its root element is <OTHER>, not <HARLO>.",
         true},
        {"new",
         [&] {
             // A folder that does not exist: the template cannot be copied there.
             chooser_->answers << folder_.filePath("missing/folder/p.harloe");
             window_->findChild<QAction*>("actionNew")->trigger();
         },
         "Copy Error|Can not copy HARLO template to specified file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString a = OpenWithMenu(ExampleWithSweepRow(), QStringLiteral("a.harloe"));
        const QDomElement sweep =
            ReadSaved(a).documentElement().firstChildElement("doe_sweep").firstChildElement("var");
        ASSERT_EQ(sweep.attribute("sweep_range"), "50:50:150");
        const QByteArray before = FileBytes(a);
        prompts_->criticals.clear();

        c.fail();
        EXPECT_TRUE(prompts_->criticals.contains(c.box))
            << prompts_->criticals.join("\n").toStdString();
        EXPECT_EQ(window_->projectFileName(), c.keepsProject ? a : QString());
        EXPECT_EQ(window_->windowTitle().contains(a), c.keepsProject)
            << window_->windowTitle().toStdString();
        EXPECT_EQ(window_->form()->actionSave->isEnabled(), c.keepsProject);
        EXPECT_EQ(window_->form()->actionSaveAs->isEnabled(), c.keepsProject);

        SaveWithKeys();
        window_->form()->actionSave->trigger();
        // An emptied window writes nothing; the project still open saves itself, sweep row and all.
        if (!c.keepsProject) {
            EXPECT_EQ(FileBytes(a), before) << LogText().toStdString();
        }

        // The project opens again whole, and saving it keeps its sweep row.
        chooser_->answers << a;
        window_->form()->actionOpen->trigger();
        ASSERT_EQ(window_->projectFileName(), a) << LogText().toStdString();
        EXPECT_TRUE(window_->form()->actionSave->isEnabled());
        SaveWithKeys();
        EXPECT_EQ(ReadSaved(a)
                      .documentElement()
                      .firstChildElement("doe_sweep")
                      .firstChildElement("var")
                      .attribute("sweep_range"),
                  "50:50:150");
    }
}

// A save that the system refuses (here a file-size limit, which stops root as well as a full disk
// would) says why and where: the system's words and the path in the box and in the log, whose
// last line is red; the file on disk keeps its bytes.
TEST_F(WindowSafety, FailedSaveShowsTheSystemsReasonAndThePath) {
    const QString a = OpenWithMenu(ExampleText("short_link.harlo"), QStringLiteral("a.harloe"));
    const QByteArray before = FileBytes(a);
    window_->form()->messageBox->clear();
    prompts_->criticals.clear();
    {
        const harlo::FileSizeLimit limit(1024);
        SaveWithKeys();
    }
    EXPECT_EQ(FileBytes(a), before);
    const QString shownPath = QDir::toNativeSeparators(a);
    ASSERT_EQ(prompts_->criticals.size(), 1) << LogText().toStdString();
    const QString box = prompts_->criticals.first();
    EXPECT_TRUE(box.startsWith("File Write Error|")) << box.toStdString();
    EXPECT_TRUE(box.contains(shownPath)) << box.toStdString();
    EXPECT_TRUE(box.contains("File too large")) << box.toStdString();
    EXPECT_TRUE(LogText().contains("Could not write " + shownPath + ": File too large"))
        << LogText().toStdString();
    bool red = false;
    EXPECT_EQ(LastLogLine(&red), "Failed to save project.");
    EXPECT_TRUE(red);
    // Under Xvfb (HARLO_SHOT_DIR set) the box as the program's prompts show it, over the window.
    if (!qEnvironmentVariable("HARLO_SHOT_DIR").isEmpty()) {
        const int bar = box.indexOf('|');
        QMessageBox shown(QMessageBox::Critical, box.left(bar), box.mid(bar + 1), QMessageBox::Ok,
                          window_);
        shown.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown));
        KeepShot(window_, "failed_save_window");
        shown.grab().save(qEnvironmentVariable("HARLO_SHOT_DIR") + "/failed_save_box.png");
    }
}

// F1 on a parameter with no help site configured: one log line says so and names the settings.
TEST_F(WindowSafety, F1WithoutHelpSiteSaysWhichSettingsNameIt) {
    const QString settings = settingsStore_.filePath("install.ini");
    qputenv("HARLO_SETTINGS_FILE", settings.toUtf8());
    OpenWithMenu(ExampleText("short_link.harlo"), QStringLiteral("help.harloe"));
    DoubleClick("TX");
    auto* dialog = window_->findChild<TXPropertyDlg*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    // A visible entry of the dialog that edits a named parameter.
    LineEdit* edit = nullptr;
    for (LineEdit* candidate : dialog->findChildren<LineEdit*>()) {
        const harlo::gui_id_comp_name_pair pair = harlo::BindingOf(candidate);
        if (!edit && candidate->isVisible() && pair.isBound() &&
            !::Configuration::instance()
                 ->FindParamNode(pair.gui_id, pair.comp_name)
                 .toElement()
                 .attribute("name")
                 .isEmpty())
            edit = candidate;
    }
    ASSERT_NE(edit, nullptr);
    const int linesBefore = LogText().count('\n');
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F1);
    qunsetenv("HARLO_SETTINGS_FILE");
    bool red = false;
    const QString line = LastLogLine(&red);
    EXPECT_TRUE(line.contains("No help site is set")) << LogText().toStdString();
    EXPECT_TRUE(line.contains("help/base_url")) << line.toStdString();
    EXPECT_TRUE(line.contains(QDir::toNativeSeparators(settings))) << line.toStdString();
    EXPECT_EQ(LogText().count('\n'), linesBefore + 1) << LogText().toStdString();
}

// Save As of a project opened from a plain file: the chooser proposes, and the replace question
// names, the enciphered file that is really written; the plain file is never touched.
TEST_F(WindowSafety, SaveAsOfAPlainProjectAsksAboutTheFileItWrites) {
    const QString plain = folder_.filePath("link.harlo");
    Write(plain, ExampleText("short_link.harlo").toUtf8());
    const QByteArray plainBytes = FileBytes(plain);
    chooser_->answers << plain;
    window_->form()->actionOpen->trigger();
    ASSERT_EQ(window_->projectFileName(), plain) << LogText().toStdString();
    const QString written = plain + ".harloe";

    const struct {
        const char* what;
        bool exists;
        bool replace;
        bool replaced;
    } cases[] = {{"new name", false, false, true},
                 {"kept", true, false, false},
                 {"replaced", true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(written);
        if (c.exists) Write(written, "an older file");
        const QByteArray before = FileBytes(written);
        prompts_->asked.clear();
        prompts_->yes = c.replace;
        // The user accepts the plain name the project came from.
        chooser_->answers << plain;
        window_->form()->actionSaveAs->trigger();
        EXPECT_EQ(chooser_->calls.last().directory, written);
        const QStringList question{"Save File As|" + QDir::toNativeSeparators(written) +
                                   " already exists.\nDo you want to replace it?"};
        EXPECT_EQ(prompts_->asked, c.exists ? question : QStringList());
        if (c.replaced) {
            EXPECT_EQ(ReadSaved(written).documentElement().tagName(), "HARLO");
        } else {
            EXPECT_EQ(FileBytes(written), before);
        }
        EXPECT_EQ(FileBytes(plain), plainBytes);
    }
}

// "Fix Absolute Paths", "Rebase selected using ~" pressed twice gives the same text, with a work
// folder relative to the project and with an absolute one; so does a "../" cell made with "./"
// and then rebased with "~". Every text still names the file it named.
TEST_F(WindowSafety, RebasingTwiceGivesTheSameTextForRelativeAndAbsoluteWorkFolders) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString inside = folder_.filePath("channels/step_abs.csv");
    const QString outside = QDir(elsewhere.path()).filePath("steps/b.txt");
    const QString absoluteWork = QDir(elsewhere.path()).filePath("work");
    const struct {
        QString workFolder;    // as the environment holds it
        QString workAbsolute;  // where "~" then stands
        QString start;         // the cell before the rebases
        QStringList buttons;   // pressed in this order
    } cases[] = {
        {"work", folder_.filePath("work"), inside, {"~", "~"}},
        {absoluteWork, absoluteWork, inside, {"~", "~"}},
        {"work", folder_.filePath("work"), outside, {"./", "~", "~"}},
        {absoluteWork, absoluteWork, outside, {"./", "~", "~"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workFolder.toStdString() + " " + c.start.toStdString());
        QString text = ExampleText("short_link.harlo")
                           .replace(R"(veldra_workdir="work")",
                                    QStringLiteral("veldra_workdir=\"%1\"").arg(c.workFolder))
                           .replace(R"(gui_index="44" user_profile="0">
     <column no="1" value=""/>)",
                                    QStringLiteral(R"(gui_index="44" user_profile="0">
     <column no="1" value="%1"/>)")
                                        .arg(c.start));
        const QString path = OpenWithMenu(text, QStringLiteral("rebase%1.harloe").arg(n++));
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* fix = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!fix) return;
            auto* table = fix->findChild<QTableView*>();
            int row = -1;
            for (int r = 0; r < table->model()->rowCount(); ++r)
                if (table->model()->index(r, 0).data().toString() == c.start) row = r;
            if (row >= 0) {
                table->setFocus();
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                  table->visualRect(table->model()->index(row, 0)).center());
                for (const QString& button : c.buttons) {
                    QTest::mouseClick(
                        FindByText<QPushButton>(fix, "Rebase selected using " + button),
                        Qt::LeftButton);
                    seen << table->model()->index(row, 0).data().toString();
                }
            }
            QTest::mouseClick(fix->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        window_->form()->actionFixAbsPaths->trigger();
        ASSERT_EQ(seen.size(), c.buttons.size()) << "the path was not listed";
        EXPECT_EQ(seen.last(), seen.value(seen.size() - 2)) << seen.join(" -> ").toStdString();
        const QString final = seen.last();
        ASSERT_TRUE(final.startsWith("~/")) << final.toStdString();
        EXPECT_EQ(QDir::cleanPath(c.workAbsolute + final.mid(1)), c.start) << final.toStdString();
        if (c.buttons.first() == "./") {
            EXPECT_EQ(QDir::cleanPath(QDir(folder_.path()).absoluteFilePath(seen.first())), c.start)
                << seen.first().toStdString();
        }

        SaveWithKeys();
        const QDomNodeList params =
            FirstTopologyComponent(ReadSaved(path), "TX").elementsByTagName("param");
        QString saved;
        for (int i = 0; i < params.size(); ++i)
            if (params.at(i).toElement().attribute("gui_index") == "44")
                saved = params.at(i).firstChildElement("column").attribute("value");
        EXPECT_EQ(saved, final);
    }
}

// The "Parallel Simulation" dialog of the window, submitting to a stand-in farm: scp copies
// into a local folder that stands for the farm's disk, ssh and the terminal record their lines.
class ParallelSimulationJourney : public WindowSafety {
protected:
    void SetUp() override {
        ASSERT_TRUE(converter_.isValid());
        farm_ = folder_.filePath("farm disk");
        ASSERT_TRUE(QDir().mkpath(farm_));
        const QString scp = folder_.filePath("stand-ins/scp");
        // Arguments: options, "--", the local file, "host:remote".
        Write(scp, QStringLiteral("#!/bin/sh\nfor last; do :; done\n"
                                  "eval \"local=\\${$(($#-1))}\"\nremote=${last#*:}\n"
                                  "mkdir -p \"%1$(dirname \"$remote\")\" && cp \"$local\" "
                                  "\"%1$remote\"\n")
                       .arg(farm_)
                       .toUtf8());
        const QString ssh = folder_.filePath("stand-ins/ssh");
        Write(ssh, "#!/bin/sh\nexit 0\n");
        const QString terminal = folder_.filePath("stand-ins/terminal");
        Write(terminal, QStringLiteral("#!/bin/sh\ncat \"$3\" >> \"%1\"\n")
                            .arg(folder_.filePath("terminal.log"))
                            .toUtf8());
        for (const QString& program : {scp, ssh, terminal})
            QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        const QString settings = settingsStore_.filePath("install.ini");
        {
            QSettings ini(settings, QSettings::IniFormat);
            ini.setValue("ssh/program", ssh);
            ini.setValue("ssh/scp_program", scp);
            ini.setValue("console/terminal", terminal);
        }
        qputenv("HARLO_SETTINGS_FILE", settings.toUtf8());
        harlo::TvCommandStarterPanel::setConfirmer(
            [](QWidget*, const QString&, const QString&) { return true; });
        WindowSafety::SetUp();
    }
    void TearDown() override {
        WindowSafety::TearDown();
        harlo::TvCommandStarterPanel::setConfirmer(nullptr);
        qunsetenv("HARLO_SETTINGS_FILE");
    }
    // The example, its farm settings filled in, opened from File > Open as x.harloe.
    QString OpenFarmProject() {
        return OpenWithMenu(
            ExampleText("short_link.harlo")
                .replace(R"(linux_host="")", R"(linux_host="farm-01")")
                .replace(R"( linux_tolvar_proxy="")", R"( linux_tolvar_proxy="/site/veldra rt")")
                .replace(R"(linux_work_directory="/scratch/harlo")",
                         R"(linux_work_directory="/farm/work")"),
            QStringLiteral("x.harloe"));
    }
    // Clicks the window's "Parallel Simulation" button and gives the dialog it opens.
    QDialog* OpenDialog() {
        QToolButton* button = nullptr;
        for (QToolButton* candidate : window_->findChildren<QToolButton*>())
            if (candidate->toolTip() == "Parallel Simulation") button = candidate;
        if (!button || !button->isEnabled()) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        for (QDialog* candidate : window_->findChildren<QDialog*>())
            if (candidate->windowTitle() == "Parallel Simulation" && candidate->isVisible())
                return candidate;
        return nullptr;
    }
    static QString SavedResultsPath(const QDomDocument& document) {
        const QDomNodeList params = document.elementsByTagName("param");
        for (int i = 0; i < params.size(); ++i)
            if (params.at(i).toElement().attribute("gui_index") == "400")
                return params.at(i).firstChildElement("column").attribute("value");
        return QString();
    }

    harlo::ConverterInstall converter_;
    QString farm_;
};

// In a window of 1200 by 850 the dialog's log pane beside the farm tab has room for a message
// on a line (it was a strip where messages wrapped letter by letter), and the farm tab keeps its
// fields whole.
TEST_F(ParallelSimulationJourney, LogPaneHasRoomBesideTheFarmTab) {
    window_->resize(1200, 850);
    OpenFarmProject();
    QDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* pane = dialog->findChild<QTextEdit*>();
    ASSERT_NE(pane, nullptr);
    auto* tabs = dialog->findChild<QTabWidget*>("SimulationSubmissionTabs");
    ASSERT_NE(tabs, nullptr);
    // The farm tab's first check, so that the pane holds what a user reads there.
    QPushButton* testSsh = FindByText<QPushButton>(dialog, "Test SSH");
    ASSERT_NE(testSsh, nullptr);
    QTest::mouseClick(testSsh, Qt::LeftButton);
    EXPECT_FALSE(pane->toPlainText().isEmpty());
    const QString message = "Failed to start the process 'ssh'.";
    EXPECT_GE(pane->viewport()->width(), pane->fontMetrics().horizontalAdvance(message));
    EXPECT_GE(pane->width() * 6, dialog->width());
    EXPECT_GE(tabs->width(), tabs->minimumSizeHint().width());
    KeepShot(dialog, "parallel_simulation_dialog");
    dialog->close();
}

// Submit keeps the results path as the user wrote it in the project; the run itself goes to the
// folder of its first split.
TEST_F(ParallelSimulationJourney, SubmitKeepsTheResultsPathAsWritten) {
    const QString project = OpenFarmProject();
    ASSERT_EQ(SavedResultsPath(ReadSaved(project)), "~/results/split_%length%");
    QDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    QPushButton* submit = FindByText<QPushButton>(dialog, "Submit");
    ASSERT_NE(submit, nullptr);
    auto* pane = dialog->findChild<QTextEdit*>();
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_EQ(SavedResultsPath(ReadSaved(project)), "~/results/split_%length%")
        << pane->toPlainText().toStdString();
    EXPECT_EQ(::Configuration::instance()->GetParamValue(400, QString()),
              "~/results/split_%length%");
    // Split 1 has length 50: the task, the script and the input went to its folder.
    const QString run = farm_ + "/farm/work/results/split_50/";
    EXPECT_TRUE(QFile::exists(run + "task_file.txt")) << pane->toPlainText().toStdString();
    EXPECT_TRUE(QFile::exists(run + "veldra_input_file.xml"));
    EXPECT_TRUE(QString::fromUtf8(FileBytes(run + "submit_harlo_jobs.sh"))
                    .contains("cd '/farm/work/results/split_50'"));

    // A second submission from the same dialog still saves the text as written.
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_EQ(SavedResultsPath(ReadSaved(project)), "~/results/split_%length%");
    dialog->close();
}

// The engine input is converted where no file of the user's can be: a legacy x.xml beside
// x.harloe keeps its bytes through Create Script and Submit, and the farm still gets the input.
TEST_F(ParallelSimulationJourney, UsersFileOfTheInputsNameSurvivesTheRun) {
    const QString project = OpenFarmProject();
    const QString users = QFileInfo(project).absolutePath() + "/x.xml";
    Write(users, "<VELDRA>the user's own legacy file</VELDRA>\n");
    const QByteArray before = FileBytes(users);
    QDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    auto* pane = dialog->findChild<QTextEdit*>();
    QTest::mouseClick(FindByText<QPushButton>(dialog, "Create Script"), Qt::LeftButton);
    EXPECT_TRUE(pane->toPlainText().contains("Successfully created veldra input file:"))
        << pane->toPlainText().toStdString();
    EXPECT_EQ(FileBytes(users), before);
    QTest::mouseClick(FindByText<QPushButton>(dialog, "Submit"), Qt::LeftButton);
    EXPECT_EQ(FileBytes(users), before);
    EXPECT_TRUE(QFile::exists(farm_ + "/farm/work/results/split_50/veldra_input_file.xml"))
        << pane->toPlainText().toStdString();
    KeepShot(dialog, "parallel_simulation");
    dialog->close();
}

}  // namespace
}  // namespace journey
