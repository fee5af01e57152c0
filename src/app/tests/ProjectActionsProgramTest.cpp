// --update and --dump_split_table through the real program on small encrypted projects, and the
// table of command lines the program takes or refuses.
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

// Runs the built program as a child process and judges it by exit code, the text on both streams
// and the files it leaves. The first fixture makes a fresh folder with one encrypted project per
// test; the second builds on it to check command lines, comparing a digest of the folder before
// and after each refused one. Updated projects are read back in the test process, dumped tables
// are compared as bytes. The expected CSV texts derive from this project: two variables over two
// rows give "length,loss", "50,0.5" and "100,1.5".
const char kProject[] =
    "<HARLO columns=\"1\" rows=\"2\">\n"
    " <environment veldra=\"\" dovel=\"\" kestr=\"\" veldra_workdir=\"work\"/>\n"
    " <variables>\n"
    "  <var_list count=\"2\" value1=\"length\" value2=\"loss\"/>\n"
    "  <row value1=\"50\" value2=\"0.5\"/>\n"
    "  <row value1=\"100\" value2=\"1.5\"/>\n"
    " </variables>\n"
    "</HARLO>\n";

// Each test gets its own instance, so files written by one test are not seen by the next and the
// names inside the folder can be reused freely.
class ProjectActionsProgram : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test starts the program without
    // a key, an install and a project in place.
    void SetUp() override {
        ASSERT_TRUE(key_.isValid());
        ASSERT_TRUE(install_.isValid());
        ASSERT_TRUE(dir_.isValid());
        project_ = dir_.filePath("a.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(kProject, project_, log_, true));
    }
    // Replaces a file of that name if there is one, and returns its full path for use on a command
    // line. The bytes are on disk by the time the caller has the path, because the local QFile
    // closes on return. The check is an EXPECT since ASSERT cannot be used in a function that
    // returns a value.
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // An unopenable file reads as empty, so a missing file and an empty one look alike here; tests
    // that care which it is ask QFileInfo::exists.
    QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A file that cannot be read gives a null element, whose attributes read as empty strings, so
    // the caller's comparison fails instead of crashing.
    QDomElement RootOf(const QString& path) {
        QDomDocument document;
        int mode = kReadEncrypted;
        if (!ReadEncryptedXmlFile(path, log_, document, mode)) return {};
        return document.documentElement();
    }

    // Members are built in this order before SetUp runs and destroyed in reverse, so the key and
    // the install are there for as long as the folder and its project are.
    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
    QString project_;
    // Only for the helpers called inside the test process; what the program itself says is read
    // from run.out and run.err.
    std::shared_ptr<Logger> log_ = std::make_shared<DevNullLogger>();
};

TEST_F(ProjectActionsProgram, UpdateInPlaceKeepsABackupBesideAnOldOne) {
    // Read before the run, since the update writes over this very file and the backup has to match
    // these bytes.
    const QByteArray original = Bytes(project_);
    // Takes the first backup name, so the run has to choose the next one, ".bak.1", and must leave
    // this file's text alone.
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
    // The backup is compared with the enciphered bytes, so it has to be a plain file copy and not
    // the project saved again.
    EXPECT_EQ(Bytes(backup), original);
    // kProject carries no "upgraded" attribute, so finding it shows that the project was really
    // converted and not just written back.
    EXPECT_EQ(RootOf(project_).attribute("upgraded"), "1");
}

TEST_F(ProjectActionsProgram, BatchActionLeavesNoTemporaryFolderBehind) {
    // --help, --version and a bad option end inside the command-line set-up.
    const struct {
        // The first row is a complete update, which goes through the converter; its output lands
        // in the fixture's folder and not in the watched one.
        QStringList arguments;
        // A bad option ends with 1, unlike the refusals and failures elsewhere in these tests,
        // which end with kExitMinusOne.
        int exitCode;
    } cases[] = {
        {{"--update", project_, dir_.filePath("c.harloe")}, 0},
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--no-such-option"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // A new folder for each row, so a leftover is blamed on the command line that made it.
        QTemporaryDir tmp;
        QProcessEnvironment env;
        // Qt takes its temporary path from TMPDIR on Unix, so what the program puts there shows up
        // in this otherwise empty folder.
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
    // The output exists beforehand, so the run has to replace it; reading the "upgraded" attribute
    // from it below would fail on the old text.
    Write("b.harloe", "old output");
    const ProgramRun run = RunHarlo({"--update", project_, output});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Bytes(project_), original);
    // A backup belongs to an update in place only; with a separate output the project is never
    // written, so none may appear.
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
    // The source must stay plain and byte for byte the same, although the output made from it is
    // enciphered.
    EXPECT_EQ(Bytes(plain), kProject);
    const QDomElement root = RootOf(output);
    EXPECT_EQ(root.attribute("upgraded"), "1");
    EXPECT_EQ(root.firstChildElement("variables").firstChildElement("var_list").attribute("value2"),
              "loss");
}

TEST_F(ProjectActionsProgram, UpdateMergesAnExternalSplitTable) {
    // One new column with as many rows as the project has: 7 joins the row of length 50 and 8 the
    // row of length 100.
    const QString csv = Write("extra.csv", "width\n7\n8\n");
    const QString output = dir_.filePath("merged.harloe");
    const ProgramRun run = RunHarlo({"--update", "--split_table", csv, project_, output});
    // An ASSERT, as the dump below would have no merged project to read if this run failed.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString dump = dir_.filePath("merged.csv");
    // The merged table is read back through the program's own dump, which makes the expected text
    // cover both the added column and the pairing of its rows.
    ASSERT_EQ(RunHarlo({"--dump_split_table", dump, output}).exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(Bytes(dump)), "length,loss,width\n50,0.5,7\n100,1.5,8");
}

// Every failure leaves an existing output as it was.
TEST_F(ProjectActionsProgram, UpdateFailures) {
    // The length is given because the bytes are not text: 12 are spelled out and the thirteenth is
    // the literal's closing zero.
    const QString random = Write("random.harloe", QByteArray("\x93\x01\xfe random \xc8", 13));
    const QString missing = dir_.filePath("missing.harloe");
    const QString output = dir_.filePath("out.harloe");
    struct Case {
        QStringList arguments;
        QString errorLine;
        QProcessEnvironment env;
    };
    QProcessEnvironment failingConverter;
    // The converter's 3 is not handed on: this row, like the others, expects the program to end
    // with kExitMinusOne.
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
        // Written anew for every row, so damage done by one case cannot carry over into the check
        // of the next.
        Write("out.harloe", "the user's earlier output");
        const ProgramRun run = RunHarlo(c.arguments, c.env);
        EXPECT_EQ(run.exitCode, kExitMinusOne) << c.arguments.join(' ').toStdString();
        // Looks for the line within the error text, so other messages around it do not matter.
        EXPECT_TRUE(run.err.contains(c.errorLine))
            << run.err.toStdString() << "\nwanted " << c.errorLine.toStdString();
        EXPECT_EQ(Bytes(output), "the user's earlier output")
            << c.arguments.join(' ').toStdString();
    }
}

// An in-place update whose split table cannot be read keeps the project as it was.
TEST_F(ProjectActionsProgram, AFailedInPlaceUpdateKeepsTheProject) {
    // Input and output are one file here, so a write begun before the split table was read would
    // destroy the user's only copy.
    const QByteArray original = Bytes(project_);
    const ProgramRun run =
        RunHarlo({"--update", "--split_table", "/nonexistent.csv", project_, project_});
    EXPECT_EQ(run.exitCode, kExitMinusOne);
    EXPECT_EQ(Bytes(project_), original);
}

// A converter under <start folder>/../bin is anybody's (think /tmp): it is never run.
TEST_F(ProjectActionsProgram, ConverterBesideTheStartFolderIsNotRun) {
    // Exists only if the script below was executed, which tells a converter that ran apart from
    // one that was merely found.
    const QString marker = dir_.filePath("converter-ran");
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("bin/HARLO_converter")));
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("work")));
    const QString script =
        Write("bin/HARLO_converter/run_HARLO_converter.sh",
              ("#!/bin/sh\ntouch '" + marker + "'\ncp \"$2\" \"$3\"\n").toUtf8());
    // Without the execute bit the script could not run at all, and the missing marker would prove
    // nothing.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    QProcessEnvironment env;
    // Names a folder that is never made, so no proper install can be found and the script under
    // bin is the only candidate.
    env.insert("HARLO_INSTALL_DIR", dir_.filePath("no-install"));
    const QString output = dir_.filePath("work/out.harloe");
    // Started in "work", which makes the script's folder exactly ../bin/HARLO_converter as seen
    // from the program.
    const ProgramRun run = RunHarlo({"--update", project_, output}, env, dir_.filePath("work"));
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("WARNING: HARLO converter is not installed; " + project_ +
                                 " is written without upgrade.\n"))
        << run.err.toStdString();
    // A missing converter is a warning and not a failure: the output must still be a readable
    // project with the attributes it had.
    EXPECT_EQ(RootOf(output).attribute("columns"), "1");
}

TEST_F(ProjectActionsProgram, DumpWritesTheSplitTableAsCsv) {
    // The test does not create the "dump" folder, so the program has to make it.
    const QString csv = dir_.filePath("dump/split.csv");
    const ProgramRun run = RunHarlo({"--dump_split_table", csv, project_});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "dump_split_table \n\n");
    // The last row has no newline after it; the comparison is exact, so a trailing one would fail.
    EXPECT_EQ(QString::fromUtf8(Bytes(csv)), "length,loss\n50,0.5\n100,1.5");
}

// An unreadable project ends the dump with its FATAL line, the reason and -1, as every other
// failure of the dump does.
TEST_F(ProjectActionsProgram, UnreadableProjectEndsTheDumpWithItsReason) {
    QByteArray random(4096, '\0');
    // A fixed sequence instead of random numbers, so every run tests the same bytes: i = 0 gives
    // 13, i = 1 gives 7932 % 251 = 151, and values stay within 0 to 250.
    for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919 + 13) % 251);
    const QByteArray encrypted = Bytes(project_);
    // Three ways to be unreadable, each with its own reason: a real project cut in half, bytes
    // that were never enciphered, and nothing at all.
    const std::pair<QString, QString> inputs[] = {
        {Write("cut.harloe", encrypted.left(encrypted.size() / 2)), "cut short or damaged"},
        {Write("random.harloe", random), "does not decipher under this installation's key"},
        {Write("empty.harloe", ""), "the file is empty."}};
    for (const auto& [input, reason] : inputs) {
        SCOPED_TRACE(input.toStdString());
        const ProgramRun run = RunHarlo({"--dump_split_table", dir_.filePath("x.csv"), input});
        // RunProgram leaves CrashExit in place when it has to kill a program that does not end, so
        // this catches a hang as well as a crash.
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, kExitMinusOne);
        EXPECT_EQ(run.out, "dump_split_table \n\n");
        EXPECT_TRUE(run.err.contains("FATAL: Can't load file: '" + input + "'. Exiting...\n"))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(reason)) << run.err.toStdString();
        // The CSV must not be created before the project has been read, or a failed dump would
        // leave an empty table behind.
        EXPECT_FALSE(QFileInfo::exists(dir_.filePath("x.csv")));
    }
}

TEST_F(ProjectActionsProgram, DumpReadsAPlainProject) {
    const QString plain = Write("plain.harlo", kProject);
    const QString csv = dir_.filePath("plain.csv");
    const ProgramRun run = RunHarlo({"--dump_split_table", csv, plain});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The same text as for the encrypted project: the form of the input must not show in the dump.
    EXPECT_EQ(QString::fromUtf8(Bytes(csv)), "length,loss\n50,0.5\n100,1.5");
}

TEST_F(ProjectActionsProgram, DumpIntoAnUnwritablePlaceFails) {
    // A regular file where a folder is needed makes the path impossible even for root, whom a
    // read-only folder would not stop.
    const QString blocker = Write("blocker", "a file, not a folder");
    const ProgramRun run = RunHarlo({"--dump_split_table", blocker + "/x.csv", project_});
    EXPECT_EQ(run.exitCode, kExitMinusOne);
    EXPECT_FALSE(run.err.isEmpty());
}

// Every word of harlo's command line means one thing or the line is refused: the built program
// over a table of command lines, one row per case and per pair of actions. A row either does
// what it says or ends with -1, naming its words, with the folder as it was. Refusals cost no
// project read; the rows that run copy or dump one small project.
class CommandLineTable : public ProjectActionsProgram {
protected:
    // Only builds the name; nothing is created, so a path can stand for an output that must not
    // appear.
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Saves over an earlier project of the same name, so a loop can use one name for all its rows.
    QString Project(const QString& name, const QString& text) {
        EXPECT_TRUE(SaveStringToFileMaybeEncrypted(text, Path(name), log_, true));
        return Path(name);
    }
    // A refused line: -1, its words named, nothing written.
    void ExpectRefused(const QStringList& arguments, const QString& message) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // Taken after the caller has written its inputs, so those are part of the state to keep.
        // It covers the files directly in the folder, not those in subfolders.
        const QStringList before = FolderDigest(dir_.path());
        // The program also starts in this folder, so a file written under a relative name would
        // change the digest too.
        const ProgramRun run = RunHarlo(arguments, {}, dir_.path());
        EXPECT_EQ(run.exitCode, kExitMinusOne) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(message)) << run.err.toStdString();
        EXPECT_EQ(FolderDigest(dir_.path()), before);
    }
};

// Options given twice, settings no given action reads, arguments more than the action takes.
TEST_F(CommandLineTable, LinesOutsideTheTableAreRefusedNamingTheirWords) {
    const QString c = Path("c.harloe");
    const QString d = Path("d.harloe");
    const struct {
        QStringList arguments;
        // May be a part of the full message, as it is searched for within the error text; the
        // first row spells out a whole sentence.
        QString message;
    } rows[] = {
        {{"--copy", c, project_, "--copy", d},
         QStringLiteral("--copy is given twice (%1, then %2); give it once. Nothing was done.")
             .arg(c, d)},
        {{"--dump_split_table", Path("d.csv"), "--dump_split_table", Path("e.csv"), project_},
         "--dump_split_table is given twice"},
        {{"-p", c, "--copy", d, project_}, "-p and --copy are one option given twice"},
        {{"--run_tool", "veldra", "--run_tool", "kestr", project_},
         "--run_tool is given twice (veldra, then kestr)"},
        {{"--copy", c, project_, "-c", "1:1", "1:1"},
         "-c and --copy ask for 2 different actions; give one of them per command line."},
        {{"--copy", c, project_, "-s", Path("s.harloe")}, "-s and --copy ask for 2 different"},
        {{"--copy", c, project_, "-b"}, "-b and --copy ask for 2 different actions"},
        {{"--copy", c, project_, Path("extra.harloe")},
         "--copy takes one source project; " + Path("extra.harloe") + " is an argument more."},
        {{"--copy", c, "--cols", "1:1", project_},
         "--cols goes with --run_tool veldra, not with --copy: it would be ignored."},
        {{"--copy", c, "--use_tr0", "a.tr0", project_},
         "--use_tr0 goes with --run_tool kestr, not with --copy"},
        {{"--copy", c, "--split_table", Path("t.csv"), project_},
         "--split_table goes with --run_tool or --update, not with --copy"},
        {{"--dump_split_table", Path("d.csv"), "--split_table", Path("t.csv"), project_},
         "--split_table goes with --run_tool or --update, not with --dump_split_table"},
        {{"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:1", "--kestr_cfg", "k.cfg",
          project_},
         "--kestr_cfg goes with --run_tool kestr, not with --run_tool veldra"},
        {{"--run_tool", "kestr", "--cols", "1:1", project_},
         "--cols goes with --run_tool veldra, not with --run_tool kestr"},
        {{"--splits", "1:2", project_},
         "--splits goes with --run_tool, and no such action was given: it would be ignored."},
        {{"-c", "1:1", project_},
         "-c takes a split range and a project (-c <columns> <splits> <project>); 1 argument "
         "was given: " +
             project_},
        {{"-s", d, project_, Path("extra.harloe")}, "-s takes one source project; "},
        {{"-b", project_, "1:2", "x"}, "-b takes a project and a split range; x is an argument"},
        {{project_, d}, "harlo takes one project to open; " + d + " is an argument more."},
    };
    // ExpectRefused uses EXPECT checks and traces the command line, so one wrong row is reported
    // by its words and the rest still run.
    for (const auto& row : rows) ExpectRefused(row.arguments, row.message);
}

// Every pair of actions is refused, but -b with -s (open the channel builder on the copy).
TEST_F(CommandLineTable, EveryPairOfActionsIsRefusedButTheSaveAsWithItsChannelBuilder) {
    // In the order of the table, with the words each takes.
    const QList<QStringList> actions = {
        {"-b"},
        {"-c", "1:1"},
        {"-s", Path("s.harloe")},
        {"--copy", Path("c.harloe")},
        {"--run_tool", "kestr"},
        {"--update"},
        {"--dump_split_table", Path("d.csv")},
    };
    int refused = 0;
    for (int i = 0; i < actions.size(); ++i)
        for (int j = i + 1; j < actions.size(); ++j) {
            // The one pair that is allowed; "-b" stands before "-s" in the list, so testing this
            // order is enough.
            if (actions[i].front() == "-b" && actions[j].front() == "-s") continue;
            // The later action first on the line: the message keeps the table's order.
            ExpectRefused(
                actions[j] + actions[i] + QStringList{project_},
                actions[i].front() + " and " + actions[j].front() + " ask for 2 different actions");
            ++refused;
        }
    // Seven actions make 7 * 6 / 2 = 21 pairs, less the allowed one. An action added to the list
    // changes this number.
    EXPECT_EQ(refused, 20);
}

// The rows the table takes do what they say.
TEST_F(CommandLineTable, LinesInTheTableDoWhatTheySay) {
    const QString copy = Path("c.harloe");
    ProgramRun run = RunHarlo({"--copy", copy, project_}, {}, dir_.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A copy is equal byte for byte, so the project must not be deciphered and saved again on the
    // way.
    EXPECT_EQ(Bytes(copy), Bytes(project_));
    // The extra flag is no action of its own: it may stand beside one without counting as a
    // second.
    run = RunHarlo({"--called_by_HARLO_GUI", "--dump_split_table", Path("d.csv"), project_}, {},
                   dir_.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Bytes(Path("d.csv")), "length,loss\n50,0.5\n100,1.5");
}

// A var_list count is the number of its names; a header name of blanks is no name.
TEST_F(CommandLineTable, SplitTablesSayWhatIsWrongWithTheirCount) {
    const struct {
        const char* varList;
        const char* message;  // empty: the table is dumped
    } rows[] = {
        {"count=\"1\" value1=\"length\"", ""},
        {"count=\"2\" value1=\"length\"",
         "<var_list count=\"2\"> cannot be its number of variables: the element holds 1 variable "
         "name attribute(s)."},
        {"count=\"3\" value1=\"length\"", "<var_list count=\"3\"> cannot be its number"},
        {"count=\"4\" value1=\"length\"", "<var_list count=\"4\"> cannot be its number"},
        {"count=\"\" value1=\"length\"",
         "<var_list count=\"\"> cannot be its number of variables: the count is missing."},
        {"count=\" \" value1=\"length\"", "the count is missing."},
        // A name may be missing below the highest.
        {"count=\"3\" value1=\"length\" value3=\"loss\"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.varList);
        QString text = QString::fromLatin1(kProject);
        // The searched text must match kProject to the letter; if that line of kProject changes,
        // nothing is replaced and each row would test the unchanged table.
        text.replace("count=\"2\" value1=\"length\" value2=\"loss\"", row.varList);
        const QString project = Project("v.harloe", text);
        const QString csv = Path("v.csv");
        // The rows share one CSV name, so the file dumped by an accepted row has to go before a
        // refused row checks that none exists.
        QFile::remove(csv);
        const ProgramRun run = RunHarlo({"--dump_split_table", csv, project}, {}, dir_.path());
        if (QByteArray(row.message).isEmpty()) {
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            // Only the start is compared, as the accepted rows have different columns after
            // "length".
            EXPECT_TRUE(Bytes(csv).startsWith("length")) << Bytes(csv).toStdString();
        } else {
            EXPECT_EQ(run.exitCode, kExitMinusOne);
            EXPECT_TRUE(run.err.contains(row.message)) << run.err.toStdString();
            // The particular reason must stand alone, not be followed by a general complaint about
            // an empty table that would hide it.
            EXPECT_FALSE(run.err.contains("SplitVariablesTable is empty")) << run.err.toStdString();
            EXPECT_FALSE(QFile::exists(csv));
        }
    }
    // "a, ,b": the blank name over a value is refused as the empty one is.
    const QString table = Write("t.csv", "a, ,b\n1,2,3\n");
    // Column 3 counts characters, not fields: "a" is 1, the comma 2 and the blank 3. The value '2'
    // is the one below that second field.
    ExpectRefused({"--update", "--split_table", table, project_, Path("u.harloe")},
                  "has no name at line 1, column 3 of its header, over the value '2'");
}

}  // namespace
}  // namespace harlo
