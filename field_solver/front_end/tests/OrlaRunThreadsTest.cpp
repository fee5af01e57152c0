// A bus solved on several threads gives the model a single thread gives, to the last digit.

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
    return text;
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

}  // namespace
