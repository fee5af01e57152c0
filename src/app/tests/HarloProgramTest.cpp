// The program `harlo` run as a child process: its command line, argument errors and the copy.
#include "ProgramRunner.h"
#include "framework/tests/support/Waits.h"

#include "framework/FileHelpers.h"
#include "framework/UsageReporter.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include "QStringPrinter.h"

namespace harlo {
namespace {

// Starts the program as a child process for each check and compares its exit code and the text of
// its two output streams, whole or in fragments. The argument tests walk tables of command lines,
// where the parser's own errors end with 1 and the refusals of batch and copy commands with minus
// one. The copy tests share a fixture that gives each test a temporary folder with a saved source
// project; they run the copy and then read the files back as raw bytes. Expected messages repeat
// paths exactly as they were passed, so a path and its message have to be changed together.
TEST(HarloProgram, VersionPrintsTheLongProductName) {
    const ProgramRun run = RunHarlo({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("Harlo Link Workbench %1\n").arg(VersionAndBuild()));
}

TEST(HarloProgram, RunsWithoutADisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well as the two display names: a value such as "offscreen" would let
    // Qt start without a display and hide a dependence on one. The rest of the environment stays,
    // so the program still finds what it needs to load.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(HARLO_PROGRAM, {"--version"});
    ASSERT_TRUE(test::Ended(process));
    // QProcess gives a meaningful exit code only after a normal exit, so a crash has to be ruled
    // out here before the zero below counts.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(HarloProgram, HelpEndsTheProcessWithTheOptions) {
    const ProgramRun run = RunHarlo({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // Fragments are compared, not the whole help, so options can be added without touching this
    // test.
    EXPECT_TRUE(run.out.contains("--dump_split_table <dump_split_table>"));
    EXPECT_TRUE(run.out.contains("harlo -p[--copy] <destination_filename> <source_filename>"));
    EXPECT_TRUE(run.out.contains("Example: harlo ../my_work/f_new.harlo\n"));
    EXPECT_FALSE(run.out.contains("HARLO.exe"));
}

TEST(HarloProgram, ParseErrorsEndTheProcessWithTheParserText) {
    // The words after the product name are those of Qt's command line parser, so they depend on Qt
    // and not on the program's own texts.
    const std::pair<QStringList, QString> cases[] = {
        {{"--bogus"}, "Harlo Link Workbench: Unknown option 'bogus'.\n"},
        {{"p.harloe", "--splits"}, "Harlo Link Workbench: Missing value after '--splits'.\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunHarlo(c.first);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.second);
    }
}

// One refused command line with both streams. They are compared whole, so an empty out states that
// nothing may be printed there.
struct ArgumentErrorCase {
    QStringList arguments;
    QString out;
    QString err;
};

TEST(HarloProgram, BatchArgumentErrorsEndWithMinusOne) {
    const QString needsCols =
        "run_tool tool_name='veldra' error: requires --cols <start:end> and "
        "--splits <start:end> arguments.\n";
    // No project file is created for these cases; the refusal has to come from the arguments
    // alone. "1-2" fails as a range for lack of a colon, while "1:1" passes although its ends are
    // equal, so that case gets as far as the missing project. One and three parameters for
    // --update bracket the required two.
    const ArgumentErrorCase cases[] = {
        {{"--update", "a.harloe"},
         "",
         "--update option requires 2 parameteres: --update <harlo_project_file> "
         "<updated_harlo_project_file>.\n"},
        {{"--update", "a", "b", "c"},
         "",
         "--update option requires 2 parameteres: --update <harlo_project_file> "
         "<updated_harlo_project_file>.\n"},
        {{"--dump_split_table", "out.csv"},
         "dump_split_table \n",
         "dump_split_table  error: requires harlo file argument.\n"},
        {{"--run_tool", "veldra", "--cols", "1-2", "--splits", "1:2", "p.harloe"},
         "run_tool veldra\n",
         "run_tool tool_name='veldra' error: <cols> argument is wrongly formated.\n"},
        {{"--run_tool", "veldra", "--cols", "1:2", "--splits", "x", "p.harloe"},
         "run_tool veldra\n",
         "run_tool tool_name='veldra' error: <splits> argument is wrongly formated.\n"},
        {{"--run_tool", "veldra", "--splits", "1:2", "p.harloe"}, "run_tool veldra\n", needsCols},
        {{"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:2"},
         "run_tool veldra\n",
         "run_tool tool_name='veldra' error: requires harlo file argument.\n"
         "No project file was given.\n"},
        // The usual line, then what was given in the project's place.
        {{"--run_tool", "kestr", "a", "b"},
         "run_tool kestr\n",
         "run_tool tool_name='kestr' error: requires harlo file argument.\n"
         "One project file is run at a time; 2 arguments were given: a, b.\n"},
        {{"--run_tool", "other", "p.harloe"},
         "run_tool other\n",
         "run_tool tool_name='other' error: unsupported tool_name.\n"},
    };
    for (const ArgumentErrorCase& c : cases) {
        const ProgramRun run = RunHarlo(c.arguments);
        const std::string label = c.arguments.join(' ').toStdString();
        // A POSIX parent sees only the low eight bits of an exit status, so minus one is compared
        // through a constant and not as a literal -1.
        EXPECT_EQ(run.exitCode, kExitMinusOne) << label;
        EXPECT_EQ(run.out, c.out) << label;
        EXPECT_EQ(run.err, c.err) << label;
    }
}

TEST(HarloProgram, ToolRunsRefuseClearlyWhenTheyCannotRun) {
    // No engine installed (an empty settings file): the Veldra run stops before the project.
    // The KESTR run needs its project first.
    const std::pair<QStringList, QString> cases[] = {
        {{"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:2", "p.harloe"},
         "FATAL: Can't find Veldra executable. Exiting...\n\n"
         "ERROR: The installed engine is the file run_tarsa.py in the folder that the "
         "installation setting engines/veldra_scripts_dir names (settings file %1): that "
         "setting is not set.\n\n"},
        // A missing project: the upgrade that comes first refuses it.
        {{"--run_tool", "kestr", "p.harloe"},
         "FATAL: Can't access harlo project file: 'p.harloe'. Exiting...\n\n"
         "FATAL: Failed to upgrade harlo project. Exiting...\n\n"},
    };
    QTemporaryDir installation;
    QFile empty(installation.filePath("harlo.ini"));
    // Opening for writing creates the file with no content: the settings file exists, but holds no
    // setting.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QProcessEnvironment env;
    env.insert("HARLO_SETTINGS_FILE", empty.fileName());
    for (const auto& c : cases) {
        const ProgramRun run = RunHarlo(c.first, env);
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        // The tool name is taken from position 1, so a new case has to keep --run_tool first and
        // its tool second.
        EXPECT_EQ(run.out, "run_tool " + c.first.at(1) + "\n\n");
        // replace() leaves a text without %1 as it is, which the kestr case needs; arg() would
        // warn about the missing place marker.
        EXPECT_EQ(run.err, QString(c.second).replace("%1", empty.fileName()));
    }
}

// The window is made, then the second pass refuses the command line: no event loop runs.
TEST(HarloProgram, ARefusedCommandLineEndsWithMinusOneAfterTheWindow) {
    const ProgramRun run = RunHarlo({"--save_as", "x.harloe"});
    EXPECT_EQ(run.exitCode, kExitMinusOne);
    // Only the end is compared, so other messages may come before it. The text ends without a line
    // break.
    EXPECT_TRUE(run.err.endsWith("Bad command line arguments.Exiting..."));
}

TEST(HarloProgram, CopyWithoutASourceSaysWhatIsMissing) {
    const std::pair<QStringList, QString> cases[] = {
        {{"--copy", "d.harloe"},
         "--copy option requires 2 parameters: --copy <destination> <source>.\n"},
        {{"--copy", "d.harloe", "missing.harloe"},
         "Failed to copy: the source project file missing.harloe does not exist.\n"},
    };
    for (const auto& [arguments, message] : cases) {
        const ProgramRun run = RunHarlo(arguments);
        EXPECT_EQ(run.exitCode, kExitMinusOne) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, message);
    }
}

// GoogleTest makes a new fixture object for each test, so no test sees files another one left. The
// members are constructed before SetUp runs, so key_ already exists when the source is saved and
// lives until the test is over.
class HarloCopy : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no copy is tried from a source
    // that was not written.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        source_ = dir_.filePath("source.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted("<HARLO columns=\"1\" rows=\"1\"/>\n", source_,
                                                   std::make_shared<DevNullLogger>(), true));
    }
    QByteArray Read(const QString& path) {
        QFile file(path);
        // The marker keeps a file that cannot be opened apart from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    // Returns the full path for use as an argument. The file is closed when the local QFile goes,
    // so the bytes are on disk before a child process starts. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    TestKey key_;
    QTemporaryDir dir_;
    QString source_;
};

// Whatever the source is, a refused copy leaves the destination's bytes as they were.
TEST_F(HarloCopy, RefusesSourcesThatAreNoProjectAndKeepsTheDestination) {
    const QString destination = Write("keep.harloe", "the user's project bytes");
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("folder.harloe")));
    // Building the table also writes the files. The length 19 counts 4 bytes, " random " with 8, 1
    // byte and " bytes" with 6; the blank after \xc8 also keeps the "b" from being read as a
    // further hex digit.
    const std::pair<QString, QString> cases[] = {
        {Write("empty.harloe", ""), "the file is empty."},
        {Write("random.harloe", QByteArray("\x93\x01\xfe\x7f random \xc8 bytes", 19)),
         "the file is neither XML text nor an enciphered file"},
        {dir_.filePath("folder.harloe"), "this is a folder, not a file."},
        {Write("other.xml", "<NOTES/>\n"), "is an XML file with the root element 'NOTES'"},
    };
    for (const auto& [source, reason] : cases) {
        const ProgramRun run = RunHarlo({"--copy", destination, source});
        EXPECT_EQ(run.exitCode, kExitMinusOne) << source.toStdString();
        EXPECT_TRUE(run.err.contains(reason)) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith("Failed to copy: " + source +
                                     " is not a HARLO project this installation can read; " +
                                     destination + " is left as it was.\n"))
            << run.err.toStdString();
        // All cases share one destination, so it is read again after each run and a change shows
        // at the source that caused it.
        EXPECT_EQ(Read(destination), "the user's project bytes");
    }
}

TEST_F(HarloCopy, CopiesAPlainProject) {
    // Written directly, not through the saving helper that made source_, so the source is readable
    // XML on disk.
    const QString plain = Write("plain.harlo", "<HARLO columns=\"1\"/>\n");
    const QString target = dir_.filePath("copy.harlo");
    const ProgramRun run = RunHarlo({"--copy", target, plain});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Read(target), Read(plain));
}

TEST_F(HarloCopy, CopiesByteForByteIntoNewFolders) {
    // Neither "new" nor "deeper" exists yet; the copy has to create both levels.
    const QString target = dir_.filePath("new/deeper/copy.harloe");
    const ProgramRun run = RunHarlo({"--copy", target, source_});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Read(target), Read(source_));
}

TEST_F(HarloCopy, ReplacesAnExistingDestination) {
    const QString target = dir_.filePath("old.harloe");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // At 68 characters this is longer than the 30 of the project text in SetUp, meant to expose a
    // tail left behind by overwriting without truncation.
    old.write("a much longer old content than the new one, all of it to be replaced");
    old.close();
    const ProgramRun run = RunHarlo({"-p", target, source_});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Read(target), Read(source_));
}

TEST_F(HarloCopy, CopyOntoTheSourceItselfKeepsIt) {
    const QByteArray before = Read(source_);
    // The working folder is the fixture's, so the relative destination and the absolute source are
    // two spellings of one file. Comparing the path texts would not notice that, and emptying the
    // destination before reading would lose the project.
    const ProgramRun run = RunHarlo({"--copy", "./source.harloe", source_}, {}, dir_.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Read(source_), before);
}

TEST_F(HarloCopy, DestinationFolderIsNotReplaced) {
    // A non-empty folder in the destination's place is not replaced by the file.
    const QString target = dir_.filePath("taken.harloe");
    // The inner folder makes the target non-empty and serves as the witness afterwards that
    // nothing was removed.
    ASSERT_TRUE(QDir().mkpath(target + "/inside"));
    const ProgramRun run = RunHarlo({"--copy", target, source_});
    EXPECT_EQ(run.exitCode, kExitMinusOne);
    // The reason is built from the error number, so the test follows the system's wording instead
    // of fixing it.
    EXPECT_EQ(run.err, "Failed to copy to file " + target + ": " + qt_error_string(EISDIR) +
                           "; it is left as it was.\n");
    EXPECT_TRUE(QFileInfo(target + "/inside").isDir());
}

TEST_F(HarloCopy, FolderThatCannotBeCreatedFails) {
    // A regular file stands where a folder is needed, so creating "plain/sub" fails with ENOTDIR.
    // Unlike a folder without write permission, this also stops a run as root.
    const QString blocker = dir_.filePath("plain");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString target = blocker + "/sub/copy.harloe";
    const ProgramRun run = RunHarlo({"--copy", target, source_});
    EXPECT_EQ(run.exitCode, kExitMinusOne);
    // The usual words, then why.
    EXPECT_EQ(run.err, "Failed to  create path for  " + target + ": " + qt_error_string(ENOTDIR) +
                           "\n");
}

}  // namespace
}  // namespace harlo
