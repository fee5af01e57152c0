// The batch actions of the real program against the user's files: what they copy, what they
// refuse, and that a refusal or a failure leaves every file byte for byte as it was and says its
// one reason.
#include "ProgramRunner.h"

#include "framework/EncryptedFile.h"
#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "QStringPrinter.h"

namespace harlo {
namespace {

QByteArray SplitRows(int rows) {
    QByteArray text = "  <var_list count=\"2\" value1=\"length\" value2=\"loss\"/>\n";
    for (int k = 1; k <= rows; ++k)
        text +=
            QStringLiteral("  <row value1=\"%1\" value2=\"0.%2\"/>\n").arg(k * 10).arg(k).toUtf8();
    return text;
}

QByteArray ProjectText(int rows) {
    return "<HARLO columns=\"1\" rows=\"" + QByteArray::number(rows) +
           "\">\n <environment veldra=\"\" dovel=\"\" kestr=\"\"/>\n <variables>\n" +
           SplitRows(rows) + " </variables>\n</HARLO>\n";
}

// Deterministic bytes without structure; `size` a multiple of 16 looks like cipher text.
QByteArray NoiseBytes(int size) {
    QByteArray bytes(size, '\0');
    quint32 state = 2463534242u;
    for (int i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state & 0xFF);
    }
    return bytes;
}

// The header sector of a compound document (the legacy spreadsheet format) and one sector more.
QByteArray LegacySpreadsheetBytes() {
    QByteArray bytes(1024, '\0');
    bytes.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    bytes[28] = char(0xFE);
    bytes[29] = char(0xFF);
    bytes.replace(512, 9, "Workbook\0");
    return bytes;
}

class BatchFileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid());
        ASSERT_TRUE(install_.isValid());
        ASSERT_TRUE(dir_.isValid());
        project_ = dir_.filePath("p.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(ProjectText(2), project_, log_, true));
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        EXPECT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QString WriteProject(const QString& name, int rows) {
        const QString path = Path(name);
        EXPECT_TRUE(SaveStringToFileMaybeEncrypted(ProjectText(rows), path, log_, true));
        return path;
    }
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }
    // Cipher text that deciphers under this key with a padding that checks out, into bytes that
    // are no document: what about one file in 256 enciphered under another key does.
    QString PaddingPassingFile() {
        QByteArray garbage(47, '\0');
        for (int i = 0; i < garbage.size(); ++i) garbage[i] = char(0x80 + (i * 37) % 0x7F);
        garbage += '\x01';
        const QString path = Path("padding-passes.harloe");
        EXPECT_TRUE(WriteEncryptedFile(garbage.toStdString(), path.toStdString()));
        // Without the block the encipherer added, the last byte above is the padding.
        return Write("padding-passes.harloe", Bytes(path).chopped(16));
    }
    QString OtherKeyProject() {
        TestKey other(1);
        const QString path = Path("other-key.harloe");
        EXPECT_TRUE(SaveStringToFileMaybeEncrypted(ProjectText(2), path, log_, true));
        return path;
    }
    // The whole folder, each file's name with a digest of its bytes: nothing may appear,
    // vanish or change.
    QStringList Folder() const { return FolderDigest(dir_.path()); }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
    QString project_;
    std::shared_ptr<Logger> log_ = std::make_shared<DevNullLogger>();
};

// A legacy spreadsheet and a file of another key are copied as they are; the second with a
// warning that says what was not checked.
TEST_F(BatchFileSafety, CopyTakesLegacyAndOtherKeyFilesByteForByte) {
    const struct {
        QString source;
        QString warning;
    } cases[] = {
        {Write("legacy.xls", LegacySpreadsheetBytes()), ""},
        {OtherKeyProject(), "does not decipher under this installation's key file"},
        {Write("noise.harloe", NoiseBytes(16384)),
         "does not decipher under this installation's key file"},
        {PaddingPassingFile(), "does not decipher under this installation's key file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const QString target = Path("copies/" + QFileInfo(c.source).fileName());
        const ProgramRun run = RunHarlo({"--copy", target, c.source});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(Bytes(target), Bytes(c.source));
        if (c.warning.isEmpty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.err, "WARNING: " + c.source + " was copied to " + target +
                                   " byte for byte, unchecked: it does not decipher under this "
                                   "installation's key file (it was written under another key "
                                   "file, or it is not a HARLO file).\n\n");
        }
    }
}

// Empty, text, cut-short (also at a block boundary) and folder sources are refused; the
// existing destination keeps its bytes.
TEST_F(BatchFileSafety, CopyRefusesWhatIsNoProjectAndKeepsTheDestination) {
    const QByteArray good = Bytes(project_);
    const QString destination = WriteProject("victim.harloe", 3);
    ASSERT_TRUE(QDir().mkpath(Path("folder.harloe")));
    const std::pair<QString, QString> cases[] = {
        {Write("empty.harloe", ""), "the file is empty."},
        {Write("text.harloe", "just some notes\n"), "Invalid XML structure"},
        {Write("cut.harloe", good.left(good.size() / 2 + 3)), "cut short or damaged"},
        {Write("cut16.harloe", good.left(32)), "cut short or damaged"},
        {Path("folder.harloe"), "this is a folder, not a file."},
    };
    const auto before = Folder();
    for (const auto& [source, reason] : cases) {
        SCOPED_TRACE(source.toStdString());
        const ProgramRun run = RunHarlo({"--copy", destination, source});
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        EXPECT_TRUE(run.err.contains(reason)) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith("Failed to copy: " + source +
                                     " is not a HARLO project this installation can read; " +
                                     destination + " is left as it was.\n"))
            << run.err.toStdString();
    }
    EXPECT_EQ(Folder(), before);
}

// `--dump_split_table P P` would put the CSV in the project's place.
TEST_F(BatchFileSafety, DumpIntoTheProjectItselfIsRefused) {
    const auto before = Folder();
    const QStringList outputs = {project_, QDir(dir_.path()).relativeFilePath(project_),
                                 "./" + QFileInfo(project_).fileName()};
    for (const QString& output : outputs) {
        const ProgramRun run = RunHarlo({"--dump_split_table", output, project_}, {}, dir_.path());
        EXPECT_EQ(run.exitCode, kExitMinusOne) << output.toStdString();
        EXPECT_EQ(run.err, "FATAL: Can't dump the split table into " + output +
                               ": it is the project file itself, which is left as it was. "
                               "Exiting...\n\n");
        EXPECT_EQ(Folder(), before);
    }
}

// A split table that is no text is refused at its first bad character, before anything is
// written: an in-place update keeps the project (and makes no backup).
TEST_F(BatchFileSafety, SplitTableThatIsNoTextIsRefusedWhereItGoesWrong) {
    const struct {
        QByteArray csv;
        QString reason;
    } cases[] = {
        {"length\n\001\n", "holds the control character 0x01 at line 2, column 1"},
        {"length,loss\n20,0.1\n30,\0330.2\n",
         "holds the control character 0x1B at line 3, column 4"},
        // A NUL used to end the text there: the rows after it were dropped without a word.
        {QByteArray("length,pkg\n10,a\n20,b\0\n30,c\n40,d\n", 32),
         "holds the control character 0x00 at line 3, column 5"},
        {QByteArray("\0length\n1\n", 10), "holds the control character 0x00 at line 1, column 1"},
        {QByteArray("length\nab\x8f\xe2\x13\x7f\xa0\n"),
         "holds bytes that are not UTF-8 text at line 2, column 3"},
        {"", "is empty."},
        {"\n\r\n  \n", "holds nothing but blanks and line breaks."},
        // A tab-separated table is no table here: its TAB would go into a variable's name.
        {"length\twidth\n1\t2\n", "holds the control character 0x09 at line 1, column 7"},
        {"length,loss\n10,0.1\n\n20,0.2,9\n",
         "has 3 fields at line 4, where its header (line 1) has 2."},
        {"length,pkg\n10,\"a,b\"\n",
         "holds a quoted field at line 2, column 4: quotes are not "
         "read, and a name or a value can hold no comma."},
        // A column without a name used to be dropped with its values, rc 0.
        {",\n77,88\n", "has no name at line 1, column 1 of its header, over the value '77' at "
                        "line 2: a column without a name would be dropped."},
        {"length,\n77,88\n", "has no name at line 1, column 8 of its header, over the value '88' "
                              "at line 2: a column without a name would be dropped."},
    };
    QTemporaryDir elsewhere;
    const auto before = Folder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        QFile csv(elsewhere.filePath("table.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write(c.csv);
        csv.close();
        const QString table = csv.fileName();
        const ProgramRun run = RunHarlo({"--update", "--split_table", table, project_, project_});
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        // The reader's own line first, the reason on the line after it.
        EXPECT_TRUE(run.err.contains("ERROR: Failed to parse variable file '" + table +
                                     "'\nThe split table file " + table + " " + c.reason))
            << run.err.toStdString();
        EXPECT_TRUE(
            run.err.contains("ERROR: Failed to populate split table from the file " + table + "\n"))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("Unprintable characters")) << run.err.toStdString();
        EXPECT_EQ(Folder(), before);
        csv.remove();
    }
    const QString missing = elsewhere.filePath("none.csv");
    const ProgramRun run = RunHarlo({"--update", "--split_table", missing, project_, project_});
    EXPECT_EQ(run.exitCode, kExitMinusOne);
    EXPECT_TRUE(run.err.contains("FATAL: File Read Error::Can not read the  file: " + missing +
                                 "\nThe split table file " + missing +
                                 " cannot be read: it does not exist."))
        << run.err.toStdString();
    EXPECT_EQ(Folder(), before);
    // A comma at the end of every line names no column and drops no value.
    const QString trailing = Write("trailing.csv", "length,\n77,\n");
    EXPECT_EQ(RunHarlo({"--update", "--split_table", trailing, project_, project_}).exitCode, 0);
}

// An in-place update keeps every earlier backup and numbers its own; one that changes nothing
// writes nothing and adds no backup, which would only repeat the project beside it.
TEST_F(BatchFileSafety, UpdateInPlaceKeepsEveryEarlierBackup) {
    Write("p.harloe.bak", "the user's own backup");
    const QByteArray first = Bytes(project_);
    ProgramRun run = RunHarlo({"--update", project_, project_});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(
        run.out.contains("INFO: Successfully created a backup copy of the original harlo "
                         "project file to: " +
                         project_ + ".bak.1\n"))
        << run.out.toStdString();
    const QByteArray second = Bytes(project_);
    const auto upgraded = Folder();
    run = RunHarlo({"--update", project_, project_});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(project_ + " already holds this version of the harlo project; "
                                            "it is left as it was.\n"))
        << run.out.toStdString();
    EXPECT_EQ(Bytes(project_ + ".bak"), "the user's own backup");
    EXPECT_EQ(Bytes(project_ + ".bak.1"), first);
    EXPECT_EQ(Bytes(project_), second);
    EXPECT_EQ(Folder(), upgraded);
}

// Folder and device destinations: the reason is the real one, and nothing claims a removal.
TEST_F(BatchFileSafety, DestinationsThatCannotTakeTheFileSayWhy) {
    const QString folder = Path("taken");
    ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
    const QString isDirectory = qt_error_string(EISDIR);
    const struct {
        QStringList arguments;
        QString err;
    } cases[] = {
        {{"--copy", folder, project_},
         "Failed to copy to file " + folder + ": " + isDirectory + "; it is left as it was.\n"},
        {{"--copy", "/dev/null", project_},
         "Failed to copy to file /dev/null: it is a special file, not a regular file; it is left "
         "as it was.\n"},
        {{"--update", project_, folder},
         "FATAL: Failed to write the upgraded version of harlo project file " + project_ + " to " +
             folder + ": " + isDirectory + "\n\n\n"},
        {{"--dump_split_table", folder, project_},
         "FATAL: Failed to write the split table of " + project_ + " to " + folder + ": " +
             isDirectory + "\n\n"},
    };
    const auto before = Folder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = RunHarlo(c.arguments);
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(Folder(), before);
        EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
    }
}

// A write that fails part way (here a file-size limit; a full disk fails the same way) keeps an
// existing output, leaves no new one and says the system's reason once; "override" only for a
// file that was there.
TEST_F(BatchFileSafety, AWriteThatFailsPartWaySaysTheSystemsReasonOnce) {
    const QString bash = QStandardPaths::findExecutable("bash");
    if (bash.isEmpty()) GTEST_SKIP() << "no bash to set the file-size limit";
    const QString big = WriteProject("big.harloe", 1500);
    ASSERT_GT(QFileInfo(big).size(), 8 * 1024);
    QByteArray rows = "width\n";
    for (int k = 0; k < 2; ++k) rows += QByteArray(6000, char('1' + k)) + "\n";
    const QString csv = Write("wide.csv", rows);
    const QString existing = Write("existing.harloe", "the user's earlier output");
    const QString tooLarge =
        qt_error_string(EFBIG) + ": the file-size limit (ulimit -f) is 8192 bytes";
    const struct {
        QStringList arguments;
        QString err;
        QString out;
    } cases[] = {
        {{"--copy", Path("new-copy.harloe"), big},
         "Failed to copy to file " + Path("new-copy.harloe") + ": " + tooLarge + "\n",
         ""},
        {{"--copy", existing, big},
         "Failed to copy to file " + existing + ": " + tooLarge + "\n",
         ""},
        {{"--update", "--split_table", csv, project_, Path("new-update.harloe")},
         "FATAL: Failed to write the upgraded version of harlo project file " + project_ + " to " +
             Path("new-update.harloe") + ": " + tooLarge + "\n\n\n",
         {}},
        {{"--update", "--split_table", csv, project_, existing},
         "FATAL: Failed to override " + existing +
             " with upgraded version of harlo project file: " + project_ +
             "\n\nERROR: Could not write " + existing + ": " + tooLarge +
             "; it is left as it was.\n\n\n",
         {}},
        {{"--dump_split_table", Path("new.csv"), big},
         "FATAL: Failed to write the split table of " + big + " to " + Path("new.csv") + ": " +
             tooLarge + "\n\n",
         "dump_split_table \n\n"},
    };
    const auto before = Folder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QStringList quoted;
        for (const QString& argument : c.arguments) quoted << "'" + argument + "'";
        const ProgramRun run =
            RunProgram(bash, {"-c", "trap '' XFSZ; ulimit -f 8; exec '" +
                                        QStringLiteral(HARLO_PROGRAM) + "' " + quoted.join(' ')});
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        EXPECT_EQ(run.err, c.err);
        if (!c.out.isNull()) {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_EQ(Folder(), before);
    }
}

// A project too large for the process's address space ends each action with that reason, not
// silently; the outputs are left as they were.
TEST_F(BatchFileSafety, AProjectTooLargeForTheAddressSpaceSaysSo) {
    const QString bash = QStandardPaths::findExecutable("bash");
    if (const char* why = AddressLimitUnusable(bash)) GTEST_SKIP() << why;
    // About 64 MB of text: start-up fits in 250 MB, reading it (bytes, then UTF-16) does not.
    const QString huge = Path("huge.harlo");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<HARLO columns=\"1\" rows=\"1\" note=\"");
        const QByteArray chunk(1 << 20, 'x');
        for (int i = 0; i < 64; ++i) ASSERT_EQ(file.write(chunk), chunk.size());
        file.write("\"/>\n");
    }
    const QString output = Write("output", "the user's earlier output");
    const QStringList actions[] = {
        {"--copy", output, huge},
        {"--update", huge, output},
        {"--dump_split_table", output, huge},
    };
    for (const QStringList& arguments : actions) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QStringList quoted;
        for (const QString& argument : arguments) quoted << "'" + argument + "'";
        const ProgramRun run =
            RunProgram(bash, {"-c", "ulimit -v 250000; exec '" + QStringLiteral(HARLO_PROGRAM) +
                                        "' " + quoted.join(' ')});
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        EXPECT_TRUE(run.err.contains("FATAL: Out of memory handling " + huge +
                                     " (64.0 MB) under "
                                     "an address-space limit of 244 MB (ulimit -v); " +
                                     output + " is left as it was. Exiting...\n"))
            << run.err.toStdString();
        EXPECT_EQ(Bytes(output), "the user's earlier output");
    }
}

// An enciphered project that this key reads but the address space cannot hold while it is
// checked: the copy says it ran out of memory, not that the project is damaged or no project.
TEST_F(BatchFileSafety, CopyOfAnEncipheredProjectTooLargeForTheAddressSpaceSaysSo) {
    const QString bash = QStandardPaths::findExecutable("bash");
    if (const char* why = AddressLimitUnusable(bash)) GTEST_SKIP() << why;
    // About 70 MB enciphered: start-up fits in these limits, deciphering and checking it does
    // not (the reason given was a damaged file, at every limit up to about 500 MB).
    std::string text = "<HARLO columns=\"1\" rows=\"1\" note=\"";
    text.append(70u << 20, 'x');
    text += "\"/>\n";
    const QString huge = Path("huge.harloe");
    ASSERT_TRUE(WriteEncryptedFile(text, huge.toStdString()));
    text.clear();
    text.shrink_to_fit();
    const QString size = QString::number(double(QFileInfo(huge).size()) / (1024 * 1024), 'f', 1);
    const QString output = Write("output", "the user's earlier output");
    for (const int limitKb : {350000, 450000}) {
        SCOPED_TRACE(limitKb);
        const ProgramRun run =
            RunProgram(bash, {"-c", QStringLiteral("ulimit -v %1; exec '").arg(limitKb) +
                                        QStringLiteral(HARLO_PROGRAM) + "' --copy '" + output +
                                        "' '" + huge + "'"});
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        EXPECT_TRUE(run.err.contains(QStringLiteral("FATAL: Out of memory handling %1 (%2 MB) "
                                                    "under an address-space limit of %3 MB "
                                                    "(ulimit -v); %4 is left as it was. "
                                                    "Exiting...\n")
                                         .arg(huge, size)
                                         .arg(limitKb / 1024)
                                         .arg(output)))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("cut short or damaged")) << run.err.toStdString();
    }
    EXPECT_EQ(Bytes(output), "the user's earlier output");
}

// An update that merges a split table into a project of some 35 MB runs in an address space
// of 600 MB: the table goes into the project's text; the project's tree alone would take more
// than twice that.
TEST_F(BatchFileSafety, UpdateWithASplitTableFitsWhereTheProjectsTreeWouldNot) {
    const QString bash = QStandardPaths::findExecutable("bash");
    if (const char* why = AddressLimitUnusable(bash)) GTEST_SKIP() << why;
    const int rows = 850000;
    const QString large = WriteProject("large.harloe", rows);
    ASSERT_GT(QFileInfo(large).size(), 28 << 20);
    const QString table = Write("width.csv", "width\n1\n2\n3\n");
    const QString output = Path("merged.harloe");
    // No converter: the update takes the project as it stands (a converter's own memory is not
    // harlo's).
    QTemporaryDir noInstall;
    QProcessEnvironment env;
    env.insert("HARLO_INSTALL_DIR", noInstall.path());
    const ProgramRun run = RunProgram(
        bash,
        {"-c", "ulimit -v 600000; exec '" + QStringLiteral(HARLO_PROGRAM) +
                   "' --update --split_table '" + table + "' '" + large + "' '" + output + "'"},
        env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString csv = Path("merged.csv");
    const ProgramRun dump = RunHarlo({"--dump_split_table", csv, output}, env);
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    const QByteArray splits = Bytes(csv);
    // The project's splits with the table's values in the first three (the rest empty).
    EXPECT_TRUE(splits.startsWith("length,loss,width\n10,0.1,1\n20,0.2,2\n30,0.3,3\n40,0.4,\n"))
        << splits.left(200).toStdString();
    EXPECT_EQ(splits.count('\n'), rows);
    EXPECT_TRUE(splits.endsWith("\n" + QByteArray::number(rows * 10) + ",0." +
                                QByteArray::number(rows) + ","))
        << splits.right(100).toStdString();
}

// A write-protected file or folder as the destination: the system's reason, nothing about a
// removal, and the file as it was. Run as an unprivileged user, to whom the protection applies.
TEST_F(BatchFileSafety, WriteProtectedDestinationsSayPermissionDenied) {
    QStringList runAs;
    if (geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty()) GTEST_SKIP() << "running as root without setpriv";
        runAs = QStringList{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    // Outside the test's own temporary folder, which the other user may not enter.
    QTemporaryDir place(QStringLiteral("/tmp/harlo-protected-XXXXXX"));
    ASSERT_TRUE(place.isValid());
    const auto all = QFileDevice::Permissions(0x7777);
    ASSERT_TRUE(QFile::setPermissions(place.path(), all));
    const QString source = place.filePath("plain.harlo");
    const QString locked = place.filePath("locked.harloe");
    const QString lockedFolder = place.filePath("locked");
    for (const auto& [path, bytes] : {std::pair{source, ProjectText(2)},
                                      std::pair{locked, QByteArray("the user's protected file")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ASSERT_TRUE(QFile::setPermissions(
        locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QDir().mkpath(lockedFolder));
    ASSERT_TRUE(QFile::setPermissions(lockedFolder, QFileDevice::Permissions(0x5555)));
    const QString denied = qt_error_string(EACCES);
    const struct {
        QStringList arguments;
        QString line;
    } cases[] = {
        {{"--copy", locked, source},
         "Failed to copy to file " + locked + ": " + denied + "; it is left as it was.\n"},
        {{"--copy", lockedFolder + "/new.harloe", source},
         "Failed to copy to file " + lockedFolder + "/new.harloe: " + denied + "\n"},
        {{"--dump_split_table", lockedFolder + "/d.csv", source},
         "FATAL: Failed to write the split table of " + source + " to " + lockedFolder +
             "/d.csv: " + denied + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QStringList command = runAs + QStringList{HARLO_PROGRAM} + c.arguments;
        const ProgramRun run = RunProgram(command.first(), command.mid(1));
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        EXPECT_TRUE(run.err.contains(c.line)) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("Failed to remove")) << run.err.toStdString();
        EXPECT_EQ(Bytes(locked), "the user's protected file");
        EXPECT_TRUE(QDir(lockedFolder).isEmpty());
    }
}

}  // namespace
}  // namespace harlo

namespace harlo {
namespace {

// An output that is a file the program itself reads or runs is refused before anything is
// written, whatever name it goes by: the key file written over would leave every project
// enciphered under it unreadable.
TEST_F(BatchFileSafety, OutputsOverWhatTheProgramReadsOrRunsAreRefused) {
    const QString settings = Write("s.ini", "[usage]\nreport_program=\n");
    const QString table = Write("t.csv", "length\n50\n");
    ASSERT_TRUE(QFile::link(key_.path(), Path("key-link.key")));
    // The program that runs is a copy in a folder of the test's, so that a write over it could
    // reach no other; a hard link gives it a second name.
    QTemporaryDir programFolder;
    ASSERT_TRUE(programFolder.isValid());
    const QString program = programFolder.filePath("harlo-copy");
    const QString programLink = programFolder.filePath("harlo-again");
    ASSERT_TRUE(QFile::copy(HARLO_PROGRAM, program));
    ASSERT_TRUE(QFile::setPermissions(
        program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_EQ(
        ::link(QFile::encodeName(program).constData(), QFile::encodeName(programLink).constData()),
        0)
        << errno;
    QProcessEnvironment env;
    env.insert("HARLO_SETTINGS_FILE", settings);
    const QString converter = install_.path() + "/bin/HARLO_converter/run_HARLO_converter.sh";
    const QByteArray converterBytes = Bytes(converter);
    ASSERT_TRUE(QFileInfo(converter).isFile());
    const struct {
        QString output;
        QString what;
        QString shown;
    } outputs[] = {
        {key_.path(), "the installation's key file", key_.path()},
        {Path("key-link.key"), "the installation's key file", key_.path()},
        {settings, "the installation settings file", settings},
        {table, "the split table", table},
        {program, "the program itself", program},
        {programLink, "the program itself", program},
        {converter, "the HARLO converter", converter},
    };
    const QByteArray keyBytes = Bytes(key_.path());
    const QByteArray programDigest =
        QCryptographicHash::hash(Bytes(program), QCryptographicHash::Sha1);
    for (const auto& c : outputs) {
        const QList<QStringList> commands = {
            {"--dump_split_table", c.output, project_},
            {"--update", "--split_table", table, project_, c.output},
            {"--copy", c.output, project_},
        };
        for (const QStringList& command : commands) {
            // The split table is read by the update only (with the others it is refused).
            if (c.output == table && !command.contains("--update")) continue;
            SCOPED_TRACE(command.join(' ').toStdString());
            const auto before = Folder();
            const ProgramRun run = RunProgram(program, command, env);
            EXPECT_EQ(run.exitCode, kExitMinusOne) << run.out.toStdString();
            EXPECT_TRUE(run.err.contains("Can't write " + c.output + ": it is " + c.what + " " +
                                         QFileInfo(c.shown).canonicalFilePath() +
                                         ", which harlo reads; it is left as it was."))
                << run.err.toStdString();
            EXPECT_EQ(Folder(), before);
            EXPECT_EQ(Bytes(key_.path()), keyBytes);
            EXPECT_TRUE(QFileInfo(c.output).isSymLink() == (c.output == Path("key-link.key")));
        }
    }
    EXPECT_EQ(QCryptographicHash::hash(Bytes(program), QCryptographicHash::Sha1), programDigest);
    EXPECT_EQ(Bytes(converter), converterBytes);
}

ino_t Inode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Standard output named as an output is written through, appending where the shell appends;
// the file behind it is never replaced. Through a pipe too, and through a link that leads to it.
TEST_F(BatchFileSafety, StandardOutputAsAnOutputIsWrittenThroughTheStream) {
    const QString bash = QStandardPaths::findExecutable("bash");
    if (bash.isEmpty()) GTEST_SKIP() << "no bash to redirect the output";
    const QString log = Write("log.txt", "keep\n");
    const QString copy = Write("copy.out", "keep\n");
    const QString updated = Write("updated.out", "keep\n");
    const QString toStdout = Path("stdout.lnk");
    const QString toFd1 = Path("fd1.lnk");
    ASSERT_TRUE(QFile::link("/dev/stdout", toStdout));
    ASSERT_TRUE(QFile::link("/proc/self/fd/1", toFd1));
    const QString program = QStringLiteral(HARLO_PROGRAM);
    const struct {
        QString command;
        QString file;
    } cases[] = {
        {"\"$0\" --dump_split_table /dev/stdout \"$1\" >> \"$2\"", log},
        {"\"$0\" --dump_split_table - \"$1\" >> \"$2\"", log},
        {"\"$0\" --dump_split_table /dev/fd/3 \"$1\" 3>> \"$2\"", log},
        {"\"$0\" --copy /dev/stdout \"$1\" >> \"$2\"", copy},
        {"\"$0\" --dump_split_table \"$3\" \"$1\" >> \"$2\"", log},
        {"\"$0\" --dump_split_table \"$4\" \"$1\" >> \"$2\"", log},
        {"\"$0\" --copy \"$3\" \"$1\" >> \"$2\"", copy},
        {"\"$0\" --copy \"$4\" \"$1\" >> \"$2\"", copy},
        {"\"$0\" --update \"$1\" \"$3\" >> \"$2\"", updated},
        {"\"$0\" --update \"$1\" \"$4\" >> \"$2\"", updated},
        // A link to the shell's own standard output, made after the shell appends to the file.
        {"exec >> \"$2\"; ln -s /proc/$$/fd/1 \"$3.shell\" && \"$0\" --copy \"$3.shell\" \"$1\"",
         copy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        QFile::remove(toStdout + ".shell");
        const QByteArray before = Bytes(c.file);
        const ino_t inode = Inode(c.file);
        const ProgramRun run =
            RunProgram(bash, {"-c", c.command, program, project_, c.file, toStdout, toFd1});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QByteArray after = Bytes(c.file);
        EXPECT_TRUE(after.startsWith(before)) << after.left(200).toStdString();
        EXPECT_GT(after.size(), before.size());
        EXPECT_EQ(Inode(c.file), inode);
        EXPECT_TRUE(QFileInfo(toStdout).isSymLink());
    }
    EXPECT_TRUE(Bytes(log).contains("length,loss\n10,0.1\n20,0.2"));
    EXPECT_TRUE(Bytes(copy).endsWith(Bytes(project_)));
    // A pipe as standard output takes the table as well.
    const ProgramRun piped = RunHarlo({"--dump_split_table", "/dev/stdout", project_});
    EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    EXPECT_TRUE(piped.out.contains("length,loss\n10,0.1\n20,0.2")) << piped.out.toStdString();
}

// A command line that asks for two actions, a "--" where a value should be, or a name whose
// bytes are no text in the system's encoding does nothing and says why.
TEST_F(BatchFileSafety, CommandLinesThatCannotMeanOneThingAreRefused) {
    const QString dump = Path("d.csv");
    const QString copy = Path("c.harloe");
    const QString table = Write("t.csv", "width\n5\n");
    const struct {
        QStringList arguments;
        int exitCode;
        QString message;
    } cases[] = {
        {{"--dump_split_table", dump, project_, "--copy", copy},
         kExitMinusOne,
         "--copy and --dump_split_table ask for 2 different actions"},
        {{"--update", "--dump_split_table", dump, project_, project_},
         kExitMinusOne,
         "--update and --dump_split_table ask for 2 different actions"},
        {{"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1", "--update", "--split_table",
          table, project_, project_},
         kExitMinusOne,
         "--run_tool and --update ask for 2 different actions"},
        {{"--copy", "--", project_}, 1, "Missing value after '--copy': \"--\" ends the options."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto before = Folder();
        const ProgramRun run = RunHarlo(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_EQ(Folder(), before);
    }
    // "--" ends the options: what follows is a file, even when it looks like one.
    const ProgramRun ended = RunHarlo({"--dump_split_table", "x.csv", "--", project_}, {}, dir_.path());
    EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Path("x.csv")));
    EXPECT_FALSE(QFileInfo::exists(Path("--")));
    // Bytes that are no UTF-8: through bash, which passes them as they are.
    const QString bash = QStandardPaths::findExecutable("bash");
    if (bash.isEmpty()) return;
    const auto before = Folder();
    const ProgramRun bytes = RunProgram(
        bash, {"-c", "cd \"$2\" && \"$0\" --dump_split_table $'\\xff\\xfe.csv' \"$1\"",
               QStringLiteral(HARLO_PROGRAM), project_, dir_.path()});
    EXPECT_EQ(bytes.exitCode, 1);
    EXPECT_TRUE(bytes.err.contains("is not text in this system's character encoding"))
        << bytes.err.toStdString();
    EXPECT_EQ(Folder(), before);
}

// A name that is a symbolic link leading round in a loop is said to be one, not a missing file.
TEST_F(BatchFileSafety, ASymbolicLinkLoopIsSaidAsWhatItIs) {
    const QString first = Path("loop1.harloe");
    const QString second = Path("loop2.harloe");
    ASSERT_TRUE(QFile::link(second, first));
    ASSERT_TRUE(QFile::link(first, second));
    const auto before = Folder();
    const QList<QStringList> commands = {{"--copy", Path("c.harloe"), first},
                                         {"--update", first, Path("u.harloe")},
                                         {"--dump_split_table", Path("d.csv"), first}};
    for (const QStringList& arguments : commands) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun run = RunHarlo(arguments);
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        EXPECT_TRUE(run.err.contains(first + ": it is a symbolic link that leads round in a loop") ||
                    run.err.contains(first + " cannot be read: it is a symbolic link that leads "
                                             "round in a loop"))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("does not exist")) << run.err.toStdString();
        EXPECT_EQ(Folder(), before);
    }
}

// A variable count the element cannot hold is refused at once, naming the element and value;
// before, 2e9 ran past a minute and a negative one said only that the table was empty.
TEST_F(BatchFileSafety, AVariableCountTheProjectCannotHoldIsRefused) {
    const struct {
        const char* count;
        const char* why;
    } cases[] = {{"2000000000", "the element holds 2 variable name attribute(s)"},
                 {"-3", "a number of variables cannot be negative"},
                 {"many", "it is not a whole number"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        QByteArray text = ProjectText(2);
        text.replace("<var_list count=\"2\"", "<var_list count=\"" + QByteArray(c.count) + "\"");
        const QString project = Path("count.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(QString::fromUtf8(text), project, log_, true));
        const ProgramRun run = RunHarlo({"--dump_split_table", Path("count.csv"), project});
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        EXPECT_TRUE(run.err.contains(QStringLiteral("<var_list count=\"%1\"> cannot be its number "
                                                    "of variables: %2.")
                                         .arg(c.count, c.why)))
            << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Path("count.csv")));
    }
}

}  // namespace
}  // namespace harlo
