/*
 * Checks enciphered project files from writing to reading back, along with the key file that both
 * depend on. A TestKey puts a key file in force for as long as it lives, and CallerToken takes the
 * token that reads require from that file. A test therefore needs a live TestKey before it writes
 * or reads. Failures come back as false or an empty buffer, and the tests also look at what is
 * left on disk afterwards. Several tests use Linux or POSIX means, such as inotify and FIFOs, to
 * see whether a file was opened.
 */
#include "framework/CipherKey.h"
#include "framework/EncryptedFile.h"
#include "framework/FileCipher.h"
#include "framework/tests/support/FileFixtures.h"
#include "framework/tests/support/TestKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace harlo {
namespace {

std::string Utf8(const QString& path) {
    return path.toUtf8().toStdString();
}

// Gives each test a key in force and an empty folder of its own, so file names can repeat between
// tests.
class EncryptedFileTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }

    TestKey key_{0};
    QTemporaryDir dir_;
};

TEST(CipherBuffer, CopyOwnsItsBytesAndEmptyStaysEmpty) {
    CipherBuffer original(std::string("abc"));
    CipherBuffer copy(original);
    // Giving the original new content would show through in the copy if both shared one block of
    // bytes. The copy must still read abc from a different address.
    original = CipherBuffer(std::string("xyz!"));
    EXPECT_EQ(copy.toStdString(), "abc");
    EXPECT_NE(copy.data(), original.data());

    const CipherBuffer empty;
    const CipherBuffer emptyCopy(empty);
    EXPECT_EQ(emptyCopy.length(), 0u);
    // An empty buffer has a null data pointer, and copying keeps it null instead of allocating
    // zero bytes.
    EXPECT_EQ(emptyCopy.data(), nullptr);
    EXPECT_TRUE(emptyCopy.isEmpty());
}

TEST_F(EncryptedFileTest, FileSizeIsWholeBlocksWithPaddingAndReadsBackExactly) {
    struct Case {
        int plainBytes;
        qint64 fileBytes;  // 16 * (n / 16 + 1)
    };
    // Padding is always added, so a text that already fills its blocks grows by a whole one: 15
    // bytes give 16 * (0 + 1) = 16, but 16 bytes give 16 * (1 + 1) = 32.
    const Case cases[] = {{1, 16}, {15, 16}, {16, 32}, {17, 32}, {100, 112}};
    for (const Case& c : cases) {
        std::string plain;
        for (int i = 0; i < c.plainBytes; ++i) plain.push_back(static_cast<char>('A' + i % 26));
        const QString path = PathOf(QString("f%1.xmle").arg(c.plainBytes));
        ASSERT_TRUE(WriteEncryptedFile(plain, Utf8(path))) << c.plainBytes;
        EXPECT_EQ(QFileInfo(path).size(), c.fileBytes) << c.plainBytes;
        // The start of the file, as long as the text, must differ from the text, so a write that
        // merely copied and padded it would fail here.
        EXPECT_NE(FileBytes(path).toStdString().substr(0, plain.size()), plain);
        EXPECT_EQ(ReadEncryptedFile(Utf8(path), CallerToken()).toStdString(), plain)
            << c.plainBytes;
        EXPECT_TRUE(CanDecryptFile(Utf8(path), CallerToken()));
    }
}

TEST_F(EncryptedFileTest, NonTextBytesAndUtf8PathsSurviveTheRoundTrip) {
    std::string plain;
    // All 256 byte values occur, starting with zero, so code that treated the text as a C string
    // would stop at once and lose everything.
    for (int i = 0; i < 256; ++i) plain.push_back(static_cast<char>(i));
    const QString path =
        PathOf(QString::fromUtf8("m\xC3\xBC"
                                 "ller \xCE\xA9.xmle"));
    ASSERT_TRUE(WriteEncryptedFile(plain, Utf8(path)));
    EXPECT_EQ(ReadEncryptedFile(Utf8(path), CallerToken()).toStdString(), plain);
}

TEST_F(EncryptedFileTest, EmptyTextIsRefusedAndLeavesTheFileUnchanged) {
    const QString path = PathOf("keep.xmle");
    ASSERT_TRUE(WriteBytes(path, "old content"));
    // Refusal has to come before the target is touched: an existing file keeps its bytes, and a
    // missing one is not created.
    EXPECT_FALSE(WriteEncryptedFile("", Utf8(path)));
    EXPECT_EQ(FileBytes(path), QByteArray("old content"));
    EXPECT_FALSE(WriteEncryptedFile("", Utf8(PathOf("new.xmle"))));
    EXPECT_FALSE(QFileInfo::exists(PathOf("new.xmle")));
}

TEST_F(EncryptedFileTest, NothingToDecipherGivesAnEmptyBuffer) {
    ASSERT_TRUE(WriteBytes(PathOf("zero"), ""));
    ASSERT_TRUE(WriteBytes(PathOf("odd"), "seventeen bytes!!"));  // not whole blocks
    // The odd file holds 17 bytes, one more than a block of 16. The default QString becomes an
    // empty path.
    const QString cases[] = {PathOf("zero"), PathOf("missing"), QString(), PathOf("odd")};
    for (const QString& path : cases) {
        EXPECT_TRUE(ReadEncryptedFile(Utf8(path), CallerToken()).isEmpty()) << Utf8(path);
        EXPECT_FALSE(CanDecryptFile(Utf8(path), CallerToken())) << Utf8(path);
    }
    EXPECT_TRUE(ReadFileBytes("").isEmpty());
    EXPECT_TRUE(ReadFileBytes(Utf8(PathOf("missing"))).isEmpty());
}

TEST_F(EncryptedFileTest, FileOfAnotherKeyDoesNotDecipher) {
    const QString path = PathOf("other.xmle");
    {
        // While it lives, this second key replaces the one of the fixture. At the end of the block
        // the first key is in force again, so the file is read with a key it was not written with.
        TestKey other(1);
        ASSERT_TRUE(WriteEncryptedFile("<HARLO/>\n", Utf8(path)));
        // Proves the file is good under its own key, so the empty result below comes from the
        // change of key and not from a bad write.
        ASSERT_TRUE(CanDecryptFile(Utf8(path), CallerToken()));
    }
    EXPECT_TRUE(ReadEncryptedFile(Utf8(path), CallerToken()).isEmpty());
}

TEST_F(EncryptedFileTest, WrongTokenIsRefusedWithoutOpeningTheFile) {
    // The kernel reports every open of the watched file; nothing has to wait for it.
    const QString path = PathOf("probe.xmle");
    ASSERT_TRUE(WriteEncryptedFile("<HARLO/>\n", Utf8(path)));
    // The watch is set after the write, so the write's own open is not reported. IN_NONBLOCK makes
    // the read below return at once with an error when no event is waiting.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, path.toUtf8().constData(), IN_OPEN), 0);
    // Each call also drains the events it caused, so the next call sees only its own. Content must
    // come back exactly when the file was opened.
    const auto opened = [&](const std::string& token) {
        const bool read = !ReadEncryptedFile(Utf8(path), token).isEmpty();
        // The kernel fills this buffer with inotify_event records, hence the alignment.
        alignas(inotify_event) char events[4096];
        const bool seen = ::read(watch, events, sizeof events) > 0;
        EXPECT_EQ(read, seen);
        return seen;
    };
    const std::string token = CallerToken();
    // Fatal, because the cut to 79 characters and the change at index 40 rely on this length.
    ASSERT_EQ(token.size(), 80u);
    std::string changed = token;
    changed[40] = changed[40] == 'a' ? 'b' : 'a';
    // One character short, one too long, the right length with one character changed, and empty: a
    // check of the length alone would let the third through.
    const std::string wrong[] = {token.substr(0, 79), token + "x", changed, ""};
    for (const std::string& t : wrong) EXPECT_FALSE(opened(t)) << t.size();
    EXPECT_TRUE(opened(token));  // the watch does see a real open
    ::close(watch);
}

// A FIFO would hold the read up until a writer came: it is refused without being opened. The
// watcher plays that writer, so it learns whether the FIFO was opened and a regression does not
// leave the reader hanging.
TEST_F(EncryptedFileTest, AFifoIsRefusedWithoutBeingOpened) {
    const QString fifo = PathOf("pipe.xmle");
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    std::atomic<bool> done{false};
    std::atomic<bool> seen{false};
    std::thread watcher([&] {
        while (!done) {
            // Opening a FIFO for writing with O_NONBLOCK fails while no reader has it open. A
            // valid descriptor therefore means that the code under test opened it, and closing it
            // again lets a waiting reader reach the end.
            const int fd = ::open(fifo.toUtf8().constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                seen = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const bool empty = ReadEncryptedFile(Utf8(fifo), CallerToken()).isEmpty();
    const bool deciphers = CanDecryptFile(Utf8(fifo), CallerToken());
    // The results are held in variables until the watcher has been stopped and joined. After the
    // join, seen can no longer change.
    done = true;
    watcher.join();
    EXPECT_TRUE(empty);
    EXPECT_FALSE(deciphers);
    EXPECT_FALSE(seen.load());
}

TEST_F(EncryptedFileTest, WriteFailsWhereNoFileCanBe) {
    ASSERT_TRUE(WriteBytes(PathOf("plainfile"), "x"));
    // Missing parent folders are not created on the way, which the last check of this test
    // confirms.
    EXPECT_FALSE(WriteEncryptedFile("text", Utf8(PathOf("no/such/folder/a.xmle"))));
    EXPECT_FALSE(WriteEncryptedFile("text", Utf8(PathOf("plainfile/a.xmle"))));
    EXPECT_FALSE(WriteEncryptedFile("text", Utf8(dir_.path())));  // a folder
    EXPECT_FALSE(WriteEncryptedFile("text", ""));
    EXPECT_FALSE(QFileInfo::exists(PathOf("no")));
}

TEST_F(EncryptedFileTest, FailedWriteKeepsTheOldFile) {
    const QString path = PathOf("project.harloe");
    ASSERT_TRUE(WriteEncryptedFile("<HARLO>old</HARLO>\n", Utf8(path)));
    const QByteArray before = FileBytes(path);
    {
        // The new text would need 16 * (8000 / 16 + 1) = 8016 bytes, far above the limit of 1024,
        // so the write fails. The block ends the limit before the old file is compared.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(WriteEncryptedFile(std::string(8000, 'n'), Utf8(path)));
    }
    EXPECT_EQ(FileBytes(path), before);
    // Hidden files are counted too, so a temporary file left behind by the failed write would show
    // up here.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(CipherKey, UnusableKeyFileIsExplainedAndNothingIsEnciphered) {
    const QByteArray good = TestKey::Content(0);
    const QList<QByteArray> lines = good.split('\n');
    struct Case {
        QByteArray content;
        const char* problem;
    };
    const Case cases[] = {
        {"", "exactly three lines"},
        {lines[0] + '\n' + lines[1] + '\n', "exactly three lines"},
        {good + "extra\n", "exactly three lines"},
        {lines[0].left(62) + "\n" + lines[1] + '\n' + lines[2] + '\n', "line 1"},
        {lines[0].left(63) + "g\n" + lines[1] + '\n' + lines[2] + '\n', "line 1"},
        {lines[0] + '\n' + lines[1] + "0\n" + lines[2] + '\n', "line 2"},
        {lines[0] + '\n' + lines[1] + '\n' + lines[2].left(79) + '\n', "line 3"},
        {lines[0] + '\n' + lines[1] + '\n' + lines[2].left(79) + "\t\n", "line 3"},
    };
    for (const Case& c : cases) {
        TestKey key(c.content);
        const QString problem = CipherKeyProblem();
        EXPECT_TRUE(problem.contains(c.problem)) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QDir::toNativeSeparators(key.path())));
        // The message may name the file and the line at fault, but must not repeat the key text
        // itself.
        EXPECT_FALSE(problem.contains(QString::fromLatin1(lines[0])));
        // With an unusable key file both the token and the enciphered buffer are empty, so callers
        // need no separate check of the key to notice.
        EXPECT_TRUE(CallerToken().empty());
        EXPECT_TRUE(FileCipher().Encrypt(CipherBuffer(std::string("abc"))).isEmpty());
    }
}

TEST(CipherKey, MissingKeyFileIsNamedAndCrLfLinesAreAccepted) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("none.key");
    {
        TestKey key(0);
        // Overrides the path set by the TestKey above, which restores the variable when the block
        // ends.
        qputenv("HARLO_KEY_FILE", missing.toLocal8Bit());
        EXPECT_EQ(CipherKeyProblem(), "Cipher key file not found: " + missing);
        EXPECT_FALSE(WriteEncryptedFile("abc", Utf8(dir.filePath("a.xmle"))));
    }
    QByteArray crlf = TestKey::Content(0);
    crlf.replace("\n", "\r\n");
    TestKey key(crlf);
    EXPECT_EQ(CipherKeyProblem(), QString());
    // The token is the third line without its carriage return. If that stayed on, the token would
    // be one character longer than with plain line ends.
    EXPECT_EQ(CallerToken(), TestKey::Content(0).split('\n')[2].toStdString());
}

TEST(CipherKey, WithoutTheVariableTheFileIsBesideTheProgramFolder) {
    TestKey key(0);  // restores the variable afterwards
    qunsetenv("HARLO_KEY_FILE");
    // The path is relative to the program's folder and then cleaned: a program in /opt/app/bin
    // looks for /opt/app/etc/harlo.key.
    EXPECT_EQ(CipherKey::FilePath(),
              QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../etc/harlo.key"));
}

}  // namespace
}  // namespace harlo
