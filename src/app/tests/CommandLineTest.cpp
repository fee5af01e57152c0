/*
 * Checks the way from typed words to actions: the parser sorts words into options and positional
 * arguments, and the dispatcher turns a parsed set into calls on the window. Dispatch tests parse
 * first and then hand the options over, with a recording window or with a null one for the batch
 * pass. The recorded calls are compared as a list, so their order counts too. The other tests
 * compare startup results with fixed expectations: the rewritten path list, the build tag and the
 * usage report texts.
 */
#include "app/BatchDispatcher.h"
#include "app/CommandLine.h"
#include "app/StartupEnvironment.h"
#include "mainwindow/MainWindowHooks.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

#include "QStringPrinter.h"

namespace harlo {
namespace {

// Parse takes the program name as the first word, so {"-b"} is passed on as {"harlo", "-b"} and a
// case lists just what follows.
QStringList Args(const QStringList& words) {
    return QStringList{"harlo"} + words;
}

// The name looked up may differ from the spelling in the arguments, which is how a case shows that
// both spellings reach one option.
struct OptionCase {
    QStringList arguments;
    QString name;
    bool set;
    QString value;
};

TEST(CommandLineOptions, ShortAndLongNamesReadTheSameOption) {
    // An option takes one word as its value, so in "-p d.harloe s.harloe" the second file stays
    // out of it. A repeated option yields its last value (kestr, not veldra), a flag yields an
    // empty one, and setting use_tr0 must not count as use_tr0_r.
    const OptionCase cases[] = {
        {{"-c", "1:1"}, "column", true, "1:1"},
        {{"--column", "1:1"}, "c", true, "1:1"},
        {{"--column=2:3"}, "column", true, "2:3"},
        {{"-p", "d.harloe", "s.harloe"}, "copy", true, "d.harloe"},
        {{"--save_as", "x", "y"}, "s", true, "x"},
        {{"-b"}, "channel_builder", true, ""},
        {{"--run_tool", "veldra", "--run_tool", "kestr"}, "run_tool", true, "kestr"},
        {{"--use_tr0", "a"}, "use_tr0_r", false, ""},
        {{"--called_by_HARLO_GUI"}, "called_by_HARLO_GUI", true, ""},
        {{"p.harloe"}, "update", false, ""},
    };
    for (const OptionCase& c : cases) {
        CommandLineOptions options;
        ASSERT_TRUE(options.Parse(Args(c.arguments))) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(options.isOptionSet(c.name), c.set) << c.name.toStdString();
        EXPECT_EQ(options.optionValue(c.name), c.value) << c.name.toStdString();
    }
}

TEST(CommandLineOptions, PositionalArguments) {
    CommandLineOptions none;
    // --update takes no value and is not itself positional, which leaves the count at 0.
    ASSERT_TRUE(none.Parse(Args({"--update"})));
    EXPECT_EQ(none.positionalCount(), 0);
    EXPECT_FALSE(none.hasPositional(0));
    EXPECT_EQ(none.positionalArgument(0), "");

    CommandLineOptions three;
    // Options may stand between positional arguments without using up an index: a.harloe is 0,
    // b.harloe is 1 and c is 2. Indexes outside 0 to 2, negative ones included, are answered with
    // false or an empty string.
    ASSERT_TRUE(three.Parse(Args({"a.harloe", "--update", "b.harloe", "c"})));
    EXPECT_EQ(three.positionalCount(), 3);
    EXPECT_TRUE(three.hasPositional(2));
    EXPECT_FALSE(three.hasPositional(3));
    EXPECT_FALSE(three.hasPositional(-1));
    EXPECT_EQ(three.positionalArgument(1), "b.harloe");
    EXPECT_EQ(three.positionalArgument(3), "");
}

TEST(CommandLineOptions, UsedOptionNamesKeepOrderRepeatsAndTheToolName) {
    // Names come back as typed, so -c and --column stay apart. The tool name is joined to the
    // first run_tool entry and taken from the last value: veldra then kestr gives run_tool_kestr,
    // followed by a plain run_tool for the repeat.
    const std::pair<QStringList, QStringList> cases[] = {
        {{"--run_tool", "veldra", "--cols", "1:1", "--splits", "1:2", "p.harloe"},
         {"run_tool_veldra", "cols", "splits"}},
        {{"-c", "1:1", "--column", "2:2", "p"}, {"c", "column"}},
        {{"--run_tool", "veldra", "--run_tool", "kestr"}, {"run_tool_kestr", "run_tool"}},
        {{"p.harloe"}, {}},
    };
    for (const auto& c : cases) {
        CommandLineOptions options;
        ASSERT_TRUE(options.Parse(Args(c.first)));
        EXPECT_EQ(options.usedOptionNames(), c.second) << c.first.join(' ').toStdString();
    }
}

TEST(CommandLineOptions, UnknownOptionAndMissingValueAreParseErrors) {
    CommandLineOptions unknown;
    EXPECT_FALSE(unknown.Parse(Args({"--bogus"})));
    // The unknown option is quoted without its dashes, the one lacking a value with them.
    EXPECT_EQ(unknown.errorText(), "Unknown option 'bogus'.");
    CommandLineOptions missing;
    EXPECT_FALSE(missing.Parse(Args({"--copy"})));
    EXPECT_EQ(missing.errorText(), "Missing value after '--copy'.");
}

TEST(CommandLineOptions, HelpListsTheOptionsInOrderWithTheGeneralText) {
    CommandLineOptions options;
    // No Parse runs in this test, so the options are declared by hand before the help is built.
    options.Declare();
    const QString help = options.helpText();
    EXPECT_TRUE(
        help.contains("is a graphical user interface for Veldra and other tools.Command "
                      "line options are described in more detail below :"));
    // Starting at -1 lets a name at position 0 pass, while a name that is not found gives -1 and
    // fails, since -1 is not greater than any earlier position.
    int last = -1;
    for (const char* name :
         {"--channel_builder", "--column <column>", "--save_as <save_dest>", "--copy <copy_dest>",
          "--run_tool <veldra|kestr>", "--splits <start:end>", "--cols <start:end>",
          "--use_tr0 <path_to_tr0>", "--use_tr0_r", "--use_tr0_f", "--kestr_result_files_suffix",
          "--no_default_env", "--update", "--kestr_cfg <cfg_file>", "--split_table <split_table>",
          "--dump_split_table", "--called_by_HARLO_GUI", "arg1 optional argument",
          "arg2 optional argument"}) {
        const int at = help.indexOf(QString::fromLatin1(name));
        EXPECT_GT(at, last) << name;
        last = at;
    }
    // The commands as they are typed on this platform.
    for (const char* command :
         {"harlo -v", ">HARLO 1.2.1.p4", "harlo -b f_new_ver.harlo 1:2",
          "Example: harlo ../my_work/f_new.harlo",
          "harlo -c <min colum:max column> <min split:max split> <filename>",
          "harlo -b -s my_work/my_vrn.harloe \"My topologies/VRN design guide.harloe\"",
          "harlo -p[--copy] <destination_filename> <source_filename>",
          ">-I -Input version = 4.3.1"})
        EXPECT_TRUE(help.contains(QString::fromLatin1(command))) << command;
    EXPECT_FALSE(help.contains(".exe"));
    EXPECT_FALSE(help.contains('\\'));
}

// Records what the dispatcher asks of the window.
class RecordingWindow : public MainWindowHooks {
public:
    // One entry per call, the arguments joined by spaces, in the order the dispatcher made the
    // calls.
    QStringList calls;
    QString copyProjectWithExtension(const QString& d, const QString& s) override {
        // Recorded before the result is chosen, so a failing copy still shows up. Failure is
        // reported as a null string, success as the destination path.
        calls << "copy " + d + " " + s;
        return copyFails ? QString() : d;
    }
    bool copyFails = false;
    void openChannelBuilderFromCommandLine() override { calls << "cb"; }
    void runChannelBuilderFromCommandLine(const QString& range) override {
        calls << "cbrun " + range;
    }
    void openProjectFile(const QString& path) override { calls << "open " + path; }
    void runSimulationFromCommandLine(const QString& cols, const QString& splits) override {
        calls << "sim " + cols + " " + splits;
    }
};

TEST(Dispatcher, WindowActions) {
    // Projects are opened by absolute path, resolved from the current folder, whereas the copy
    // call receives both names as typed.
    const QString abs = QDir::current().absoluteFilePath("p.harloe");
    struct Case {
        QStringList arguments;
        bool accepted;
        QStringList calls;
    };
    // A positional range turns "cb" into "cbrun 1:2", and with -c it becomes the second half of
    // the simulation call. --save_as without a source is refused before any call, while an empty
    // command line is accepted and does nothing.
    const Case cases[] = {
        {{"--save_as", "d.harloe"}, false, {}},
        {{"-s", "d.harloe", "p.harloe", "-b"}, true, {"copy d.harloe p.harloe", "cb"}},
        {{"-b", "p.harloe"}, true, {"open " + abs, "cb"}},
        {{"-b", "p.harloe", "1:2"}, true, {"open " + abs, "cbrun 1:2"}},
        {{"-b"}, true, {"cb"}},
        {{"-c", "1:1", "1:2", "p.harloe"}, true, {"open " + abs, "sim 1:1 1:2"}},
        {{"p.harloe"}, true, {"open " + abs}},
        {{}, true, {}},
    };
    for (const Case& c : cases) {
        CommandLineOptions options;
        ASSERT_TRUE(options.Parse(Args(c.arguments)));
        RecordingWindow window;
        const DispatchOutcome outcome = dispatchCommandLine(options, &window);
        EXPECT_FALSE(outcome.batchEnded);
        EXPECT_EQ(outcome.accepted, c.accepted) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(window.calls, c.calls) << c.arguments.join(' ').toStdString();

        // The same options without a window are neither accepted nor ended, which leaves the
        // window actions to the pass that has one.
        const DispatchOutcome headless = dispatchCommandLine(options, nullptr);
        EXPECT_FALSE(headless.batchEnded);
        EXPECT_FALSE(headless.accepted);
    }
    // -c without its split range would open the window and run nothing: refused in either pass.
    CommandLineOptions column;
    // Here 1:1 is the value of -c, so p.harloe is the sole positional argument and no split range
    // remains.
    ASSERT_TRUE(column.Parse(Args({"-c", "1:1", "p.harloe"})));
    RecordingWindow untouched;
    const DispatchOutcome refused = dispatchCommandLine(column, &untouched);
    EXPECT_TRUE(refused.batchEnded);
    EXPECT_EQ(refused.exitCode, -1);
    EXPECT_TRUE(untouched.calls.isEmpty());
    // A copy whose source is missing ends the batch pass and says so; no window opens.
    CommandLineOptions copy;
    ASSERT_TRUE(copy.Parse(Args({"--copy", "d.harloe", "missing.harloe"})));
    const DispatchOutcome ended = dispatchCommandLine(copy, nullptr);
    EXPECT_TRUE(ended.batchEnded);
    EXPECT_EQ(ended.exitCode, -1);
}

TEST(Dispatcher, AFailedSaveAsCopyOpensNoChannelBuilder) {
    CommandLineOptions options;
    ASSERT_TRUE(options.Parse(Args({"-s", "d.harloe", "p.harloe", "-b"})));
    RecordingWindow window;
    // The same arguments give a copy and then "cb" in the table above; the null string returned
    // now must stop the second step.
    window.copyFails = true;
    dispatchCommandLine(options, &window);
    EXPECT_EQ(window.calls, QStringList({"copy d.harloe p.harloe"}));
}

TEST(StartupPath, RewriteTable) {
    const QString prog = "/opt/harlo/bin";
    const QString conv = "/opt/harlo/bin/HARLO_converter";
    const QString rt = "/host/v90/runtime/win64";
    // The result starts with the program folder, the converter folder and then a runtime entry if
    // there is one; the rest keeps its order. Empty entries are dropped, so "/usr/bin::" leaves no
    // double separator, and an empty list gives just the two folders.
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin:/bin", prog + ":" + conv + ":/usr/bin:/bin"},
        {"", prog + ":" + conv},
        {"/usr/bin::" + rt + ":/bin:", prog + ":" + conv + ":" + rt + ":/usr/bin:/bin"},
        // Old program and converter entries are moved, not doubled.
        {prog + ":/usr/bin:" + conv + ":/bin", prog + ":" + conv + ":/usr/bin:/bin"},
        {"/usr/bin:" + conv + ":" + prog, prog + ":" + conv + ":/usr/bin"},
        // Entries that merely contain the program or converter folder stay where they are.
        {"/opt/harlo/bin2:" + prog + "/tools:" + conv + "_old",
         prog + ":" + conv + ":/opt/harlo/bin2:" + prog + "/tools:" + conv + "_old"},
        // Only the first runtime entry goes to the front.
        {"/a" + rt + ":/b" + rt, prog + ":" + conv + ":/a" + rt + ":/b" + rt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RewritePathList(c.first, prog, ':'), c.second) << c.first.toStdString();
}

TEST(StartupReports, BuildTagFromTheBuildText) {
    // The tag joins the third and sixth words, with dashes and colons turned into underscores. The
    // double space in the second text adds no empty word, so 2020-1-2:3 is still the third.
    EXPECT_EQ(buildTag("external build: 2020-04-16 06:02 UTC 5c85003"), "BUILD:2020_04_16_5c85003");
    EXPECT_EQ(buildTag("a  b 2020-1-2:3 x y r1"), "BUILD:2020_1_2_3_r1");
}

TEST(StartupReports, ReportTexts) {
    const QString tag = buildTag();
    EXPECT_EQ(UsageReportTexts(false, {}), (QStringList{"", tag}));
    // Used option names add two texts: a plain "CLI" and one with all names joined by colons, in
    // the order given.
    EXPECT_EQ(UsageReportTexts(false, {"run_tool_veldra", "cols", "splits"}),
              (QStringList{"", tag, "CLI", "CLI:run_tool_veldra:cols:splits"}));
    EXPECT_TRUE(UsageReportTexts(true, {"called_by_HARLO_GUI"}).isEmpty());
    // This is Qt's category rule syntax: it silences warnings of the qt.network.ssl category and
    // leaves other categories alone.
    EXPECT_EQ(loggingFilterRules(), "qt.network.ssl.warning=false");
}

}  // namespace
}  // namespace harlo
