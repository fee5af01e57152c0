// A new user's first hour, on the shipped files: the README command lines as they stand, and
// the window made by the program's own start-up path driven through its menus and the real
// file choosers, with the files on disk checked after every step.
#include "JourneySupport.h"

#include "../ProgramRunner.h"
#include "framework/FileHelpers.h"
#include "framework/Logger.h"
#include "framework/Preferences.h"
#include "mainwindow/MainWindowForm.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>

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

    ScratchClone clone_;
    std::shared_ptr<Prompts> prompts_ = std::make_shared<Prompts>();
    QPointer<MainWindow> window_;
};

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

    // Save As into a new name.
    AnswerNextFileDialog(clone_.path("saved_as"));
    window_->form()->actionSaveAs->trigger();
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
        if (action->menu() && action->text() == "Recent Files") recent = action->menu();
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

}  // namespace
}  // namespace journey
}  // namespace harlo
