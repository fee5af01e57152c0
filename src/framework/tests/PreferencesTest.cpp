/*
 * Checks the preferences store against real files on disk: what a fresh store holds, what its
 * setters change in memory, and what reaches the XML file on Save. The fixture moves HOME to a
 * temporary folder before a test body builds its Preferences object, because the object derives
 * its file path from HOME. Tests then read results back through a second object, a parsed
 * QDomDocument or the raw bytes. For damaged files and a folder that cannot be made, a logger
 * collects the messages in a string list.
 */
#include "framework/Preferences.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace harlo {
namespace {

// Points HOME at a fresh folder for the test, so the real preferences are never touched.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        // The old value has to be taken before HOME is overwritten, as TearDown restores from this
        // copy. HOME belongs to the whole process, so a leftover value would point later tests at
        // a deleted folder.
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", home_.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("HOME", oldHome_); }

    QString PrefsPath() const { return home_.path() + "/.config/HARLO/harlo.xml"; }

    // Makes the folder first, since QFile creates a file but not its parents. The file is closed
    // by its destructor on return, so a Preferences object built afterwards sees the whole
    // content.
    void WriteFile(const QByteArray& content) const {
        ASSERT_TRUE(QDir().mkpath(home_.path() + "/.config/HARLO"));
        QFile file(PrefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Gives empty bytes when the file cannot be opened, so a missing file and an empty one look
    // alike to the caller.
    QByteArray ReadFile(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir home_;
    QByteArray oldHome_;
};

TEST_F(PreferencesTest, NewDocumentGivesDefaultsAndStaysOffDiskUntilSave) {
    Preferences prefs;
    EXPECT_EQ(prefs.filePath(), PrefsPath());
    EXPECT_EQ(prefs.defaultColumn(), "1");
    EXPECT_EQ(prefs.floatDigits(), "-1");
    EXPECT_FALSE(prefs.isMultiColumnView());
    EXPECT_TRUE(prefs.recentFiles().isEmpty());
    EXPECT_TRUE(prefs.sshProgram().isEmpty());

    prefs.SetSshProgram("/usr/bin/ssh");
    prefs.AddRecentFile("/p/a.harlo");
    EXPECT_FALSE(QFile::exists(PrefsPath()));

    ASSERT_TRUE(prefs.Save());
    ASSERT_TRUE(QFile::exists(PrefsPath()));
    // No setter is called on this object, so the values below can only have come from the saved
    // file.
    Preferences reread;
    EXPECT_EQ(reread.sshProgram(), "/usr/bin/ssh");
    EXPECT_EQ(reread.recentFiles(), QStringList{"/p/a.harlo"});
}

TEST_F(PreferencesTest, NewDocumentHasTheFifteenElementsInOrder) {
    Preferences prefs;
    ASSERT_TRUE(prefs.Save());
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(ReadFile(PrefsPath())));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), "HARLO_Preferences");
    QStringList names;
    // An element without attributes yields a null node whose name is empty, hence "RecentFiles[]"
    // in the expected list; FloatFormat with its digits attribute gives "FloatFormat[digits]".
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName() + "[" + e.attributes().item(0).nodeName() + "]";
    const QStringList expected = {"Binary[last]",      "OutputDir[last]",   "WorkDir[last]",
                                  "RecentFiles[]",     "FileMap[]",         "RepoFileMap[]",
                                  "UserProfile[last]", "ColumnView[multi]", "FloatFormat[digits]",
                                  "DefaultCol[col]",   "UserName[name]",    "PythonBinary[path]",
                                  "SSHBinary[path]",   "SFTPBinary[path]",  "DovelBinary[last]"};
    EXPECT_EQ(names, expected);
}

TEST_F(PreferencesTest, SixRecentFilesKeepTheFiveNewestNewestFirst) {
    Preferences prefs;
    for (int n = 1; n <= 6; ++n) prefs.AddRecentFile(QString("/p/%1.harlo").arg(n));
    // The sixth entry pushes out the oldest, /p/1.harlo.
    EXPECT_EQ(prefs.recentFiles(),
              (QStringList{"/p/6.harlo", "/p/5.harlo", "/p/4.harlo", "/p/3.harlo", "/p/2.harlo"}));

    // Adding a listed path moves it to the front instead of duplicating it, so nothing drops out:
    // 6,5,4,3,2 becomes 3,6,5,4,2.
    prefs.AddRecentFile("/p/3.harlo");
    EXPECT_EQ(prefs.recentFiles(),
              (QStringList{"/p/3.harlo", "/p/6.harlo", "/p/5.harlo", "/p/4.harlo", "/p/2.harlo"}));
    // Matching is case-sensitive: a different case is another file.
    prefs.AddRecentFile("/P/3.harlo");
    EXPECT_EQ(prefs.recentFiles().first(), "/P/3.harlo");
    EXPECT_EQ(prefs.recentFiles().size(), 5);
    EXPECT_FALSE(QFile::exists(PrefsPath()));
}

TEST_F(PreferencesTest, FileMapKeepsOneEntryPerCaptionWithTheLatestFolder) {
    Preferences prefs;
    prefs.SetFileMapDefault("Open Project", "/a");
    prefs.SetFileMapDefault("Browse", "/b");
    prefs.SetFileMapDefault("Open Project", "/c");
    EXPECT_EQ(prefs.fileMapDefault("Open Project"), "/c");
    EXPECT_EQ(prefs.fileMapDefault("Browse"), "/b");
    EXPECT_EQ(prefs.fileMapDefault("open project"), "");
    ASSERT_TRUE(prefs.Save());
    // Counted in the raw file because a lookup by caption would not reveal a stale second entry.
    EXPECT_EQ(ReadFile(PrefsPath()).count("text=\"Open Project\""), 1);
}

TEST_F(PreferencesTest, KestrBinaryIsAppendedAfterDovelBinary) {
    Preferences prefs;
    prefs.SetKestrBinary("/opt/kestr");
    ASSERT_TRUE(prefs.Save());
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(ReadFile(PrefsPath())));
    // KestrBinary is not among the fifteen elements of a new document, so its setter has to create
    // it, and at the end.
    const QDomElement last = doc.documentElement().lastChildElement();
    EXPECT_EQ(last.tagName(), "KestrBinary");
    EXPECT_EQ(last.attribute("last"), "/opt/kestr");
    EXPECT_EQ(last.previousSiblingElement().tagName(), "DovelBinary");
}

TEST_F(PreferencesTest, MultiColumnViewIsCaseSensitive) {
    Preferences prefs;
    prefs.SetMultiColumnView("True");
    EXPECT_FALSE(prefs.isMultiColumnView());
    prefs.SetMultiColumnView("true");
    EXPECT_TRUE(prefs.isMultiColumnView());
}

TEST_F(PreferencesTest, OlderFileGainsMissingElementsWhenSet) {
    // With only FloatFormat present, the getters must fall back to defaults and the setters must
    // create the elements they write to.
    WriteFile("<HARLO_Preferences><FloatFormat digits=\"6\"/></HARLO_Preferences>");
    Preferences prefs;
    EXPECT_EQ(prefs.floatDigits(), "6");
    EXPECT_EQ(prefs.defaultColumn(), "1");
    prefs.SetDefaultColumn("3");
    prefs.SetFileMapDefault("Browse", "/x");
    prefs.AddRecentFile("/r.harlo");
    EXPECT_EQ(prefs.defaultColumn(), "3");
    EXPECT_EQ(prefs.fileMapDefault("Browse"), "/x");
    EXPECT_EQ(prefs.recentFiles(), QStringList{"/r.harlo"});
}

TEST_F(PreferencesTest, UnparsableFileIsKeptAsideAndReportedNotOverwritten) {
    const QByteArray damaged = "<HARLO_Preferences><RecentFiles>";
    WriteFile(damaged);
    QStringList log;
    Preferences prefs;
    // The logger is attached after the constructor has run, so a warning sent during construction
    // would not reach this list.
    prefs.setLogger(std::make_shared<StringListPrefixLogger>(5, &log));
    EXPECT_EQ(prefs.defaultColumn(), "1");      // defaults in memory
    EXPECT_EQ(ReadFile(PrefsPath()), damaged);  // nothing touched before Save

    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(ReadFile(PrefsPath() + ".unreadable"), damaged);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith("WARNING: Preferences file " + PrefsPath()));
    EXPECT_TRUE(log.first().contains(PrefsPath() + ".unreadable"));
    // A new object reads the replacement written by Save, which must parse and hold no recent
    // files.
    EXPECT_TRUE(Preferences().recentFiles().isEmpty());

    // A second damaged file does not replace the first one kept aside.
    WriteFile("not xml");
    Preferences again;
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(ReadFile(PrefsPath() + ".unreadable"), damaged);
    EXPECT_EQ(ReadFile(PrefsPath() + ".unreadable.1"), "not xml");
}

TEST_F(PreferencesTest, SaveThatCannotMakeTheFolderReportsItAndFails) {
    // A plain file where the settings folder belongs.
    QFile blocker(home_.path() + "/.config");
    // Opening for writing creates the empty file, and a folder cannot be made beneath a plain
    // file, so Save must fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStringList log;
    Preferences prefs;
    prefs.setLogger(std::make_shared<StringListPrefixLogger>(5, &log));
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(log, QStringList{"FATAL: File Write Error::Can not create folders to the file: " +
                               PrefsPath() + "\n'" + blocker.fileName() +
                               "' is a file, not a folder.\n"});
}

TEST_F(PreferencesTest, InstanceIsOneObject) {
    EXPECT_EQ(Preferences::instance(), Preferences::instance());
    // With no parent, no owning object can delete the shared instance.
    EXPECT_EQ(Preferences::instance()->parent(), nullptr);
}

}  // namespace
}  // namespace harlo
