// --update and --dump_split_table through the real program on small encrypted projects.
#include "ProgramRunner.h"

#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>

#include "QStringPrinter.h"

namespace harlo {
namespace {

const char kProject[] =
    "<HARLO columns=\"1\" rows=\"2\">\n"
    " <environment veldra=\"\" dovel=\"\" kestr=\"\" veldra_workdir=\"work\"/>\n"
    " <variables>\n"
    "  <var_list count=\"2\" value1=\"length\" value2=\"loss\"/>\n"
    "  <row value1=\"50\" value2=\"0.5\"/>\n"
    "  <row value1=\"100\" value2=\"1.5\"/>\n"
    " </variables>\n"
    "</HARLO>\n";

class ProjectActionsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid());
        ASSERT_TRUE(install_.isValid());
        ASSERT_TRUE(dir_.isValid());
        project_ = dir_.filePath("a.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(kProject, project_, log_, true));
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QDomElement RootOf(const QString& path) {
        QDomDocument document;
        int mode = kReadEncrypted;
        if (!ReadEncryptedXmlFile(path, log_, document, mode)) return {};
        return document.documentElement();
    }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
    QString project_;
    std::shared_ptr<Logger> log_ = std::make_shared<DevNullLogger>();
};

TEST_F(ProjectActionsProgram, UpdateInPlaceKeepsABackupBesideAnOldOne) {
    const QByteArray original = Bytes(project_);
    Write("a.harloe.bak", "older backup");
    const ProgramRun run = RunHarlo({"--update", project_, project_});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "\n");
    EXPECT_EQ(Bytes(project_ + ".bak"), "older backup");
    const QString backup = QFileInfo(project_).absoluteFilePath() + ".bak.1";
    EXPECT_TRUE(
        run.out.contains("INFO: Successfully created a backup copy of the original harlo "
                         "project file to: " +
                         backup + "\n"));
    EXPECT_EQ(Bytes(backup), original);
    EXPECT_EQ(RootOf(project_).attribute("upgraded"), "1");
}

TEST_F(ProjectActionsProgram, BatchActionLeavesNoTemporaryFolderBehind) {
    // --help, --version and a bad option end inside the command-line set-up.
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{"--update", project_, dir_.filePath("c.harloe")}, 0},
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--no-such-option"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QTemporaryDir tmp;
        QProcessEnvironment env;
        env.insert("TMPDIR", tmp.path());
        const ProgramRun run = RunHarlo(c.arguments, env);
        ASSERT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(
            QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
    }
}

TEST_F(ProjectActionsProgram, UpdateIntoAnotherFileLeavesTheProjectAlone) {
    const QByteArray original = Bytes(project_);
    const QString output = dir_.filePath("b.harloe");
    Write("b.harloe", "old output");
    const ProgramRun run = RunHarlo({"--update", project_, output});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Bytes(project_), original);
    EXPECT_FALSE(QFileInfo::exists(project_ + ".bak"));
    const QDomElement root = RootOf(output);
    EXPECT_EQ(root.attribute("upgraded"), "1");
    EXPECT_EQ(root.firstChildElement("variables").firstChildElement("var_list").attribute("value2"),
              "loss");
}

// The converter upgrades a plain project into a plain copy; the output is enciphered all the same.
TEST_F(ProjectActionsProgram, UpdateUpgradesAPlainProject) {
    const QString plain = Write("plain.harlo", kProject);
    const QString output = dir_.filePath("plain.harloe");
    const ProgramRun run = RunHarlo({"--update", plain, output});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(Bytes(plain), kProject);
    const QDomElement root = RootOf(output);
    EXPECT_EQ(root.attribute("upgraded"), "1");
    EXPECT_EQ(root.firstChildElement("variables").firstChildElement("var_list").attribute("value2"),
              "loss");
}

TEST_F(ProjectActionsProgram, UpdateMergesAnExternalSplitTable) {
    const QString csv = Write("extra.csv", "width\n7\n8\n");
    const QString output = dir_.filePath("merged.harloe");
    const ProgramRun run = RunHarlo({"--update", "--split_table", csv, project_, output});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString dump = dir_.filePath("merged.csv");
    ASSERT_EQ(RunHarlo({"--dump_split_table", dump, output}).exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(Bytes(dump)), "length,loss,width\n50,0.5,7\n100,1.5,8");
}

// Every failure leaves an existing output as it was.
TEST_F(ProjectActionsProgram, UpdateFailures) {
    const QString random = Write("random.harloe", QByteArray("\x93\x01\xfe random \xc8", 13));
    const QString missing = dir_.filePath("missing.harloe");
    const QString output = dir_.filePath("out.harloe");
    struct Case {
        QStringList arguments;
        QString errorLine;
        QProcessEnvironment env;
    };
    QProcessEnvironment failingConverter;
    failingConverter.insert("STUB_EXIT_CODE", "3");
    const Case cases[] = {
        {{"--update", missing, output},
         "FATAL: Can't access harlo project file: '" + missing + "'. Exiting...\n",
         {}},
        {{"--update", random, output}, "ERROR: Failed to load harlo project " + random + "\n", {}},
        {{"--update", project_, output},
         "FATAL: Failed to upgrade harlo project file: " + project_ + "\n",
         failingConverter},
        {{"--update", "--split_table", dir_.filePath("none.csv"), project_, output},
         "ERROR: Failed to populate split table from the file " + dir_.filePath("none.csv") + "\n",
         {}},
    };
    for (const Case& c : cases) {
        Write("out.harloe", "the user's earlier output");
        const ProgramRun run = RunHarlo(c.arguments, c.env);
        EXPECT_EQ(run.exitCode, kExitMinusOne) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.errorLine))
            << run.err.toStdString() << "\nwanted " << c.errorLine.toStdString();
        EXPECT_EQ(Bytes(output), "the user's earlier output")
            << c.arguments.join(' ').toStdString();
    }
}

// An in-place update whose split table cannot be read keeps the project as it was.
TEST_F(ProjectActionsProgram, AFailedInPlaceUpdateKeepsTheProject) {
    const QByteArray original = Bytes(project_);
    const ProgramRun run =
        RunHarlo({"--update", "--split_table", "/nonexistent.csv", project_, project_});
    EXPECT_EQ(run.exitCode, kExitMinusOne);
    EXPECT_EQ(Bytes(project_), original);
}

// A converter under <start folder>/../bin is anybody's (think /tmp): it is never run.
TEST_F(ProjectActionsProgram, ConverterBesideTheStartFolderIsNotRun) {
    const QString marker = dir_.filePath("converter-ran");
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("bin/HARLO_converter")));
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("work")));
    const QString script =
        Write("bin/HARLO_converter/run_HARLO_converter.sh",
              ("#!/bin/sh\ntouch '" + marker + "'\ncp \"$2\" \"$3\"\n").toUtf8());
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    QProcessEnvironment env;
    env.insert("HARLO_INSTALL_DIR", dir_.filePath("no-install"));
    const QString output = dir_.filePath("work/out.harloe");
    const ProgramRun run = RunHarlo({"--update", project_, output}, env, dir_.filePath("work"));
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("WARNING: HARLO converter is not installed; " + project_ +
                                 " is written without upgrade.\n"))
        << run.err.toStdString();
    EXPECT_EQ(RootOf(output).attribute("columns"), "1");
}

TEST_F(ProjectActionsProgram, DumpWritesTheSplitTableAsCsv) {
    const QString csv = dir_.filePath("dump/split.csv");
    const ProgramRun run = RunHarlo({"--dump_split_table", csv, project_});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "dump_split_table \n\n");
    EXPECT_EQ(QString::fromUtf8(Bytes(csv)), "length,loss\n50,0.5\n100,1.5");
}

// An unreadable project ends the dump with its FATAL line, the reason and -1, as every other
// failure of the dump does.
TEST_F(ProjectActionsProgram, UnreadableProjectEndsTheDumpWithItsReason) {
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919 + 13) % 251);
    const QByteArray encrypted = Bytes(project_);
    const std::pair<QString, QString> inputs[] = {
        {Write("cut.harloe", encrypted.left(encrypted.size() / 2)), "cut short or damaged"},
        {Write("random.harloe", random), "does not decipher under this installation's key"},
        {Write("empty.harloe", ""), "the file is empty."}};
    for (const auto& [input, reason] : inputs) {
        SCOPED_TRACE(input.toStdString());
        const ProgramRun run = RunHarlo({"--dump_split_table", dir_.filePath("x.csv"), input});
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        EXPECT_EQ(run.out, "dump_split_table \n\n");
        EXPECT_TRUE(run.err.contains("FATAL: Can't load file: '" + input + "'. Exiting...\n"))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(reason)) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir_.filePath("x.csv")));
    }
}

TEST_F(ProjectActionsProgram, DumpReadsAPlainProject) {
    const QString plain = Write("plain.harlo", kProject);
    const QString csv = dir_.filePath("plain.csv");
    const ProgramRun run = RunHarlo({"--dump_split_table", csv, plain});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(Bytes(csv)), "length,loss\n50,0.5\n100,1.5");
}

TEST_F(ProjectActionsProgram, DumpIntoAnUnwritablePlaceFails) {
    const QString blocker = Write("blocker", "a file, not a folder");
    const ProgramRun run = RunHarlo({"--dump_split_table", blocker + "/x.csv", project_});
    EXPECT_EQ(run.exitCode, kExitMinusOne);
    EXPECT_FALSE(run.err.isEmpty());
}

}  // namespace
}  // namespace harlo
