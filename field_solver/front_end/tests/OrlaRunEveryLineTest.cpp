// Through the built orlaRun: every line of the input is read as written or refused with its
// line, a setting given twice is refused with both lines, an output never takes another run's
// name, and a run stopped by signals leaves no pending file.

#include "ChildProcess.h"
#include "ErrorText.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The microstrip example at one frequency point. Its lines: 4 LINEARUNITS, 5 NAME, 7 TOPPLANE,
// 11 the conductor, 14 the frequencies, 15 the solver line, 16 OUTPUT, 17 LENGTH,
// 18 SOLUTIONSETTING, 19 its SOLVER line, 20 END.
std::string microstrip(const char* points = "1e9 1e9 1") {
    std::string text = readFile(std::string(ORLA_EXAMPLES_DIR) + "/microstrip.imp");
    const size_t at = text.find("1e6 1e10 41");
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, 11, points);
}

// The microstrip with `line` inserted after the first line that begins with `after`.
std::string inserted(const std::string& after, const std::string& line,
                     const std::string& text = microstrip()) {
    const size_t at = text.find("\n" + after);
    EXPECT_NE(at, std::string::npos) << after;
    const size_t end = text.find('\n', at + 1);
    return text.substr(0, end + 1) + line + "\n" + text.substr(end + 1);
}

std::string replaced(const std::string& from, const std::string& to,
                     std::string text = microstrip()) {
    return replacedOnce(std::move(text), from, to);
}

struct Refused {
    const char* name;
    std::string text;
    int code;
    const char* message;  // the first line of the refusal
    const char* warning = "";  // what the reader says on standard output first
};

void expectRefused(const Refused& c) {
    SCOPED_TRACE(c.name);
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", c.text);
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 255) << r.err;
    EXPECT_EQ(r.err.rfind(std::string("ORLA input error: ") + c.message, 0), 0u) << r.err;
    EXPECT_TRUE(contains(r.err, std::string(errorText(c.code)) + "\n")) << r.err;
    // Refused while reading: no section is reported missing unless one is, no model is written.
    EXPECT_EQ(r.out, c.warning);
    EXPECT_FALSE(fileExists(dir + "/m.lcf"));
}

// A key between SOLUTIONSETTING and its SOLVER line is read as it is after that line: a value no
// run can use is refused with its line, never passed over.
TEST(OrlaRunEveryLineTest, KeysBeforeTheSolverLineAreReadOrRefused) {
    const std::vector<Refused> cases = {
        {"ModeSeven", inserted("SOLUTIONSETTING", "MODE 7"), -1044,
         "line 19: MODE 7 is not supported"},
        {"ModeOfAFraction", inserted("SOLUTIONSETTING", "MODE 1.5"), -2322,
         "line 19: 1.5 is not a whole number"},
        {"ModeWithALetter", inserted("SOLUTIONSETTING", "MODE 1x"), -2322,
         "line 19: 1X: 1X is not a number"},
        {"UnknownKey", inserted("SOLUTIONSETTING", "WIBBLE 3"), -2322,
         "line 19: WIBBLE is no solution setting"},
        {"InfiniteGridResolution", inserted("SOLUTIONSETTING", "CUBEGRIDRESOL inf"), -2322,
         "line 19: INF is not a finite number"},
        {"KeyOfAnSfemRun",
         inserted("SOLUTIONSETTING", "SFEMGLMESHFACT -1",
                  oneSolver(replaced("SOLVER INDUCT:CUBE", "SOLVER INDUCT:SFEM"))),
         -2322, "line 19: SFEMGLMESHFACT must be positive"},
    };
    for (const Refused& c : cases) expectRefused(c);
}

// MODE 1 before the SOLVER line gives MODE 1's model, as after it; MODE 0's differs.
TEST(OrlaRunEveryLineTest, ModeBeforeTheSolverLineGivesItsModel) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/before.imp", inserted("SOLUTIONSETTING", "MODE 1"));
    writeFile(dir + "/after.imp", inserted("SOLVER INDUCT:CUBE", "MODE 1"));
    writeFile(dir + "/none.imp", microstrip());
    for (const char* input : {"before.imp", "after.imp", "none.imp"}) {
        const ChildResult r = runOrlaRun({input, "-q"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << input << r.err;
    }
    const std::string before = readFile(dir + "/before.lcf");
    EXPECT_TRUE(contains(before, "C1,1"));
    EXPECT_EQ(before, readFile(dir + "/after.lcf"));
    EXPECT_NE(before, readFile(dir + "/none.lcf"));
}

// A setting given twice silently took the later one: now the second is refused with both lines.
TEST(OrlaRunEveryLineTest, SettingGivenTwiceIsRefusedWithBothLines) {
    const std::string sfem = oneSolver(replaced("SOLVER INDUCT:CUBE", "SOLVER INDUCT:SFEM"));
    const std::vector<Refused> cases = {
        {"LinearUnits", inserted("LINEARUNITS", "LINEARUNITS UM"), -2322,
         "line 5: LINEARUNITS is given again (first on line 4)"},
        {"Name", inserted("NAME", "NAME OTHER"), -2322,
         "line 6: NAME is given again (first on line 5)"},
        {"TopPlane", inserted("TOPPLANE", "TOPPLANE 0 0"), -2322,
         "line 8: TOPPLANE is given again (first on line 7)"},
        {"ModeAfterTheSolverLine", inserted("SOLVER INDUCT:CUBE", "MODE 0\nMODE 1"), -2322,
         "line 21: MODE is given again (first on line 20)"},
        {"ModeOnBothSidesOfTheSolverLine",
         inserted("SOLVER INDUCT:CUBE", "MODE 0", inserted("SOLUTIONSETTING", "MODE 1")), -2322,
         "line 21: MODE is given again (first on line 19)"},
        {"SolverLine", inserted("SOLVER INDUCT:CUBE", "SOLVER INDUCT:SFEM"), -2322,
         "line 20: SOLVER is given again (first on line 19)"},
        {"SolverLineOfSfem", inserted("SOLVER INDUCT:SFEM", "SOLVER INDUCT:CUBE", sfem), -2322,
         "line 20: SOLVER is given again (first on line 19)"},
        {"Length", inserted("LENGTH", "LENGTH 20"), -2322,
         "line 18: LENGTH is given again (first on line 17)"},
        {"LengthAmongTheSettings", inserted("SOLVER INDUCT:CUBE", "LENGTH 20"), -2322,
         "line 20: LENGTH is given again (first on line 17)"},
        {"Output", inserted("OUTPUT", "OUTPUT rlc"), -2322,
         "line 17: OUTPUT is given again (first on line 16)"},
        {"OutputAfterLength", inserted("LENGTH", "OUTPUT rlc"), -2322,
         "line 18: OUTPUT is given again (first on line 16)"},
        {"Boundary", inserted("ANALYSIS", "BOUNDARY\nX1=1 X2=1 L=1\nBOUNDARY\nX1=2 X2=2 L=0"),
         -2322, "line 15: BOUNDARY is given again (first on line 13)"},
        {"SolutionSettingSection", inserted("SOLVER INDUCT:CUBE", "SOLUTIONSETTING"), -2322,
         "line 20: SOLUTIONSETTING is given again (first on line 18)"},
    };
    for (const Refused& c : cases) expectRefused(c);
}

// Words that once gave a message about something else now name their own line and word.
TEST(OrlaRunEveryLineTest, MisleadingMessagesNameTheLineAndTheWord) {
    const std::vector<Refused> cases = {
        // A line in the solver line's place: the solver became "3" and OUTPUT was blamed.
        {"WordInTheSolverLinesPlace", inserted("1e9 1e9 1", "WIBBLE 3"), -2322,
         "line 15: WIBBLE stands where the FREQUENCY section's SOLVER line goes"},
        {"WordRightAfterAnalysis", inserted("ANALYSIS", "WIBBLE 3"), -2322,
         "line 13: WIBBLE is no section word nor solution setting: the sections end here, before "
         "FREQUENCY",
         "ORLA Input warning: Missing FREQUENCY\n"},
        {"DecimalCommaInAFrequency", replaced("1e9 1e9 1", "1e6 1,5e10 41"), -2322,
         "line 14: FREQSCALE=LOG after the FREQUENCY values: the line holds nothing more (the "
         "decimal mark is a point: write 1.5e10, not 1,5e10)"},
        {"DecimalCommaInACoordinate", replaced("X2=0.35", "X2=0,35"), -2322,
         "line 11: X2=0: 0,35 is a number with a decimal comma, which the line would read as "
         "two numbers"},
        {"DecimalCommaInTheLength", replaced("LENGTH 10", "LENGTH 2,5"), -2322,
         "line 17: 2,5: 2,5 is not a number (the decimal mark is a point: write 2.5, not 2,5)"},
        // Solved, it ended in a zero pivot.
        {"LengthBeyondAnyLine", replaced("LENGTH 10", "LENGTH 1e300"), -2322,
         "line 17: LENGTH 1E300 (1e+297 m) is longer than any line a model is made for (at most "
         "1e+09 m)"},
        {"LengthBeyondAnyLineAfterEquals", replaced("LENGTH 10", "LENGTH=2e12"), -2322,
         "line 17: LENGTH 2E12 (2e+09 m) is longer than any line"},
    };
    for (const Refused& c : cases) expectRefused(c);

    // The coordinate's refusal says what the comma did.
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", replaced("X2=0.35", "X2=0,35"));
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    EXPECT_TRUE(contains(r.err, "(the decimal mark is a point: write 0.35, not 0,35)\n")) << r.err;
    // A pair of decimals written with points is no decimal comma.
    writeFile(dir + "/p.imp", replaced("SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7",
                                       "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 4 0,0.2 0.35,0.2 x"));
    const ChildResult pair = runOrlaRun({"p.imp", "-q"}, dir);
    EXPECT_EQ(pair.exitStatus, 255);
    EXPECT_FALSE(contains(pair.err, "decimal mark")) << pair.err;
}

TEST(OrlaRunEveryLineTest, UnknownSolverIsRefusedWithItsLine) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", replaced("SOLVER INDUCT:CUBE", "SOLVER INDUCT:BOGUS"));
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_EQ(r.err.rfind("ORLA input error: line 19: SOLVER INDUCT:BOGUS names no solver", 0), 0u)
        << r.err;
    EXPECT_TRUE(contains(r.err, std::string(errorText(-1048)) + "\n")) << r.err;
}

// -f keeps every ending but that of a file the run writes: two cases of one design are two
// models. The help says what the default base is.
TEST(OrlaRunOutputBaseTest, OnlyTheRunsOwnEndingsAreRemoved) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/v1.imp", microstrip());
    writeFile(dir + "/v2.imp", replaced("SIGMA=5.8e7", "SIGMA=3e7"));
    const struct {
        const char* input;
        const char* base;
        const char* made;  // the base the run writes to
    } cases[] = {
        {"v1.imp", "case.1", "case.1"},   {"v2.imp", "case.2", "case.2"},
        {"v1.imp", "out.lcf", "out"},     {"v1.imp", "other.LOG", "other"},
        {"v1.imp", "net.s2p", "net"},     {"v1.imp", "run.2026.x", "run.2026.x"},
        {"v1.imp", "sub.d/base", "sub.d/base"},
    };
    ASSERT_EQ(system(("mkdir " + dir + "/sub.d").c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        const ChildResult r = runOrlaRun({c.input, "-q", "-f", c.base}, dir);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_TRUE(contains(readFile(dir + "/" + c.made + ".lcf"), "C1,1"));
        EXPECT_TRUE(fileExists(dir + "/" + c.made + ".log"));
    }
    EXPECT_NE(readFile(dir + "/case.1.lcf"), readFile(dir + "/case.2.lcf"));
    EXPECT_FALSE(fileExists(dir + "/case.lcf"));

    const ChildResult help = runOrlaRun({"-h"}, dir);
    EXPECT_TRUE(contains(help.out, "Options:  -f     outputFile  ---- (default) inputFile without "
                                   ".imp"))
        << help.out;
    EXPECT_FALSE(contains(help.out, "inputFile_out"));
}

// An option in the input's place was read as an option and the run went on ("Solver and
// output request inconsistent"); after -- it is the input's name.
TEST(OrlaRunOutputBaseTest, OptionInTheInputsPlaceIsNamed) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/-d.imp", microstrip());
    ChildResult r = runOrlaRun({"-d.imp"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_EQ(r.err.rfind("ORLA input error: the first argument names the input file, but -d.imp "
                          "is an option there",
                          0),
              0u)
        << r.err;
    EXPECT_TRUE(contains(r.err, "orlaRun -- -d.imp")) << r.err;
    EXPECT_TRUE(contains(r.err, std::string(errorText(-2304)) + "\n")) << r.err;
    EXPECT_FALSE(fileExists(dir + "/-d.log"));
    r = runOrlaRun({"-x"}, dir);
    EXPECT_TRUE(contains(r.err, "but -x is an option there")) << r.err;
    EXPECT_TRUE(contains(r.err, std::string(errorText(-2306)) + "\n")) << r.err;

    r = runOrlaRun({"--", "-d.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(contains(readFile(dir + "/-d.lcf"), "C1,1"));
}

// Threads of a running process, the main thread first.
std::vector<pid_t> threadsOf(pid_t pid) {
    std::vector<pid_t> tids;
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (dir == nullptr) return tids;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') tids.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
    closedir(dir);
    std::sort(tids.begin(), tids.end());
    return tids;
}

// Signals that come one after another (a second TERM, or the INT that timeout sends the run and
// then its whole group) stopped the clean-up of the pending model file in one run of a few:
// a second signal that reached another thread while the first thread cleaned up ended the
// process at once.
TEST(OrlaRunSignalTest, TwoSignalsLeaveNoPendingFile) {
    const struct {
        const char* name;
        std::vector<int> signals;          // sent to the run, in this order
        bool toTwoThreads;                 // the first to the main thread, the second to another
        std::vector<std::string> wrapper;  // the run started by timeout, told to end it
        int endedBy;
    } cases[] = {
        {"TermTwice", {SIGTERM, SIGTERM}, false, {}, SIGTERM},
        {"IntTwice", {SIGINT, SIGINT}, false, {}, SIGINT},
        {"TermThenInt", {SIGTERM, SIGINT}, false, {}, 0},
        {"TermThenHup", {SIGTERM, SIGHUP}, false, {}, 0},
        {"TermToTwoThreads", {SIGTERM, SIGTERM}, true, {}, SIGTERM},
        {"IntToTwoThreads", {SIGINT, SIGINT}, true, {}, SIGINT},
        // SIGALRM is timeout's own signal that the time is up: it then signals the run and its
        // group with -s.
        {"TimeoutInt", {SIGALRM}, false, {"timeout", "-s", "INT", "3600"}, 0},
        {"TimeoutTerm", {SIGALRM}, false, {"timeout", "-s", "TERM", "3600"}, 0},
        // Any signal the run ends on cleans up: the user signals and the timers too.
        {"Usr1", {SIGUSR1}, false, {}, SIGUSR1},
        {"Alarm", {SIGALRM}, false, {}, SIGALRM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        writeFile(dir + "/m.imp", microstrip("1e6 1e9 1000000"));
        bool pendingSeen = false;
        const ChildResult r = runOrlaRunSignalledAt(
            {"m.imp"}, dir, "frequency 2 of 1000000:",
            [&](pid_t pid) {
                for (const std::string& name : entriesIn(dir))
                    pendingSeen = pendingSeen || contains(name, ".m.lcf.orlaRun-pending-");
                const std::vector<pid_t> tids = threadsOf(pid);
                if (c.toTwoThreads && tids.size() > 1) {
                    syscall(SYS_tgkill, pid, pid, c.signals[0]);
                    syscall(SYS_tgkill, pid, tids.back(), c.signals[1]);
                } else {
                    for (int s : c.signals) kill(pid, s);
                }
            },
            c.wrapper);
        EXPECT_TRUE(pendingSeen) << ::testing::PrintToString(entriesIn(dir));
        if (c.wrapper.empty()) {
            EXPECT_NE(r.signal, 0) << r.exitStatus;
            if (c.endedBy != 0) {
                EXPECT_EQ(r.signal, c.endedBy);
            }
        } else {
            EXPECT_EQ(r.exitStatus, 124);  // timeout's "the time ran out"
        }
        for (const std::string& name : entriesIn(dir))
            EXPECT_FALSE(contains(name, "orlaRun-pending")) << name;
        EXPECT_FALSE(fileExists(dir + "/m.lcf"));
    }
}

// Thousands of conductors spent minutes in the LENGTH check with nothing said.
TEST(OrlaRunProgressTest, ManyConductorsSayWhatIsBeingDone) {
    std::string lines;
    for (int i = 0; i < 2000; ++i)
        lines += "SIGNAL X1=" + std::to_string(0.7 * i) + " Z1=0.2 X2=" +
                 std::to_string(0.7 * i + 0.35) + " Z2=0.235 SIGMA=5.8e7\n";
    std::string text = replaced("SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7\n", lines);
    text = replaced("LENGTH 10", "LENGTH 2000", inserted("SOLVER INDUCT:CUBE", "CUBEGRIDRESOL 0.5", text));
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", text);
    const ChildResult r = runOrlaRunKilledAt(
        {"m.imp"}, dir, "Checking LENGTH against the current loops of 2000 conductors\n");
    EXPECT_EQ(r.signal, SIGKILL) << r.out;
    // Before any of the sweep's own lines.
    EXPECT_FALSE(contains(r.out, "orlaRun is running")) << r.out;
}

}  // namespace
