/*
 * Checks the text writers, plain and enciphered, and the wording of their failures. A save checks
 * its arguments, creates missing folders and writes through a temporary file, so that a failed
 * write leaves the old content in place. The tests provoke failures with real obstacles in a
 * temporary folder, such as a file where a folder should be, missing permission, a size limit or a
 * malformed key, then compare the log and the bytes on disk. WriteFailureText is also called
 * directly, since it works out the cause from the file system and falls back on the device's
 * reason only when it finds none.
 */
#include "framework/EncryptedFile.h"
#include "framework/FileHelpers.h"
#include "framework/tests/support/FileFixtures.h"
#include "framework/tests/support/TestKey.h"

#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

namespace harlo {
namespace {

// Gives each test its own folder, key 0 and a log that can be compared line by line.
class FileWritersTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    QString Shown(const QString& name) const { return QDir::toNativeSeparators(PathOf(name)); }
    // The general wording, used when no particular obstacle is found. It ends without a line
    // break, unlike the messages about folders and parameters.
    QString WriteFailure(const QString& name) const {
        return "FATAL: File Write Error::Write operation failed. User might have no write "
               "permissions for the file\n '" +
               Shown(name) + "'";
    }

    TestKey key_{0};
    QTemporaryDir dir_;
    // Declared before log_, which writes through a pointer to it and so must be destroyed first.
    QStringList lines_;
    std::shared_ptr<Logger> log_ = std::make_shared<StringListPrefixLogger>(5, &lines_);
};

TEST_F(FileWritersTest, SaveTargetChecksInOrder) {
    ASSERT_TRUE(WriteBytes(PathOf("afile"), "x"));
    struct Case {
        QString text;
        QString path;
        QString message;
    };
    // The first case lacks both arguments and reports the text, so the text is checked before the
    // path. A null text counts as a missing parameter, while an empty but non-null one is refused
    // as unprintable.
    const Case cases[] = {
        {QString(), QString(), "ERROR: SaveStringToFile parameter text is empty.\n"},
        {"t", QString(), "ERROR: SaveStringToFile parameter filepath is empty.\n"},
        {"t", PathOf("afile/sub/x.xml"),
         "FATAL: File Write Error::Can not create folders to the file: " +
             Shown("afile/sub/x.xml") + "\n'" + Shown("afile") + "' is a file, not a folder.\n"},
        {"", PathOf("x.xml"),
         "FATAL: File Read Error::Unprintable characters were found in the content of file: " +
             Shown("x.xml") + "\n"},
        {QString(QChar(0x01)), PathOf("x.xml"),
         "FATAL: File Read Error::Unprintable characters were found in the content of file: " +
             Shown("x.xml") + "\n"},
    };
    for (const Case& c : cases) {
        // Both forms must refuse with the same single line, so the checks come before any
        // enciphering.
        for (bool encrypted : {false, true}) {
            lines_.clear();
            EXPECT_FALSE(SaveStringToFileMaybeEncrypted(c.text, c.path, log_, encrypted));
            EXPECT_EQ(lines_, QStringList{c.message}) << c.message.toStdString();
        }
    }
    // A refused save must not leave even an empty file.
    EXPECT_FALSE(QFileInfo::exists(PathOf("x.xml")));
}

TEST_F(FileWritersTest, WritersCreateMissingFoldersAndReadersSeeTheMode) {
    // Neither new/deeper nor other exists yet; the save has to make them.
    const QString plain = PathOf("new/deeper/p.xml");
    const QString encrypted = PathOf("other/p.xmle");
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted("<HARLO/>\n", plain, log_, false));
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted("<HARLO/>\n", encrypted, log_, true));
    EXPECT_EQ(FileBytes(plain), QByteArray("<HARLO/>\n"));
    // The text has 9 bytes, and 7 bytes of padding fill one 16-byte block. A size of exactly 16
    // also shows that nothing is stored beside the blocks.
    EXPECT_EQ(QFileInfo(encrypted).size(), 16);
    for (const auto& [path, expectedMode] : {std::pair{plain, 0}, std::pair{encrypted, 1}}) {
        QDomDocument doc;
        // Detect mode, so the value handed back comes from the file and not from the caller.
        int mode = 2;
        EXPECT_TRUE(ReadXmlFile(path, log_, doc, mode));
        EXPECT_EQ(mode, expectedMode);
    }
    EXPECT_TRUE(lines_.isEmpty());
}

TEST_F(FileWritersTest, UnopenableTargetGivesDeviceErrorThenWriteFailure) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    EXPECT_FALSE(SaveStringToFile("text", PathOf("folder"), log_));
    ASSERT_EQ(lines_.size(), 2);
    // The device's own words are not fixed here. "ERROR: " and the line break make 8 characters,
    // so a size above 8 means that some reason is given.
    EXPECT_TRUE(lines_[0].startsWith("ERROR: ") && lines_[0].endsWith("\n") && lines_[0].size() > 8)
        << lines_[0].toStdString();
    // The box names what is in the way: a folder where the file should be.
    EXPECT_EQ(lines_[1], "FATAL: File Write Error::Write operation failed for the file\n '" +
                             Shown("folder") + "'\n'" + Shown("folder") +
                             "' is a folder, not a file.");
}

// What stands in the way of a write, as the file system shows it; each case fails for root too.
TEST_F(FileWritersTest, WriteFailureNamesTheFolderOrTheFileInTheWay) {
    ASSERT_TRUE(WriteBytes(PathOf("afile"), "x"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath("adir/sub"));
    ASSERT_TRUE(WriteBytes(PathOf("plain.xml"), "x"));
    // Has no "FATAL: " because WriteFailureText returns the bare message and the logger adds the
    // prefix.
    const QString head = "File Write Error::Write operation failed for the file\n '";
    // The nearest cause is named, not always the direct parent: for afile/deeper/x.xml it is
    // afile, the file that blocks the way. For gone/sub/x.xml the whole missing folder is named.
    // In the last case 250 bytes and a 7-byte suffix make 257, above the limit of 255.
    const struct {
        QString path;
        QString text;
    } cases[] = {
        {PathOf("afile/x.xml"),
         head + Shown("afile/x.xml") + "'\n'" + Shown("afile") + "' is a file, not a folder."},
        {PathOf("afile/deeper/x.xml"), head + Shown("afile/deeper/x.xml") + "'\n'" +
                                           Shown("afile") + "' is a file, not a folder."},
        {PathOf("gone/sub/x.xml"), head + Shown("gone/sub/x.xml") + "'\nThe folder '" +
                                       Shown("gone/sub") + "' does not exist."},
        {PathOf("adir/sub"),
         head + Shown("adir/sub") + "'\n'" + Shown("adir/sub") + "' is a folder, not a file."},
        // Nothing in the way (a full disk): the device's reason, or the general words.
        {PathOf("plain.xml"), head + Shown("plain.xml") + "'\nReason: No space left on device"},
        // A name the folder takes, but not with the temporary name's suffix.
        {PathOf(QString(250, 'n')),
         head + Shown(QString(250, 'n')) +
             "'\nThe file's name is 250 bytes long; the temporary file it is written to first "
             "needs 257, more than the 255 bytes a name may have in this folder (File name too "
             "long)."},
    };
    // Every case passes the same device reason, yet it appears only for plain.xml: an obstacle
    // found in the file system takes precedence over it.
    for (const auto& c : cases)
        EXPECT_EQ(WriteFailureText(c.path, "No space left on device"), c.text)
            << c.path.toStdString();
    // Without a device reason the general words remain. mid(7) cuts off the seven characters of
    // "FATAL: ".
    EXPECT_EQ(WriteFailureText(PathOf("plain.xml"), QString()), WriteFailure("plain.xml").mid(7));
    // The folder that cannot be made is named beside the file, in the log and in the box.
    EXPECT_FALSE(SaveStringToFileMaybeEncrypted("<HARLO/>\n", PathOf("afile/x.xml"), log_, true));
    EXPECT_EQ(lines_, QStringList{"FATAL: File Write Error::Can not create folders to the file: " +
                                  Shown("afile/x.xml") + "\n'" + Shown("afile") +
                                  "' is a file, not a folder.\n"});
}

// Permission bits stop every user but root, whose writes they do not stop: the case exists
// only for other users.
TEST_F(FileWritersTest, WriteFailureNamesTheReadOnlyFolderOrFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes past permission bits";
    ASSERT_TRUE(QDir(dir_.path()).mkdir("locked"));
    ASSERT_TRUE(WriteBytes(PathOf("kept.xml"), "x"));
    // The write bit goes only after the content is in place.
    QFile::setPermissions(PathOf("kept.xml"), QFileDevice::ReadOwner);
    // Read and execute remain, so the folder can still be entered and its entries looked up, but
    // no new entry can be made in it.
    QFile::setPermissions(PathOf("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString head = "File Write Error::Write operation failed for the file\n '";
    EXPECT_EQ(WriteFailureText(PathOf("locked/p.harloe"), "Permission denied"),
              head + Shown("locked/p.harloe") + "'\nUser has no write permission for the folder '" +
                  Shown("locked") + "'.");
    // locked/new does not exist, so the message names both the folder that cannot be made and the
    // existing one above it that prevents this.
    EXPECT_EQ(WriteFailureText(PathOf("locked/new/p.harloe"), "Permission denied"),
              head + Shown("locked/new/p.harloe") + "'\nThe folder '" + Shown("locked/new") +
                  "' cannot be made: user has no write permission for the folder '" +
                  Shown("locked") + "'.");
    EXPECT_EQ(WriteFailureText(PathOf("kept.xml"), "Permission denied"),
              head + Shown("kept.xml") + "'\nUser has no write permission for the file '" +
                  Shown("kept.xml") + "'.");
    EXPECT_FALSE(
        SaveStringToFileMaybeEncrypted("<HARLO/>\n", PathOf("locked/p.harloe"), log_, true));
    // The texts agree although no device reason is passed here, because the missing permission is
    // found on the folder itself.
    EXPECT_EQ(lines_.last(), "FATAL: " + WriteFailureText(PathOf("locked/p.harloe"), QString()));
    // Restores write permission before dir_ removes the tree, since entries cannot be deleted from
    // a folder without it.
    QFile::setPermissions(PathOf("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(FileWritersTest, FailedWriteKeepsTheOldFileBothWays) {
    // 8001 characters, far above the limit of 1024 set below, so the write fails partway in both
    // forms. The first save of 9 characters is made before the limit applies.
    const QString bigText = QString(8000, QChar('n')) + "\n";
    for (bool encrypted : {false, true}) {
        lines_.clear();
        const QString name = encrypted ? "keep.xmle" : "keep.xml";
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted("<HARLO/>\n", PathOf(name), log_, encrypted));
        const QByteArray before = FileBytes(PathOf(name));
        {
            // The block confines the limit to this one save; the comparison and the next round run
            // without it.
            FileSizeLimit limit(1024);
            EXPECT_FALSE(SaveStringToFileMaybeEncrypted(bigText, PathOf(name), log_, encrypted));
        }
        EXPECT_EQ(FileBytes(PathOf(name)), before) << encrypted;
        // The log is compared for the plain form only; for the encrypted one the test rests on the
        // refusal and the unchanged bytes.
        if (!encrypted) {
            ASSERT_EQ(lines_.size(), 2);
            EXPECT_EQ(lines_[1], WriteFailure(name));
        }
    }
    // No temporary file is left behind either.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(FileWritersTest, EncryptedWriteWithoutKeySaysWhyAndKeepsTheOldFile) {
    const QString path = PathOf("p.harloe");
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted("<HARLO/>\n", path, log_, true));
    const QByteArray before = FileBytes(path);
    // Three lines pass the line count, so the check goes on to the first line, where "short" is
    // not 64 hexadecimal digits. The good file was saved before, under key 0.
    TestKey broken(QByteArray("short\nkey\nfile\n"));
    EXPECT_FALSE(SaveStringToFileMaybeEncrypted("<HARLO a=\"1\"/>\n", path, log_, true));
    EXPECT_EQ(FileBytes(path), before);
    // The key problem is the only line: no general write failure follows it.
    EXPECT_EQ(lines_, QStringList{"FATAL: File Write Error::Cipher key file " +
                                  QDir::toNativeSeparators(broken.path()) +
                                  " is malformed: line 1 must hold 64 hexadecimal digits\n"});
}

}  // namespace
}  // namespace harlo
