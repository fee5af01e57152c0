// orlaRun refuses cross-sections the engines cannot represent before any engine runs: each
// refusal names the conductor or line, ends with its code and leaves no model file behind.

#include "ChildProcess.h"
#include "ErrorText.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

std::string example(const char* name) {
    return readFile(std::string(ORLA_EXAMPLES_DIR) + "/" + name);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return replacedOnce(std::move(text), from, to);
}

const char* const kStrip = "SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7\n";
// Its edges from (0, 0.2) and from (0.35, 0.2) cross; the two triangles differ in area.
const char* const kBowTie =
    "SIGNAL SIGMA=5.8e7 SHAPE=POLYGON\nPOLYGON 4 0 0.2 0.35 0.235 0.35 0.2 0 0.25\n";

struct Refusal {
    const char* name;
    std::string text;  // the whole .imp file
    int code;
    const char* message;  // the line that names the fault
};

std::string microstrip(const std::string& from, const std::string& to) {
    return replaced(example("microstrip.imp"), from, to);
}

std::string withConductors(const std::string& lines, const char* solver = "INDUCT:CUBE") {
    std::string text = microstrip(kStrip, lines);
    text = replaced(text, "SOLVER INDUCT:CUBE\nEND", std::string("SOLVER ") + solver + "\nEND");
    return oneSolver(replaced(text, "1e6 1e10 41", "1e9 1e9 1"));
}

std::vector<Refusal> refusals() {
    return {
        // Conductors the engines cannot represent (line 11 is the first conductor).
        {"ZeroWidth", withConductors("SIGNAL X1=0 Z1=0.2 X2=0 Z2=0.235\n"), -1076,
         "conductor 1 (line 11): X2 must be greater than X1"},
        {"ZeroHeight", withConductors("SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.2\n"), -1076,
         "conductor 1 (line 11): Z2 must be greater than Z1"},
        {"ZeroWidthSfem", withConductors("SIGNAL X1=0 Z1=0.2 X2=0 Z2=0.235\n", "INDUCT:SFEM"),
         -1076, "conductor 1 (line 11): X2 must be greater than X1"},
        {"IdenticalConductors", withConductors(std::string(kStrip) + kStrip), -1084,
         "conductor 1 (line 11) and conductor 2 (line 12) share part of their area"},
        {"NestedConductor",
         withConductors(std::string(kStrip) + "SIGNAL X1=0.1 Z1=0.21 X2=0.2 Z2=0.22\n",
                        "INDUCT:SFEM"),
         -1084, "conductor 1 (line 11) and conductor 2 (line 12) share part of their area"},
        {"PartlyOverlapping",
         withConductors(std::string(kStrip) + "SIGNAL X1=0.3 Z1=0.21 X2=0.6 Z2=0.3\n"), -1084,
         "conductor 1 (line 11) and conductor 2 (line 12) share part of their area"},
        {"InsideTheGroundPlane", withConductors("SIGNAL X1=0 Z1=-0.03 X2=0.35 Z2=-0.01\n"), -1084,
         "conductor 1 (line 11): lies inside the back plane or the substrate"},
        {"IntoTheTopPlane", replaced(withConductors(kStrip), "TOPPLANE 0 0", "TOPPLANE 0.03 5.8e7"),
         -1084, "conductor 1 (line 11): reaches into the top plane"},
        // Conductors of different ports that meet: one piece of metal, not two ports.
        {"SharedEdge",
         withConductors(std::string(kStrip) +
                        "SIGNAL X1=0.35 Z1=0.2 X2=0.7 Z2=0.235 SIGMA=5.8e7 GROUP=A\n"),
         -2328, "conductor 1 (line 11) and conductor 2 (line 12) touch"},
        {"StackedOnAnother",
         withConductors(std::string(kStrip) + "SIGNAL X1=0 Z1=0.235 X2=0.35 Z2=0.27 SIGMA=5.8e7\n",
                        "INDUCT:SFEM"),
         -2328, "conductor 1 (line 11) and conductor 2 (line 12) touch"},
        {"CoveringASide",
         withConductors(std::string(kStrip) + "SIGNAL X1=0.35 Z1=0.1 X2=0.4 Z2=0.3 SIGMA=5.8e7\n",
                        "INDUCT:SFEM"),
         -2328, "conductor 1 (line 11) and conductor 2 (line 12) touch"},
        {"CornerOnCorner",
         withConductors(std::string(kStrip) +
                        "SIGNAL X1=0.35 Z1=0.235 X2=0.7 Z2=0.3 SIGMA=5.8e7\n"),
         -2328, "conductor 1 (line 11) and conductor 2 (line 12) touch"},
        // Outlines that cross themselves (a bow tie with area), on every road polygons take.
        {"SelfCrossingPolygonCube", withConductors(kBowTie), -2330,
         "conductor 1 (line 11): the polygon's outline crosses itself"},
        {"SelfCrossingPolygonSfem", withConductors(kBowTie, "INDUCT:SFEM"), -2330,
         "conductor 1 (line 11): the polygon's outline crosses itself"},
        {"SelfCrossingPolygonSfemModeOne",
         replaced(withConductors(kBowTie, "INDUCT:SFEM"), "END\n", "MODE 1\nEND\n"), -2330,
         "conductor 1 (line 11): the polygon's outline crosses itself"},
        {"SelfCrossingDielectricBlock",
         microstrip(kStrip, std::string(kStrip) +
                                "DIELECTRICS 1\nBLOCK POINTS=4 0.5 0 1 0.1 1 0 0.5 0.1 3.0 0\n"),
         -2322, "line 13: the dielectric block's outline crosses itself"},
        // The value that fits, with the line the user wrote.
        {"CubeGridResolutionOverflows",
         replaced(withConductors(kStrip), "END\n", "CUBEGRIDRESOL 1e-20\nEND\n"), -1040,
         "line 20: CUBEGRIDRESOL 1e-20 is too fine for the size of the cross-section (350 um "
         "across); set it to 5e-05 or coarser"},
        {"CubeGridCoarserThanTheStrip",
         replaced(withConductors(kStrip), "END\n", "CUBEGRIDRESOL 1000\nEND\n"), -1040,
         "conductor 1 (line 11): smaller than the CUBE grid (CUBEGRIDRESOL)"},
        // Stack and sweep numbers no model can hold.
        {"ZeroPermittivity", microstrip("CORE DIEL 0.2 4.2", "CORE DIEL 0.2 0"), -2322,
         "line 8: a dielectric layer needs a positive permittivity"},
        {"NegativePermittivity", microstrip("CORE DIEL 0.2 4.2", "CORE DIEL 0.2 -4.2"), -2322,
         "line 8: a dielectric layer needs a positive permittivity"},
        {"PlaneTooThinForTheStack",
         microstrip("GROUNDPLANE 0.035 5.8e7", "GROUNDPLANE 1.1e-12 5.8e7"), -2322,
         "line 9: the plane is too thin for the stack"},
        {"ZeroThickness", microstrip("CORE DIEL 0.2", "CORE DIEL 0"), -2322,
         "line 8: a dielectric layer needs a positive thickness"},
        {"NegativeThickness", microstrip("CORE DIEL 0.2", "CORE DIEL -0.2"), -2322,
         "line 8: a dielectric layer needs a positive thickness"},
        {"LogSweepFromZero", microstrip("1e6 1e10 41", "0 1e10 41"), -1079,
         "line 14: a logarithmic sweep must start above 0 Hz"},
        {"LogSweepFromBelowZero", microstrip("1e6 1e10 41", "-1e6 1e10 41"), -1079,
         "line 14: a frequency cannot be negative"},
        {"NoFrequencyPoints", microstrip("1e6 1e10 41", "1e6 1e10 0"), -1079,
         "line 14: FREQUENCY needs at least one point"},
        {"NegativePointCount", microstrip("1e6 1e10 41", "1e6 1e10 -5"), -1079,
         "line 14: FREQUENCY needs at least one point"},
        {"PointCountNoModelCouldHold", microstrip("1e6 1e10 41", "1e6 1e9 2000000000"), -1079,
         "line 14: FREQUENCY asks for more than 1000000 points"},
        {"FrequencyAboveAnyModel", microstrip("1e6 1e10 41", "1e300 1e300 1"), -1079,
         "line 14: frequency 1e+300 Hz is outside the range a model can hold (0.001 Hz to 1e+13 "
         "Hz"},
        {"SweepEndAboveAnyModel", microstrip("1e6 1e10 41", "1e6 1e14 5"), -1079,
         "line 14: frequency 1e+14 Hz is outside the range a model can hold"},
        {"FrequencyBelowAnyModel", microstrip("1e6 1e10 41", "1e-300 1e-300 1"), -1079,
         "line 14: frequency 1e-300 Hz is outside the range a model can hold"},
        {"DescendingSweep", microstrip("1e6 1e10 41", "1e10 1e6 5"), -1079,
         "line 14: the sweep runs from the higher frequency down: give the lower first"},
        {"ZeroLength", microstrip("LENGTH 10", "LENGTH 0"), -2322,
         "line 17: LENGTH must be positive"},
        {"NegativeLength", microstrip("LENGTH 10", "LENGTH -10"), -2322,
         "line 17: LENGTH must be positive"},
        // Files that used to end with a model holding only "end".
        {"HeaderOnly", "ORLA3D\n", -1068, "no STACK section was read"},
        {"HeaderAndBinaryBytes", std::string("ORLA3D\n\x01\xfe\x80\xff garbage\x7f\n", 20), -1068,
         "no STACK section was read"},
        {"NameWithABlank", microstrip("NAME MSTRIP", "NAME MY STRIP"), -2322,
         "line 5: STRIP after NAME's value: the line holds nothing more"},
        {"MisspeltStack", microstrip("\nSTACK\n", "\nSTAKC\n"), -1068, "no STACK section was read"},
        {"NoConductors", microstrip(kStrip, ""), -1070, "no conductor was read"},
    };
}

TEST(OrlaRunInputCheckTest, RefusesWhatNoEngineCanSolveNamingTheLine) {
    for (const Refusal& c : refusals()) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        writeFile(dir + "/m.imp", c.text);
        const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitStatus, 255) << r.out << r.err;
        EXPECT_NE(r.err.find(errorText(c.code)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Only the input and the run's .log: no model file, no pending temporary.
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"m.imp", "m.log"}));
    }
}

// A bus a hundred millimetres across is too wide for CUBE's default grid, which the user never
// wrote: the refusal says which line to add (it said only that the setting was too fine), and
// with that line the cross-section passes.
TEST(OrlaRunInputCheckTest, WideBusOnTheDefaultGridIsToldTheResolutionToSet) {
    std::string strips;
    for (int k = 0; k < 55; ++k)
        strips += "SIGNAL X1=" + std::to_string(2 * k) + " Z1=0.2 X2=" + std::to_string(2 * k) +
                  ".35 Z2=0.235 SIGMA=5.8e7\n";
    const std::string bus = withConductors(strips);
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", bus);
    ChildResult r = runOrlaRun({"m.imp", "-q", "-g"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.err.find("ORLA input error: CUBEGRIDRESOL (0.01 by default) is too fine for the "
                         "size of the cross-section (108350 um across); add the line "
                         "CUBEGRIDRESOL 0.02 (or coarser) to SOLUTIONSETTING\n"),
              std::string::npos)
        << r.err;
    writeFile(dir + "/m.imp", replaced(bus, "END\n", "CUBEGRIDRESOL 0.02\nEND\n"));
    r = runOrlaRun({"m.imp", "-q", "-g"}, dir);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

TEST(OrlaRunInputCheckTest, PiecesOfOneGroupMayTouch) {
    // Two strips side by side that share an edge but no area, one conductor by their GROUP;
    // a strip apart from them by a gap is a port of its own.
    for (const char* solver : {"INDUCT:CUBE", "INDUCT:SFEM"}) {
        SCOPED_TRACE(solver);
        const std::string dir = makeTempDir();
        writeFile(dir + "/m.imp",
                  withConductors("SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7 GROUP=A\n"
                                 "SIGNAL X1=0.35 Z1=0.2 X2=0.7 Z2=0.235 SIGMA=5.8e7 GROUP=A\n"
                                 "SIGNAL X1=0.71 Z1=0.2 X2=1 Z2=0.235 SIGMA=5.8e7 GROUP=B\n",
                                 solver));
        const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        const std::string lcf = readFile(dir + "/m.lcf");
        EXPECT_NE(lcf.find("C2,2"), std::string::npos);
        EXPECT_EQ(lcf.find("C3,3"), std::string::npos);
        EXPECT_EQ(lcf.substr(lcf.size() - 4), "end\n");
    }
}

TEST(OrlaRunInputCheckTest, MalformedRaphaelGeometryIsRefusedWithItsLine) {
    const std::string good =
        "BOX name=\"a\"; CX=0; CY=0.5; w=20; h=1; diel=4;\n"
        "BOX name=\"g\"; CX=0; CY=-0.05; w=20; h=0.1; volt=0;\n"
        "CIRCLE name=\"c\"; N=16; CX=0; CY=0.5; RADIUS=0.2; volt=1;\n"
        "POLYGON name=\"p\"; N=4; XN=2; YN=0.3; XN=3; YN=0.3; XN=3; YN=0.6; XN=2; YN=0.6; "
        "volt=1;\n"
        "WINDOW X1=-10; Y1=-0.1; X2=10; Y2=10; DIEL=1.0;\n"
        "CAPACITANCE c p;\n";
    struct Case {
        const char* name;
        std::string from, to;
        const char* message;
    };
    const Case cases[] = {
        {"WindowLeftBeyondRight", "X1=-10; Y1=-0.1; X2=10", "X1=10; Y1=-0.1; X2=-10",
         "cm.rlgrp line 5: the WINDOW needs X1 below X2 and Y1 below Y2"},
        {"CircleWithoutPointCount", "N=16; ", "",
         "cm.rlgrp line 3: CIRCLE needs N (its number of points) of at least 3"},
        {"PolygonShortOfItsPoints", "XN=2; YN=0.6; ", "",
         "cm.rlgrp line 4: POLYGON gives 3 of its 4 points (XN and YN pairs)"},
        {"PolygonCrossingItself", "XN=3; YN=0.3; XN=3; YN=0.6;", "XN=3; YN=0.6; XN=3; YN=0.3;",
         "cm.rlgrp line 4: the POLYGON's outline crosses itself"},
    };
    const std::string imp =
        "ORLA3D\nLINEARUNITS UM\nNAME G\nFREQUENCY\n1e6 1e9 3\nSOLVER induct:sfem\n"
        "GEOMFILE cm.rlgrp\nSOLUTIONSETTING\nMODE 0\nEND\n";
    {
        const std::string dir = makeTempDir();
        writeFile(dir + "/cm.rlgrp", good);
        writeFile(dir + "/g.imp", imp);
        const ChildResult r = runOrlaRun({"g.imp", "-dm", "-q"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_TRUE(fileExists(dir + "/g.node"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        writeFile(dir + "/cm.rlgrp", replaced(good, c.from, c.to));
        writeFile(dir + "/g.imp", imp);
        const ChildResult r = runOrlaRun({"g.imp", "-dm", "-q"}, dir);
        EXPECT_EQ(r.exitStatus, 255) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(errorText(-1083)), std::string::npos) << r.err;
        EXPECT_FALSE(fileExists(dir + "/g.node"));
    }
}

TEST(OrlaRunInputCheckTest, StripOnATwoLayerStackIsMeshed) {
    // 0.1 + 0.2 mm is not 0.3 mm in binary: the strip's bottom must still meet the layer top
    // (a sliver between them made the mesher refine without end).
    const std::string dir = makeTempDir();
    std::string text =
        withConductors("SIGNAL X1=0 Z1=0.3 X2=0.35 Z2=0.335 SIGMA=5.8e7\n", "INDUCT:SFEM");
    text = replaced(text, "CORE DIEL 0.2 4.2 0.02\n",
                    "TOP DIEL 0.2 4.2 0.02\nBOTTOM DIEL 0.1 4.2 0.02\n");
    writeFile(dir + "/m.imp", text);
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(lcfLastBlock(readFile(dir + "/m.lcf")).size(), 4u);
}

TEST(OrlaRunInputCheckTest, GeometryFileRunsWithoutModelDataEndWithTheirReason) {
    const std::string rlgrp =
        readFile(std::string(ORLA_TEST_DIR) + "/../fuzz/rlgrp/pair_with_plane.rlgrp");
    struct Case {
        const char* name;
        const char* text;
        int code;
    };
    const Case cases[] = {
        // FREQUENCY after GEOMFILE is skipped with the rest of the file: no point to solve.
        {"FrequencyAfterTheGeometryFile",
         "ORLA3D\nLINEARUNITS UM\nNAME G\nGEOMFILE cm.rlgrp\nFREQUENCY\n1e6 1e9 3\n"
         "SOLUTIONSETTING\nMODE 0\nEND\n",
         -1079},
        // The INDUCT half of the SFEM family has no conductors on this road.
        {"FrequencyBeforeTheGeometryFile",
         "ORLA3D\nLINEARUNITS UM\nNAME G\nFREQUENCY\n1e6 1e9 3\nSOLVER induct:sfem\n"
         "GEOMFILE cm.rlgrp\nSOLUTIONSETTING\nMODE 0\nEND\n",
         -1070},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        writeFile(dir + "/cm.rlgrp", rlgrp);
        writeFile(dir + "/g.imp", c.text);
        const ChildResult r = runOrlaRun({"g.imp", "-q"}, dir);
        EXPECT_EQ(r.exitStatus, 255) << r.out << r.err;
        EXPECT_NE(r.err.find(errorText(c.code)), std::string::npos) << r.err;
        EXPECT_FALSE(fileExists(dir + "/g.lcf"));
    }
}

TEST(OrlaRunInputCheckTest, InputInADeepFolderIsRun) {
    std::string dir = makeTempDir();
    // Well beyond the 239 characters a fixed buffer once allowed.
    for (int i = 0; i < 12; ++i) {
        dir += "/a_rather_long_folder_name_" + std::to_string(i);
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    }
    ASSERT_GT(dir.size(), 300u);
    writeFile(dir + "/m.imp", microstrip("1e6 1e10 41", "1e9 1e9 1"));
    const std::string work = makeTempDir();
    const ChildResult r = runOrlaRun({dir + "/m.imp", "-q"}, work);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(fileExists(work + "/m.lcf"));
}

TEST(OrlaRunInputCheckTest, ReadOnlyModelFileIsNotReplaced) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", microstrip("1e6 1e10 41", "1e9 1e9 1"));
    writeFile(dir + "/m.lcf", "kept\n");
    ASSERT_EQ(chmod((dir + "/m.lcf").c_str(), 0444), 0);
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.err.find("Can't open file m.lcf to write"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir + "/m.lcf"), "kept\n");
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"m.imp", "m.lcf", "m.log"}));
}

}  // namespace

namespace {

// Three strips on the microstrip's stack; the third is a signal or a floating conductor.
std::string threeStrips(const char* solver, const char* third) {
    return withConductors(std::string(kStrip) +
                              "SIGNAL X1=0.7 Z1=0.2 X2=1.05 Z2=0.235 SIGMA=5.8e7\n" + third +
                              " X1=1.4 Z1=0.2 X2=1.75 Z2=0.235 SIGMA=5.8e7\n",
                          solver);
}

std::map<std::string, double> solvedBlock(const std::string& text) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", text);
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return lcfLastBlock(readFile(dir + "/m.lcf"));
}

std::string entry(char matrix, int i, int j) {
    return std::string(1, matrix) + std::to_string(i) + "," + std::to_string(j);
}

TEST(OrlaRunFloatTest, FloatingConductorIsReducedOutOfTheModel) {
    for (const char* solver : {"INDUCT:SFEM", "INDUCT:CUBE"}) {
        SCOPED_TRACE(solver);
        const auto full = solvedBlock(threeStrips(solver, "SIGNAL"));
        const auto reduced = solvedBlock(threeStrips(solver, "FLOAT"));
        ASSERT_EQ(full.size(), 36u);
        ASSERT_EQ(reduced.size(), 16u);  // a 2 x 2 model: the float is no port
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 2; ++j) {
                // No net charge on the float: C' = Css - Csf Cff^-1 Cfs, the same for G.
                for (char m : {'C', 'G'}) {
                    const double expected = full.at(entry(m, i, j)) - full.at(entry(m, i, 3)) *
                                                                          full.at(entry(m, 3, j)) /
                                                                          full.at(entry(m, 3, 3));
                    EXPECT_NEAR(reduced.at(entry(m, i, j)), expected,
                                1e-6 * std::fabs(full.at(entry(m, i, i))))
                        << entry(m, i, j);
                }
                // No net current on the float: R and L keep the signals' own entries.
                for (char m : {'R', 'L'})
                    EXPECT_NEAR(reduced.at(entry(m, i, j)), full.at(entry(m, i, j)),
                                1e-7 * std::fabs(full.at(entry(m, i, i))))
                        << entry(m, i, j);
            }
    }
}

}  // namespace

namespace {

std::vector<std::vector<long>> numberRows(const std::string& text) {
    std::vector<std::vector<long>> rows;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        std::vector<long> row;
        for (size_t p = 0; p < line.size();) {
            char* stop = nullptr;
            const double v = std::strtod(line.c_str() + p, &stop);
            if (stop == line.c_str() + p) break;
            row.push_back(static_cast<long>(v));
            p = static_cast<size_t>(stop - line.c_str());
        }
        if (!row.empty()) rows.push_back(row);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return rows;
}

TEST(OrlaRunMeshDisplayTest, SfemWritesItsMeshFilesInsteadOfAModel) {
    const std::string dir = makeTempDir();
    writeFile(
        dir + "/m.imp",
        withConductors(std::string(kStrip) + "SIGNAL X1=0.7 Z1=0.2 X2=1.05 Z2=0.235 SIGMA=5.8e7\n",
                       "INDUCT:SFEM"));
    const ChildResult r = runOrlaRun({"m.imp", "-d", "-q"}, dir);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_FALSE(fileExists(dir + "/m.lcf"));
    const auto nodes = numberRows(readFile(dir + "/m.node"));
    const auto elements = numberRows(readFile(dir + "/m.ele"));
    const auto parts = numberRows(readFile(dir + "/m.part"));
    ASSERT_FALSE(nodes.empty());
    ASSERT_FALSE(elements.empty());
    ASSERT_FALSE(parts.empty());
    // Headers: node count, element count; one row per node and per element.
    const long nodeCount = nodes[0][0], elementCount = elements[0][0];
    EXPECT_GT(nodeCount, 100);
    EXPECT_EQ(static_cast<long>(nodes.size()) - 1, nodeCount);
    EXPECT_EQ(static_cast<long>(elements.size()) - 1, elementCount);
    EXPECT_EQ(parts[0][0], elementCount);
    EXPECT_EQ(static_cast<long>(parts.size()) - 1, elementCount);
    // The default mesh has six-node elements: number, six nodes, region (the header keeps its
    // fixed "3  1").
    for (size_t e = 1; e < elements.size(); ++e) {
        ASSERT_EQ(elements[e].size(), 8u);
        for (size_t k = 1; k <= 6; ++k) {
            EXPECT_GE(elements[e][k], 0);
            EXPECT_LT(elements[e][k], nodeCount);
        }
    }
}

TEST(OrlaRunMeshDisplayTest, CubeHasNoMeshToDisplay) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", withConductors(kStrip));
    const ChildResult r = runOrlaRun({"m.imp", "-d", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.err.find(errorText(-1067)), std::string::npos) << r.err;
}

}  // namespace

// Damaged files found by fuzzing end with their error, with and without the solve: a stack
// with planes but no layer between them (the mesher's outline needs a layer; it wrote past its
// points), and a real-valued setting of 1e72 (the session's integer view of every setting
// overflowed; the sanitizer build checks that the run stays defined). The files keep their
// damage but for the words the reader refuses on their own (a number run into the next key,
// a misspelt key).
TEST(OrlaRunInputCheckTest, DamagedFilesFoundByFuzzingEndWithTheirError) {
    const struct {
        const char* file;
        int code;
    } cases[] = {
        {"stack_without_layers.imp", -2504},
        {"huge_setting.imp", -1070},
    };
    for (const auto& c : cases) {
        const std::string dir = makeTempDir();
        writeFile(dir + "/m.imp", readFile(std::string(ORLA_TEST_DIR) + "/" + c.file));
        for (const char* flag : {"-g", "-q"}) {
            SCOPED_TRACE(std::string(c.file) + " " + flag);
            const ChildResult r = runOrlaRun({"m.imp", flag}, dir);
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.exitStatus, 255) << r.out << r.err;
            EXPECT_NE(r.err.find(errorText(c.code)), std::string::npos) << r.err;
        }
    }
}
