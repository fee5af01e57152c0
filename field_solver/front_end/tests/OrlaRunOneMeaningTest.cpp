// Every word of orlaRun's command line and every line of its input means one thing or is
// refused: the built program over a table of command lines and inputs. A row either does what it
// says (seen in the model-data log of -g, or the stack of -u) or ends with its status, naming the
// option or the lines, with nothing written but the run's .log (none for a command-line
// refusal). The rows cost a reading each: no solve runs.

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The shipped microstrip at one frequency. Line 10 is CONDUCTORS, 11 its SIGNAL, 12 ANALYSIS,
// 15 the FREQUENCY section's SOLVER line, 18 SOLUTIONSETTING, 19 its SOLVER line, 20 END.
std::string microstrip() {
    std::string text = readFile(std::string(ORLA_EXAMPLES_DIR) + "/microstrip.imp");
    const size_t at = text.find("1e6 1e10 41");
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, 11, "1e9 1e9 1");
}

// The microstrip with its first `from` replaced by `to`.
std::string changed(const std::string& from, const std::string& to) {
    std::string text = microstrip();
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string bothSolvers(const std::string& name) {
    std::string text = changed("SOLVER induct:cube", "SOLVER " + name);
    const std::string settings = "SOLVER INDUCT:CUBE\nEND";
    return text.replace(text.find(settings), settings.size(), "SOLVER " + name + "\nEND");
}

const char* const kStrip = "SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7\n";

struct Row {
    std::string name;
    std::string input;                   // a.imp
    std::vector<std::string> options;    // after a.imp
    int exitStatus;                      // as the shell sees it: -1 is 255
    std::string message;                 // on standard error; empty: none but the usual notes
    std::vector<std::string> modelData;  // in MSTRIP_modelData.log (with -g)
    std::vector<std::string> files;      // the folder afterwards, a.imp besides
};

const std::vector<std::string> kRefusedInput = {"a.imp", "a.log"};
const std::vector<std::string> kRefusedOption = {"a.imp"};
const std::vector<std::string> kGeometry = {"MSTRIP_modelData.log", "a.imp", "a.log"};
const std::vector<std::string> kStack = {"a.imp", "a.log"};

std::vector<Row> rows() {
    std::vector<Row> r = {
        // A CONDUCTORS section met again after a conductor line is read, never dropped.
        {"SecondConductorsSectionWithASignal",
         changed(kStrip, std::string(kStrip) + "CONDUCTORS\nSIGNAL X1=1 Z1=0.2 X2=1.35 Z2=0.235 "
                                               "SIGMA=5.8e7\n"),
         {"-q", "-g"},
         0,
         "",
         {"Conductor #2", "groupID      ==> 2", "origin(x,z)  ==> (1.000000e-03"},
         kGeometry},
        {"SecondConductorsSectionWithAReturn",
         changed(kStrip, std::string(kStrip) + "CONDUCTORS\nRETURN X1=1 Z1=0.2 X2=1.35 Z2=0.235 "
                                               "SIGMA=5.8e7\n"),
         {"-q", "-g"},
         0,
         "",
         {"Conductor #2", "groupID      ==> 0"},
         kGeometry},
        // Nothing after END is taken: MODE 1 there stays MODE 0, and a word no key is not
        // refused either; the first such line is named.
        {"ModeAfterEnd",
         changed("\nEND", "\nEND\nMODE 1"),
         {"-q", "-g"},
         0,
         "ORLA input warning: line 21: MODE 1 stands after END, where nothing is read",
         {"mode     ==> 0"},
         kGeometry},
        {"WordAfterEnd",
         changed("\nEND", "\nEND\n* a note\nWIBBLE 3\nMODE 1"),
         {"-q", "-g"},
         0,
         "ORLA input warning: line 22: WIBBLE 3 stands after END",
         {"mode     ==> 0"},
         kGeometry},
        {"EndInsideTheSettings",
         changed("SOLUTIONSETTING\n", "SOLUTIONSETTING\nEND\nMODE 1\n"),
         {"-q", "-g"},
         0,
         "ORLA input warning: line 20: MODE 1 stands after END",
         {"mode     ==> 0"},
         kGeometry},
        // Keys before the header are not read, and said to be there.
        {"ModeBeforeTheHeader",
         changed("ORLA3D\n", "MODE 1\nORLA3D\n"),
         {"-q", "-g"},
         0,
         "ORLA input warning: line 3: MODE stands before the ORLA3D header line (line 4)",
         {"mode     ==> 0"},
         kGeometry},
        {"UnitsBeforeTheHeader",
         changed("ORLA3D\n", "LINEARUNITS UM\nORLA3D\n"),
         {"-q", "-g"},
         0,
         "ORLA input warning: line 3: LINEARUNITS stands before the ORLA3D header line",
         {"width        ==> 3.500000e-04"},
         kGeometry},
        // The FREQUENCY section's solver is checked as the settings' one is.
        {"UnknownSolverInAnalysis",
         changed("SOLVER induct:cube", "SOLVER bogus:thing"),
         {"-q"},
         255,
         "ORLA input error: line 15: SOLVER bogus:thing names no solver of this program",
         {},
         kRefusedInput},
        {"BareSolverInAnalysis",
         changed("SOLVER induct:cube", "SOLVER"),
         {"-q"},
         255,
         "ORLA input error: line 15: SOLVER has no value",
         {},
         kRefusedInput},
        {"TwoSolvers",
         changed("SOLVER induct:cube", "SOLVER induct:sfem"),
         {"-q"},
         255,
         "ORLA input error: line 19: SOLVER INDUCT:CUBE is another solver than the SOLVER "
         "INDUCT:SFEM of line 15: a run has one solver",
         {},
         kRefusedInput},
        {"UnknownSolverInTheSettings",
         changed("SOLVER INDUCT:CUBE\nEND", "SOLVER FASTCAP\nEND"),
         {"-q"},
         255,
         "ORLA input error: line 19: SOLVER FASTCAP names no solver",
         {},
         kRefusedInput},
        {"BareSolverInTheSettings",
         changed("SOLVER INDUCT:CUBE\nEND", "SOLVER\nEND"),
         {"-q"},
         255,
         "ORLA input error: line 19: SOLVER has no value (END follows it on line 20)",
         {},
         kRefusedInput},
        // A key whose value is the next key.
        {"ModeWithoutValue",
         changed("SOLVER INDUCT:CUBE\nEND", "MODE\nSOLVER INDUCT:CUBE\nEND"),
         {"-q"},
         255,
         "ORLA input error: line 19: MODE has no value (SOLVER follows it on line 20)",
         {},
         kRefusedInput},
        {"ModeWithoutValueBeforeEnd",
         changed("\nEND", "\nMODE\nEND"),
         {"-q"},
         255,
         "ORLA input error: line 20: MODE has no value (END follows it on line 21)",
         {},
         kRefusedInput},
        // Options that take a value name themselves and what they were given.
        {"OutputOf256Characters",
         microstrip(),
         {"-q", "-f", std::string(256, 'a')},
         255,
         "ORLA input error: Too long output filename: -f names 256 characters, more than 240",
         {},
         kRefusedOption},
        {"OutputFollowedByADashedWord",
         microstrip(),
         {"-f", "-dash"},
         255,
         "ORLA input error: -f takes the output file name, but it is followed by -dash, an option",
         {},
         kRefusedOption},
        {"OutputFollowedByEndOfOptions",
         microstrip(),
         {"-f", "--"},
         255,
         "ORLA input error: -f takes the output file name, but it is followed by --, an option",
         {},
         kRefusedOption},
        {"OutputFollowedByQuiet",
         microstrip(),
         {"-f", "-q"},
         255,
         "ORLA input error: -f takes the output file name, but it is followed by -q, an option",
         {},
         kRefusedOption},
        {"OutputFollowedByAnEmptyArgument",
         microstrip(),
         {"-f", ""},
         255,
         "ORLA input error: -f takes the output file name, but it is followed by an empty "
         "argument ('')",
         {},
         kRefusedOption},
        {"ModelWithoutValue",
         microstrip(),
         {"-q", "-m"},
         255,
         "ORLA input error: -m takes the model name, but nothing follows it",
         {},
         kRefusedOption},
        {"OutputOf240CharactersIsTaken",
         microstrip(),
         {"-q", "-u", "-f", std::string(240, 'b')},
         0,
         "",
         {},
         {"a.imp", std::string(240, 'b') + ".log"}},
    };
    // Every solver word in the FREQUENCY section, the settings naming the same: the five solve
    // (-u builds the stack), the rest end with "Unsupported solver choice".
    for (const char* solver :
         {"INDUCT:CUBE", "induct:sfem", "INDUCT:RAPHAEL", "INDUCT:DRANVEX", "INDUCT:KEBO"})
        r.push_back({std::string("Solver_") + solver,
                     bothSolvers(solver),
                     {"-q", "-u"},
                     0,
                     "",
                     {},
                     kStack});
    for (const char* solver : {"POLYIND:SFEM", "POLYIND:DRANVEX", "FDEV", "EFEM"})
        r.push_back({std::string("Solver_") + solver,
                     bothSolvers(solver),
                     {"-q", "-u"},
                     1,
                     "Unsupported solver choice",
                     {},
                     kRefusedInput});
    return r;
}

// The row's name, not its bytes, in the test's listing.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class OneMeaning : public ::testing::TestWithParam<Row> {};

TEST_P(OneMeaning, DoesWhatItSaysOrIsRefusedWithItsWords) {
    const Row& row = GetParam();
    const std::string dir = makeTempDir();
    writeFile(dir + "/a.imp", row.input);
    std::vector<std::string> args = {"a.imp"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const ChildResult r = runOrlaRun(args, dir);
    EXPECT_EQ(r.exitStatus, row.exitStatus) << r.err;
    if (!row.message.empty()) {
        EXPECT_TRUE(contains(r.err, row.message)) << r.err;
    } else {
        EXPECT_FALSE(contains(r.err, "ORLA input")) << r.err;
    }
    if (!row.modelData.empty()) {
        const std::string log = readFile(dir + "/MSTRIP_modelData.log");
        for (const std::string& part : row.modelData) EXPECT_TRUE(contains(log, part)) << log;
    }
    EXPECT_EQ(filesIn(dir), row.files);
    EXPECT_EQ(readFile(dir + "/a.imp"), row.input);
}

INSTANTIATE_TEST_SUITE_P(Rows, OneMeaning, ::testing::ValuesIn(rows()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
