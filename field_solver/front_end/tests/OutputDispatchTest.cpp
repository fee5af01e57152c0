#include "ChildProcess.h"
#include "FamilyOps.h"
#include "LcfWriter.h"
#include "OutputDispatch.h"
#include "PostProcess.h"
#include "SessionOps.h"
#include "TwoFrequencyFlow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

// The matrices come from allocRlgcResult, so they have to go back through freeRlgcResult; the
// default deleter would call delete on them.
struct HolderDeleter {
    void operator()(RlgcResult* r) const { freeRlgcResult(r); }
};
using Holder = std::unique_ptr<RlgcResult, HolderDeleter>;

// Gives an n x n holder that frees itself at the end of the test, also when an ASSERT returns
// early.
Holder makeHolder(int n) {
    RlgcResult* r = nullptr;
    allocRlgcResult(n, &r);
    return Holder(r);
}

// Writes through a tmpfile and returns the text.
template <typename Write>
std::string captured(Write write) {
    // One stream is both written and read, so it has to be flushed and rewound between the two.
    // The callback must leave it open, because it is read and closed here.
    FILE* f = std::tmpfile();
    write(f);
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    std::fclose(f);
    return text;
}

// L and C go in unsymmetric on purpose: the writer averages each mirrored pair in the holder
// itself, so C 2 and 4 become 3, and L 0.5 and 0.7 become 0.6. The second call therefore starts
// from matrices that are already symmetric. The closing "end" comes from the test, since
// writeLcfFile writes blocks and does not finish the file.
TEST(LcfWriterTest, TwoConductorFileMatchesTheHandBuiltLayout) {
    Holder h = makeHolder(2);
    const double L[2][2] = {{2.5, 0.5}, {0.7, 2.5}};
    const double C[2][2] = {{1, 2}, {4, 1.5}};
    const double R[2][2] = {{0.1, -0.02}, {0.02, 0.1}};
    const double G[2][2] = {{1e-12, 0}, {0, 2e-12}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            h->L[i][j] = L[i][j];
            h->C[i][j] = C[i][j];
            h->R[i][j] = R[i][j];
            h->G[i][j] = G[i][j];
        }
    ModelSettings m{};
    std::strcpy(m.model, "PAIR");
    std::strcpy(m.solver, "INDUCT:SFEM");  // never warns about the line length
    m.ADDZEROFREQ = 1;
    gSolverFamily = kFamilyInduct;
    const std::string text = captured([&](FILE* f) {
        ASSERT_EQ(writeLcfFile(h.get(), &m, f, 1.0, 0), 0);
        ASSERT_EQ(writeLcfFile(h.get(), &m, f, 1e9, 1), 0);
        std::fprintf(f, "end\n");
    });
    EXPECT_EQ(text, readFile(std::string(ORLA_TEST_DIR) + "/lcf_two_conductors.lcf"));
    // The holder is left symmetric; G is not touched.
    EXPECT_DOUBLE_EQ(h->C[1][0], 3.0);
    EXPECT_DOUBLE_EQ(h->L[0][1], 0.6);
    EXPECT_DOUBLE_EQ(h->G[1][1], 2e-12);
}

// For the other family used here, INDUCT, the stored G is per hertz and is multiplied by the
// frequency on output, which would give 1e-3 at 1 GHz. The FDEV value is printed as stored, 1e-12.
TEST(LcfWriterTest, FdevConductanceIsPrintedWithoutTheFrequency) {
    Holder h = makeHolder(1);
    h->G[0][0] = 1e-12;
    ModelSettings m{};
    gSolverFamily = kFamilyFdev;
    const std::string text = captured([&](FILE* f) { writeLcfFile(h.get(), &m, f, 1e9, 1); });
    // The family is process-wide, and the next writer test does not set it, so it is put back
    // before the check.
    gSolverFamily = kFamilyInduct;
    EXPECT_NE(text.find("G1,1=   1.00000000e-12  \n"), std::string::npos) << text;
}

// The limit is ten times the larger side of the cross-section: 300 um wide against 20 um high
// gives 3000 um. The line length is held in microns while the conductor's sides are in metres, so
// the writer has to bring them to one unit.
TEST(LcfWriterTest, ShortLineWarningOnlyForTheBoxSolvers) {
    struct Case {
        const char* solver;
        double lineLengthMicrons;
        bool warns;
    };
    // A 300 um wide conductor: the line must be longer than 3000 um.
    const Case cases[] = {{"INDUCT:CUBE", 1000, true},
                          {"INDUCT:CUBE", 5000, false},
                          {"INDUCT:DRANVEX", 1000, true},
                          {"INDUCT:SFEM", 1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.solver) + " " + std::to_string(c.lineLengthMicrons));
        SessionRoot root{};
        StackRecord stack{};
        stack.lineLength = c.lineLengthMicrons;
        ConductorRecord conductor{};
        conductor.width = 300e-6;
        conductor.height = 20e-6;
        ConductorNode node{&conductor, nullptr};
        root.stack = &stack;
        root.conductors = &node;
        gSessionRoot = &root;
        Holder h = makeHolder(1);
        ModelSettings m{};
        std::strcpy(m.solver, c.solver);
        const std::string text = captured([&](FILE* f) { writeLcfFile(h.get(), &m, f, 1.0, 0); });
        // The root, stack and conductor live on this iteration's stack, so the global is cleared
        // before they disappear.
        gSessionRoot = nullptr;
        const char* warning =
            "* WARNING:Length of cross section should be > 3000.000000 micron for accurate "
            "results\n\n";
        EXPECT_EQ(text.find(warning) != std::string::npos, c.warns) << text;
    }
}

// The extent spans the gaps between conductors and is returned in microns from sides in metres. In
// x the pair reaches 150 + 50 = 200, in z 400 + 35 = 435. Starting at the second node leaves one
// conductor, whose 50 um width beats its 35 um height.
TEST(LcfWriterTest, CrossSectionExtentIsTheLargerSideOfAllConductors) {
    ConductorRecord a{}, b{};
    a.originX = 0, a.width = 100e-6, a.originZ = 0, a.height = 10e-6;
    b.originX = 150e-6, b.width = 50e-6, b.originZ = 400e-6, b.height = 35e-6;
    ConductorNode second{&b, nullptr};
    ConductorNode first{&a, &second};
    EXPECT_NEAR(crossSectionExtent(&first), 435.0, 1e-9);  // z 0..435 beats x 0..200
    EXPECT_NEAR(crossSectionExtent(&second), 50.0, 1e-9);
}

// Linear points are evenly spaced with both ends included; logarithmic ones keep a constant ratio,
// 1e4 for three points from 1 to 1e8. A logarithmic sweep cannot start at zero, so 0 is raised to
// 1 Hz. A single linear point ignores the end, and a count of zero is valid and gives an empty
// list.
TEST(SweepTest, PointsOfLinearAndLogarithmicSweeps) {
    struct Case {
        const char* name;
        int n;
        double b, e;
        const char* scale;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"FourPointLog", 4, 1e6, 1e9, "LOG", {1e6, 1e7, 1e8, 1e9}},
        {"LogFromZeroStartsAtOneHertz", 3, 0, 1e8, "DEC", {1, 1e4, 1e8}},
        {"LinearOnePointIsTheStart", 1, 5e6, 9e6, "LIN", {5e6}},
        {"Linear", 3, 0, 2e9, "LINEAR", {0, 1e9, 2e9}},
        {"NoPoints", 0, 1e6, 1e9, "LOG", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> points;
        ASSERT_EQ(sweepFrequencies(c.n, c.b, c.e, c.scale, &points), 0);
        ASSERT_EQ(points.size(), c.expected.size());
        for (size_t i = 0; i < points.size(); ++i) EXPECT_DOUBLE_EQ(points[i], c.expected[i]);
    }
    std::vector<double> tenPoints;
    ASSERT_EQ(sweepFrequencies(10, 0, 1e9, "LOG", &tenPoints), 0);
    EXPECT_DOUBLE_EQ(tenPoints.front(), 1.0);
    // Nine steps of ratio 10 lead from 1 to 1e9, and rounding may build up over them, so the last
    // point gets a tolerance a little wider than EXPECT_DOUBLE_EQ allows.
    EXPECT_NEAR(tenPoints.back(), 1e9, 1e-6);
}

TEST(SweepTest, ValuesNoSweepCanUseAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int n;
        double b, e;
    };
    const Case cases[] = {{4, 1e6, inf},  {4, nan, 1e9}, {4, -1, 1e9},
                          {4, 1e6, -1e9}, {4, 1e6, 0},   {-1, 1e6, 1e9}};
    for (const Case& c : cases) {
        // The vector starts with an entry so that the check below proves a refusal empties it, and
        // a caller cannot go on with points from an earlier sweep.
        std::vector<double> points{1.0};
        EXPECT_EQ(sweepFrequencies(c.n, c.b, c.e, "LOG", &points), -1079)
            << c.n << " " << c.b << " " << c.e;
        EXPECT_TRUE(points.empty());
        EXPECT_EQ(sweepFrequencies(c.n, c.b, c.e, "LIN", &points), -1079);
    }
}

// A family whose solve records the frequency it saw and fills a 1 x 1 holder from it.
std::vector<double> gSolvedAt;
// When not zero, recordingSolve returns this code before it records a frequency or touches the
// holder, so gSolvedAt stays empty on a failing run.
int gSolveFailure = 0;
// The frequency does not come as an argument: the dispatcher writes each sweep point into
// settings->freqBeg before the solve, and it is read from there. R grows with its square root,
// 1e-3 at 1 MHz and 3.16e-2 at 1 GHz, so a block written with another point's values shows up in
// the file.
int recordingSolve(RlgcResult* h, int mode) {
    if (gSolveFailure != 0) return gSolveFailure;
    gSolvedAt.push_back(gSessionRoot->settings->freqBeg);
    // Matrices are allocated only while the holder is empty, so a holder passed in again at the
    // next point keeps its arrays and just gets new values.
    if (h->count == 0) {
        allocSquareMatrix(1, &h->R);
        allocSquareMatrix(1, &h->L);
        allocSquareMatrix(1, &h->G);
        allocSquareMatrix(1, &h->C);
        h->count = 1;
    }
    h->L[0][0] = 3.0;
    h->C[0][0] = 1.0;
    h->R[0][0] = 1e-6 * std::sqrt(gSessionRoot->settings->freqBeg);
    h->G[0][0] = 1e-13;
    // The sweep calls this family with mode 3; any other mode fails the run, so the tests also pin
    // the mode the dispatcher passes.
    return mode == 3 ? 0 : -1;
}

// Gives each test a fresh folder, a one-conductor session with four points from 1 MHz to 1 GHz,
// and recordingSolve as the INDUCT solve. The defaults are set before the test's own values, which
// they could otherwise overwrite. Root and settings are allocated C style to match the free calls
// in TearDown, which also resets the family table, so a test may install other solves without
// undoing it.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        gSolvedAt.clear();
        gSolveFailure = 0;
        gSolverFamily = kFamilyInduct;
        FamilyOps ops{};
        ops.solve = recordingSolve;
        setFamilyOps(kFamilyInduct, ops);
        dir_ = makeTempDir();
        gSessionRoot = static_cast<SessionRoot*>(checkedCalloc(1, sizeof(SessionRoot)));
        gSessionRoot->settings =
            static_cast<ModelSettings*>(checkedCalloc(1, sizeof(ModelSettings)));
        setRootDefaults(gSessionRoot->settings);
        ModelSettings* r = gSessionRoot->settings;
        std::strcpy(r->model, "ONE");
        std::strcpy(r->solver, "INDUCT:SFEM");
        std::snprintf(r->rlgcfile, sizeof r->rlgcfile, "%s/one.lcf", dir_.c_str());
        r->numFreq = 4;
        r->freqBeg = 1e6;
        r->freqEnd = 1e9;
    }
    void TearDown() override {
        std::free(gSessionRoot->settings);
        std::free(gSessionRoot);
        gSessionRoot = nullptr;
        resetFamilyOps();
    }
    std::string dir_;
};

TEST_F(DispatchTest, LogSweepSolvesAtEveryPointAndWritesOneBlockEach) {
    ASSERT_EQ(runModelAndWrite(nullptr, kOutputLcf), 0);
    const std::vector<double> expected = {1e6, 1e7, 1e8, 1e9};
    ASSERT_EQ(gSolvedAt.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(gSolvedAt[i], expected[i]);
    const std::string lcf = readFile(dir_ + "/one.lcf");
    for (const char* block :
         {"freq=  1.000000e+06\n\nL1,1=   3.00000000e+00  \nC1,1=   1.00000000e+00  \n"
          "R1,1=   1.00000000e-03  \nG1,1=   1.00000000e-07  \n\n",
          "freq=  1.000000e+09\n\nL1,1=   3.00000000e+00  \nC1,1=   1.00000000e+00  \n"
          "R1,1=   3.16227766e-02  \nG1,1=   1.00000000e-04  \n\nend\n"})
        EXPECT_NE(lcf.find(block), std::string::npos) << lcf;
    EXPECT_EQ(lcf.find("model=\"ONE\""), lcf.rfind("model=\"ONE\""));  // header once
    EXPECT_STREQ(gSessionRoot->settings->freqScale, "LOG");
    // The sweep uses freqBeg as its current point and does not restore it, so code that needs the
    // start frequency after a run has to keep its own copy.
    EXPECT_DOUBLE_EQ(gSessionRoot->settings->freqBeg, 1e9);  // the last point stays
    EXPECT_STREQ(gSessionRoot->settings->CIRCUITTYPE, "TLINE");
}

// Each request is refused before anything is solved, which the empty gSolvedAt shows. Circuit and
// mode are both set again for each case, because the settings are shared by the whole loop.
TEST_F(DispatchTest, RequestsTheRoadCannotServeEndWithTheirCodes) {
    struct Case {
        const char* name;
        const char* circuit;
        int mode;
        int kind;
        int code;
    };
    const Case cases[] = {{"LcfWithRcCircuit", "RC", 0, kOutputLcf, -1033},
                          {"LcfWithRlcCircuit", "RLC", 0, kOutputLcf, -1033},
                          {"RlcModeZeroWithoutHolder", "NONE", 0, kOutputRlc, -1073},
                          {"CallerKindWithoutHolder", "NONE", 0, kOutputCallerRl, -1002},
                          {"UnknownKind", "NONE", 0, 9, -1066}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(gSessionRoot->settings->CIRCUITTYPE, c.circuit);
        gSessionRoot->settings->mode = c.mode;
        EXPECT_EQ(runModelAndWrite(nullptr, c.kind), c.code);
        EXPECT_TRUE(gSolvedAt.empty());
    }
    // The same LCF request with a circuit of NONE is refused for this family by a code of its own.
    // SetUp puts the family back for the next test.
    gSolverFamily = kFamilyEfem;
    std::strcpy(gSessionRoot->settings->CIRCUITTYPE, "NONE");
    EXPECT_EQ(runModelAndWrite(nullptr, kOutputLcf), -1067);
}

TEST_F(DispatchTest, FailingSolveAndBadSweepValuesAreReturned) {
    gSolveFailure = -1060;
    EXPECT_EQ(runModelAndWrite(nullptr, kOutputLcf), -1060);
    gSolveFailure = 0;
    gSessionRoot->settings->freqEnd =
        std::numeric_limits<double>::infinity();  // "1e999" in the input
    EXPECT_EQ(runModelAndWrite(nullptr, kOutputLcf), -1079);
    EXPECT_TRUE(gSolvedAt.empty());
}

TEST_F(DispatchTest, UnwritableModelFileIsRefused) {
    // The folders in this path do not exist, and opening a file for writing does not create them.
    std::snprintf(gSessionRoot->settings->rlgcfile, kOrlaTextSize, "%s/no/such/dir/one.lcf",
                  dir_.c_str());
    EXPECT_EQ(runModelAndWrite(nullptr, kOutputLcf), -1052);
}

// The four-point sweep gives a table of three rows, starting at 1e7 instead of 1e6. Values are
// turned from per centimetre to per metre: L of 3 nH/cm is printed as 3 x 1e-9 x 100 = 3e-7.
TEST_F(DispatchTest, TabSweepWritesEveryPointAfterTheFirst) {
    std::snprintf(gSessionRoot->settings->rlgcfile, kOrlaTextSize, "%s/one.tab", dir_.c_str());
    ASSERT_EQ(runModelAndWrite(nullptr, kOutputTab), 0);
    const std::string tab = readFile(dir_ + "/one.tab");
    // An rfind limited to position 0 matches only at the start, so this checks that the file
    // begins with the banner.
    EXPECT_EQ(tab.rfind("*\n* TAB file generated by ORLA v19.1.0\n* \n\n", 0), 0u);
    EXPECT_NE(tab.find(".model ONE w modeltype=table n=1\n"), std::string::npos) << tab;
    EXPECT_NE(tab.find("+ data=3\n+ 1.000000e+07 \n+    3.00000000e-07 \n"), std::string::npos)
        << tab;
    // G at 1 GHz: 1e-13 S/cm per Hz x 100 x 1e9.
    EXPECT_NE(tab.find("+ 1.000000e+09 \n+    1.00000000e-02 \n\n"), std::string::npos) << tab;
}

// The modal files are written beside the model file and take their names from it, one.lcf giving
// one.s2p and one.Zc. The reference impedance of 50 shows up in the option line.
TEST_F(DispatchTest, SweepWritesOneTouchstoneLinePerPoint) {
    ModelSettings* r = gSessionRoot->settings;
    r->FDFILEOUTPUT = 5;
    r->FDFILETLLENGTH = 0.1;
    r->FDFILEREFIMP = 50;
    ASSERT_EQ(runModelAndWrite(nullptr, kOutputLcf), 0);
    const std::string s2p = readFile(dir_ + "/one.s2p");
    EXPECT_NE(s2p.find("# Hz S RI R 50\n\n"), std::string::npos) << s2p;
    size_t lines = 0;
    // Data lines are recognised by their four-space indent, so four hits mean one line for each
    // sweep point.
    for (size_t at = s2p.find("\n    "); at != std::string::npos; at = s2p.find("\n    ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 4u) << s2p;
    EXPECT_NE(readFile(dir_ + "/one.Zc").find("Zc matrix ="), std::string::npos);
}

TEST_F(DispatchTest, FailedSweepLeavesNoModalFiles) {
    ModelSettings* r = gSessionRoot->settings;
    r->FDFILEOUTPUT = 1;
    gSolveFailure = -1060;
    EXPECT_EQ(runModelAndWrite(nullptr, kOutputLcf), -1060);
    // Neither the modal files nor the model file, finished or temporary.
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
    // The solve would now succeed, but this output asks for a line length and has zero, so the run
    // ends before the first solve.
    gSolveFailure = 0;
    r->FDFILEOUTPUT = 3;
    r->FDFILETLLENGTH = 0;
    EXPECT_EQ(runModelAndWrite(nullptr, kOutputLcf), -2601);
    EXPECT_TRUE(gSolvedAt.empty());
}

// The SFEM family's point: the FEM engine's C and G (the only matrices it allocates), then
// the INDUCT solve's R and L into the same holder.
double gSfemSelf[2] = {1.25, 1.5};
// Leaves R and L unallocated, so the holder it hands on is half filled and the INDUCT solve has to
// add the rest. C and G are allocated once and reused when the same holder comes back at a later
// point.
int sfemCapacitanceStandIn(RlgcResult* h, int mode) {
    if (mode != 3) return -1;
    if (h->C == nullptr && h->G == nullptr) {
        allocSquareMatrix(2, &h->C);
        allocSquareMatrix(2, &h->G);
    }
    h->count = 2;
    h->C[0][0] = gSfemSelf[0];
    h->C[1][1] = gSfemSelf[1];
    h->C[0][1] = h->C[1][0] = -0.25;
    return 0;
}
int inductRlStandIn(RlgcResult* h, int mode) {
    if (mode == 5) return 0;  // the memory measure before the sweep: it fits
    if (mode != 0) return -1;
    ensureResultHolder(h, 2);
    h->L[0][0] = h->L[1][1] = 3.0;
    h->R[0][0] = h->R[1][1] = 0.5;
    return 0;
}

TEST_F(DispatchTest, SfemPointKeepsTheCapacitanceUnderTheInductResistanceAndInductance) {
    gSolverFamily = kFamilySfem;
    FamilyOps sfem{}, induct{};
    sfem.solve = sfemCapacitanceStandIn;
    induct.solve = inductRlStandIn;
    setFamilyOps(kFamilySfem, sfem);
    setFamilyOps(kFamilyInduct, induct);
    // The fixture does not reset these self capacitances, so each test that uses them sets its
    // own.
    gSfemSelf[0] = 1.25;
    gSfemSelf[1] = 1.5;
    ASSERT_EQ(runModelAndWrite(nullptr, kOutputLcf), 0);
    const std::string lcf = readFile(dir_ + "/one.lcf");
    EXPECT_NE(lcf.find("C1,1=   1.25000000e+00  C1,2=  -2.50000000e-01"), std::string::npos) << lcf;
    EXPECT_NE(lcf.find("L1,1=   3.00000000e+00"), std::string::npos) << lcf;
}

// A self capacitance must be finite and above zero. Zero and a negative value are caught by their
// sign, but NaN compares false with everything and infinity passes a sign test, so both have cases
// of their own. The message counts conductors from 1: a bad c22 names conductor 2.
TEST_F(DispatchTest, SfemPointWithoutCapacitanceEndsTheRun) {
    gSolverFamily = kFamilySfem;
    FamilyOps sfem{}, induct{};
    sfem.solve = sfemCapacitanceStandIn;
    induct.solve = inductRlStandIn;
    setFamilyOps(kFamilySfem, sfem);
    setFamilyOps(kFamilyInduct, induct);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double c11, c22;
        const char* message;
    };
    const Case cases[] = {{0.0, 1.5, "-E- SFEM gave no capacitance for conductor 1\n"},
                          {-1.0, 1.5, "-E- SFEM gave no capacitance for conductor 1\n"},
                          {nan, 1.5, "-E- SFEM gave no capacitance for conductor 1\n"},
                          {1.25, inf, "-E- SFEM gave no capacitance for conductor 2\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        gSfemSelf[0] = c.c11;
        gSfemSelf[1] = c.c22;
        testing::internal::CaptureStderr();
        EXPECT_EQ(runModelAndWrite(nullptr, kOutputLcf), -1060);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        // The run stops at the first point: no frequency block is written.
        EXPECT_EQ(readFile(dir_ + "/one.lcf").find("freq="), std::string::npos);
    }
}

// The caller's roads of the INDUCT family, the RLC point at MODE 0 and R and L alone, which no
// command line reaches: a trapezoid with slanted sides takes its outline's filaments there too,
// as on the sweeps. The bars give R 1 and L 2, the filaments R f/1e9 and L 5.
int barsStandIn(RlgcResult* h, int mode) {
    // Other modes fail, so the caller's roads must ask for the solve with mode 0 or 2.
    if (mode != 0 && mode != 2) return -1;
    ensureResultHolder(h, 1);
    h->R[0][0] = 1.0;
    h->L[0][0] = 2.0;
    h->C[0][0] = 3.0;
    return 0;
}
// Replaces R and L and leaves C alone, so the C of 3 from the bars must still be in the holder
// afterwards.
int outlineStandIn(RlgcResult* h, double frequency) {
    ensureResultHolder(h, 1);
    h->R[0][0] = frequency * 1e-9;
    h->L[0][0] = 5.0;
    return 0;
}

TEST_F(DispatchTest, CallerRoadsGiveASlantedTrapezoidItsOutlinesResistanceAndInductance) {
    FamilyOps induct{};
    induct.solve = barsStandIn;
    setFamilyOps(kFamilyInduct, induct);
    // The current hooks are copied and one of them replaced, so the other writers stay as they
    // were. The fixture does not reset these hooks, which is why the test does so at its end.
    LineModelWriters writers = currentLineModelWriters();
    writers.qstVolume = outlineStandIn;
    setLineModelWriters(writers);
    ConductorRecord trapezoid{};
    std::strcpy(trapezoid.shape, "TRAPEZOIDAL");
    trapezoid.width = 200e-6;
    trapezoid.height = 35e-6;
    ConductorNode node{};
    node.conductor = &trapezoid;
    gSessionRoot->conductors = &node;
    gSessionRoot->settings->mode = 0;
    struct Case {
        double topOffset, topWidth;  // m
        double r, l;
    };
    // The first shape has a 100 um top set in by 50 um over a 200 um base, so both sides slant and
    // the outline's values apply: R = 1e6 x 1e-9 = 1e-3 and L 5. In the second the top is as wide
    // as the base with no offset, a plain rectangle, and the bars' 1 and 2 stay.
    const Case cases[] = {{50e-6, 100e-6, 1e-3, 5.0}, {0, 200e-6, 1.0, 2.0}};
    for (const Case& c : cases) {
        trapezoid.topOffset = c.topOffset;
        trapezoid.topWidth = c.topWidth;
        for (const int kind : {kOutputRlc, kOutputCallerRl}) {
            SCOPED_TRACE(std::to_string(kind) + (c.topOffset > 0 ? " slanted" : " upright"));
            Holder h = makeHolder(1);
            ASSERT_EQ(runModelAndWrite(h.get(), kind), 0);
            EXPECT_DOUBLE_EQ(h->R[0][0], c.r);
            EXPECT_DOUBLE_EQ(h->L[0][0], c.l);
            EXPECT_DOUBLE_EQ(h->C[0][0], 3.0);
        }
    }
    // The node is a local of this test, so the session must not keep pointing at it.
    gSessionRoot->conductors = nullptr;
    resetLineModelWriters();
}

// TMPDIR is set only while the path is made, so the clean-up has to remember the folder it created
// and cannot work it out again from the environment. A file of the same name one level up must
// survive.
TEST(TemporaryFilesTest, OnlyTheRunsOwnFolderIsCleaned) {
    const std::string dir = makeTempDir();
    setenv("TMPDIR", dir.c_str(), 1);
    unsetenv("ORLA_KEEP_TEMPORARY_FILES");
    const std::string path = runTemporaryPath("ses.tmp");
    unsetenv("TMPDIR");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind(dir + "/orlaRun.", 0), 0u) << path;
    writeFile(path, "x");
    writeFile(dir + "/ses.tmp", "someone else's");
    removeTemporaryFiles();
    EXPECT_FALSE(fileExists(path));
    EXPECT_TRUE(fileExists(dir + "/ses.tmp"));
}

// The function changes the holder as well as warning: negative off-diagonal entries become zero
// without a message. By size alone -0.2 would be large, 0.2 x 100 = 20 against 1.5, so only
// positive entries count for the warning.
TEST(PostProcessTest, NegativeOffDiagonalResistanceIsZeroedAndLargeOnesWarned) {
    Holder h = makeHolder(2);
    h->R[0][0] = h->R[1][1] = 1.5;
    h->R[1][0] = h->R[0][1] = -0.2;
    testing::internal::CaptureStderr();
    warnLargeOffDiagonalR(h.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(h->R[1][0], 0.0);
    EXPECT_EQ(h->R[0][1], 0.0);
    h->R[1][0] = 0.02;  // 0.02 x 100 > 1.5
    testing::internal::CaptureStderr();
    warnLargeOffDiagonalR(h.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ORLA warning: Detected large off-diagonal in R\n");
}

// A passive line has positive R and a positive definite L; the check names the matrix.
TEST(PostProcessTest, UnphysicalResistanceOrInductanceIsRefusedNamingTheMatrix) {
    struct Case {
        const char* name;
        double r11, l11, l12;
        const char* message;  // empty: physical
    };
    // For two equal selves of 3 the mutual term may come close to 3 but not pass it: 2.9 is
    // accepted, while 3.5 makes the determinant 9 - 12.25 negative. An empty message marks the
    // case that must pass.
    const Case cases[] = {
        {"Coupled", 0.3, 3.0, 2.9, ""},
        {"NegativeSelfInductance", 0.3, -1.5, 0.5,
         "the inductance matrix at 1e+09 Hz is not "
         "positive (L1,1 = -1.5)"},
        // The mutual term breaks it, not the self term where the factorisation stops.
        {"MutualAboveTheSelves", 0.3, 3.0, 3.5,
         "the inductance matrix at 1e+09 Hz is not positive definite (L1,2 = 3.5 is larger "
         "than the geometric mean of L1,1 = 3 and L2,2 = 3, 3)"},
        {"NegativeResistance", -0.1, 3.0, 1.0,
         "the resistance matrix at 1e+09 Hz is not "
         "positive (R1,1 = -0.1)"},
        {"NotANumber", 0.3, std::nan(""), 1.0, "is not positive (L1,1 = nan)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Holder h = makeHolder(2);
        h->R[0][0] = c.r11;
        h->R[1][1] = 0.3;
        // With a self term of 0.3 the determinant 0.09 - 0.25 is negative, and the Coupled case
        // still has to pass. R is thus held to positive self terms only, while L has to be
        // positive definite.
        h->R[0][1] = h->R[1][0] = -0.5;  // negative mutual resistance is physical
        h->L[0][0] = c.l11;
        h->L[1][1] = 3.0;
        h->L[0][1] = h->L[1][0] = c.l12;
        std::string message;
        const int rc = checkPhysicalRL(h.get(), 1e9, &message);
        if (c.message[0] == '\0') {
            EXPECT_EQ(rc, 0) << message;
        } else {
            EXPECT_EQ(rc, -1060);
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

// In a larger matrix the entry named is the coupling that breaks it, wherever it stands; with
// advice set, the refusal ends with it instead of the general hint.
TEST(PostProcessTest, UnphysicalInductanceNamesTheBreakingCouplingAndTheAdvice) {
    Holder h = makeHolder(3);
    const double l[3][3] = {{3, 0.1, 3.5}, {0.1, 3, 0.2}, {3.5, 0.2, 3}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            h->L[i][j] = l[i][j];
            // R is kept plainly acceptable so that the refusal can only come from L.
            h->R[i][j] = i == j ? 0.3 : 0.0;
        }
    std::string message;
    EXPECT_EQ(checkPhysicalRL(h.get(), 1e9, &message), -1060);
    EXPECT_NE(message.find("(L1,3 = 3.5 is larger than the geometric mean of L1,1 = 3 and L3,3 "
                           "= 3, 3); the line is likely too short for its cross-section (LENGTH)"),
              std::string::npos)
        << message;
    // Three couplings each below the selves' mean that together break it.
    const double m[3][3] = {{1, 0.9, -0.9}, {0.9, 1, 0.9}, {-0.9, 0.9, 1}};
    // The first two rows alone are fine, 1 - 0.81 = 0.19, but the whole determinant is 1 - 1.458 -
    // 2.43 = -2.888. No single coupling exceeds its mean here, so the message names the largest
    // one and words it differently; among the equal sizes it picks L1,3.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) h->L[i][j] = m[i][j];
    setLineLengthAdvice([] { return std::string("line 17: LENGTH 0.1 MM is too short"); });
    EXPECT_EQ(checkPhysicalRL(h.get(), 1e9, &message), -1060);
    // The advice is process-wide, so it is removed before the checks, or later refusals would
    // carry this test's text.
    setLineLengthAdvice(nullptr);
    EXPECT_NE(message.find("(L1,3 = -0.9, the largest coupling of its rows, against the "
                           "geometric mean of L1,1 = 1 and L3,3 = 1, 1); line 17: LENGTH 0.1 MM "
                           "is too short\n"),
              std::string::npos)
        << message;
}

TEST(PostProcessTest, EliminatingTheLastRowIsTheSchurComplement) {
    // [[4 1 2] [1 3 0] [2 0 5]] without row 3: a - b b^T / 5 = [[3.2 1] [1 3]].
    double** c = nullptr;
    allocSquareMatrix(3, &c);
    const double m[3][3] = {{4, 1, 2}, {1, 3, 0}, {2, 0, 5}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = m[i][j];
    eliminateRows(&c, 2, 3);
    EXPECT_NEAR(c[0][0], 3.2, 1e-12);
    EXPECT_NEAR(c[0][1], 1.0, 1e-12);
    EXPECT_NEAR(c[1][0], 1.0, 1e-12);
    EXPECT_NEAR(c[1][1], 3.0, 1e-12);
    // Elimination leaves two rows of the three, so the array is freed with the new count. The
    // function takes the address of the array, and only the pointer it leaves in c is used
    // afterwards.
    freeRows(2, c);
    // A pivot below 1e-30 leaves the rest unchanged and only shrinks.
    allocSquareMatrix(3, &c);
    // The pivot c[2][2] is not set and counts on allocSquareMatrix giving zeros. Dividing by it
    // would ruin the 7, so the row is dropped without the correction.
    c[0][0] = 7;
    c[2][0] = c[0][2] = 1;
    eliminateRows(&c, 2, 3);
    EXPECT_EQ(c[0][0], 7.0);
    freeRows(2, c);
}

}  // namespace

namespace {

// Three conductors in groups 1..3; the settings' firstFloat names conductor index `first`.
struct FloatRoot {
    // The nodes point into these arrays and the global session points at root, so an object must
    // stay where it was built; a copy would still refer to the first one. Conductor indexes count
    // from 0 and groups from 1, so index 2 is normally in group 3.
    ConductorRecord c[3] = {};
    ConductorNode n[3] = {};
    ModelSettings settings{};
    SessionRoot root{};
    explicit FloatRoot(int first, int groupOfThird = 3) {
        for (int i = 0; i < 3; ++i) {
            c[i].index = i;
            c[i].groupID = static_cast<int16_t>(i + 1);
            n[i].conductor = &c[i];
            n[i].next = i < 2 ? &n[i + 1] : nullptr;
        }
        c[2].groupID = static_cast<int16_t>(groupOfThird);
        settings.firstFloat = first;
        root.settings = &settings;
        root.conductors = &n[0];
        gSessionRoot = &root;
    }
    ~FloatRoot() { gSessionRoot = nullptr; }
};

// The float at index 2 is in group 3, so that group is eliminated from C and G and two conductors
// remain. G has no coupling to it and keeps its 2.
TEST(PostProcessTest, FloatingGroupsAreReducedFromCAndG) {
    FloatRoot root(2);
    EXPECT_EQ(firstFloatGroup(), 3);
    Holder h = makeHolder(3);
    for (int i = 0; i < 3; ++i) h->C[i][i] = h->G[i][i] = 2.0;
    h->C[0][2] = h->C[2][0] = 1.0;
    ASSERT_EQ(reduceFloatingConductors(h.get()), 0);
    EXPECT_EQ(h->count, 2);
    EXPECT_NEAR(h->C[0][0], 1.5, 1e-12);  // 2 - 1 x 1 / 2
    EXPECT_NEAR(h->G[1][1], 2.0, 1e-12);
}

// A float that matches no conductor, or whose group is beyond the holder's size, is an error, and
// the holder keeps its three conductors. A firstFloat of 0 means that no reduction is wanted and
// succeeds without doing anything.
TEST(PostProcessTest, FloatingReductionWithoutFloatsIsRefused) {
    {
        FloatRoot root(2, 4);  // the float's group lies beyond the three groups
        Holder h = makeHolder(3);
        testing::internal::CaptureStdout();
        EXPECT_EQ(reduceFloatingConductors(h.get()), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Floating reduction requested with no floats\n");
        EXPECT_EQ(h->count, 3);
    }
    FloatRoot none(7);  // no conductor has index 7
    EXPECT_EQ(firstFloatGroup(), 0);
    Holder h = makeHolder(3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(reduceFloatingConductors(h.get()), -1);
    testing::internal::GetCapturedStdout();
    // This root takes over the global session while the previous one is still alive; the last one
    // built is the one in use. The holder still has its full size, because the call before it was
    // refused.
    FloatRoot off(0);
    EXPECT_EQ(reduceFloatingConductors(h.get()), 0);  // nothing asked
}

}  // namespace
