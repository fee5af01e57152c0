// orlaRun with an outside capacitance solver: stand-in programs named by PATH_TO_RAPHAEL_EXE.

#include "ChildProcess.h"
#include "ErrorText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

// Runs orlaRun as a child process with a small shell script in place of the outside capacitance
// solver, and checks what a caller sees: exit status, error text and files left behind. A test
// makes a fresh folder, writes an input that selects an outside solver, writes the script and
// hands its path over in the solver's environment variable. Script and variable must be in place
// before the solver is started, as the variable is the only link between the two.
struct RunCase {
    const char* name;
    int status;  // of the stand-in
    bool table;  // whether it writes its table
};

// Only exit status 0 together with a table may yield m.lcf. The second case writes a good table
// and then exits with 1, so a table alone does not make up for a failed status.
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
        // Guards the replace below, which would throw if given npos as its position.
        ASSERT_NE(text.find(from), std::string::npos);
        text.replace(text.find(from), from.size(), "SOLVER INDUCT:RAPHAEL\n");
        writeFile(dir + "/m.imp", oneSolver(text));
        writeFile(dir + "/table.txt",
                  "*** CAPACITANCE [Farad / (1e-06*m)]\n\n"
                  "              signal1       signal0\n"
                  "     signal1  1.0e-16  -1.0e-16\n"
                  "     signal0  -1.0e-16  1.0e-16\n");
        const std::string exe = dir + "/raphael.sh";
        // The solver gets its input path as the fourth argument, and the table is looked for at
        // that path plus .out. For the case that fails, the script is the cp line followed by exit
        // 1.
        writeFile(exe, std::string("#!/bin/sh\n") +
                           (c.table ? "cp '" + dir + "/table.txt' \"$4.out\"\n" : "") + "exit " +
                           std::to_string(c.status) + "\n");
        chmod(exe.c_str(), 0755);
        setenv("PATH_TO_RAPHAEL_EXE", exe.c_str(), 1);
        const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
        // Cleared at once, so that the setting does not carry over into the next case or test.
        unsetenv("PATH_TO_RAPHAEL_EXE");
        if (c.status == 0 && c.table) {
            EXPECT_EQ(r.exitStatus, 0) << r.err;
            EXPECT_TRUE(fileExists(dir + "/m.lcf"));
            continue;
        }
        EXPECT_EQ(r.exitStatus, 255);
        // A program that fails is named with its status; one that says nothing, by its table.
        const std::string said =
            c.status != 0 ? "The outside program of INDUCT:RAPHAEL, " + exe +
                                " (PATH_TO_RAPHAEL_EXE), ended with exit status " +
                                std::to_string(c.status) + " and wrote no result"
                          : std::string("Can not open Raphael Output");
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(errorText(-1060)), std::string::npos) << r.err;
        EXPECT_FALSE(fileExists(dir + "/m.lcf"));
    }
}

// Each outside program that fails without a word is named by the run, with its setting and
// how it ended (KEBO's ended the run with the extraction's text alone).
TEST(OutsideSolverRunTest, FailingProgramIsNamedWithHowItEnded) {
    // The field how is the middle of the expected sentence. The script kill -9 $$ signals the very
    // shell that runs it, so that program ends without an exit status and must be reported by
    // signal number.
    const struct {
        const char* solver;
        const char* variable;
        const char* script;  // of the stand-in, empty for none
        const char* how;
    } cases[] = {
        {"INDUCT:KEBO", "PATH_TO_KEBO_EXE", "exit 3", "ended with exit status 3"},
        {"INDUCT:DRANVEX", "PATH_TO_DRANVEX_EXE", "exit 1", "ended with exit status 1"},
        {"INDUCT:RAPHAEL", "PATH_TO_RAPHAEL_EXE", "kill -9 $$", "ended on signal 9"},
        {"INDUCT:KEBO", "PATH_TO_KEBO_EXE", "", "was not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.solver) + " " + c.how);
        const std::string dir = makeTempDir();
        std::string text = readFile(std::string(ORLA_EXAMPLES_DIR) + "/microstrip.imp");
        const std::string from = "SOLVER INDUCT:CUBE\n";
        ASSERT_NE(text.find(from), std::string::npos);
        text.replace(text.find(from), from.size(), std::string("SOLVER ") + c.solver + "\n");
        writeFile(dir + "/m.imp", oneSolver(text));
        const std::string exe = dir + "/solver.sh";
        // With an empty script nothing is written, and as the folder is new, the variable then
        // names a path that does not exist.
        if (c.script[0] != '\0') {
            writeFile(exe, std::string("#!/bin/sh\n") + c.script + "\n");
            chmod(exe.c_str(), 0755);
        }
        // The callback captures c and exe by reference, so it has to run within this iteration.
        const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir,
                                         [&] { setenv(c.variable, exe.c_str(), 1); });
        EXPECT_EQ(r.exitStatus, 255);
        const std::string said = std::string("The outside program of ") + c.solver + ", " + exe +
                                 " (" + c.variable + "), " + c.how + " and wrote no result";
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(errorText(-1060)), std::string::npos) << r.err;
        EXPECT_FALSE(fileExists(dir + "/m.lcf"));
    }
}

}  // namespace

namespace {

TEST(OutsideSolverRunTest, ProcessFileRunKeepsItsWorkFilesInTheTemporaryFolder) {
    const std::string dir = makeTempDir();
    mkdir((dir + "/tmp").c_str(), 0700);
    // Counted from the bottom, SUB is 1 thick, which puts M1 at 1 to 1.5: the Z1 and Z2 of both
    // conductors in run.imp.
    writeFile(dir + "/tech.stack",
              "M2 H=0.5 E=1 CONDUCTIVITY=5.8E7\nILD1 H=1 E=3.9\n"
              "M1 H=0.5 E=1 CONDUCTIVITY=5.8E7\nSUB H=1 E=11.9\n");
    writeFile(dir + "/run.imp",
              "ORLA3D\nLINEARUNITS UM\nNAME PROC\nSTACK tech.stack\nTOPPLANE 0 0\n"
              "GROUNDPLANE 1 5.8e7\nCONDUCTORS\n"
              "SIGNAL X1=0 Z1=1 X2=2 Z2=1.5 SIGMA=5.8e7 LAYERNAM=M1\n"
              "RETURN X1=3 Z1=1 X2=5 Z2=1.5 SIGMA=5.8e7 LAYERNAM=M1\n"
              "ANALYSIS\nFREQUENCY\n1e6 1e9 2\nSOLVER induct:raphael\nLENGTH 1000\n"
              "SOLUTIONSETTING\nSOLVER INDUCT:RAPHAEL\nSKEW tt\nINCLSCATT 0\nAPPLYDLR 0\n"
              "APPLYDLC 0\nEND\n");
    // The user's own files of the work files' names.
    writeFile(dir + "/ses.rlgrp", "mine\n");
    writeFile(dir + "/ses.rlgrp.out", "mine too\n");
    // The stand-in keeps a copy of the input it was given and answers with a 1 x 1 table.
    const std::string exe = dir + "/raphael.sh";
    // The log and the copy go beside the script, found through $0, because the run's own folder is
    // gone when they are read. The log is appended to and keeps each call, while seen.rlgrp is
    // overwritten and holds the last input.
    writeFile(exe,
              "#!/bin/sh\n"
              "d=$(dirname \"$0\")\n"
              "echo \"$4\" >> \"$d/calls.log\"\n"
              "cp \"$4\" \"$d/seen.rlgrp\" || exit 1\n"
              "printf '*** CAPACITANCE [Farad / (1e-06*m)]\\n\\n"
              "              signal1       signal0\\n"
              "     signal1  1.0e-16  -1.0e-16\\n"
              "     signal0  -1.0e-16  1.0e-16\\n' > \"$4.out\"\n");
    chmod(exe.c_str(), 0755);
    setenv("PATH_TO_RAPHAEL_EXE", exe.c_str(), 1);
    setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
    const ChildResult r = runOrlaRun({"run.imp", "-q"}, dir);
    // Both variables are cleared before the ASSERT below, which would leave the function and skip
    // the clean-up.
    unsetenv("TMPDIR");
    unsetenv("PATH_TO_RAPHAEL_EXE");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    // One call per frequency point on the stack flow's file in the run's own folder.
    const std::string calls = readFile(dir + "/calls.log");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test on
    // the first logged path.
    EXPECT_EQ(calls.rfind(dir + "/tmp/orlaRun.", 0), 0u) << calls;
    EXPECT_NE(calls.find("/ses.rlgrp\n"), std::string::npos) << calls;
    EXPECT_EQ(readFile(dir + "/seen.rlgrp").rfind("$ begin raphael input file", 0), 0u);
    EXPECT_EQ(readFile(dir + "/ses.rlgrp"), "mine\n");
    EXPECT_EQ(readFile(dir + "/ses.rlgrp.out"), "mine too\n");
    EXPECT_NE(readFile(dir + "/run.lcf").find("C1,1="), std::string::npos);
    // The temporary folder is gone with the run.
    EXPECT_EQ(system(("test -z \"$(ls -A " + dir + "/tmp)\"").c_str()), 0);
}

}  // namespace

namespace {

TEST(OutsideSolverRunTest, SignalledRunLeavesNoPendingModelFile) {
    for (const char* signal : {"INT", "TERM", "HUP"}) {
        SCOPED_TRACE(signal);
        const std::string dir = makeTempDir();
        std::string text = readFile(std::string(ORLA_EXAMPLES_DIR) + "/microstrip.imp");
        const std::string from = "SOLVER INDUCT:CUBE\n";
        text.replace(text.find(from), from.size(), "SOLVER INDUCT:RAPHAEL\n");
        writeFile(dir + "/m.imp", oneSolver(text));
        // The solver is reached while the model file is being written: it stops its caller.
        const std::string exe = dir + "/raphael.sh";
        // $PPID is the process that started the script, so the signal reaches the run only if it
        // starts the solver directly; a shell in between would take it instead.
        writeFile(exe, std::string("#!/bin/sh\nkill -") + signal + " $PPID\nexit 1\n");
        chmod(exe.c_str(), 0755);
        setenv("PATH_TO_RAPHAEL_EXE", exe.c_str(), 1);
        const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
        unsetenv("PATH_TO_RAPHAEL_EXE");
        // The run has to end by a signal, not turn it into an ordinary exit.
        EXPECT_NE(r.signal, 0) << r.err;
        // The pattern has no end anchor, so names with a suffix after m.lcf count too. A result of
        // 0 means grep found one, hence the comparison must be false.
        EXPECT_EQ(system(("ls " + dir + " | grep -q '^m\\.lcf'").c_str()) == 0, false)
            << "a model file or its pending temporary is left";
    }
}

}  // namespace
