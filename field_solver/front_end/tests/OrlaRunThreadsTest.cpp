// A bus solved on several threads gives the model a single thread gives, to the last digit; the
// threads are those of the processors the run was given.

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string bus(const char* solver) {
    std::string text = readFile(std::string(ORLA_EXAMPLES_DIR) + "/microstrip.imp");
    const std::string strip = "SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7\n";
    std::string strips;
    for (int i = 0; i < 3; ++i)
        strips += "SIGNAL X1=" + std::to_string(0.2 * i) +
                  " Z1=0.2 X2=" + std::to_string(0.2 * i + 0.1) + " Z2=0.235 SIGMA=5.8e7\n";
    text.replace(text.find(strip), strip.size(), strips);
    text.replace(text.find("1e6 1e10 41"), 11, "1e9 1e9 1");
    const std::string line = "SOLVER INDUCT:CUBE\nEND";
    text.replace(text.find(line), line.size(), std::string("SOLVER ") + solver + "\nEND");
    return oneSolver(text);
}

std::string modelOn(const std::string& text, const char* threads) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/bus.imp", text);
    const ChildResult r =
        runOrlaRun({"bus.imp", "-q"}, dir, [threads] { setenv("OMP_NUM_THREADS", threads, 1); });
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return readFile(dir + "/bus.lcf");
}

TEST(OrlaRunThreadsTest, CubeBusIsTheSameOnOneAndOnFourThreads) {
    const std::string text = bus("INDUCT:CUBE");
    const std::string one = modelOn(text, "1");
    ASSERT_NE(one.find("C3,3"), std::string::npos);
    EXPECT_EQ(modelOn(text, "4"), one);
}

// The shipped pair solved at 1 GHz by the surface flow, whose fill is the parallel loop; its
// trace names the threads it runs on.
std::string surfacePair() {
    std::string text = readFile(std::string(ORLA_EXAMPLES_DIR) + "/coupled_microstrip.imp");
    text.replace(text.find("1e6 1e10 41"), 11, "1e9 1e9 1");
    const std::string line = "SOLVER INDUCT:CUBE\n";
    text.replace(text.find(line), line.size(), "SOLVER INDUCT:SFEM\nMODE 1\n");
    return oneSolver(text);
}

// The fill's threads of a run on the first `processors` processors this test may use (as
// taskset gives them), with OMP_NUM_THREADS when `asked` is given; -1 without the trace line.
int fillThreads(size_t processors, const char* asked) {
    cpu_set_t mine;
    EXPECT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    cpu_set_t given;
    CPU_ZERO(&given);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < static_cast<int>(processors); ++cpu)
        if (CPU_ISSET(cpu, &mine)) {
            CPU_SET(cpu, &given);
            ++taken;
        }
    const std::string dir = makeTempDir();
    writeFile(dir + "/pair.imp", surfacePair());
    const ChildResult r = runOrlaRun({"pair.imp", "-q"}, dir, [&given, asked] {
        sched_setaffinity(0, sizeof given, &given);
        setenv("ORLA_QST_DEBUG", "1", 1);
        if (asked != nullptr)
            setenv("OMP_NUM_THREADS", asked, 1);
        else
            unsetenv("OMP_NUM_THREADS");
    });
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::smatch m;
    const std::regex line("QST> Fill threads: (\\d+)");
    return std::regex_search(r.err, m, line) ? std::stoi(m[1]) : -1;
}

TEST(OrlaRunThreadsTest, ThreadsAreTheProcessorsTheRunWasGiven) {
    cpu_set_t mine;
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    if (CPU_COUNT(&mine) < 2) GTEST_SKIP() << "this test may use one processor only";
    EXPECT_EQ(fillThreads(2, nullptr), 2);
    EXPECT_EQ(fillThreads(1, nullptr), 1);
    EXPECT_EQ(fillThreads(2, "1"), 1);  // fewer asked for
    EXPECT_EQ(fillThreads(2, "8"), 2);  // more asked for than given
}

}  // namespace
