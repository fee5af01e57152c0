// What a project copy takes as its source: a project of this installation, or, copied unchecked,
// one enciphered under another key, however its bytes happen to decipher under ours.
#include "framework/CipherBuffer.h"
#include "framework/EncryptedFile.h"
#include "framework/FileCipher.h"
#include "framework/FileHelpers.h"
#include "framework/ProjectCopySource.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace harlo {
namespace {

const char kProject[] =
    "<HARLO columns=\"1\" rows=\"2\">\n <environment veldra=\"\" dovel=\"\" kestr=\"\"/>\n"
    " <variables>\n  <var_list count=\"1\" value1=\"length\"/>\n  <row value1=\"10\"/>\n"
    "  <row value1=\"20\"/>\n </variables>\n</HARLO>\n";

class ProjectCopySourceTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    // Enciphered under the key in force.
    QString Enciphered(const QString& name, const QByteArray& plain) const {
        const QString path = PathOf(name);
        EXPECT_TRUE(WriteEncryptedFile(plain.toStdString(), path.toStdString()));
        return path;
    }
    static bool DeciphersUnderOurKey(const QString& path) {
        return !ReadEncryptedFile(path.toStdString(), CallerToken()).isEmpty();
    }

    TestKey ours_;
    QTemporaryDir dir_;
    std::shared_ptr<Logger> log_ = std::make_shared<DevNullLogger>();
};

// 2,000 projects, each enciphered under a key of its own: every one is another key's file. About
// one in 256 of them deciphers under ours with a padding that checks out, into bytes that are no
// document; such a file was refused as damaged instead of copied.
TEST_F(ProjectCopySourceTest, ProjectsUnderOtherKeysAreAllTakenAsOtherKeys) {
    ASSERT_TRUE(ours_.isValid() && dir_.isValid());
    constexpr int kProjects = 2000;
    // Enciphered in memory under each other key in turn, and checked one after the other in
    // one file: the test makes two files, not thousands. Key files and cipher texts all have one
    // size, so each is written over the last without truncating (which would flush to disk).
    const auto overwrite = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.write(bytes) == bytes.size();
    };
    const QString keyFile = PathOf("other.key");
    std::vector<QByteArray> cipherTexts;
    qputenv("HARLO_KEY_FILE", keyFile.toLocal8Bit());
    for (int variant = 1; variant <= kProjects; ++variant) {
        ASSERT_TRUE(overwrite(keyFile, TestKey::Content(variant)));
        cipherTexts.push_back(
            FileCipher().Encrypt(CipherBuffer(QByteArray(kProject))).toByteArray());
        ASSERT_FALSE(cipherTexts.back().isEmpty()) << variant;
    }
    qputenv("HARLO_KEY_FILE", ours_.path().toLocal8Bit());

    const QString path = PathOf("project.harloe");
    int paddingPassed = 0;
    QStringList wrong;
    for (size_t i = 0; i < cipherTexts.size(); ++i) {
        ASSERT_EQ(cipherTexts[i].size(), cipherTexts.front().size());
        ASSERT_TRUE(overwrite(path, cipherTexts[i]));
        if (DeciphersUnderOurKey(path)) ++paddingPassed;
        if (CheckCopySource(path, log_) != CopySource::kOtherKey)
            wrong << QStringLiteral("key %1").arg(i + 1);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(", ").toStdString();
    // The keys are fixed, so the rare case is among them.
    EXPECT_GT(paddingPassed, 0);
}

// The rare case built directly: cipher text whose last block deciphers under our key to a
// valid one-byte padding, the rest no text. It is another key's file for every decision.
TEST_F(ProjectCopySourceTest, BytesThatOnlyPassThePaddingAreNoProjectOfOurs) {
    ASSERT_TRUE(ours_.isValid() && dir_.isValid());
    QByteArray garbage(47, '\0');
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = char(0x80 + (i * 37) % 0x7F);
    garbage += '\x01';  // with the block the encipherer adds dropped, this ends the padding
    const QString whole = Enciphered("whole.bin", garbage);
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray cipherText = file.readAll().chopped(16);
    file.close();
    const QString path = PathOf("padded.harloe");
    QFile padded(path);
    ASSERT_TRUE(padded.open(QIODevice::WriteOnly));
    ASSERT_EQ(padded.write(cipherText), cipherText.size());
    padded.close();
    ASSERT_TRUE(DeciphersUnderOurKey(path)) << "the padding must check out under our key";

    EXPECT_EQ(CheckCopySource(path, log_), CopySource::kOtherKey);
    EXPECT_TRUE(IsOtherKeyCipherText(path));
    EXPECT_TRUE(EncryptedFileProblem(path).startsWith(
        "the file does not decipher under this installation's key file"))
        << EncryptedFileProblem(path).toStdString();
    QStringList lines;
    QDomDocument document;
    int mode = kReadEncrypted;
    EXPECT_FALSE(ReadEncryptedXmlFile(path, std::make_shared<StringListPrefixLogger>(5, &lines),
                                      document, mode));
    EXPECT_EQ(lines.value(1), "ERROR: " + QDir::toNativeSeparators(path) +
                                  ": the file does not decipher under this installation's key "
                                  "file, nor is it XML text: it is no HARLO project, or one "
                                  "enciphered under another key file.\n")
        << lines.join("").toStdString();

    // A project of ours is still ours.
    const QString own = Enciphered("own.harloe", kProject);
    EXPECT_EQ(CheckCopySource(own, log_), CopySource::kProject);
    EXPECT_TRUE(EncryptedFileProblem(own).isEmpty());
}

}  // namespace
}  // namespace harlo
