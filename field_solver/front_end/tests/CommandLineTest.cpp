/*
 * Runs orlaRun on small or edited inputs and checks how each run ends: its exit status, what it
 * prints and the files it leaves. Further tests call the name and option functions directly,
 * without a child process. Test cases that run the program get a fresh folder from makeTempDir, so
 * a log or model file found there was not left by another case. Where an error is expected by its
 * code, errorText supplies the text to look for. A failed run shows as status 255, the low byte of
 * -1.
 */
#include "ChildProcess.h"
#include "CommandLine.h"
#include "ErrorText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// orlaRun starts in another folder, so ORLA_EXAMPLES_DIR has to be an absolute path for the tests
// that pass this name on.
std::string example(const char* name) {
    return std::string(ORLA_EXAMPLES_DIR) + "/" + name;
}

struct RoadCase {
    const char* name;
    std::vector<std::string> args;
    int exitStatus;       // as the shell sees it: -1 is 255
    int errorCode;        // its text expected on standard error; 0 for none
    const char* logFile;  // expected to exist afterwards; nullptr: no .log at all
};

class RoadOfARun : public ::testing::TestWithParam<RoadCase> {};

TEST_P(RoadOfARun, EndsWithItsStatusTextAndLog) {
    const RoadCase& c = GetParam();
    const std::string dir = makeTempDir();
    const ChildResult r = runOrlaRun(c.args, dir);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.out << r.err;
    if (c.errorCode != 0) {
        EXPECT_TRUE(contains(r.err, std::string(errorText(c.errorCode)) + "\n")) << r.err;
    }
    if (c.logFile != nullptr) {
        EXPECT_TRUE(fileExists(dir + "/" + c.logFile));
    } else {
        // Only a.log is tried, the name an input a.imp would give; a refused command line must end
        // the run before that log is made.
        EXPECT_FALSE(fileExists(dir + "/a.log"));
    }
}

// One input file and seven -q make eight arguments, the highest count accepted; nineArguments adds
// one more to cross the limit.
const std::vector<std::string> kEightOptions = {"a.imp", "-q", "-q", "-q", "-q", "-q", "-q", "-q"};
std::vector<std::string> nineArguments() {
    auto v = kEightOptions;
    v.push_back("-q");
    return v;
}

// No row creates a.imp, yet each expects the code of a command line error, so the arguments must
// be checked before the input is opened. In "-f -q" the next option is not taken as the value of
// -f, which gives the same -2304 as a missing value, while -m without one has a code of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoadOfARun,
    ::testing::Values(RoadCase{"NoArguments", {}, 255, -2300, nullptr},
                      RoadCase{"NineArguments", nineArguments(), 255, -2300, nullptr},
                      RoadCase{"UnknownSwitch", {"a.imp", "-x"}, 255, -2306, nullptr},
                      RoadCase{"OutputWithoutValue", {"a.imp", "-f"}, 255, -2304, nullptr},
                      RoadCase{
                          "OutputFollowedByOption", {"a.imp", "-f", "-q"}, 255, -2304, nullptr},
                      RoadCase{"SolverTypeWithoutValue", {"a.imp", "-s"}, 255, -2304, nullptr},
                      RoadCase{"ModelWithoutValue", {"a.imp", "-m"}, 255, -2320, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoadOfARunTest, NoArgumentsPrintsUsageTextOnStandardErrorOnly) {
    const ChildResult r = runOrlaRun({}, makeTempDir());
    EXPECT_EQ(r.err, std::string("\n\nORLA error: orlaRun Usage error (Try -h)\n\n"));
    EXPECT_EQ(r.out, "");
}

// The complaint about the missing a.imp is the proof: the run got past the count check and failed
// only on opening its input.
TEST(RoadOfARunTest, EightArgumentsPassTheCountCheck) {
    const ChildResult r = runOrlaRun(kEightOptions, makeTempDir());
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_EQ(r.err, "Can't open file a.imp to read (No such file or directory)\n");
}

// The -x after -h would end the run with -2306 if it were read; status 0 and an empty standard
// error show that -h stops the parsing.
TEST(RoadOfARunTest, HelpPrintsBannerAndSucceedsIgnoringLaterOptions) {
    const ChildResult r = runOrlaRun({"a.imp", "-h", "-x"}, makeTempDir());
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(
        r.out.rfind("-----------------------------  orlaRun  ----------------------------   \n", 0),
        0u);
    EXPECT_TRUE(contains(r.out, "Version:  19.1.0  (Jan  7 2019)"));
    EXPECT_TRUE(contains(r.out, "          -h                 ---- this header message"));
    EXPECT_TRUE(contains(r.out, "\n" + std::string(68, '-') + "\n\n"));
    EXPECT_EQ(r.err, "");
}

// Asking for the version ends with 255, unlike -h with 0. The whole output is compared, so neither
// the options before -v nor the unknown -x after it may add a line.
TEST(RoadOfARunTest, VersionPrintsVersionTextAndFailsEvenAfterOtherOptions) {
    const ChildResult r = runOrlaRun({"a.imp", "-q", "-lcf", "-v", "-x"}, makeTempDir());
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_EQ(r.out,
              "\nORLA:v19.1.0...\n\tINDUCT: v1.3.0\n\tCUBE:   v1.0.0\n\tSFEM:   v2.0.0\n"
              "\tFDEV:   v1.1.0\n\tEFEM:   v1.0.0\n\n\n");
}

// Unlike -s without a value, which leaves no a.log, an unknown value is reported both on standard
// error and in the log, so the log must be open by then.
TEST(RoadOfARunTest, UnknownSolverTypeFailsAfterTheBannerReachedTheLog) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/a.imp", "ORLA3D\n");
    const ChildResult r = runOrlaRun({"a.imp", "-s", "quasi"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_TRUE(contains(r.err, "Unknown solver type"));
    const std::string log = readFile(dir + "/a.log");
    EXPECT_TRUE(contains(log, "orlaRun"));
    EXPECT_TRUE(contains(log, "Unknown solver type"));
}

TEST(RoadOfARunTest, OutputBaseDropsDirectoryAndTheInputsExtension) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/sub_a.b.imp", "");
    ASSERT_EQ(system(("mkdir -p " + dir + "/dir " + dir + "/out && mv " + dir + "/sub_a.b.imp " +
                      dir + "/dir/a.b.imp")
                         .c_str()),
              0);
    // Only the last extension goes and the log lands in the work folder: dir/a.b.imp gives
    // a.b.log. A -f value keeps its directory and its extension: out/run.x gives out/run.x.log.
    // How the runs on the empty input end is not checked.
    runOrlaRun({"dir/a.b.imp", "-q"}, dir);
    EXPECT_TRUE(fileExists(dir + "/a.b.log"));
    runOrlaRun({"dir/a.b.imp", "-q", "-f", "out/run.x"}, dir);
    EXPECT_TRUE(fileExists(dir + "/out/run.x.log"));
}

TEST(RoadOfARunTest, QuietRunPrintsNothingOnStandardOutputButLogsTheBanner) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/a.imp", "");
    const ChildResult r = runOrlaRun({"a.imp", "-q"}, dir);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(readFile(dir + "/a.log"), "Command:  orlaRun inputFile.imp [options]"));
}

TEST(RoadOfARunTest, LongInputPathIsTaken) {
    const std::string dir = makeTempDir();
    // A long input path is no limit of the program: a missing file is reported, not aborted on.
    ChildResult r = runOrlaRun({std::string(240, 'p')}, dir);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_TRUE(contains(r.err, "Can't open file " + std::string(240, 'p') + " to read"));
}

// Model and output names over 240 characters end the run with their message and the code of a
// bad file name, never with an abnormal end; 240 characters still run.
TEST(RoadOfARunTest, OverlongModelAndOutputNamesEndWithTheirCode) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string modelName;  // NAME line of m.imp
        const char* message;    // on standard output; nullptr: the run goes through
        std::string made;       // file the run leaves when it goes through
    };
    const std::string n240(240, 'n'), n241(241, 'n');
    const std::string upper240(240, 'N'), upper241(241, 'N');
    // Each of the three places a name can come from is tried one character over the limit and
    // right at it. The log of a 240 character model name is 254 long (240 + 14 for
    // _modelData.log), just within the 255 bytes that common file systems allow.
    const Case cases[] = {
        {"OptionM", {"m.imp", "-g", "-m", n241}, "MSTRIP", "Too long model name", ""},
        {"OptionF", {"m.imp", "-g", "-f", n241}, "MSTRIP", "Too long output filename", ""},
        {"NameLine", {"m.imp", "-g"}, upper241, "Too long model name", ""},
        {"OptionMAtTheLimit",
         {"m.imp", "-g", "-q", "-m", n240},
         "MSTRIP",
         nullptr,
         n240 + "_modelData.log"},
        {"OptionFAtTheLimit", {"m.imp", "-g", "-q", "-f", n240}, "MSTRIP", nullptr, n240 + ".log"},
        {"NameLineAtTheLimit",
         {"m.imp", "-g", "-q"},
         upper240,
         nullptr,
         upper240 + "_modelData.log"},
    };
    std::string text = readFile(example("microstrip.imp"));
    const size_t at = text.find("NAME MSTRIP");
    ASSERT_NE(at, std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        std::string input = text;
        input.replace(at, std::strlen("NAME MSTRIP"), "NAME " + c.modelName);
        writeFile(dir + "/m.imp", input);
        const ChildResult r = runOrlaRun(c.args, dir);
        EXPECT_EQ(r.signal, 0);
        if (c.message == nullptr) {
            EXPECT_EQ(r.exitStatus, 0) << r.err;
            EXPECT_TRUE(fileExists(dir + "/" + c.made));
            continue;
        }
        EXPECT_EQ(r.exitStatus, 255);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_TRUE(contains(r.err, "more than 240")) << r.err;
        EXPECT_TRUE(contains(r.err, std::string(errorText(-2310)) + "\n")) << r.err;
    }
}

// The three calls edit the buffer in place, so it is refilled before each. For dir/a.b.imp,
// deriveOutputName drops the directory, checkOutputName with true drops .imp but keeps the
// directory, and without true the name stays as given. The extensions .LCF, .log and .s12p go in
// both checks, .imp only from an input's name, while .1 and .sp2 stay.
TEST(OutputNameTest, DeriveAndCheckFollowTheSeparators) {
    struct Case {
        const char* in;
        const char* derived;
        const char* checked;  // as an input's name
        const char* given;    // as the -f value
    };
    const Case cases[] = {{"dir/a.b.imp", "a.b.imp", "dir/a.b", "dir/a.b.imp"},
                          {"x\\y.IMP", "y.IMP", "x\\y", "x\\y.IMP"},
                          {"noext", "noext", "noext", "noext"},
                          {"d.ir/file", "file", "d.ir/file", "d.ir/file"},
                          {"case.1", "case.1", "case.1", "case.1"},
                          {"out.LCF", "out.LCF", "out", "out"},
                          {"out.log", "out.log", "out", "out"},
                          {"net.s12p", "net.s12p", "net", "net"},
                          {"net.sp2", "net.sp2", "net.sp2", "net.sp2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char buf[256];
        std::snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_EQ(deriveOutputName(buf), 0);
        EXPECT_STREQ(buf, c.derived);
        std::snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_EQ(checkOutputName(buf, true), 0);
        EXPECT_STREQ(buf, c.checked);
        std::snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_EQ(checkOutputName(buf), 0);
        EXPECT_STREQ(buf, c.given);
    }
    char empty[4] = "";
    EXPECT_EQ(deriveOutputName(empty), -2310);
    EXPECT_EQ(checkOutputName(nullptr), -2310);
}

// Only the letter after '-' counts; a second format, as any option given twice, is refused
// rather than replacing the first.
TEST(CommandLineOptionsTest, LetterAfterDashDecidesAndASecondFormatIsRefused) {
    // args is taken by value so that argv can point at writable characters, which last until
    // parseCommandLine returns. The record is reset each time, and verbose starts at 1 so that the
    // 0 left by -q can be seen.
    const auto parse = [](std::vector<std::string> args, OptionRecord* o) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        *o = OptionRecord{};
        o->verbose = 1;
        return parseCommandLine(static_cast<int>(argv.size()), argv.data(), o);
    };
    OptionRecord o{};
    // -lx counts as -l and -qq as -q. A value may follow its letter directly, as in -fout, or come
    // as the next argument, as in -s fullwave.
    ASSERT_EQ(parse({"orlaRun", "a.imp", "-lx", "-fout", "-s", "fullwave", "-qq"}, &o), 0);
    EXPECT_STREQ(o.format, "lcf");
    EXPECT_STREQ(o.outputName, "out");
    EXPECT_STREQ(o.solverType, "fullwave");
    EXPECT_EQ(o.verbose, 0);
    EXPECT_EQ(o.endAction, kOptionGoOn);
    ASSERT_EQ(parse({"orlaRun", "a.imp", "-dm"}, &o), 0);
    EXPECT_EQ(o.meshDisplay, 1);
    // All three give -2300: -dm together with -rlc, the two formats -lx and -citi, and the letter
    // r given twice.
    EXPECT_EQ(parse({"orlaRun", "a.imp", "-dm", "-rlc"}, &o), -2300);
    EXPECT_EQ(parse({"orlaRun", "a.imp", "-lx", "-citi"}, &o), -2300);
    EXPECT_EQ(parse({"orlaRun", "a.imp", "-rlc", "-r"}, &o), -2300);
}

// The whole name has to match a known format, in either case of letters: Citi passes, while lcf/x
// does not although it begins with lcf. A model name becomes part of a file name, so separators of
// both kinds, ".." and the empty name are refused.
TEST(UnsafeNamesTest, OnlyKnownFormatsAndPlainModelNames) {
    EXPECT_TRUE(isKnownOutputFormat("lcf"));
    EXPECT_TRUE(isKnownOutputFormat("Citi"));
    EXPECT_FALSE(isKnownOutputFormat("../../etc/x"));
    EXPECT_FALSE(isKnownOutputFormat("lcf/x"));
    EXPECT_TRUE(isPlainFileComponent("MSTRIP_1"));
    EXPECT_FALSE(isPlainFileComponent("../MSTRIP"));
    EXPECT_FALSE(isPlainFileComponent(".."));
    EXPECT_FALSE(isPlainFileComponent("a\\b"));
    EXPECT_FALSE(isPlainFileComponent(""));
}

}  // namespace

namespace {

TEST(RoadOfARunTest, ExampleRunsToItsModelFile) {
    const std::string dir = makeTempDir();
    const ChildResult r = runOrlaRun({example("microstrip.imp"), "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fileExists(dir + "/microstrip.log"));
    const std::string lcf = readFile(dir + "/microstrip.lcf");
    EXPECT_EQ(lcf.rfind("* LCF file generated by ORLA v19.1.0\n\n", 0), 0u);
    EXPECT_TRUE(contains(lcf, "freq=  1.000000e+10\n"));
    // The last five characters are the end mark with its newlines, so a model file cut short fails
    // here.
    EXPECT_EQ(lcf.substr(lcf.size() - 5), "\nend\n");
    EXPECT_TRUE(contains(readFile(dir + "/microstrip.log"), "Modeling has finished in"));
}

TEST(RoadOfARunTest, FileNamesFromTheInputMustBePlain) {
    struct Case {
        const char* name;
        const char* replace;  // replaces "NAME MSTRIP" or "OUTPUT lcf"
        const char* with;
    };
    const Case cases[] = {
        {"ModelNameWithDirectory", "NAME MSTRIP", "NAME ../EVIL"},
        {"FormatOutsideTheKnownOnes", "OUTPUT lcf", "OUTPUT lcf/../../x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        std::string text = readFile(example("microstrip.imp"));
        text.replace(text.find(c.replace), std::strlen(c.replace), c.with);
        writeFile(dir + "/m.imp", text);
        const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
        EXPECT_EQ(r.exitStatus, 255);
        EXPECT_TRUE(contains(r.err, errorText(-2310))) << r.err;
    }
    // The -m option is checked the same way.
    const std::string dir = makeTempDir();
    const ChildResult r = runOrlaRun({example("microstrip.imp"), "-q", "-m", "a/b"}, dir);
    EXPECT_TRUE(contains(r.err, errorText(-2310))) << r.err;
}

}  // namespace
