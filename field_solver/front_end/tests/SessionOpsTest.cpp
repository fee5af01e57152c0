/*
 * Drives the session layer and the whole command-line run with fake solver families in place of
 * real ones. Each fake writes its calls into gCalls, so tests can check which family was reached,
 * in what order and with which text. A session is created first, then given its settings, which
 * select the family, and after that the stack and the conductors. The later tests run orlaRunMain
 * on a small geometry file in a child process and inspect its output, log and result files.
 */
#include "ChildProcess.h"
#include "CommandLine.h"
#include "FamilyOps.h"
#include "ImpTokenStream.h"
#include "ModelDataLog.h"
#include "OrlaRun.h"
#include "SessionOps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shared by the three fakes, so one list shows the order of calls across families. SetUp empties
// it for each fixture test.
std::vector<std::string> gCalls;
// Its address serves as a non-null handle for create. Nothing reads the value, and release leaves
// it alone.
int gHandleStore = 0;

// The family number is a template parameter, so each family gets its own set of static functions
// without any per-object state. The number prefixes each logged call, for example "1:stack", and
// must equal the kFamily constant the row is installed under.
template <int F>
struct Fake {
    static std::string tag(const char* what) { return std::to_string(F) + ":" + what; }
    static int create(void** handle, const char* name) {
        gCalls.push_back(tag("create:") + name);
        *handle = &gHandleStore;
        return 0;
    }
    static int release(void*) {
        gCalls.push_back(tag("release"));
        return 0;
    }
    static int setParameters(ModelSettings* m) {
        gCalls.push_back(tag("parameters:") + m->solver);
        // Families merge the run's settings into the root's, as the INDUCT family does.
        return copySettings(m, gSessionRoot->settings);
    }
    // Installs a copy of the stack in the root, as the real families do.
    static int setStack(StackRecord* stack) {
        gCalls.push_back(tag("stack"));
        // Only the first call installs anything. When a stack passes through two families, the
        // second one just logs its call and leaves the root's copy in place. The root record must
        // exist before copyStackToRoot is called, and the layers and back plane are copied here by
        // hand.
        if (gSessionRoot->stack == nullptr) {
            gSessionRoot->stack = static_cast<StackRecord*>(checkedCalloc(1, sizeof(StackRecord)));
            *gSessionRoot->stack = StackRecord{};
            gSessionRoot->stack->layerCount = stack->layerCount;
            gSessionRoot->stack->layers = static_cast<LayerRecord*>(
                checkedCalloc(static_cast<size_t>(stack->layerCount), sizeof(LayerRecord)));
            for (int i = 0; i < stack->layerCount; ++i)
                gSessionRoot->stack->layers[i] = stack->layers[i];
            if (stack->backPlane != nullptr) {
                gSessionRoot->stack->backPlane =
                    static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
                *gSessionRoot->stack->backPlane = *stack->backPlane;
            }
            copyStackToRoot(stack);
        }
        return 0;
    }
    static int insert(ConductorRecord* c) {
        // Logs the shape as the family receives it, which lets a test see what the session layer
        // filled in beforehand.
        gCalls.push_back(tag("insert:") + c->shape);
        auto* node = static_cast<ConductorNode*>(checkedCalloc(1, sizeof(ConductorNode)));
        node->conductor = static_cast<ConductorRecord*>(checkedCalloc(1, sizeof(ConductorRecord)));
        conductorCopy(c, node->conductor);
        // Walks the links themselves rather than the nodes, so an empty list needs no special case
        // and conductors keep their order of insertion.
        ConductorNode** at = &gSessionRoot->conductors;
        while (*at != nullptr) at = &(*at)->next;
        *at = node;
        return 0;
    }
    static int remove(void*, int) { return -1; }
    // Reports success without touching the result, so a sweep runs to its end with empty matrices.
    static int solve(RlgcResult*, int) { return 0; }
    static FamilyOps row() {
        return FamilyOps{create, release, setParameters, setStack, insert, remove, solve};
    }
};

void installFakes() {
    setFamilyOps(kFamilyInduct, Fake<0>::row());
    setFamilyOps(kFamilySfem, Fake<1>::row());
    setFamilyOps(kFamilyFdev, Fake<2>::row());
}

class SessionOpsTest : public ::testing::Test {
protected:
    // The environment variable and the solver family outlive a single test, so both are put into a
    // known state before each one.
    void SetUp() override {
        unsetenv("OSPREY_DIRECT_SERVER_IP");
        gCalls.clear();
        gSolverFamily = kFamilyInduct;
        installFakes();
    }
    void TearDown() override {
        // A session still open is released while the fakes are installed, before the table is
        // reset. Tests that released theirs already have a null gSessionRoot.
        if (gSessionRoot != nullptr) sessionCreateRelease(1);
        resetFamilyOps();
        gSolverFamily = kFamilyInduct;
    }
    static ModelSettings settingsFor(const char* solver, int mode = 0) {
        ModelSettings m{};
        std::snprintf(m.solver, sizeof m.solver, "%s", solver);
        m.mode = mode;
        return m;
    }
};

// Lower-case names are accepted, and the family sees them in upper case. INDUCT:KEBO stays with
// the INDUCT family, while both SFEM spellings lead to SFEM.
TEST_F(SessionOpsTest, SolverNamesReachTheirFamily) {
    struct Case {
        const char* solver;
        int family;
        const char* firstCall;
    };
    const Case cases[] = {{"induct:cube", kFamilyInduct, "0:create:ses"},
                          {"INDUCT:SFEM", kFamilySfem, "1:create:ses"},
                          {"POLYIND:SFEM", kFamilySfem, "1:create:ses"},
                          {"FDEV3D", kFamilyFdev, "2:create:ses"},
                          {"INDUCT:KEBO", kFamilyInduct, "0:create:ses"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.solver);
        gCalls.clear();
        gSolverFamily = kFamilyInduct;
        // The family is still INDUCT at this point, yet the first logged call comes from the
        // family named by the solver. Creating the family's own session is therefore put off until
        // setSolutionSettings has chosen it.
        ASSERT_EQ(sessionCreateRelease(0), 0);
        ModelSettings m = settingsFor(c.solver);
        ASSERT_EQ(setSolutionSettings(&m), 0);
        EXPECT_EQ(gSolverFamily, c.family);
        ASSERT_EQ(gCalls.size(), 2u);
        EXPECT_EQ(gCalls[0], c.firstCall);
        EXPECT_EQ(gCalls[1], std::to_string(c.family) + ":parameters:" + upperCased(c.solver));
        EXPECT_EQ(sessionCreateRelease(1), 0);
        EXPECT_EQ(gSessionRoot, nullptr);
    }
}

TEST_F(SessionOpsTest, SfemStackGoesThroughInductFirstAndConductorsAreNormalised) {
    gSolverFamily = kFamilySfem;
    ASSERT_EQ(sessionCreateRelease(0), 0);
    ModelSettings m = settingsFor("INDUCT:SFEM");
    ASSERT_EQ(setSolutionSettings(&m), 0);
    // The second argument selects the record kind: 0 is a stack and 1 a conductor. An SFEM stack
    // is offered to INDUCT and then to SFEM, but a conductor goes to SFEM alone, with the missing
    // shape filled in as RECTANGLE.
    StackRecord stack{};
    ASSERT_EQ(setStackOrConductor(&stack, 0), 0);
    ConductorRecord c{};
    ASSERT_EQ(setStackOrConductor(&c, 1), 0);
    const std::vector<std::string> expected = {"1:create:ses", "1:parameters:INDUCT:SFEM",
                                               "0:stack", "1:stack", "1:insert:RECTANGLE"};
    EXPECT_EQ(gCalls, expected);
    EXPECT_EQ(setStackOrConductor(nullptr, 0), -1068);
    EXPECT_EQ(setStackOrConductor(nullptr, 1), -1070);
    // A kind other than 0 or 1 is refused even with a valid pointer.
    EXPECT_EQ(setStackOrConductor(&c, 2), -1064);
}

TEST_F(SessionOpsTest, ExtendedModeRunsAsModeOne) {
    ASSERT_EQ(sessionCreateRelease(0), 0);
    ModelSettings m = settingsFor("INDUCT:CUBE", 25);
    ASSERT_EQ(setSolutionSettings(&m), 0);
    // The requested 25 survives only in extendedMode. The root's settings and the caller's record
    // are both rewritten to mode 1.
    EXPECT_EQ(gSessionRoot->extendedMode, 25);
    EXPECT_EQ(gSessionRoot->settings->mode, 1);
    EXPECT_EQ(m.mode, 1);
}

TEST_F(SessionOpsTest, FdevThreeDimensionalShapesFollowTheLongerSide) {
    ASSERT_EQ(sessionCreateRelease(0), 0);
    ModelSettings m = settingsFor("FDEV3D");
    ASSERT_EQ(setSolutionSettings(&m), 0);
    std::strcpy(gSessionRoot->settings->solver, "FDEV3D");
    ConductorRecord longOne{}, wideOne{};
    longOne.width = 2, longOne.length = 5;
    wideOne.width = 5, wideOne.length = 2;
    // The shape is written into the caller's record. Length 5 against width 2 gives LONG, and
    // width 5 against length 2 gives HORI.
    insertConductor(&longOne);
    insertConductor(&wideOne);
    EXPECT_STREQ(longOne.shape, "LONG");
    EXPECT_STREQ(wideOne.shape, "HORI");
}

TEST_F(SessionOpsTest, UnsupportedFamiliesAndModesEndWithDefinedCodes) {
    struct Case {
        const char* name;
        const char* solver;
        int mode;
        bool fakes;
        int code;
    };
    const Case cases[] = {{"EfemHasNoOperations", "EFEM2D", 0, true, -1048},
                          {"ModeBetweenTwoAndNineteen", "INDUCT:CUBE", 5, true, -1044},
                          {"FdevInModeOne", "FDEV3D", 1, true, -1048},
                          {"FamilyNotBuilt", "INDUCT:CUBE", 0, false, -1048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is set in each round because the last case needs it without fakes, and an
        // earlier round would otherwise leave them in place.
        if (c.fakes)
            installFakes();
        else
            resetFamilyOps();
        // Creating the session succeeds even with no family available; the refusal comes only from
        // setSolutionSettings.
        ASSERT_EQ(sessionCreateRelease(0), 0);
        ModelSettings m = settingsFor(c.solver, c.mode);
        EXPECT_EQ(setSolutionSettings(&m), c.code);
        // A refused setting still leaves the session open, so each round closes its own.
        sessionCreateRelease(1);
    }
    // Codes other than create (0) and release (1) are accepted; 7 returns 0.
    EXPECT_EQ(sessionCreateRelease(7), 0);
}

TEST_F(SessionOpsTest, ProcessFileCorrectionsNeedBothFlags) {
    ASSERT_EQ(sessionCreateRelease(0), 0);
    ModelSettings m = settingsFor("INDUCT:CUBE");
    ASSERT_EQ(setSolutionSettings(&m), 0);
    std::strcpy(gSessionRoot->settings->processFile, "proc.upf");
    gSessionRoot->settings->INCLSCATT = 0;
    gSessionRoot->settings->APPLYDLR = 1;
    gSessionRoot->settings->APPLYDLC = 0;
    ConductorRecord c{};
    // With these flags and a process file named proc.upf the conductor is refused before it
    // reaches the family, as the call count at the end confirms.
    EXPECT_EQ(insertConductor(&c), -1063);
    std::strcpy(gSessionRoot->settings->processFile, "noextension");
    StackRecord stack{};
    EXPECT_EQ(setStack(&stack), 0);
    // The two calls are create and parameters from the setup above. The stack call returned 0
    // without reaching the family.
    EXPECT_EQ(gCalls.size(), 2u);  // nothing installed
}

// Lengths are in millimetres, so the 0.35 wide and 0.035 high signal becomes 3.5e-4 m by 3.5e-5 m.
// NAME gives the model-data log its name, while the log and model file are named after g.imp.
const char kGeometryFile[] =
    "ORLA3D\nLINEARUNITS MM\nNAME GEO\nSTACK\nTOPPLANE 0 0\nCORE DIEL 0.2 4.2 0.02\n"
    "GROUNDPLANE 0.035 5.8e7\nCONDUCTORS\nSIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7\n"
    "ANALYSIS\nFREQUENCY\n1e6 1e9 3 SAMPLINGX=lin\nSOLVER induct:cube\nLENGTH 10\n"
    "SOLUTIONSETTING\nSOLVER INDUCT:CUBE\nEND\n";

// The whole road with the fake families, in a child so the run owns its folder.
ChildResult runWithFakeFamilies(const std::string& dir, std::vector<std::string> args) {
    writeFile(dir + "/g.imp", kGeometryFile);
    return runInChild([&] {
        // Status 99 marks a folder that could not be entered, apart from the run's own codes.
        if (chdir(dir.c_str()) != 0) _exit(99);
        unsetenv("OSPREY_DIRECT_SERVER_IP");
        installFakes();
        // The program and file names go in before any pointer is taken, since inserting into args
        // can move its strings and leave argv pointing at the old ones.
        args.insert(args.begin(), {"orlaRun", "g.imp"});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        // An exit status keeps only eight bits, so a negative code shows up wrapped: -1048 would
        // be seen as 232.
        _exit(orlaRunMain(static_cast<int>(argv.size()), argv.data()) & 0xff);
    });
}

// The notice must appear on the console and in the log alike.
TEST(RoadWithFamiliesTest, StackOnlyStopsAfterTheStack) {
    const std::string dir = makeTempDir();
    const ChildResult r = runWithFakeFamilies(dir, {"-u"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("Stack file generated\n\n"), std::string::npos);
    EXPECT_NE(readFile(dir + "/g.log").find("Stack file generated\n\n"), std::string::npos);
    EXPECT_FALSE(fileExists(dir + "/GEO_modelData.log"));
}

TEST(RoadWithFamiliesTest, FullRunSweepsEveryPointIntoTheModelFile) {
    const std::string dir = makeTempDir();
    // The -q option silences the console only; the log still receives its lines.
    const ChildResult r = runWithFakeFamilies(dir, {"-q"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(readFile(dir + "/g.log").find("orlaRun is running......"), std::string::npos);
    // 1e6 to 1e9 Hz in three linear points (SAMPLINGX=lin); the fake family solves nothing, so
    // the blocks are empty.
    const std::string lcf = readFile(dir + "/g.lcf");
    // The middle point is 1e6 + (1e9 - 1e6) / 2 = 5.005e8 Hz. A logarithmic sweep would have put
    // it near 3.16e7.
    EXPECT_NE(
        lcf.find(
            "freq=  1.000000e+06\n\n\nfreq=  5.005000e+08\n\n\nfreq=  1.000000e+09\n\n\nend\n"),
        std::string::npos)
        << lcf;
}

TEST(RoadWithFamiliesTest, ProgressLinePerFrequencyUnlessQuiet) {
    const std::string dir = makeTempDir();
    const ChildResult r = runWithFakeFamilies(dir, {});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // Points are counted from 1, so the last of three reads "3 of 3".
    EXPECT_NE(r.out.find("  frequency 1 of 3: 1.000000e+06 Hz\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  frequency 3 of 3: 1.000000e+09 Hz\n"), std::string::npos) << r.out;
}

TEST(GeometryDataTest, WritesTheModelDataLogLayout) {
    const std::string dir = makeTempDir();
    const ChildResult r = runWithFakeFamilies(dir, {"-g", "-q"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string log = readFile(dir + "/GEO_modelData.log");
    // Values are in SI units: the 0.035 mm ground plane prints as 0.000035, and the 0.2 mm core as
    // 2.000000e-04. The top plane given as 0 0 prints as NULL, the conductor gets group 1 without
    // asking for it, and the solver and sampling names appear in upper case.
    const std::string expected =
        "ORLA-API version 19.1.0\n\n\n======= MODEL DATA TABLE =======\n\n--- STACK: ---\n\n"
        "\tTop-Plane:\n\t\tNULL\n"
        "\tSubstrate:\n\t\tNULL\n"
        "\tBack-Plane:\n\t\tthickness    ==>  0.000035\n\t\tconductivity ==>  58000000.000000\n"
        "\tILD-Layers (in bottom-up order):\n\t\t\tlayer #1\n\t\t\t\tthickness    ==> "
        "2.000000e-04\n"
        "\t\t\t\tconductivity ==> 0.000000\n\t\t\t\tepsilon      ==> 4.200000\n\t\t\t\tlossTan     "
        " ==> 0.020000\n"
        "\tDIELECTRIC BLOCKS:\n\t\tNULL\n\tDIELECTRIC TABLE:\n\t\tNULL\n"
        "\n\n--- CONDUCTORS: ---\n\n\tConductor #1\n\t\tindex        ==> 0\n\t\tgroupID      ==> "
        "1\n"
        "\t\tconductivity ==> 58000000.000000\n\t\torigin(x,z)  ==> (0.000000e+00, 2.000000e-04)\n"
        "\t\twidth        ==> 3.500000e-04\n\t\theight       ==> 3.500000e-05\n\t\tmetal layer  "
        "==> \n"
        "\n\n--- SOLUTION SETTING: ---\n\n\t\tmodel    ==> GEO\n\t\trlgcfile ==> "
        "g.lcf\n\t\tsolvMode ==> L\n"
        "\t\tsolver   ==> INDUCT:CUBE\n\t\tmode     ==> 0\n\t\tnumFreq  ==> 3\n\t\tfreqBeg  ==> "
        "1000000.000000\n"
        "\t\tfreqEnd  ==> 1000000000.000000\n\t\tfreqScale ==> LIN\n";
    EXPECT_EQ(log, expected);
    EXPECT_NE(readFile(dir + "/g.log").find("Geometry data is written to:  GEO_modelData.log\n\n"),
              std::string::npos);
}

TEST(ModelDataLogTest, UnknownCodeAndMissingStack) {
    // An unknown code is answered through the returned text, whereas a missing stack is reported
    // on standard output and remembered in the failure flag.
    EXPECT_STREQ(writeModelDataLog(7), "Unknown model data code");
    testing::internal::CaptureStdout();
    writeModelDataLog(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No stack is found in the model");
    EXPECT_TRUE(modelDataLogFailed());
}

}  // namespace
