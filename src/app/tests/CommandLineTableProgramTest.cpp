// Every word of harlo's command line means one thing or the line is refused: the built program
// over a table of command lines, one row per case and per pair of actions. A row either does
// what it says or ends with -1, naming its words, with the folder as it was. Refusals cost no
// project read; the rows that run copy or dump one small project.
#include "ProgramRunner.h"

#include "framework/FileHelpers.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <functional>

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

class CommandLineTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(key_.isValid());
        ASSERT_TRUE(install_.isValid());
        ASSERT_TRUE(dir_.isValid());
        project_ = Path("p.harloe");
        Project("p.harloe", kProject);
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Project(const QString& name, const QString& text) {
        EXPECT_TRUE(SaveStringToFileMaybeEncrypted(text, Path(name), log_, true));
        return Path(name);
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QByteArray Bytes(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Names and contents of the folder's files.
    QStringList Folder() const {
        QStringList files;
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden))
            files << name + " " +
                         QCryptographicHash::hash(Bytes(Path(name)), QCryptographicHash::Sha1)
                             .toHex();
        return files;
    }
    // A refused line: -1, its words named, nothing written.
    void ExpectRefused(const QStringList& arguments, const QString& message) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const QStringList before = Folder();
        const ProgramRun run = RunHarlo(arguments, {}, dir_.path());
        EXPECT_EQ(run.exitCode, kExitMinusOne) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(message)) << run.err.toStdString();
        EXPECT_EQ(Folder(), before);
    }

    TestKey key_;
    ConverterInstall install_;
    QTemporaryDir dir_;
    QString project_;
    std::shared_ptr<Logger> log_ = std::make_shared<DevNullLogger>();
};

// Options given twice, settings no given action reads, arguments more than the action takes.
TEST_F(CommandLineTable, LinesOutsideTheTableAreRefusedNamingTheirWords) {
    const QString c = Path("c.harloe");
    const QString d = Path("d.harloe");
    const struct {
        QStringList arguments;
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
            if (actions[i].front() == "-b" && actions[j].front() == "-s") continue;
            // The later action first on the line: the message keeps the table's order.
            ExpectRefused(
                actions[j] + actions[i] + QStringList{project_},
                actions[i].front() + " and " + actions[j].front() + " ask for 2 different actions");
            ++refused;
        }
    EXPECT_EQ(refused, 20);
}

// The rows the table takes do what they say.
TEST_F(CommandLineTable, LinesInTheTableDoWhatTheySay) {
    const QString copy = Path("c.harloe");
    ProgramRun run = RunHarlo({"--copy", copy, project_}, {}, dir_.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Bytes(copy), Bytes(project_));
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
        text.replace("count=\"2\" value1=\"length\" value2=\"loss\"", row.varList);
        const QString project = Project("v.harloe", text);
        const QString csv = Path("v.csv");
        QFile::remove(csv);
        const ProgramRun run = RunHarlo({"--dump_split_table", csv, project}, {}, dir_.path());
        if (QByteArray(row.message).isEmpty()) {
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_TRUE(Bytes(csv).startsWith("length")) << Bytes(csv).toStdString();
        } else {
            EXPECT_EQ(run.exitCode, kExitMinusOne);
            EXPECT_TRUE(run.err.contains(row.message)) << run.err.toStdString();
            EXPECT_FALSE(run.err.contains("SplitVariablesTable is empty")) << run.err.toStdString();
            EXPECT_FALSE(QFile::exists(csv));
        }
    }
    // "a, ,b": the blank name over a value is refused as the empty one is.
    const QString table = Write("t.csv", "a, ,b\n1,2,3\n");
    ExpectRefused({"--update", "--split_table", table, project_, Path("u.harloe")},
                  "has no name at line 1, column 3 of its header, over the value '2'");
}

}  // namespace
}  // namespace harlo
