// Every file a batch action of the built program writes, with each kind of thing planted at its
// name beforehand: a name that is no file of its own is refused with its reason and what it leads
// to is never written; a stream is written through; a backup never takes a planted name.
#include "ProgramRunner.h"

#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "QStringPrinter.h"

namespace harlo {
namespace {

const QByteArray kVictim = "the user's notes\n";

// What is planted at the output's name, and what the program must say of it.
struct Plant {
    const char* name;
    // Makes the plant at `output` in `dir`; an empty result keeps the output name as it is, any
    // other replaces it (a device, a stream).
    std::function<QString(const QString& dir, const QString& output)> make;
    QString reason;  // the refusal's reason; empty: written through standard output
    bool namedAtTheOutput = true;  // made at the output's own name (a backup can meet it)
};

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Encode(const QString& path) {
    return QFile::encodeName(path);
}

const QString kLink = QStringLiteral("it is a symbolic link; it is written only as a file of its own");
const QString kSpecial = QStringLiteral("it is a special file, not a regular file");

std::vector<Plant> Plants() {
    return {
        {"symbolic link to a file",
         [](const QString& dir, const QString& out) {
             return WriteBytes(dir + "/victim.txt", kVictim) &&
                            QFile::link(dir + "/victim.txt", out)
                        ? QString()
                        : QStringLiteral("!");
         },
         kLink},
        {"dangling link",
         [](const QString& dir, const QString& out) {
             return QFile::link(dir + "/nowhere.txt", out) ? QString() : QStringLiteral("!");
         },
         kLink},
        {"link to a folder",
         [](const QString& dir, const QString& out) {
             return QDir().mkpath(dir + "/folder") &&
                            WriteBytes(dir + "/folder/inside.txt", kVictim) &&
                            QFile::link(dir + "/folder", out)
                        ? QString()
                        : QStringLiteral("!");
         },
         kLink},
        {"hard link",
         [](const QString& dir, const QString& out) {
             return WriteBytes(dir + "/victim.txt", kVictim) &&
                            ::link(Encode(dir + "/victim.txt").constData(),
                                   Encode(out).constData()) == 0
                        ? QString()
                        : QStringLiteral("!");
         },
         "it is a file with 2 names, hard links; writing it would change the other names too"},
        {"folder",
         [](const QString&, const QString& out) {
             return QDir().mkpath(out + "/inside") ? QString() : QStringLiteral("!");
         },
         qt_error_string(EISDIR)},
        {"name ending in a slash",
         [](const QString&, const QString& out) { return out + "/"; }, qt_error_string(EISDIR),
         false},
        {"FIFO",
         [](const QString&, const QString& out) {
             return ::mkfifo(Encode(out).constData(), 0600) == 0 ? QString() : QStringLiteral("!");
         },
         "it is a FIFO, not a regular file"},
        {"/dev/null", [](const QString&, const QString&) { return QStringLiteral("/dev/null"); },
         kSpecial, false},
        {"/dev/full", [](const QString&, const QString&) { return QStringLiteral("/dev/full"); },
         kSpecial, false},
        {"/proc/self/fd/1",
         [](const QString&, const QString&) { return QStringLiteral("/proc/self/fd/1"); }, {},
         false},
        {"link to /proc/self/fd/1",
         [](const QString&, const QString& out) {
             return QFile::link("/proc/self/fd/1", out) ? QString() : QStringLiteral("!");
         },
         {}},
    };
}

// The batch outputs: the command that writes `output`, the project being `project`.
struct Output {
    const char* name;
    std::function<QStringList(const QString& project, const QString& output)> command;
};

const Output kOutputs[] = {
    {"--dump_split_table's file",
     [](const QString& p, const QString& o) { return QStringList{"--dump_split_table", o, p}; }},
    {"--copy's destination",
     [](const QString& p, const QString& o) { return QStringList{"--copy", o, p}; }},
    {"--update's output",
     [](const QString& p, const QString& o) { return QStringList{"--update", p, o}; }},
    {"--update's output with a split table",
     [](const QString& p, const QString& o) {
         return QStringList{"--update", "--split_table", QFileInfo(p).path() + "/t.csv", p, o};
     }},
};

// The folder's names and what each is (a link's target, a file's bytes), links not followed.
QStringList Listing(const QString& folder) {
    QStringList entries;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(
             QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        QString what;
        if (info.isSymLink())
            what = "-> " + info.symLinkTarget();
        else if (info.isDir())
            what = "folder " + Listing(info.filePath()).join(';');
        else if (info.isFile())
            what = QString::fromLatin1(Bytes(info.filePath()).toHex());
        else
            what = "special";
        entries << info.fileName() + " " + what;
    }
    return entries;
}

class OutputPlants : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid() && install_.isValid());
        std::shared_ptr<Logger> quiet = std::make_shared<DevNullLogger>();
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(
            "<HARLO columns=\"1\" rows=\"2\">\n <environment veldra=\"\" dovel=\"\" kestr=\"\"/>\n"
            " <variables>\n  <var_list count=\"1\" value1=\"length\"/>\n"
            "  <row value1=\"10\"/>\n  <row value1=\"20\"/>\n </variables>\n</HARLO>\n",
            projects_.filePath("p.harloe"), quiet, true));
        ASSERT_TRUE(WriteBytes(projects_.filePath("t.csv"), "width\n5\n6\n"));
    }
    QString Project() const { return projects_.filePath("p.harloe"); }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir projects_;
};

TEST_F(OutputPlants, EveryOutputRefusesWhatIsNoFileOfItsOwnAndWritesAStreamThrough) {
    for (const Output& output : kOutputs) {
        for (const Plant& plant : Plants()) {
            SCOPED_TRACE(std::string(output.name) + " over a " + plant.name);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            QString out = dir.filePath("out.file");
            const QString replaced = plant.make(dir.path(), out);
            ASSERT_NE(replaced, "!");
            if (!replaced.isEmpty()) out = replaced;
            const QStringList before = Listing(dir.path());
            const QStringList projectsBefore = Listing(projects_.path());

            const ProgramRun run = RunHarlo(output.command(Project(), out));
            if (plant.reason.isEmpty()) {
                EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
                EXPECT_GT(run.out.size(), 20) << run.out.toStdString();
            } else {
                EXPECT_EQ(run.exitCode, kExitMinusOne) << run.out.toStdString();
                EXPECT_TRUE(run.err.contains(out + ": " + plant.reason)) << run.err.toStdString();
            }
            EXPECT_EQ(Listing(dir.path()), before);
            EXPECT_EQ(Listing(projects_.path()), projectsBefore);
        }
    }
}

// An update in place keeps the project's backup: whatever stands at the backup's name stays as
// it was, and the backup takes the next free name.
TEST_F(OutputPlants, ABackupNeverTakesAPlantedName) {
    for (const Plant& plant : Plants()) {
        if (!plant.namedAtTheOutput) continue;
        SCOPED_TRACE(plant.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString project = dir.filePath("p.harloe");
        ASSERT_TRUE(QFile::copy(Project(), project));
        const QByteArray original = Bytes(project);
        ASSERT_EQ(plant.make(dir.path(), project + ".bak"), QString());
        const QStringList before = Listing(dir.path());

        const ProgramRun run = RunHarlo({"--update", project, project});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(Bytes(project + ".bak.1"), original);
        // Only the project and its new backup changed.
        const auto changed = [](const QString& entry) {
            return entry.startsWith("p.harloe ") || entry.startsWith("p.harloe.bak.1 ");
        };
        QStringList after;
        for (const QString& entry : Listing(dir.path()))
            if (!changed(entry)) after << entry;
        QStringList expected;
        for (const QString& entry : before)
            if (!changed(entry)) expected << entry;
        EXPECT_EQ(after, expected);
    }
}

// A folder on a read-only file system, which the superuser cannot write either: made in a mount
// namespace of the run's own.
TEST_F(OutputPlants, AFolderThatCannotBeWrittenIsNamedForEveryOutput) {
    const QString unshare = QStandardPaths::findExecutable("unshare");
    const QString sh = QStandardPaths::findExecutable("sh");
    if (unshare.isEmpty() || sh.isEmpty()) GTEST_SKIP() << "no unshare to mount a folder read-only";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("read-only");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList mountAndRun{"-c", "mount -t tmpfs -o ro none \"$0\" || exit 77; exec \"$@\"",
                                  folder, QStringLiteral(HARLO_PROGRAM)};
    const ProgramRun probe = RunProgram(unshare, QStringList{"-m", "-r", sh} + mountAndRun + QStringList{"-v"});
    if (probe.exitCode != 0) GTEST_SKIP() << "no private read-only mount can be made here";
    const QString readOnly = qt_error_string(EROFS);
    for (const Output& output : kOutputs) {
        for (const QString& name : {folder + "/out.file", folder + "/new/out.file"}) {
            SCOPED_TRACE(std::string(output.name) + " " + name.toStdString());
            const ProgramRun run = RunProgram(
                unshare, QStringList{"-m", "-r", sh} + mountAndRun + output.command(Project(), name));
            EXPECT_EQ(run.exitCode, kExitMinusOne) << run.out.toStdString();
            EXPECT_TRUE(run.err.contains(name + ": " + readOnly)) << run.err.toStdString();
        }
    }
}

// With standard output and error closed, a stream output goes nowhere rather than into a file
// the program opened meanwhile, and the outputs beside it are whole.
TEST_F(OutputPlants, ClosedStandardStreamsTakeNoFileOfTheProgram) {
    const QString bash = QStandardPaths::findExecutable("bash");
    if (bash.isEmpty()) GTEST_SKIP() << "no bash to close the streams";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath("copy.harloe");
    for (const Output& output : kOutputs) {
        for (const QString& name : {QStringLiteral("/dev/stdout"), QStringLiteral("/proc/self/fd/1")}) {
            SCOPED_TRACE(std::string(output.name) + " " + name.toStdString());
            QStringList quoted;
            for (const QString& word : output.command(Project(), name)) quoted << "'" + word + "'";
            const ProgramRun run = RunProgram(
                bash, {"-c", "exec '" + QStringLiteral(HARLO_PROGRAM) + "' " + quoted.join(' ') +
                                 " >&- 2>&-"});
            EXPECT_EQ(run.exitCode, 0);
        }
    }
    const ProgramRun whole = RunProgram(
        bash, {"-c", "exec '" + QStringLiteral(HARLO_PROGRAM) + "' --copy '" + copy + "' '" +
                         Project() + "' >&- 2>&-"});
    EXPECT_EQ(whole.exitCode, 0);
    EXPECT_EQ(Bytes(copy), Bytes(Project()));
}

}  // namespace
}  // namespace harlo
