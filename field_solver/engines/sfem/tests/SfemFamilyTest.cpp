// The SFEM family through the session root: create, settings, geometry file, solve, release.
#include "FamilyOps.h"
#include "SessionOps.h"
#include "SfemFixture.h"

#include <cstring>

namespace {

// Counts the inserts that reach the fake below. It is shared by the whole process, so SetUp sets
// it back to zero before each test.
int gInductInserts = 0;
int fakeInductInsert(ConductorRecord*) {
    ++gInductInserts;
    return 0;
}

// Two strips midway between grounded planes. gnd covers y from -0.1 to 0 and top from 1 to 1.1; s1
// runs from x -1.0 to -0.2 and s2 from 0.2 to 1.0, leaving a gap of 0.4. The two volt=1 boxes are
// the conductors the solve must report.
const char* kPair =
    "BOX name=\"gnd\"; CX=0; CY=-0.05; w=16; h=0.1; volt=0;\n"
    "BOX name=\"top\"; CX=0; CY=1.05; w=16; h=0.1; volt=0;\n"
    "BOX name=\"s1\"; CX=-0.6; CY=0.5; w=0.8; h=0.02; volt=1;\n"
    "BOX name=\"s2\"; CX=0.6; CY=0.5; w=0.8; h=0.02; volt=1;\n"
    "WINDOW X1=-8; Y1=-0.1; X2=8; Y2=1.1; DIEL=2.2;\n"
    "CAPACITANCE s1; s2;\n";

class SfemFamilyTest : public testing::Test {
protected:
    ScratchDir dir;
    ModelSettings settings{};
    RlgcResult holder{};

    // The operations are installed and the family is chosen before the session is created, and the
    // ASSERT checks stop a test whose engine or session did not come up. The geometry text is
    // written last, into the scratch directory that both file settings point to.
    void SetUp() override {
        resetFamilyOps();
        installSfemFamily();
        FamilyOps induct{};
        induct.insertConductor = fakeInductInsert;
        // The fake takes the place of the inductance family, so a test can count what the SFEM
        // insert passes on without running another solver.
        setFamilyOps(kFamilyInduct, induct);
        gInductInserts = 0;
        gSolverFamily = kFamilySfem;
        ASSERT_EQ(sessionCreateRelease(0), 0);
        ASSERT_NE(sfemEngine(), nullptr);
        ASSERT_NE(gSessionRoot->session, nullptr);
        std::ofstream(dir.file("pair.txt")) << kPair;
        std::snprintf(settings.geomFile, sizeof settings.geomFile, "%s",
                      dir.file("pair.txt").c_str());
        std::snprintf(settings.rlgcfile, sizeof settings.rlgcfile, "%s",
                      dir.file("pair.lcf").c_str());
        std::strcpy(settings.solver, "INDUCT:SFEM");
    }
    // The session is released while the family operations are still installed; the table is
    // cleared only afterwards.
    void TearDown() override {
        freeRlgcMatrices(&holder);
        sessionCreateRelease(1);
        resetFamilyOps();
    }
    // Settings go in before the stack, and the first nonzero status is returned. The null stack
    // goes with a geometry file that describes the whole cross-section; the microstrip test passes
    // a real stack and therefore does not use this.
    int prepare() {
        if (int s = sfemSetParameters(&settings)) return s;
        return sfemSetStack(nullptr);
    }
};

}  // namespace

TEST_F(SfemFamilyTest, GeometryFileRunGivesTheCapacitanceMatrixOnce) {
    ASSERT_EQ(prepare(), 0);
    EXPECT_STREQ(gSessionRoot->settings->solver, "INDUCT:SFEM");
    ASSERT_EQ(sfemSolve(&holder, 0), 0);
    ASSERT_EQ(holder.count, 2);
    EXPECT_GT(holder.C[0][0], 0.0);
    EXPECT_LT(holder.C[0][1], 0.0);
    // Compared exactly, not within a tolerance: both halves of the matrix must hold the same
    // double.
    EXPECT_EQ(holder.C[0][1], holder.C[1][0]);
    const double c00 = holder.C[0][0], c01 = holder.C[0][1];
    // Another frequency point: the same numbers without a new solve (a solve would now be
    // refused by the fixed-row step).
    sfemEngine()->mesh.state.outputMode = 7;
    // Clearing the entry proves that the second call writes the holder again, since a call that
    // did nothing would leave the 0 here.
    holder.C[0][0] = 0;
    ASSERT_EQ(sfemSolve(&holder, 0), 0);
    EXPECT_EQ(holder.C[0][0], c00);
    EXPECT_EQ(holder.C[0][1], c01);
    // Release frees the engine.
    EXPECT_EQ(sessionCreateRelease(1), 0);
    EXPECT_EQ(sfemEngine(), nullptr);
    // A session is created again because TearDown releases one after every test.
    gSolverFamily = kFamilySfem;
    ASSERT_EQ(sessionCreateRelease(0), 0);
}

TEST_F(SfemFamilyTest, PolindNameIsKeptAndPolygonsGoToInductOnly) {
    std::strcpy(settings.solver, "POLYIND:SFEM");
    // The name is put in the session's own settings as well, so the check after prepare() shows
    // that setting the parameters does not replace it.
    std::strcpy(gSessionRoot->settings->solver, "POLYIND:SFEM");
    ASSERT_EQ(prepare(), 0);
    EXPECT_STREQ(gSessionRoot->settings->solver, "POLYIND:SFEM");
    ConductorRecord polygon{};
    std::strcpy(polygon.shape, "POLYGON");
    // The point count is taken before the insert. An unchanged count afterwards shows that the
    // polygon added nothing to the SFEM mesh, while the fake's counter shows that it was passed
    // on.
    const size_t points = sfemEngine()->mesh.lists.points.size();
    EXPECT_EQ(sfemInsertConductor(&polygon), 0);
    EXPECT_EQ(gInductInserts, 1);
    EXPECT_EQ(sfemEngine()->mesh.lists.points.size(), points);
}

TEST_F(SfemFamilyTest, FrequencyTableErrors) {
    ASSERT_EQ(prepare(), 0);
    gSessionRoot->settings->SFEMFREQEFFECT = 1;
    gSessionRoot->settings->freqMaterialFile[0] = '\0';
    EXPECT_EQ(sfemSolve(&holder, 0), -904);
    std::ofstream(dir.file("bad.tab")) << "0 3\n";
    std::snprintf(gSessionRoot->settings->freqMaterialFile, kOrlaTextSize, "%s",
                  dir.file("bad.tab").c_str());
    // The message goes to standard output, so capturing has to start before the solve that prints
    // it.
    testing::internal::CaptureStdout();
    EXPECT_EQ(sfemSolve(&holder, 0), -904);
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("Invalid number of frequencies or materials"),
        std::string::npos);
    // A count the rows do not back.
    std::ofstream(dir.file("short.tab")) << "1000000 16\n1e9 2.0 0.01\n";
    SfemEngine* e = sfemEngine();
    // The header promises 1000000 times 16 entries but a single row follows. Besides the error
    // code, the material list must keep the size it had, so a refused table leaves no grown list
    // behind.
    const size_t before = e->mesh.state.materials.entries.size();
    EXPECT_EQ(sfemReadFrequencyTable(*e, dir.file("short.tab").c_str()), -904);
    EXPECT_EQ(e->mesh.state.materials.entries.size(), before);
    // Counts whose product overflows (found by the fuzzer) are refused, not multiplied.
    std::ofstream(dir.file("huge.tab")) << "1111111111111111110 22\n1e9 2.0 0.01\n";
    testing::internal::CaptureStdout();
    // Each count fits in a signed 64-bit integer, but the product, about 2.4e19, exceeds even the
    // unsigned 64-bit range of about 1.8e19. A wrapped product could look like a plausible size,
    // so the same message as for a zero count is expected.
    EXPECT_EQ(sfemReadFrequencyTable(*e, dir.file("huge.tab").c_str()), -904);
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("Invalid number of frequencies or materials"),
        std::string::npos);
}

TEST_F(SfemFamilyTest, FrequencyRowIsTheNearestAboveTheSweepPoint) {
    ASSERT_EQ(prepare(), 0);
    ModelSettings* root = gSessionRoot->settings;
    std::ofstream(dir.file("eps.tab")) << "2 1\n1e9 2.0 0.01\n1e8 4.0 0.02\n";
    root->SFEMFREQEFFECT = 1;
    std::snprintf(root->freqMaterialFile, kOrlaTextSize, "%s", dir.file("eps.tab").c_str());
    struct Case {
        double frequency;
        int row;
        double epsilon;
    };
    double c00[2] = {0, 0};
    // The table lists 1e9 first and 1e8 second, and rows count from 1. 5e7 lies below both, and
    // the nearer one above is 1e8, which is row 2 with permittivity 4. 5e8 has only 1e9 above it,
    // which is row 1 with permittivity 2.
    const Case cases[] = {{5e7, 2, 4.0}, {5e8, 1, 2.0}};
    for (int i = 0; i < 2; ++i) {
        // Both solves run in one session. Moving the sweep start to another row must give new
        // numbers; if the first result were reused, the ratio below would be 1 instead of 4.0 /
        // 2.0.
        root->freqBeg = cases[i].frequency;
        ASSERT_EQ(sfemSolve(&holder, 0), 0);
        EXPECT_EQ(sfemEngine()->freqIndex, cases[i].row);
        c00[i] = holder.C[0][0];
    }
    // Every element takes the row's permittivity: C scales with it.
    EXPECT_NEAR(c00[0] / c00[1], 2.0, 1e-9);
}

TEST_F(SfemFamilyTest, StackRoadMicrostripThroughTheFamily) {
    // 100 um substrate of permittivity 4 on a back plane, no top plane; a 100 um wide, 2 um
    // thick strip on it. Lengths of the stack in micrometres, of conductors in metres.
    settings.geomFile[0] = '\0';
    // prepare() is not used because it would hand over a null stack, and here the stack is the
    // only source of the layers.
    ASSERT_EQ(sfemSetParameters(&settings), 0);
    LayerRecord layer{};
    layer.thickness = 100.0;
    layer.epsilon = 4.0;
    PlaneRecord back{}, top{};
    back.thickness = 1e-5;
    StackRecord stack{};
    stack.layerCount = 1;
    stack.layers = &layer;
    stack.backPlane = &back;
    stack.topPlane = &top;
    ASSERT_EQ(sfemSetStack(&stack), 0);
    ConductorRecord strip{};
    std::strcpy(strip.shape, "RECT");
    strip.groupID = 1;
    // Half the width to the left of zero centres the strip, and its bottom at 100e-6 m meets the
    // top of the 100 um layer. The ratios of the formula follow: w/h = 100/100 and t/h = 2/100.
    strip.originX = -50e-6;
    strip.originZ = 100e-6;
    strip.width = 100e-6;
    strip.height = 2e-6;
    ASSERT_EQ(sfemInsertConductor(&strip), 0);
    // A rectangle goes both ways: the inductance family receives it, and the solve below finds it
    // as the one conductor. A polygon goes only to the former.
    EXPECT_EQ(gInductInserts, 1);
    ASSERT_EQ(sfemSolve(&holder, 0), 0);
    ASSERT_EQ(holder.count, 1);
    // Hammerstad-Jensen for w/h = 1, t/h = 0.02, eps 4: 0.7707 pF/cm (its thickness term is
    // the loosest part of the formula).
    EXPECT_NEAR(holder.C[0][0], 0.7707, 0.015 * 0.7707);
}
