/*
 * Exercises the file dialog wrapper and the browse line edit without opening a real chooser. The
 * fixture installs a fake through a static setter, a test programs its answer, and the call under
 * test then shows both what the chooser was asked and what the caller got back. Stored folders and
 * the open project live in shared singletons that outlast a test, so the tests keep captions apart
 * and clear the project path after setting it.
 */
#include "widgets/FileBrowsableLineEdit.h"
#include "widgets/FileDialog.h"

#include "framework/Configuration.h"
#include "framework/Preferences.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "QStringPrinter.h"

namespace harlo {
namespace {

// Answers every chooser at once with a programmed result and records how it was asked.
class FakeChooser : public FileChooser {
public:
    QString ExistingDirectory(QWidget*, const QString& caption, const QString& directory,
                              QFileDialog::Options options) override {
        Record(caption, directory, QString(), options);
        return answer;
    }
    QString OpenFileName(QWidget*, const QString& caption, const QString& directory,
                         const QString& filter) override {
        // This form takes no options, so default ones are recorded and those of an earlier call do
        // not linger.
        Record(caption, directory, filter, QFileDialog::Options());
        return answer;
    }
    QStringList OpenFileNames(QWidget*, const QString& caption, const QString& directory,
                              const QString& filter, QString*,
                              QFileDialog::Options options) override {
        Record(caption, directory, filter, options);
        // An empty answer gives an empty list, as a cancel does, not a list holding one empty
        // string. Otherwise two files come back: "/d/a" gives "/d/a" and "/d/a2".
        return answer.isEmpty() ? QStringList() : QStringList{answer, answer + "2"};
    }
    QString SaveFileName(QWidget*, const QString& caption, const QString& directory,
                         const QString& filter, QString*, QFileDialog::Options options) override {
        Record(caption, directory, filter, options);
        return answer;
    }

    // Returned by every call until a test changes it; empty plays the part of a cancelled chooser.
    QString answer;
    // These hold the latest call only. The folder chooser has no filter and leaves that field
    // empty.
    QString caption, directory, filter;
    QFileDialog::Options options;
    // Counts up over the whole test, so proving that no chooser was opened means comparing it with
    // an earlier reading.
    int calls = 0;

private:
    void Record(const QString& c, const QString& d, const QString& f, QFileDialog::Options o) {
        caption = c;
        directory = d;
        filter = f;
        options = o;
        ++calls;
    }
};

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        chooser_ = std::make_shared<FakeChooser>();
        FileDialog::SetChooser(chooser_);
        // This variable changes the starting folder and the options, so a value inherited from the
        // environment would upset the other tests.
        qunsetenv("SQUISH_PREFIX");
    }
    void TearDown() override {
        // The chooser was set through a static call, so the fake would otherwise stay in place for
        // later tests.
        FileDialog::SetChooser(nullptr);
        qunsetenv("SQUISH_PREFIX");
    }

    // Captions are shared through the one preferences object; each test uses its own.
    static QString Caption(const char* name) { return QString("FileDialogTest ") + name; }

    // The parent of the folder holding the test program: /b/bin gives /b. The path is cleaned
    // because the tests compare it as text, where a leftover ".." would never match.
    static QString InstallFolder() {
        return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
    }

    std::shared_ptr<FakeChooser> chooser_;
};

// One rule for every chooser: the folder of the file (or the folder) it is given, else the open
// project's folder, else the working folder; never the home folder or another caption's last.
TEST_F(FileDialogTest, StartsAtTheNamedFileElseTheProjectElseTheWorkingFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = root.path();
    ASSERT_TRUE(QDir().mkpath(base + "/project/models"));
    QFile file(base + "/project/models/m.csv");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // No case expects this folder. If the stored value were consulted, the row with neither
    // project nor name would start there and fail.
    Preferences::instance()->SetFileMapDefault(Caption("rule"), "/stored/elsewhere");
    struct Case {
        QString project;  // the open project's file, empty for none
        QString named;
        bool save;
        QString expected;
    };
    // Read before the loop, because setting a project changes the working folder.
    const QString here = QDir::currentPath();
    const QString project = base + "/project/p.harloe";
    // Relative names count from the project's folder, so models/m.csv starts in
    // base/project/models. A name whose folder is missing falls back to the project's folder, or
    // to the working folder when no project is open. Opening new.csv passes only its folder, while
    // saving passes the whole path and so keeps the proposed name. Rows without a project come
    // first, since they expect the working folder to be unchanged.
    const Case cases[] = {
        {"", "", false, here},
        {"", base + "/project/models/m.csv", false, base + "/project/models"},
        {"", base + "/project/models", false, base + "/project/models"},
        {"", base + "/project/models/new.csv", false, base + "/project/models"},
        {"", base + "/gone/m.csv", false, here},
        {"", base + "/project/models/new.csv", true, base + "/project/models/new.csv"},
        {project, "", false, base + "/project"},
        {project, "models/m.csv", false, base + "/project/models"},
        {project, "missing/m.csv", false, base + "/project"},
        {project, base + "/gone/m.csv", false, base + "/project"},
        {project, "models/out.csv", true, base + "/project/models/out.csv"},
    };
    // The fake's answer stays empty here, so each call ends as a cancel and only the starting
    // folder matters.
    for (const Case& c : cases) {
        SCOPED_TRACE((c.project + " | " + c.named).toStdString());
        Configuration::instance()->SetProjectFilePath(c.project);
        FileDialog dialog(nullptr, Caption("rule"), "", "");
        if (c.save)
            dialog.getSaveFileName("", c.named, "");
        else
            dialog.getOpenFileName("", c.named, "");
        EXPECT_EQ(chooser_->directory, c.expected);
    }
    Configuration::instance()->SetProjectFilePath(QString());
    QDir::setCurrent(here);  // an open project's folder became the working folder
}

// The caption is the key under which the folder of the chosen file is remembered. Empty arguments
// to the call fall back to those of the constructor, which is how the chooser comes to see this
// caption and "*.xml".
TEST_F(FileDialogTest, TheChosenFolderIsStoredPerCaption) {
    FileDialog dialog(nullptr, Caption("first"), "", "*.xml");
    chooser_->answer = "/data/projects/a.xml";
    EXPECT_EQ(dialog.getOpenFileName("", "", ""), "/data/projects/a.xml");
    EXPECT_EQ(chooser_->caption, Caption("first"));
    EXPECT_EQ(chooser_->filter, "*.xml");
    EXPECT_EQ(Preferences::instance()->fileMapDefault(Caption("first")), "/data/projects");
    chooser_->answer = "/data/out.xml";
    // Here the caption comes with the call instead of the constructor and reaches the same key, so
    // /data replaces /data/projects.
    FileDialog(nullptr, "", "", "").getSaveFileName(Caption("first"), "relative/dir", "");
    EXPECT_EQ(Preferences::instance()->fileMapDefault(Caption("first")), "/data");
}

// A chosen path as the project keeps it: relative below the project's folder, whole elsewhere.
TEST_F(FileDialogTest, PathsBelowTheProjectBecomeRelative) {
    Configuration::instance()->SetProjectFilePath("/work/p/link.harloe");
    EXPECT_EQ(FileDialog::ProjectRelativePath("/work/p/ch/a.s4p"), "ch/a.s4p");
    EXPECT_EQ(FileDialog::ProjectRelativePath("/work/p/a.s4p"), "a.s4p");
    EXPECT_EQ(FileDialog::ProjectRelativePath("/work/other/a.s4p"), "/work/other/a.s4p");
    // This sibling folder begins with the text "/work/p", so a bare prefix comparison would
    // wrongly treat it as lying below the project.
    EXPECT_EQ(FileDialog::ProjectRelativePath("/work/p..x/a.s4p"), "/work/p..x/a.s4p");
    Configuration::instance()->SetProjectFilePath(QString());
    // Without a project there is no folder to be relative to, so the path that was shortened above
    // now comes back whole.
    EXPECT_EQ(FileDialog::ProjectRelativePath("/work/p/ch/a.s4p"), "/work/p/ch/a.s4p");
}

TEST_F(FileDialogTest, CancelReturnsEmptyAndKeepsTheStoredFolder) {
    // Stored beforehand, so that a cancel which overwrote the folder would show in the last check.
    Preferences::instance()->SetFileMapDefault(Caption("cancel"), "/kept");
    FileDialog dialog(nullptr, Caption("cancel"), "", "");
    chooser_->answer = "";
    EXPECT_EQ(dialog.getOpenFileName("", "", ""), "");
    EXPECT_TRUE(dialog.getOpenFileNames("", "", "").isEmpty());
    EXPECT_EQ(dialog.getExistingDirectory("", ""), "");
    EXPECT_EQ(Preferences::instance()->fileMapDefault(Caption("cancel")), "/kept");
}

TEST_F(FileDialogTest, OptionsAddedForTestAutomation) {
    FileDialog plain(nullptr, Caption("options"), "", "");
    EXPECT_EQ(plain.options(), QFileDialog::DontUseCustomDirectoryIcons);

    // Set before the dialog is constructed, because the new object must already report the changed
    // folder and options before any chooser is asked.
    qputenv("SQUISH_PREFIX", "/squish");
    FileDialog automated(nullptr, Caption("options"), "/absolute", "");
    EXPECT_EQ(automated.directory(), "c:\\");
    EXPECT_EQ(automated.options(), QFileDialog::DontUseCustomDirectoryIcons |
                                       QFileDialog::DontUseNativeDialog |
                                       QFileDialog::DontConfirmOverwrite);
    // Options given with the call are added to the automation ones instead of replacing them, and
    // the named file "/x" no longer decides where the chooser starts.
    automated.getSaveFileName("", "/x", "", nullptr, QFileDialog::ShowDirsOnly);
    EXPECT_EQ(chooser_->directory, "c:\\");
    EXPECT_TRUE(chooser_->options.testFlag(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(chooser_->options.testFlag(QFileDialog::ShowDirsOnly));
}

TEST_F(FileDialogTest, PathsInTheInstallationUseTheInstallVariable) {
    const QString install = InstallFolder();
    struct Case {
        QString chosen;
        bool useVariable;
        QString expected;
    };
    const Case cases[] = {
        {install + "/examples/a.imp", true, "%HARLO_INSTALL_DIR%/examples/a.imp"},
        {install + "/examples/a.imp", false, install + "/examples/a.imp"},
        // A plain prefix test: a sibling whose name starts with the folder's name matches too.
        {install + "_sibling/a.imp", true, "%HARLO_INSTALL_DIR%_sibling/a.imp"},
        {"/elsewhere/a.imp", true, "/elsewhere/a.imp"},
    };
    FileDialog dialog(nullptr, Caption("install"), "", "");
    for (const Case& c : cases) {
        // On Windows this feeds backslashes, while the expected values use forward slashes, so the
        // result must be converted before it is returned.
        chooser_->answer = QDir::toNativeSeparators(c.chosen);
        EXPECT_EQ(
            dialog.getOpenFileName("", "", "", nullptr, QFileDialog::Options(), c.useVariable),
            c.expected);
    }
}

TEST_F(FileDialogTest, BrowseLineEditLayoutAndBuddy) {
    FileBrowsableLineEdit field;
    EXPECT_EQ(field.button()->text(), "...");
    EXPECT_EQ(field.button()->size(), QSize(20, 15));
    // The value is null when the property is missing, so this also fails if the buddy was never
    // set.
    EXPECT_EQ(field.button()->property("buddy").value<QObject*>(), field.lineEdit());
    EXPECT_EQ(field.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(field.mode(), FileBrowsableLineEdit::ChooseFile);
}

TEST_F(FileDialogTest, BrowseFillsTheFieldAndCancelKeepsIt) {
    FileBrowsableLineEdit field;
    field.lineEdit()->setText("/start/here");
    chooser_->answer = "";
    field.browse();
    EXPECT_EQ(field.lineEdit()->text(), "/start/here");
    // A field naming a folder that is not there starts in the working folder.
    EXPECT_EQ(chooser_->directory, QDir::currentPath());
    EXPECT_EQ(chooser_->caption, "Browse");
    EXPECT_EQ(chooser_->filter, "All files(*.*)");

    // A path inside the installation is the one that could be shortened, so it shows that the
    // field does not ask for the variable.
    chooser_->answer = InstallFolder() + "/x.txt";
    field.browse();
    EXPECT_EQ(field.lineEdit()->text(), InstallFolder() + "/x.txt");  // no install variable
}

TEST_F(FileDialogTest, BrowseFolderModeOffersFoldersOnlyAndOtherModesNothing) {
    FileBrowsableLineEdit field;
    field.setMode(FileBrowsableLineEdit::ChooseFolder);
    chooser_->answer = "/chosen/folder";
    field.browse();
    EXPECT_TRUE(chooser_->options.testFlag(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(field.lineEdit()->text(), "/chosen/folder");

    // The field handles no such mode: browse() asks nothing, so the call count and the text both
    // stay as they were.
    field.setMode(7);
    const int calls = chooser_->calls;
    field.browse();
    EXPECT_EQ(chooser_->calls, calls);
    EXPECT_EQ(field.lineEdit()->text(), "/chosen/folder");
}

}  // namespace
}  // namespace harlo
