/*
 * Checks reading files under a size limit, where anything but a regular file within that limit is
 * turned away with a text saying why. The fixture gives each test its own temporary folder, and
 * Write puts small files there. The same path then goes through the problem check, the whole read
 * and the open call, which have to agree on the outcome.
 */
#include "framework/RegularFileRead.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace harlo {
namespace {

class RegularFileReadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // The file closes when it goes out of scope on return, so the bytes are written out before a
    // test opens the path again.
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QTemporaryDir dir_;
};

TEST_F(RegularFileReadTest, ReadsARegularFileWithinTheLimit) {
    const QString path = Write("a.txt", "0123456789");
    // The file holds exactly 10 bytes, so the first pass shows that the limit itself is still
    // allowed.
    for (const qint64 limit : {10LL, kMaxDocumentBytes}) {
        const RegularFileRead read = ReadRegularFile(path, limit);
        EXPECT_TRUE(read.ok()) << read.problem.toStdString();
        EXPECT_EQ(read.bytes, "0123456789");
    }
    // The file passes the size limit of 10, and only its first 4 bytes come back.
    EXPECT_EQ(ReadRegularFileHead(path, 10, 4).bytes, "0123");
    QFile file;
    // The return value is the problem text, so an empty string means the file is open.
    ASSERT_EQ(OpenRegularFile(file, path, 10), QString());
    EXPECT_EQ(file.readAll(), "0123456789");
}

// What is no regular file within the limit is refused without its bytes, and says what it is;
// /dev/null would read as an empty file, a sparse file past the limit fill the memory.
TEST_F(RegularFileReadTest, RefusesWhatIsNoRegularFileWithinTheLimit) {
    // resize sets the length to 3 MB without the test writing any data.
    QFile sparse(dir_.filePath("sparse.bin"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(3LL * 1024 * 1024));
    sparse.close();
    const QString small = Write("small.txt", "0123456789");
    const struct {
        QString path;
        qint64 limit;
        QString problem;
    } cases[] = {
        {"/dev/null", kMaxDocumentBytes, "it is a character device, not a regular file"},
        {dir_.path(), kMaxDocumentBytes, "it is a folder, not a file"},
        {dir_.filePath("missing"), kMaxDocumentBytes, "it does not exist"},
        {QString(), kMaxDocumentBytes, "no file is named"},
        {sparse.fileName(), 1024 * 1024,
         "it holds 3.0 MB, more than the 1.0 MB harlo reads of such a file"},
        {small, 9, "it holds 10 bytes, more than the 9 bytes harlo reads of such a file"},
    };
    // Each path goes through the three entry points, which must give the same text word for word.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(RegularFileProblem(c.path, c.limit), c.problem);
        const RegularFileRead read = ReadRegularFile(c.path, c.limit);
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_TRUE(read.bytes.isEmpty());
        QFile file;
        EXPECT_EQ(OpenRegularFile(file, c.path, c.limit), c.problem);
        // A refused file must not stay open, or a caller could go on to read it.
        EXPECT_FALSE(file.isOpen());
    }
}

TEST_F(RegularFileReadTest, ALinkIsReadAsTheFileItNames) {
    const QString target = Write("target.txt", "linked");
    ASSERT_TRUE(QFile::link(target, dir_.filePath("link.txt")));
    EXPECT_EQ(ReadRegularFile(dir_.filePath("link.txt"), 100).bytes, "linked");
    // /dev/zero has no end, so the kind of the link's target has to be checked before reading, not
    // the number of bytes that arrive.
    ASSERT_TRUE(QFile::link("/dev/zero", dir_.filePath("zero")));
    EXPECT_EQ(ReadRegularFile(dir_.filePath("zero"), 100).problem,
              "it is a character device, not a regular file");
}

}  // namespace
}  // namespace harlo
