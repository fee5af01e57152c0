// INDUCT's R and L per unit length come from bars as long as the line: the run estimates how
// far the loop L at its LENGTH falls below the long line's, warns with that figure (console
// and model file) from 2 % and refuses beyond 20 % naming the LENGTH line and the least length
// that holds. The estimate is checked against the program's own L of a long line.

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>

namespace {

const char* const kMicrostrip =
    "ORLA3D\nLINEARUNITS MM\nNAME MSTRIP\nSTACK\nTOPPLANE 0 0\nCORE DIEL 0.2 4.2 0.02\n"
    "GROUNDPLANE 0.035 5.8e7\nCONDUCTORS\nSIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7\n";
// Inner side 1 mm in an outer side of 3 mm: planes above and below, RETURN walls at the sides.
const char* const kSquareCoax =
    "ORLA3D\nLINEARUNITS MM\nNAME COAX\nSTACK\nTOPPLANE 0.035 5.8e7\nCORE DIEL 3.0 1.0 0\n"
    "GROUNDPLANE 0.035 5.8e7\nCONDUCTORS\nRETURN X1=-0.5 Z1=0 X2=0 Z2=3 SIGMA=5.8e7\n"
    "RETURN X1=3 Z1=0 X2=3.5 Z2=3 SIGMA=5.8e7\nSIGNAL X1=1 Z1=1 X2=2 Z2=2 SIGMA=5.8e7\n";
const char* const kStripline =
    "ORLA3D\nLINEARUNITS MM\nNAME SLINE\nSTACK\nTOPPLANE 0.035 5.8e7\nPREPREG DIEL 0.2 4.0 0\n"
    "CORE DIEL 0.2 4.0 0\nGROUNDPLANE 0.035 5.8e7\nCONDUCTORS\n"
    "SIGNAL X1=0 Z1=0.1825 X2=0.15 Z2=0.2175 SIGMA=5.8e7\n";
// A signal and its return strip, no planes.
const char* const kStripPair =
    "ORLA3D\nLINEARUNITS MM\nNAME PAIR\nSTACK\nTOPPLANE 0 0\nCORE DIEL 0.2 4.0 0\n"
    "GROUNDPLANE 0 0\nCONDUCTORS\nSIGNAL X1=0 Z1=0.2 X2=0.2 Z2=0.21 SIGMA=5.8e7\n"
    "RETURN X1=0.4 Z1=0.2 X2=0.6 Z2=0.21 SIGMA=5.8e7\n";

// The cross-section at one frequency.
std::string input(const char* crossSection, const std::string& length,
                  const char* solver = "INDUCT:CUBE", const std::string& extra = "",
                  const char* frequency = "1e9") {
    return std::string(crossSection) + "ANALYSIS\nFREQUENCY\n" + frequency + " " + frequency +
           " 1\nSOLVER " + solver + "\nLENGTH " + length + "\nSOLUTIONSETTING\nSOLVER " + solver +
           "\n" + extra + "END\n";
}

struct LengthRun {
    ChildResult result;
    std::string lcf;
};

LengthRun run(const std::string& imp) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", imp);
    LengthRun r{runOrlaRun({"m.imp", "-q"}, dir), ""};
    r.lcf = readFile(dir + "/m.lcf");
    return r;
}

// The figure of the warning "...: the per-unit-length L falls about N % below" in `text`
// after `prefix`; -1 when there is none.
double warnedPercent(const std::string& text, const std::string& prefix) {
    const std::regex re(prefix +
                        ": the per-unit-length L falls about ([0-9.]+) % below the long "
                        "line's \\(the ends of the current loops\\); a line at least "
                        "[0-9.]+ MM long keeps it within 2.0 %\n");
    std::smatch m;
    return std::regex_search(text, m, re) ? std::stod(m[1]) : -1;
}

// The figure against the program's own L: the loop L at the short length against a line a
// hundred times longer, within 2 percentage points, from a few per cent to near the refusal
// (the first-order figure said 16 % at 0.94 mm of the microstrip, where L falls 22.5 %, and 20 %
// at 0.727 mm, where it falls 32 %); each run writes the figure on the console and in its
// model file.
TEST(OrlaRunLineLengthTest, WarningFigureIsTheShortfallTheRunGives) {
    struct Case {
        const char* name;
        const char* crossSection;
        const char* length;  // MM
        const char* solver;
        const char* frequency;
    } cases[] = {
        {"square coax at 10 mm", kSquareCoax, "10", "INDUCT:SFEM", "1e9"},
        {"stripline at 1 mm", kStripline, "1", "INDUCT:SFEM", "1e9"},
        {"strip pair at 3 mm", kStripPair, "3", "INDUCT:CUBE", "1e9"},
        {"microstrip at 2 mm", kMicrostrip, "2", "INDUCT:SFEM", "1e9"},
        {"microstrip at 1.1 mm, 1 MHz", kMicrostrip, "1.1", "INDUCT:CUBE", "1e6"},
        {"microstrip at 1.1 mm, 10 GHz", kMicrostrip, "1.1", "INDUCT:CUBE", "1e10"},
        {"microstrip at 0.94 mm, 10 GHz", kMicrostrip, "0.94", "INDUCT:SFEM", "1e10"},
        {"microstrip at 5 mm, 1 MHz", kMicrostrip, "5", "INDUCT:CUBE", "1e6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string imp = input(c.crossSection, c.length, c.solver, "", c.frequency);
        const LengthRun shortLine = run(imp);
        ASSERT_EQ(shortLine.result.exitStatus, 0) << shortLine.result.err;
        const std::string before = imp.substr(0, imp.find("LENGTH"));
        const long lengthLine = 1 + std::count(before.begin(), before.end(), '\n');
        const std::string where =
            "line " + std::to_string(lengthLine) + ": LENGTH " + std::string(c.length) + " MM";
        const double console = warnedPercent(shortLine.result.err, "ORLA warning: " + where);
        const double model = warnedPercent(shortLine.lcf, "\\* WARNING: " + where);
        ASSERT_GT(console, 2) << shortLine.result.err;
        EXPECT_EQ(model, console) << shortLine.lcf;
        // Written once.
        EXPECT_EQ(shortLine.result.err.find("ORLA warning: line",
                                            shortLine.result.err.find("ORLA warning: line") + 1),
                  std::string::npos);

        const LengthRun longLine = run(input(
            c.crossSection, std::to_string(100 * std::atof(c.length)), c.solver, "", c.frequency));
        ASSERT_EQ(longLine.result.exitStatus, 0) << longLine.result.err;
        EXPECT_EQ(longLine.result.err.find("ORLA warning: line"), std::string::npos)
            << longLine.result.err;
        const double measured =
            100 * (1 - lcfLastBlock(shortLine.lcf)["L1,1"] / lcfLastBlock(longLine.lcf)["L1,1"]);
        EXPECT_NEAR(console, measured, 2.0) << "measured " << measured;
    }
}

// Within 2 % nothing is added; partial mode asks for the partial inductance of bars of the
// given length and takes any length (before, the strip pair at 1 mm was refused as too short).
TEST(OrlaRunLineLengthTest, NoWarningWithinTwoPercentNorInPartialMode) {
    for (const std::string& imp :
         {input(kMicrostrip, "10"), input(kMicrostrip, "10", "INDUCT:SFEM"),
          input(kStripPair, "1", "INDUCT:CUBE", "SOLVMODE P\n")}) {
        const LengthRun r = run(imp);
        EXPECT_EQ(r.result.exitStatus, 0) << imp << r.result.err;
        EXPECT_EQ(r.result.err.find("ORLA warning: line"), std::string::npos) << r.result.err;
        EXPECT_EQ(r.lcf.find("* WARNING: line"), std::string::npos) << r.lcf;
        EXPECT_GT(lcfLastBlock(r.lcf)["L1,1"], 0) << imp;
    }
}

// Beyond 20 % the run is refused naming the LENGTH line and the least length within 20 %; at
// that length the run goes on with a warning whose figure is at most 20 %.
TEST(OrlaRunLineLengthTest, TooShortALineIsRefusedWithTheLeastLengthThatHolds) {
    for (const char* solver : {"INDUCT:CUBE", "INDUCT:SFEM"}) {
        SCOPED_TRACE(solver);
        const LengthRun refused = run(input(kMicrostrip, "0.1", solver));
        EXPECT_EQ(refused.result.exitStatus, 255);
        const std::regex re(
            "ORLA input error: line 14: LENGTH 0.1 MM is too short for this cross-section: a "
            "line at least ([0-9.]+) MM long keeps its per-unit-length L within 20 % of the long "
            "line's \\((its L falls about [0-9]+ % below the long line's|the ends of its current "
            "loops outweigh its loop inductance)\\)\n");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(refused.result.err, m, re)) << refused.result.err;
        const std::string least = m[1];
        const LengthRun atLeast = run(input(kMicrostrip, least, solver));
        EXPECT_EQ(atLeast.result.exitStatus, 0) << atLeast.result.err;
        const double figure =
            warnedPercent(atLeast.result.err, "ORLA warning: line 14: LENGTH " + least + " MM");
        EXPECT_GT(figure, 15) << atLeast.result.err;
        EXPECT_LE(figure, 20) << atLeast.result.err;
        // And the run's L there is within 20 % of the long line's, give or take the estimate's 2
        // points (at the 0.727 mm the first-order figure named, L fell 32 %).
        const LengthRun longLine = run(input(kMicrostrip, "1000", solver));
        ASSERT_EQ(longLine.result.exitStatus, 0) << longLine.result.err;
        const double measured =
            100 * (1 - lcfLastBlock(atLeast.lcf)["L1,1"] / lcfLastBlock(longLine.lcf)["L1,1"]);
        EXPECT_LE(measured, 22) << least;
        EXPECT_NEAR(figure, measured, 2.0) << least;
    }
}

}  // namespace
