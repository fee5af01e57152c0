// orlaRun with an outside capacitance solver: stand-in programs named by PATH_TO_RAPHAEL_EXE.

#include "ChildProcess.h"
#include "ErrorText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

struct RunCase {
    const char* name;
    int status;  // of the stand-in
    bool table;  // whether it writes its table
};

TEST(OutsideSolverRunTest, FailedOrSilentSolverLeavesNoModelFile) {
    const RunCase cases[] = {
        {"writes its table", 0, true},
        {"fails", 1, true},
        {"writes nothing", 0, false},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        std::string text = readFile(std::string(ORLA_EXAMPLES_DIR) + "/microstrip.imp");
        const std::string from = "SOLVER INDUCT:CUBE\n";
        ASSERT_NE(text.find(from), std::string::npos);
        text.replace(text.find(from), from.size(), "SOLVER INDUCT:RAPHAEL\n");
        writeFile(dir + "/m.imp", text);
        writeFile(dir + "/table.txt",
                  "*** CAPACITANCE [Farad / (1e-06*m)]\n\n"
                  "              signal1       signal0\n"
                  "     signal1  1.0e-16  -1.0e-16\n"
                  "     signal0  -1.0e-16  1.0e-16\n");
        const std::string exe = dir + "/raphael.sh";
        writeFile(exe, std::string("#!/bin/sh\n") +
                           (c.table ? "cp '" + dir + "/table.txt' \"$4.out\"\n" : "") + "exit " +
                           std::to_string(c.status) + "\n");
        chmod(exe.c_str(), 0755);
        setenv("PATH_TO_RAPHAEL_EXE", exe.c_str(), 1);
        const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
        unsetenv("PATH_TO_RAPHAEL_EXE");
        if (c.status == 0 && c.table) {
            EXPECT_EQ(r.exitStatus, 0) << r.err;
            EXPECT_TRUE(fileExists(dir + "/m.lcf"));
            continue;
        }
        EXPECT_EQ(r.exitStatus, 255);
        EXPECT_NE(r.err.find("Can not open Raphael Output"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(errorText(-1060)), std::string::npos) << r.err;
        EXPECT_FALSE(fileExists(dir + "/m.lcf"));
    }
}

}  // namespace
