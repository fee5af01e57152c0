/*
 * Tests the outside solver interface inside the test process: the input file written from a
 * session, the command line and environment of the solver, and the reading of its table back into
 * the session. The fixture builds a session in a temporary folder and hooks the settings that name
 * the solver into the global root. A test then adds boxes and terminals, groups the terminals,
 * sets the loop mode and calls runExternalSolver, or the writer or reader alone. A shell script
 * stands in for the solver, recording what it was given and replying with a prepared table, whose
 * scaled values are compared with the session's result.
 */
#include "OutsideSolver.h"

#include "Session.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that can not be opened gives an empty text, so a search in it finds nothing and the check
// fails without a throw.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The stream is a temporary and closes at the end of the statement, so the text is complete on
// disk before a solver or reader opens it.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A table as Raphael writes it: a signal conductor and the return.
const char* kLoopTable =
    "Raphael rc2\n"
    "*** CAPACITANCE [Farad / (1e-06*m)]\n"
    "\n"
    "              signal1        ret\n"
    "     signal1  2.0e-10  -2.0e-10\n"
    "         ret  -2.0e-10  3.0e-10\n";

// Owns the session and the conductor records, and lends its settings to the code under test
// through gSessionRoot. That pointer is global, so tests of this fixture can not run side by side
// in one process.
class OutsideSolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        base_ = dir_.path() + "/ses";
        ASSERT_EQ(inductSessionCreate(&session_, base_.c_str()), 0);
        // A scale other than 1 makes a forgotten multiplication visible: 2.0e-10 in the table must
        // arrive as 4e-10.
        session_->scale = 2;
        session_->unit = 1e-6;
        // These four values come back in the OPTIONS line of the input file: 23 as REGRID_TOL, 24
        // as FAC_REGRID, 25 as MAX_REGRID and 26 as SET_GRID.
        for (const auto& [value, code] :
             {std::pair<double, int>{0.1, 23}, {1.2, 24}, {10, 25}, {6000, 26}})
            sessionSetParameter(session_, value, code);
        std::strcpy(settings_.solver, "INDUCT:RAPHAEL");
        root_.settings = &settings_;
        savedRoot_ = gSessionRoot;
        gSessionRoot = &root_;
        // Settings inherited from the shell that started the tests must not pick a real solver.
        for (const char* v : {"PATH_TO_RAPHAEL_EXE", "PATH_TO_DRANVEX_EXE", "PATH_TO_KEBO_EXE"})
            unsetenv(v);
        unsetenv("ORLA_KEEP_TEMPORARY_FILES");
    }
    void TearDown() override {
        // The global root goes back first, so that it no longer leads to the fixture's settings
        // and conductor list while these are taken down.
        gSessionRoot = savedRoot_;
        inductSessionRelease(session_);
        // The nodes live in the vector, but the records they point to were made with new by the
        // tests and are freed here.
        for (auto& c : conductors_) delete c.conductor;
        for (const char* v : {"PATH_TO_RAPHAEL_EXE", "PATH_TO_DRANVEX_EXE", "PATH_TO_KEBO_EXE"})
            unsetenv(v);
    }

    // The callers pass kind 0 for a conductor and 1 for a dielectric. A failing ASSERT returns
    // from this helper only; the test is marked as failed but goes on.
    void addBox(double x0, double x1, double z0, double z1, int kind, double epsilon = 1) {
        SessionBox box{x0, x1, z0, z1, epsilon, 5.8e7};
        int id = 0;
        ASSERT_EQ(sessionAddInput(session_, &box, 0, kind, &id), 0);
    }
    // A conductor box with a terminal of the given group at its centre.
    void addConductor(double x0, double x1, double z0, double z1, int group) {
        addBox(x0, x1, z0, z1, 0);
        const SessionPoint p{(x0 + x1) / 2, 0, (z0 + z1) / 2};
        // Points are numbered from 1 across the whole test, and the terminal below refers to the
        // point just added by the same number. For the box 0 to 10 by 5 to 6 the point is (5, 0,
        // 5.5).
        sessionAddPoint(session_, &p, ++points_);
        sessionAddTerminal(session_, points_, 0, group);
    }
    // Group 1 is the signal and group 0 the return, inside a dielectric 100 wide and 20 high.
    // Grouping comes last because it works on the terminals added before it.
    void signalAndReturn() {
        addBox(-50, 50, 0, 20, 1, 4);
        addConductor(0, 10, 5, 6, 1);
        addConductor(-20, 20, 0, 1, 0);
        sessionGroupTerminals(session_);
    }

    // A stand-in solver: records its arguments and LD_LIBRARY_PATH, keeps a copy of its input,
    // writes the prepared reply as its table and exits with the given status.
    std::string standIn(const std::string& name, const std::string& input, const std::string& table,
                        int status) {
        const std::string path = dir_.path() + "/" + name;
        // The arguments input and table are shell text such as $4, put in double quotes so that
        // the script expands them when it runs; the folder's paths are fixed and stand in single
        // quotes. Without a reply.txt the copy is skipped and no table appears, yet the explicit
        // exit still sets the status. The first line of argv.txt is the program's own path.
        writeText(path,
                  "#!/bin/sh\n"
                  "printf '%s\\n' \"$0\" \"$@\" > '" +
                      dir_.path() +
                      "/argv.txt'\n"
                      "printf '%s\\n' \"$LD_LIBRARY_PATH\" > '" +
                      dir_.path() +
                      "/env.txt'\n"
                      "cp \"" +
                      input + "\" '" + dir_.path() +
                      "/input.txt'\n"
                      "[ -f '" +
                      dir_.path() + "/reply.txt' ] && cp '" + dir_.path() + "/reply.txt' \"" +
                      table +
                      "\"\n"
                      "exit " +
                      std::to_string(status) + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    // Each entry takes two doubles and the first is read here. With a result size of 2, row 1 and
    // column 0 are at index 2 * (1 * 2 + 0) = 4.
    double result(int r, int c) const {
        return session_->result[2 * (static_cast<size_t>(r) * session_->resultSize + c)];
    }

    TempDir dir_;
    std::string base_;
    orlaSession* session_ = nullptr;
    ModelSettings settings_{};
    SessionRoot root_{};
    SessionRoot* savedRoot_ = nullptr;
    // The nodes are linked by pointers into this vector, so it must not grow once they are linked.
    std::vector<ConductorNode> conductors_;
    int points_ = 0;
};

struct ModeCase {
    int loopMode;
    const char* capacitanceLine;
    int size;
    std::vector<double> matrix;  // row by row, already times the scale 2
};

// Both modes read the same reply. Loop mode leaves out the return and keeps 2.0e-10 * 2 = 4e-10;
// partial mode keeps it, so 3.0e-10 * 2 = 6e-10 ends up in the last place.
TEST_F(OutsideSolverTest, RaphaelRunsOnTheWrittenFileAndItsTableBecomesTheResult) {
    const ModeCase cases[] = {
        {1, "CAPACITANCE signal1;", 1, {4e-10}},
        // Partial: the return takes the last row and column.
        {0, "CAPACITANCE signal0; signal1;", 2, {4e-10, -4e-10, -4e-10, 6e-10}},
    };
    signalAndReturn();
    const std::string exe = standIn("raphael", "$4", "$4.out", 0);
    setenv("PATH_TO_RAPHAEL_EXE", exe.c_str(), 1);
    writeText(dir_.path() + "/reply.txt", kLoopTable);
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.loopMode);
        session_->loopMode = c.loopMode;
        ASSERT_EQ(runExternalSolver(session_), 0) << session_->message;
        EXPECT_EQ(readLines(dir_.path() + "/argv.txt"),
                  (std::vector<std::string>{exe, "rc2", "-d", "-z", base_ + ".rlgrp"}));
        const std::string input = readText(dir_.path() + "/input.txt");
        // The newlines on both sides pin the whole line, so a longer list of conductors can not
        // pass as the shorter one.
        EXPECT_NE(input.find(std::string("\n") + c.capacitanceLine + "\n\n"), std::string::npos)
            << input;
        // Boxes are written by centre and size, with the session's z as the file's Y: x from -50
        // to 50 gives CX=0 and w=100, z from 0 to 20 gives CY=10 and h=20.
        EXPECT_NE(input.find("BOX name=\"diel1\"; CX=0; CY=10; w=100; h=20; diel=4;\n"),
                  std::string::npos);
        EXPECT_NE(input.find("BOX name=\"signal1\"; CX=5; CY=5.5; w=10; h=1; volt=0.0;\n"),
                  std::string::npos);
        EXPECT_NE(input.find("BOX name=\"signal0\"; CX=0; CY=0.5; w=40; h=1; volt=0.0;\n"),
                  std::string::npos);
        EXPECT_NE(input.find("OPTIONS UNIT=1e-06; SET_GRID=6000; FAC_REGRID=1.2; REGRID_TOL=0.1; "
                             "MAX_REGRID=10;\n"),
                  std::string::npos);
        // Checked with ASSERT because the loop below indexes the result by this size.
        ASSERT_EQ(session_->resultSize, c.size);
        for (int r = 0; r < c.size; ++r)
            for (int k = 0; k < c.size; ++k)
                EXPECT_NEAR(result(r, k), c.matrix[r * c.size + k], 1e-22);
    }
}

TEST_F(OutsideSolverTest, TopPlaneWithoutReturnNumbersGroupsFromOne) {
    addBox(-50, 50, 0, 20, 1, 4);
    addConductor(0, 10, 5, 6, 1);
    addConductor(20, 30, 5, 6, 2);
    sessionGroupTerminals(session_);
    session_->topPlane.present = 1;
    // The plane's lower face is at 30, so its centre is at 30 + 1.5 / 2 = 30.75. Its CX of 15 is
    // the middle of the two conductors, which span 0 to 30, and not that of the dielectric, which
    // is 0.
    session_->topPlane.zTop = 30;
    session_->loopMode = 1;
    ASSERT_EQ(writeRaphaelInput(session_, base_.c_str()), 0);
    const std::string input = readText(base_ + ".rlgrp");
    EXPECT_NE(input.find("BOX name=\"signal1\"; CX=5;"), std::string::npos);
    EXPECT_NE(input.find("BOX name=\"signal2\"; CX=25;"), std::string::npos);
    // The plane: 1.5 high from its lower face.
    EXPECT_NE(input.find("BOX name=\"signal0\"; CX=15; CY=30.75; w="), std::string::npos) << input;
    // The plane takes the name signal0 in the file but is not listed, as it serves as the return.
    EXPECT_NE(input.find("\nCAPACITANCE signal1; signal2;\n\n"), std::string::npos);
}

// Neither a conductor of group 0 nor a top plane is given, so a loop has nothing to return through
// and the writer must fail.
TEST_F(OutsideSolverTest, LoopModeWithoutReturnOrPlaneIsRefused) {
    addConductor(0, 10, 5, 6, 1);
    addConductor(20, 30, 5, 6, 2);
    sessionGroupTerminals(session_);
    session_->loopMode = 1;
    EXPECT_EQ(writeRaphaelInput(session_, base_.c_str()), -1);
}

TEST_F(OutsideSolverTest, DranvexGetsTheQuietFlagAndTheDlcBaseName) {
    signalAndReturn();
    session_->loopMode = 1;
    // The name carries a suffix, yet the program is still the one named by PATH_TO_DRANVEX_EXE.
    std::strcpy(settings_.solver, "INDUCT:DRANVEX_2D");
    // This switch is what adds _dlc to the base name in the command line checked below.
    settings_.APPLYDLC = 1;
    const std::string exe = standIn("dranvex", "$2", "$2.out", 0);
    setenv("PATH_TO_DRANVEX_EXE", exe.c_str(), 1);
    writeText(dir_.path() + "/reply.txt", kLoopTable);
    ASSERT_EQ(runExternalSolver(session_), 0) << session_->message;
    EXPECT_EQ(readLines(dir_.path() + "/argv.txt"),
              (std::vector<std::string>{exe, "-q", base_ + "_dlc.rlgrp"}));
    EXPECT_NEAR(result(0, 0), 4e-10, 1e-22);
}

TEST_F(OutsideSolverTest, KeboSolvesOneCopyPerSignal) {
    addBox(-50, 50, 0, 20, 1, 4);
    for (int g = 1; g <= 3; ++g) addConductor(20.0 * g, 20.0 * g + 10, 5, 6, g);
    addConductor(-20, 100, 0, 1, 0);
    sessionGroupTerminals(session_);
    session_->loopMode = 1;
    // The list order 0, 3, 1, 2 differs from the numbering on purpose of the checks below: copy k
    // must excite signal k wherever its record stands in the list.
    for (int16_t g : {0, 3, 1, 2}) {
        auto* record = new ConductorRecord{};
        record->groupID = g;
        conductors_.push_back({record, nullptr});
    }
    // Linked only after the last push_back, since growth would move the nodes and leave the
    // pointers dangling.
    for (size_t i = 0; i + 1 < conductors_.size(); ++i) conductors_[i].next = &conductors_[i + 1];
    root_.conductors = conductors_.data();
    std::strcpy(settings_.solver, "INDUCT:KEBO");
    // Cleared here so that the null check after the run proves the parent's environment was left
    // alone.
    unsetenv("LD_LIBRARY_PATH");
    // The program is given a base name after -file, so the script has to add .rlgrp itself to find
    // its input.
    const std::string exe = standIn("kebo", "$2.rlgrp", "$2.rlgrp.out", 0);
    setenv("PATH_TO_KEBO_EXE", exe.c_str(), 1);
    // Nine lines without row marks, so the reader has only their order to tell the rows apart. Row
    // 3, column 2 reads signal2 = 32e-12.
    std::string reply;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            reply += " signal" + std::to_string(c) + " = " + std::to_string(r * 10 + c) + "e-12 \n";
    writeText(dir_.path() + "/reply.txt", reply);

    ASSERT_EQ(runExternalSolver(session_), 0) << session_->message;
    EXPECT_EQ(readLines(dir_.path() + "/argv.txt"),
              (std::vector<std::string>{exe, "-file", base_ + "_all"}));
    // The library path reaches the child only.
    EXPECT_FALSE(readLines(dir_.path() + "/env.txt").front().empty());
    EXPECT_EQ(std::getenv("LD_LIBRARY_PATH"), nullptr);

    const std::string copies = readText(dir_.path() + "/input.txt");
    EXPECT_EQ(countOf(copies, "   POTENTIAL\n"), 3u);
    EXPECT_EQ(countOf(copies, "CAPACITANCE"), 0u);
    // In these copies the return conductor is called return, where the single input file calls it
    // signal0.
    EXPECT_EQ(countOf(copies, "signal0"), 0u);
    EXPECT_EQ(countOf(copies, "BOX name=\"return\""), 3u);
    // Copy k excites signal k alone.
    const size_t second = copies.find("$ session name", 1),
                 third = copies.find("$ session name", second + 1);
    // A session header opens each copy. The search for the second one starts at 1 to step over the
    // header at the very beginning.
    const std::string parts[] = {copies.substr(0, second), copies.substr(second, third - second),
                                 copies.substr(third)};
    for (int k = 1; k <= 3; ++k)
        for (int n = 1; n <= 3; ++n) {
            const std::string name = "name=\"signal" + std::to_string(n) + "\";";
            const std::string& part = parts[k - 1];
            const size_t line = part.find(name);
            ASSERT_NE(line, std::string::npos);
            // Six characters are compared from the first volt= after the name, so volt=0.0 counts
            // as volt=0.
            EXPECT_EQ(part.compare(part.find("volt=", line), 6, n == k ? "volt=1" : "volt=0"), 0)
                << k << n;
        }
    // The work files go; the synthesized table stays for the reader.
    EXPECT_FALSE(std::ifstream(base_ + "_all.rlgrp").good());
    EXPECT_FALSE(std::ifstream(base_ + "_all.rlgrp.out").good());
    EXPECT_NE(readText(base_ + ".rlgrp.out").find("kebo=" + exe), std::string::npos);

    ASSERT_EQ(session_->resultSize, 3);
    // Row 2, column 1 counted from 0 expects 2 * 32e-12 = 64e-12. The digits differ for each
    // entry, so swapped rows and columns would show.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(result(r, c), 2 * ((r + 1) * 10 + c + 1) * 1e-12, 1e-20);
}

struct FailureCase {
    const char* name;
    const char* solver;
    int status;
    bool reply;
    const char* message;
};

TEST_F(OutsideSolverTest, FailedOrSilentSolverGivesNoResult) {
    const FailureCase cases[] = {
        {"raphael fails", "INDUCT:RAPHAEL", 1, true, "(PATH_TO_RAPHAEL_EXE), ended with exit status 1"},
        {"raphael writes nothing", "INDUCT:RAPHAEL", 0, false, "Can not open Raphael Output"},
        {"dranvex fails", "INDUCT:DRANVEX", 3, true, "(PATH_TO_DRANVEX_EXE), ended with exit status 3"},
        {"kebo fails", "INDUCT:KEBO", 2, true, "(PATH_TO_KEBO_EXE), ended with exit status 2"},
        {"missing program", "INDUCT:RAPHAEL", -1, true, "(PATH_TO_RAPHAEL_EXE), was not found"},
    };
    signalAndReturn();
    session_->loopMode = 1;
    auto* record = new ConductorRecord{};
    record->groupID = 1;
    conductors_.push_back({record, nullptr});
    root_.conductors = conductors_.data();
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(settings_.solver, c.solver);
        std::remove((dir_.path() + "/reply.txt").c_str());
        if (c.reply) writeText(dir_.path() + "/reply.txt", kLoopTable);
        const bool kebo = std::strstr(c.solver, "KEBO") != nullptr;
        const std::string input = std::strstr(c.solver, "RAPHAEL") != nullptr ? "$4" : "$2";
        const std::string exe = c.status < 0
                                    ? dir_.path() + "/none"
                                    : standIn("solver", kebo ? "$2.rlgrp" : input,
                                              kebo ? "$2.rlgrp.out" : input + ".out", c.status);
        // All three variables name the same program, so the case need not know which one its
        // solver reads.
        for (const char* v : {"PATH_TO_RAPHAEL_EXE", "PATH_TO_DRANVEX_EXE", "PATH_TO_KEBO_EXE"})
            setenv(v, exe.c_str(), 1);
        // A table from an earlier run must not count.
        writeText(base_ + ".rlgrp.out", kLoopTable);
        // Emptied so that a message from the case before can not satisfy the checks.
        session_->message[0] = '\0';
        EXPECT_EQ(runExternalSolver(session_), -1);
        // The failing program is named, with how it failed.
        const std::string said(session_->message);
        EXPECT_EQ(said.compare(0, 4, "-E- "), 0) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        // A failing program is named by its path right before the variable. The silent one ended
        // with 0 and is reported by its table, without a path.
        if (c.status != 0) {
            EXPECT_NE(said.find(exe + " " + c.message), std::string::npos) << said;
        }
        // The old table must be deleted, not just ignored, or a later read could take it for a
        // result.
        EXPECT_FALSE(std::ifstream(base_ + ".rlgrp.out").good());
    }
}

// The reader is called directly on three broken tables: no heading, a heading with a blank line of
// names, and two names with only one value in the row. Messages are compared whole, so Output and
// output are told apart.
TEST_F(OutsideSolverTest, MalformedTablesAreReported) {
    const std::pair<const char*, const char*> cases[] = {
        {"no table here\n", "Bad Raphael Output"},
        {"*** CAPACITANCE [F]\n\n   \n", "Bad Raphael output"},
        {"*** CAPACITANCE [F]\n\n signal1 signal2\n signal1 1e-10\n", "Bad Raphael Output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        writeText(base_ + ".rlgrp.out", c.first);
        EXPECT_EQ(readRaphaelOutput(session_, base_.c_str()), -1);
        EXPECT_EQ(session_->message, std::string("-E- ") + c.second);
    }
}

}  // namespace
