/*
 * Checks the file readers against real files in a temporary folder: each reader's result, the mode
 * it hands back and the lines it logs. The mode is an in-out argument: a test passes 0 for plain,
 * 1 for encrypted or 2 for detect, and a successful read leaves 0 or 1 there, the form the file
 * really had. Enciphered test files depend on the key in force when they are written, so the order
 * and scope of TestKey objects against the writes decide what a later read can decipher. The last
 * tests cover input kinds, an unusable key file and the test for printable text.
 */
#include "framework/EncryptedFile.h"
#include "framework/FileCipher.h"
#include "framework/FileHelpers.h"
#include "framework/tests/support/FileFixtures.h"
#include "framework/tests/support/TestKey.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace harlo {
namespace {

// Tests look up columns="2" after a read to prove that the content was parsed, so changing that
// attribute breaks them. One test also inserts lines before the closing tag, which must therefore
// stay in the text.
const QByteArray kProject = "<HARLO columns=\"2\">\n <environment veldra=\"run\"/>\n</HARLO>\n";

// Gives each test a fresh folder, key 0 and a logger that collects its lines in lines_.
class FileReadersTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    // Log messages show paths with native separators, so expected messages must be built with this
    // and not with PathOf.
    QString Shown(const QString& name) const { return QDir::toNativeSeparators(PathOf(name)); }

    // Returns the path so that the call can stand where a reader expects one. The check is EXPECT
    // and not ASSERT because a fatal gtest assertion needs a function returning void.
    QString Plain(const QString& name, const QByteArray& bytes) {
        EXPECT_TRUE(WriteBytes(PathOf(name), bytes));
        return PathOf(name);
    }
    // Enciphers under the key in force at the time of the call, so a TestKey declared in an
    // enclosing block of the test decides who can read the file.
    QString Encrypted(const QString& name, const QByteArray& bytes) {
        EXPECT_TRUE(WriteEncryptedFile(bytes.toStdString(), PathOf(name).toStdString()));
        return PathOf(name);
    }

    // Declared first, so key 0 is in place before the other members exist and until after they are
    // gone.
    TestKey key_{0};
    QTemporaryDir dir_;
    // Must stay above log_, which keeps a pointer to it: members are destroyed in reverse order,
    // so the logger goes first.
    QStringList lines_;
    std::shared_ptr<Logger> log_ = std::make_shared<StringListPrefixLogger>(5, &lines_);
};

TEST_F(FileReadersTest, XmlReadModesFollowTheFile) {
    Plain("plain.xml", kProject);
    Encrypted("enc.xmle", kProject);
    struct Case {
        const char* file;
        int modeIn;
        bool ok;
        int modeOut;
    };
    // The file decides, not the number passed in: 7 on plain.xml comes back as 0, and -1 on
    // enc.xmle comes back as 1. A missing file leaves 1 even when 0 was asked for, so the result
    // must be looked at before the mode.
    const Case cases[] = {
        {"plain.xml", 0, true, 0},    {"plain.xml", 2, true, 0},    {"plain.xml", 7, true, 0},
        {"enc.xmle", 1, true, 1},     {"enc.xmle", 2, true, 1},     {"enc.xmle", -1, true, 1},
        {"missing.xml", 0, false, 1}, {"missing.xml", 2, false, 1},
    };
    for (const Case& c : cases) {
        QDomDocument doc;
        int mode = c.modeIn;
        EXPECT_EQ(ReadXmlFile(PathOf(c.file), log_, doc, mode), c.ok) << c.file << c.modeIn;
        EXPECT_EQ(mode, c.modeOut) << c.file << c.modeIn;
        if (c.ok) {
            EXPECT_EQ(doc.documentElement().attribute("columns"), "2");
        }
    }
    // The last case was missing.xml with mode 2. This message has a blank after the double colon,
    // which the message of ReadEncryptedXmlFile lacks; both are compared to the letter.
    EXPECT_EQ(lines_.last(),
              "FATAL: File Read Error:: Can not read the xml file: " + Shown("missing.xml") + "\n");
}

TEST_F(FileReadersTest, EncryptedXmlReaderRefusesPlainAndForeignFiles) {
    Plain("plain.harloe", kProject);
    {
        // Key 1 holds only inside this block. Once it closes, key 0 is back, and foreign.harloe is
        // a well-formed enciphered file that the current key does not open.
        TestKey other(1);
        Encrypted("foreign.harloe", kProject);
    }
    for (const QString name : {"plain.harloe", "foreign.harloe"}) {
        lines_.clear();
        QDomDocument doc;
        // Starts at 0 so that the 1 found afterwards must have been set by the reader, on failure
        // as well as on success.
        int mode = 0;
        EXPECT_FALSE(ReadEncryptedXmlFile(PathOf(name), log_, doc, mode));
        EXPECT_EQ(mode, 1);
        // Takes the first line because a second one, with the reason, follows it.
        EXPECT_EQ(lines_.first(),
                  "FATAL: File Read Error::Can not read the xml file: " + Shown(name) + "\n");
    }
    QDomDocument doc;
    int mode = 0;
    EXPECT_TRUE(ReadEncryptedXmlFile(Encrypted("own.harloe", kProject), log_, doc, mode));
    EXPECT_EQ(mode, 1);
}

// The failed read says why, one reason per kind of file that is not an enciphered project.
TEST_F(FileReadersTest, FailedEncryptedReadNamesTheReason) {
    QByteArray longProject = kProject;
    // Twenty lines of 19 bytes add 380 bytes, so the cuts at 64 and 70 bytes further down fall
    // well inside the enciphered file.
    for (int i = 0; i < 20; ++i)
        longProject.insert(longProject.indexOf("</HARLO>"), " <param name=\"p\"/>\n");
    // Written under key 0 and read back as raw bytes, from which the damaged files are cut. The
    // file itself stays in the folder as the good case at the end.
    const QByteArray whole = [&] {
        Encrypted("whole.harloe", longProject);
        return FileBytes(PathOf("whole.harloe"));
    }();
    {
        TestKey other(1);
        Encrypted("foreign.harloe", longProject);
    }
    // A folder bearing a project file's name.
    ASSERT_TRUE(QDir().mkpath(PathOf("folder.harloe")));
    Plain("empty.harloe", "");
    // 64 bytes are four whole 16-byte blocks, while 70 leave six bytes over. Both kinds of cut
    // must lead to the same reason.
    Plain("cut.harloe", whole.left(64));
    Plain("cut_odd.harloe", whole.left(70));
    Plain("plain.harloe", kProject);
    // The length is given because the zero byte in the middle would otherwise end the text. The 22
    // bytes include the literal's closing zero and are no multiple of 16.
    Plain("random.harloe", QByteArray("\x93\x01\xfe\x7f\x00\x12 random \xc8 bytes", 22));
    const std::pair<const char*, const char*> cases[] = {
        {"folder.harloe", "this is a folder, not a file."},
        {"empty.harloe", "the file is empty."},
        {"cut.harloe", "the file is cut short or damaged"},
        {"cut_odd.harloe", "the file is cut short or damaged"},
        {"plain.harloe", "the file is plain text, not enciphered."},
        {"random.harloe", "the file is neither XML text nor an enciphered file"},
        {"foreign.harloe", "the file does not decipher under this installation's key file"},
    };
    for (const auto& [name, reason] : cases) {
        // Compares the beginning only, since some reasons go on after the words in the table.
        EXPECT_TRUE(EncryptedFileProblem(PathOf(name)).startsWith(reason))
            << name << ": " << EncryptedFileProblem(PathOf(name)).toStdString();
        lines_.clear();
        QDomDocument doc;
        int mode = kReadEncrypted;
        EXPECT_FALSE(ReadEncryptedXmlFile(PathOf(name), log_, doc, mode)) << name;
        // The general FATAL line comes first and the ERROR line with the reason second. ASSERT
        // stops the test before lines_[1] is read from a shorter list.
        ASSERT_EQ(lines_.size(), 2) << name;
        EXPECT_TRUE(lines_[1].startsWith("ERROR: " + Shown(name) + ": " + reason)) << name;
    }
    // An empty answer means that nothing was found wrong.
    EXPECT_TRUE(EncryptedFileProblem(PathOf("whole.harloe")).isEmpty());
}

TEST_F(FileReadersTest, TextReadModesAndMessages) {
    Plain("a.csv", "x,y\n1,2\n");
    Encrypted("a.csve", "x,y\n1,2\n");
    Plain("empty.csv", "");
    struct Case {
        const char* file;
        int modeIn;
        const char* text;
        int modeOut;
        const char* message;
    };
    // Empty text alone does not tell a failure from an empty file: missing.csv gives it with mode
    // 1, empty.csv with mode 0, and both are logged. The messages have two blanks before "file",
    // which must be kept.
    const Case cases[] = {
        {"a.csv", 0, "x,y\n1,2\n", 0, nullptr},
        {"a.csv", 2, "x,y\n1,2\n", 0, nullptr},
        {"a.csve", 2, "x,y\n1,2\n", 1, nullptr},
        {"a.csve", 1, "x,y\n1,2\n", 1, nullptr},
        {"a.csv", 1, "", 1, "File Read Error::Can not read the  file: %1\n"},
        {"missing.csv", 0, "", 1, "File Read Error::Can not read the  file: %1\n"},
        {"empty.csv", 0, "", 0,
         "File Read Error::Unprintable characters were found in the content of file: %1\n"},
    };
    for (const Case& c : cases) {
        lines_.clear();
        int mode = c.modeIn;
        EXPECT_EQ(ReadTextFile(PathOf(c.file), log_, mode), c.text) << c.file << c.modeIn;
        EXPECT_EQ(mode, c.modeOut) << c.file << c.modeIn;
        // Compares the whole list, so the cases without a message also prove that a good read logs
        // nothing.
        const QStringList expected =
            c.message ? QStringList{"FATAL: " + QString(c.message).arg(Shown(c.file))}
                      : QStringList{};
        EXPECT_EQ(lines_, expected) << c.file << c.modeIn;
    }
}

TEST_F(FileReadersTest, TextIsUtf8BothWays) {
    // Holds U+03A9, U+00E4 and U+00B5, each two bytes in UTF-8, so a conversion through another
    // encoding would show in the bytes or in the text read back.
    const QString text = QString::fromUtf8("Widerstand 50 \xCE\xA9, L\xC3\xA4nge 3 \xC2\xB5m\n");
    ASSERT_TRUE(SaveStringToFile(text, PathOf("u.txt"), log_));
    EXPECT_EQ(FileBytes(PathOf("u.txt")), text.toUtf8());
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted(text, PathOf("u.txte"), log_, true));
    for (const char* name : {"u.txt", "u.txte"}) {
        int mode = 2;
        EXPECT_EQ(ReadTextFile(PathOf(name), log_, mode), text) << name;
    }
}

TEST_F(FileReadersTest, XmlParseErrorNamesFileLineAndColumn) {
    Plain("bad.xml", "<HARLO>\n<a></b>\n</HARLO>\n");
    Encrypted("bad.xmle", "<HARLO>\n<a></b>\n</HARLO>\n");
    for (const auto& [name, modeIn] : {std::pair{"bad.xml", 0}, std::pair{"bad.xmle", 2}}) {
        lines_.clear();
        QDomDocument doc;
        int mode = modeIn;
        EXPECT_FALSE(ReadXmlFile(PathOf(name), log_, doc, mode));
        ASSERT_EQ(lines_.size(), 1) << name;
        EXPECT_TRUE(
            lines_[0].startsWith("ERROR: Invalid XML structure in file " + Shown(name) + ": "))
            << lines_[0].toStdString();
        EXPECT_TRUE(lines_[0].endsWith(" at line 2 column 7\n")) << lines_[0].toStdString();
    }
}

// A plain XML file whose size is a multiple of 16 and that, by chance, deciphers under key 0
// into bytes that are not text (its last block ends in valid padding). The counter sits in the
// last two blocks, which alone decide the padding; about one in 256 passes.
QByteArray PlainFileThatDeciphersByChance() {
    // Built while the fixture's key 0 is in force; under another key the search would find a
    // different file.
    const FileCipher cipher;
    for (int n = 0; n < 100000; ++n) {
        const QByteArray tail = "</HARLO><!--" + QByteArray::number(n) + "-->\n";
        // Blanks go before the closing tag so that the counter stays at the end. For n = 0 the
        // head has 19 bytes and the tail 17, so 12 blanks bring 36 up to 48.
        QByteArray xml = "<HARLO columns=\"2\">";
        while ((xml.size() + tail.size()) % 16 != 0) xml.append(' ');
        xml.append(tail);
        if (!cipher.Decrypt(CipherBuffer(xml)).isEmpty()) return xml;
    }
    // At one hit in 256, 100000 tries should give some 390, so coming here is very unlikely; the
    // caller asserts that the result is not empty.
    return {};
}

TEST_F(FileReadersTest, DetectModeReadsAChanceDecipherableFileAsPlain) {
    const QByteArray xml = PlainFileThatDeciphersByChance();
    ASSERT_FALSE(xml.isEmpty());
    const QString path = Plain("chance.xml", xml);
    // Proves the premise: the cipher alone would take this file for an enciphered one, so the
    // modes of 0 below must come from a look at the deciphered content.
    ASSERT_TRUE(CanDecryptFile(path.toStdString(), CallerToken()));

    QDomDocument doc;
    int mode = 2;
    EXPECT_TRUE(ReadXmlFile(path, log_, doc, mode));
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(doc.documentElement().attribute("columns"), "2");
    // Set again because the read before has overwritten it with 0.
    mode = 2;
    EXPECT_EQ(ReadTextFile(path, log_, mode), QString::fromUtf8(xml));
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(DetectInputFileKind(path), kPlainProject);
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join("").toStdString();
}

TEST_F(FileReadersTest, InputFileKindsByRootAndCipher) {
    struct Case {
        const char* file;
        QByteArray content;
        bool encrypted;
        int kind;
    };
    // The kind follows from the root element and from whether the file is enciphered. An unknown
    // root and text that is not XML both give kUnknownInput.
    const Case cases[] = {
        {"p.harlo", "<HARLO/>\n", false, kPlainProject},
        {"p.harloe", "<HARLO/>\n", true, kEncryptedProject},
        {"v.xml", "<VELDRA/>\n", false, kPlainEngineInput},
        {"v.xmle", "<VELDRA/>\n", true, kEncryptedEngineInput},
        {"d.xml", "<DOVEL/>\n", false, kPlainChannel},
        {"d.xmle", "<DOVEL/>\n", true, kEncryptedChannel},
        {"o.xml", "<OTHER/>\n", false, kUnknownInput},
        {"t.txt", "not xml\n", false, kUnknownInput},
    };
    for (const Case& c : cases) {
        const QString path = c.encrypted ? Encrypted(c.file, c.content) : Plain(c.file, c.content);
        EXPECT_EQ(DetectInputFileKind(path), c.kind) << c.file;
    }
    EXPECT_EQ(DetectInputFileKind(PathOf("missing.xml")), kUnknownInput);
    // The .dovel suffix decides before any content does: it wins for a file that does not exist
    // and for one whose root is HARLO.
    EXPECT_EQ(DetectInputFileKind(PathOf("missing.dovel")), kDovelSuffix);
    EXPECT_EQ(DetectInputFileKind(Plain("x.dovel", "<HARLO/>\n")), kDovelSuffix);
}

TEST_F(FileReadersTest, UnusableKeyFileIsReportedAtFatal) {
    const QString path = Encrypted("p.harloe", kProject);
    // Comes after the write above, which still needs the good key. The one-line content breaks the
    // rule of three lines that the message names.
    TestKey broken(QByteArray("not a key\n"));
    QDomDocument doc;
    int mode = 2;
    EXPECT_FALSE(ReadXmlFile(path, log_, doc, mode));
    mode = 1;
    EXPECT_FALSE(ReadEncryptedXmlFile(path, log_, doc, mode));
    EXPECT_TRUE(ReadTextFile(path, log_, mode).isEmpty());
    const QString keyProblem = "FATAL: File Read Error::Cipher key file " +
                               QDir::toNativeSeparators(broken.path()) +
                               " is malformed: it must hold exactly three lines\n";
    // Three reads were made, and each must report the key file once.
    EXPECT_EQ(lines_.count(keyProblem), 3) << lines_.join("|").toStdString();
    EXPECT_TRUE(lines_.contains(
        "FATAL: File Read Error::Can not read the xml file: " + Shown("p.harloe") + "\n"));
}

TEST(IsPrintableText, OnePrintableCharacterIsEnough) {
    EXPECT_FALSE(IsPrintableText(QString()));
    EXPECT_FALSE(IsPrintableText(""));
    EXPECT_FALSE(IsPrintableText(QString(QChar(0x01)) + QChar(0x7F)));
    EXPECT_TRUE(IsPrintableText("\t"));
    EXPECT_TRUE(IsPrintableText(QString(QChar(0x01)) + "a"));
    // The pattern's byte ranges meet the text's characters: U+00C3 U+00A9 passes, while a lone
    // U+00E9 or U+03A9 does not.
    EXPECT_TRUE(IsPrintableText(QString::fromLatin1("\xC3\xA9")));
    EXPECT_FALSE(IsPrintableText(QString(QChar(0xE9))));
    EXPECT_FALSE(IsPrintableText(QString(QChar(0x3A9))));
}

}  // namespace
}  // namespace harlo
