#include "framework/EncryptedFile.h"
#include "framework/FileHelpers.h"
#include "framework/tests/support/FileFixtures.h"
#include "framework/tests/support/TestKey.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace harlo {
namespace {

class FileWritersTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    QString Shown(const QString& name) const { return QDir::toNativeSeparators(PathOf(name)); }
    QString WriteFailure(const QString& name) const {
        return "FATAL: File Write Error::Write operation failed. User might have no write "
               "permissions for the file\n '" +
               Shown(name) + "'";
    }

    TestKey key_{0};
    QTemporaryDir dir_;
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
    const Case cases[] = {
        {QString(), QString(), "ERROR: SaveStringToFile parameter text is empty.\n"},
        {"t", QString(), "ERROR: SaveStringToFile parameter filepath is empty.\n"},
        {"t", PathOf("afile/sub/x.xml"),
         "FATAL: File Write Error::Can not create folders to the file: " +
             Shown("afile/sub/x.xml") + "\n"},
        {"", PathOf("x.xml"),
         "FATAL: File Read Error::Unprintable characters were found in the content of file: " +
             Shown("x.xml") + "\n"},
        {QString(QChar(0x01)), PathOf("x.xml"),
         "FATAL: File Read Error::Unprintable characters were found in the content of file: " +
             Shown("x.xml") + "\n"},
    };
    for (const Case& c : cases) {
        for (bool encrypted : {false, true}) {
            lines_.clear();
            EXPECT_FALSE(SaveStringToFileMaybeEncrypted(c.text, c.path, log_, encrypted));
            EXPECT_EQ(lines_, QStringList{c.message}) << c.message.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(PathOf("x.xml")));
}

TEST_F(FileWritersTest, WritersCreateMissingFoldersAndReadersSeeTheMode) {
    const QString plain = PathOf("new/deeper/p.xml");
    const QString encrypted = PathOf("other/p.xmle");
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted("<HARLO/>\n", plain, log_, false));
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted("<HARLO/>\n", encrypted, log_, true));
    EXPECT_EQ(FileBytes(plain), QByteArray("<HARLO/>\n"));
    EXPECT_EQ(QFileInfo(encrypted).size(), 16);
    for (const auto& [path, expectedMode] : {std::pair{plain, 0}, std::pair{encrypted, 1}}) {
        QDomDocument doc;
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
    EXPECT_TRUE(lines_[0].startsWith("ERROR: ") && lines_[0].endsWith("\n") && lines_[0].size() > 8)
        << lines_[0].toStdString();
    EXPECT_EQ(lines_[1], WriteFailure("folder"));
}

TEST_F(FileWritersTest, FailedWriteKeepsTheOldFileBothWays) {
    const QString bigText = QString(8000, QChar('n')) + "\n";
    for (bool encrypted : {false, true}) {
        lines_.clear();
        const QString name = encrypted ? "keep.xmle" : "keep.xml";
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted("<HARLO/>\n", PathOf(name), log_, encrypted));
        const QByteArray before = FileBytes(PathOf(name));
        {
            FileSizeLimit limit(1024);
            EXPECT_FALSE(SaveStringToFileMaybeEncrypted(bigText, PathOf(name), log_, encrypted));
        }
        EXPECT_EQ(FileBytes(PathOf(name)), before) << encrypted;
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
    TestKey broken(QByteArray("short\nkey\nfile\n"));
    EXPECT_FALSE(SaveStringToFileMaybeEncrypted("<HARLO a=\"1\"/>\n", path, log_, true));
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(lines_, QStringList{"FATAL: File Write Error::Cipher key file " +
                                  QDir::toNativeSeparators(broken.path()) +
                                  " is malformed: line 1 must hold 64 hexadecimal digits\n"});
}

}  // namespace
}  // namespace harlo
