// The stack flow of a run whose STACK line names a process file: the manual ".stack" road and
// the UPF road through a stand-in stack script that records its arguments.

#include "ChildProcess.h"
#include "FdevFamily.h"
#include "InductFamily.h"
#include "OutputDispatch.h"
#include "ProcessTables.h"
#include "SessionRun.h"
#include "SessionOps.h"
#include "StackFlow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Three metals top down, a substrate layer at the bottom and an air-gap limit of 1 um on M1.
const char kManualStack[] =
    "* three metals, top down\n"
    "M3 H=0.5 E=1 CONDUCTIVITY=4E7\n"
    "ILD2 H=1 E=4.2\n"
    "M2 H=0.5UM E=1 CONDUCTIVITY=5.8E7\n"
    "ILD1 H=1 E=3.9\n"
    "M1 H=0.5 E=1 CONDUCTIVITY=5.8E7 DLR=0.1 DLC=0.2\n"
    "SUB H=1 E=11.9\n"
    "__AIRGAP__\n"
    "M1 1 1.0\n";

// Two metals found by probing; m1 and m2 with their heights, resistivities and DLR/DLC.
const char kUpf[] =
    "+++TT\nmodel \"a\" w=1\ninterconnect\n"
    "crm1f td=1 tc=0.5\nrrm1f rho=0.02\nsrm1f dlr=0.01 dlc=0.02\n"
    "crm2m1 td=1 tc=0.5\nrrm2m1 rho=0.04\nsrm2m1 dlr=0.03 dlc=0.04\n"
    "crc4f td=5\nend\n";

// Gives an empty vector for empty text, which lets calls() report that no script ran when there is
// no log.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Each test runs inside its own temporary folder with a copied script, a settings file that points
// at it and a private TMPDIR. The usual order is start, installStack, insert for each conductor,
// then buildStack or a solve, because each step reads what the one before left in gSessionRoot.
class StackFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Variables inherited from the developer's shell would change which script folder is used,
        // how the script answers or whether overlaps are checked.
        for (const char* v :
             {"OSPREY_DIRECT_SERVER_IP", "ORLA_KEEP_TEMPORARY_FILES", "PELMOPATH", "STANDIN_EXIT",
              "STANDIN_SILENT", "STANDIN_RAW", "ORLA_CHECK_OVERLAP"})
            unsetenv(v);
        work_ = makeTempDir();
        // The flow writes some files relative to the working folder, so the test moves into work_
        // and TearDown has to return to the saved one.
        ASSERT_NE(getcwd(oldDir_, sizeof oldDir_), nullptr);
        ASSERT_EQ(chdir(work_.c_str()), 0);
        mkdir((work_ + "/tmp").c_str(), 0700);
        mkdir((work_ + "/out").c_str(), 0700);
        setenv("TMPDIR", (work_ + "/tmp").c_str(), 1);
        scripts_ = work_ + "/scripts";
        mkdir(scripts_.c_str(), 0700);
        // The script is copied under the name the flow looks up. It logs its calls next to itself,
        // so each copy keeps a separate record.
        writeFile(scripts_ + "/vostrel.pl", readFile(ORLA_TEST_DIR "/stack_script_standin.sh"));
        chmod((scripts_ + "/vostrel.pl").c_str(), 0755);
        writeFile(work_ + "/harlo.ini", "[orla]\nstack_script_dir=" + scripts_ + "\n");
        setenv("HARLO_SETTINGS_FILE", (work_ + "/harlo.ini").c_str(), 1);
        setFamilyOps(kFamilyInduct, inductFamilyOps());
        setFamilyOps(kFamilyFdev, fdevFamilyOps());
        gSolverFamily = kFamilyInduct;
    }
    void TearDown() override {
        // Some tests release the root themselves, hence the null check.
        if (gSessionRoot != nullptr) sessionCreateRelease(1);
        removeTemporaryFiles();
        resetFamilyOps();
        setSessionEngines(SessionEngines{});
        gSolverFamily = kFamilyInduct;
        // The flag is global and a ".stack" run leaves it set, so without this reset the next test
        // would begin with it on.
        gStackFileFlag = false;
        unsetenv("TMPDIR");
        unsetenv("HARLO_SETTINGS_FILE");
        EXPECT_EQ(chdir(oldDir_), 0);
    }

    std::string file(const char* name, const char* text) {
        const std::string path = work_ + "/" + name;
        writeFile(path, text);
        return path;
    }
    // A root and family session for a process-file run.
    void start(const std::string& processFile, const char* solver = "INDUCT:CUBE", int dlr = 0,
               int dlc = 0, const char* modelName = "") {
        // Only the first four characters choose the family; anything other than FDEV runs as
        // INDUCT.
        gSolverFamily = std::strncmp(solver, "FDEV", 4) == 0 ? kFamilyFdev : kFamilyInduct;
        ASSERT_EQ(sessionCreateRelease(0), 0);
        ModelSettings m{};
        std::snprintf(m.solver, sizeof m.solver, "%s", solver);
        std::snprintf(m.processFile, sizeof m.processFile, "%s", processFile.c_str());
        // Lower case on purpose of the lookup: the UPF texts above spell the section +++TT, and tt
        // must still find it.
        std::strcpy(m.SKEW, "tt");
        std::strcpy(m.rlgcfile, "out/run.lcf");
        std::snprintf(m.INDUCTPOR, sizeof m.INDUCTPOR, "%s", modelName);
        m.solvMode = 'L';
        m.APPLYDLR = static_cast<int16_t>(dlr);
        m.APPLYDLC = static_cast<int16_t>(dlc);
        m.freqBeg = 1e9;
        m.numFreq = 1;
        // Needs the root made by sessionCreateRelease above. Tests that want other values change
        // gSessionRoot->settings after this call and before the step that reads them.
        ASSERT_EQ(setSolutionSettings(&m), 0);
    }
    // Passing false sets the back plane's first value to 0, which means no plane and so no
    // return_pln box. The result code is handed back unchecked so that tests can expect refusals.
    static int installStack(bool backPlane = true) {
        PlaneRecord back{backPlane ? 1e-6 : 0, 5.8e7, 0}, none{};
        StackRecord stack{};
        stack.topPlane = &none;
        stack.substrate = &none;
        stack.backPlane = &back;
        stack.lineLength = 1e-3;
        return setStackOrConductor(&stack, 0);
    }
    // x from x0 to x0 + width (um).
    static int insert(int index, int group, const char* layer, double x0, double width) {
        // originZ and height stay 0 here; the process layer named in c.layer supplies them, as the
        // manual-file test checks.
        ConductorRecord c{};
        std::strcpy(c.shape, "RECTANGLE");
        c.index = index;
        c.groupID = static_cast<int16_t>(group);
        std::strcpy(c.layer, layer);
        c.originX = x0 * 1e-6;
        c.width = width * 1e-6;
        c.conductivity = 5.8e7;
        return setStackOrConductor(&c, 1);
    }
    std::vector<std::string> calls() const { return lines(readFile(scripts_ + "/calls.log")); }

    std::string work_, scripts_;
    char oldDir_[4096] = "";
};

// SFEM draws layers: the table's entries bottom-up whatever their order, air where the table
// leaves a gap (the box file's window is air there); overlapping entries are refused.
TEST_F(StackFlowTest, ProcessLayersAreTheTableBottomUpWithAirInItsGaps) {
    start(file("tech.stack", "ILD2 H=1 E=4.2\nM1 H=0.5 E=1 CONDUCTIVITY=5.8E7\nSUB H=1 E=11.9\n"));
    ASSERT_EQ(installStack(), 0);
    DielectricTable* t = gSessionRoot->dielectricTable;
    dielectricTableAllocate(t, 3);
    // Entries are given out of order: 2 to 3, 0 to 1, and 1.5 to 2. Sorted, they leave 1 to 1.5
    // uncovered, which becomes the fourth layer.
    const double bottom[] = {2.0, 0.0, 1.5}, top[] = {3.0, 1.0, 2.0}, eps[] = {4.2, 11.9, 1.0};
    for (int k = 0; k < 3; ++k) {
        t->bottom[k] = bottom[k];
        t->top[k] = top[k];
        t->epsilon[k] = eps[k];
    }
    ASSERT_EQ(installProcessLayers(), 0);
    const StackRecord* s = gSessionRoot->stack;
    ASSERT_EQ(s->layerCount, 4);
    // The second entry is the filled gap and the third is the table's own layer of permittivity 1.
    // They share a thickness and a permittivity but are not merged.
    const double thickness[] = {1.0, 0.5, 0.5, 1.0}, epsilon[] = {11.9, 1.0, 1.0, 4.2};
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(s->layers[k].thickness, thickness[k]) << k;
        EXPECT_DOUBLE_EQ(s->layers[k].epsilon, epsilon[k]) << k;
    }
    // The entry now spans 0.5 to 2 while the substrate one ends at 1.
    t->bottom[2] = 0.5;  // reaches into the substrate entry
    EXPECT_EQ(installProcessLayers(), -1080);
}

TEST_F(StackFlowTest, ManualProcessFileGivesTheLayerNamesAndTheConductorHeights) {
    // Stacked from the bottom, the file gives SUB 0 to 1, M1 to 1.5, ILD1 to 2.5, M2 to 3, ILD2 to
    // 4 and M3 to 4.5 um. The heights expected in the tests that use this file come from these
    // sums.
    start(file("tech.stack", kManualStack));
    ASSERT_EQ(installStack(), 0);
    EXPECT_TRUE(gStackFileFlag);
    EXPECT_EQ(layerNameTable().names, (std::vector<std::string>{"p", "m1", "m2", "m3", "c4"}));
    // Without ILD layers the session's stack top is the table's last entry.
    EXPECT_DOUBLE_EQ(gSessionRoot->session->topPlane.zTop, 1.0 + 4.5);
    // Session and root must share one table object, not hold equal copies, so this compares
    // pointers.
    EXPECT_EQ(gSessionRoot->session->dielectricTable, gSessionRoot->dielectricTable);
    ASSERT_EQ(insert(0, 1, "M1", 0, 2), 0);
    const ConductorRecord& c = *gSessionRoot->conductors->conductor;
    EXPECT_NEAR(c.originZ, 1e-6, 1e-18);  // the m1 layer runs from 1 to 1.5 um
    EXPECT_NEAR(c.height, 0.5e-6, 1e-18);
    EXPECT_EQ(c.conductivity, 5.8e7);
    // A layer name that the table lacks is refused instead of leaving the conductor at height 0.
    EXPECT_EQ(insert(1, 1, "M9", 0, 2), -1080);
    EXPECT_TRUE(calls().empty());  // no script on this road
}

TEST_F(StackFlowTest, ManualProcessFileWritesTheRunsGeometry) {
    start(file("tech.stack", kManualStack));
    ASSERT_EQ(installStack(), 0);
    ASSERT_EQ(insert(0, 1, "M1", 0, 2), 0);
    // This strip starts at 2.5 and the first one ends at 2, so the air box is 0.5 wide and centred
    // at x = 2.25.
    ASSERT_EQ(insert(1, 2, "M1", 2.5, 2), 0);
    ASSERT_EQ(insert(2, 0, "M3", 0, 4.5), 0);
    ASSERT_EQ(buildStack(1), 0);
    // Span 0 .. 4.5 um and stack 4.5 um high: layer boxes 3 x 4.5 wide. The two M1 strips are
    // 0.5 um apart, below M1's 1 um limit: an air box fills the gap. The back plane gives a
    // return plane under the window.
    const std::string expected =
        "$ begin raphael input file struct=ses_ skew=tt\n"
        "$ title Structure ses_\n"
        "\n"
        "\tBOX name=\"SUB\"; CX=2.25; CY=0.5; w=13.5; h=1; diel=11.9;\n"
        "\tBOX name=\"m1_diel\"; CX=2.25; CY=1.25; w=13.5; h=0.5; diel=1;\n"
        "\tBOX name=\"ILD1\"; CX=2.25; CY=2; w=13.5; h=1; diel=3.9;\n"
        "\tBOX name=\"m2_diel\"; CX=2.25; CY=2.75; w=13.5; h=0.5; diel=1;\n"
        "\tBOX name=\"ILD2\"; CX=2.25; CY=3.5; w=13.5; h=1; diel=4.2;\n"
        "\tBOX name=\"m3_diel\"; CX=2.25; CY=4.25; w=13.5; h=0.5; diel=1;\n"
        "\tBOX name=\"m1_airgap_1_dep\"; CX=2.25; CY=1.25; w=0.5; h=0.5; diel=1;\n"
        "\tBOX name=\"signal1\"; CX=1; CY=1.25; w=2; h=0.5; volt=0;\n"
        "\tBOX name=\"signal2\"; CX=3.5; CY=1.25; w=2; h=0.5; volt=0;\n"
        "\tBOX name=\"return\"; CX=2.25; CY=4.25; w=4.5; h=0.5; volt=0;\n"
        "\tBOX name=\"return_pln\"; CX=2.25; CY=-0.1; w=13.5; h=0.2; volt=0;\n"
        "\n"
        "   WINDOW X1=-4.5; Y1=-0.2; X2=9; Y2=4.5; DIEL=1.0;\n"
        "   OPTIONS SET_GRID=100; FAC_REGRID=0.1; REGRID_TOL=0.007; MAX_REGRID=7; MAX_ITER=200;\n"
        "   CAPACITANCE signal1; signal2;\n"
        "$ end raphael input file\n";
    // The whole text is compared, so box order, number format and blank lines are all part of what
    // this test fixes.
    EXPECT_EQ(readFile(stackFlowPath("ses.rlgrp")), expected);
    // The table now holds the boxes read back, the air box last.
    const DielectricTable* t = gSessionRoot->dielectricTable;
    // Six layers from the process file plus the one air box.
    ASSERT_EQ(t->count, 7);
    EXPECT_STREQ(t->names[6], "m1_airgap_1_dep");
    // The box lines carry a permittivity but no conductivity or DLR, so these values of entry 1,
    // the M1 layer, have to be carried over from the earlier table.
    EXPECT_EQ(t->conductivity[1], 5.8e7);
    EXPECT_EQ(t->dlr[1], 0.1);
    EXPECT_EQ(gSessionRoot->session->dielectricTable, t);
    // Drawn again from that table, the stack keeps one air box.
    ASSERT_EQ(buildStack(1), 0);
    EXPECT_EQ(readFile(stackFlowPath("ses.rlgrp")), expected);
}

TEST_F(StackFlowTest, UpfStackRunsTheScriptAndWritesTheSummary) {
    const std::string upf = file("tech.upf", kUpf);
    start(upf, "INDUCT:CUBE", 1, 1);
    ASSERT_EQ(installStack(), 0);
    EXPECT_FALSE(gStackFileFlag);
    // The two metals sit between the fixed first and last names p and c4, in bottom-up order.
    EXPECT_EQ(layerNameTable().names, (std::vector<std::string>{"p", "m1", "m2", "c4"}));
    // The summary lands in the working folder although rlgcfile is out/run.lcf, so only the base
    // name of that path is used.
    const std::string summary = readFile(work_ + "/run.stack");
    const std::string expected =
        "Process File = " + upf +
        "\nProcess Skew = tt\nProcess temperature = 25.000000\n\n\n"
        "passivation    3.000000    4.000000    7.000000    0.000000e+00    0.000000    0.000000   "
        " \n"
        "ILDM2    2.500000    3.000000    3.900000    5.000000e+04    0.030000    0.040000    \n"
        "ild1    1.500000    2.500000    4.100000    0.000000e+00    0.000000    0.000000    \n"
        "ILDM1    1.000000    1.500000    3.900000    1.000000e+05    0.010000    0.020000    \n"
        "plymd_diel    0.000000    1.000000    3.900000    0.000000e+00    0.000000    0.000000    "
        "\n";
    // The columns after the name are bottom, top, permittivity, conductivity, DLR and DLC. M1's
    // conductivity is twice M2's because its rho in the UPF is 0.02 against 0.04.
    EXPECT_EQ(summary, expected);

    ASSERT_EQ(insert(0, 1, "M1", 0, 2), 0);
    ASSERT_EQ(insert(1, 0, "M2", 0, 4), 0);
    ASSERT_EQ(buildStack(1), 0);
    const std::string args = "-nosemicolonOK -stack " + upf + " -raphael2d -skew tt ";
    // The first call comes from installStack. The other three come from buildStack: one per
    // variant, since DLR and DLC are both switched on, and then the plain run.
    EXPECT_EQ(calls(), (std::vector<std::string>{args + "sestmp.tmp", args + "ses_dlr.tmp",
                                                 args + "ses_dlc.tmp", args + "ses.tmp"}));
    // The per-run input names every conductor with its DLR/DLC-corrected width.
    const std::string input = readFile(stackFlowPath("ses_dlr.tmp"));
    EXPECT_NE(input.find("$name=\"ses_dlr_\";\n$skew=\"tt\";\n"), std::string::npos) << input;
    EXPECT_NE(input.find("@bias=('$v=0,$v{\"m1\",$mid}=1');"), std::string::npos) << input;
    // The inserted strip is 2 um wide, and 2.03 equals that width plus M1's dlr of 0.01 and dlc of
    // 0.02.
    EXPECT_NE(input.find("ew $layer=\"m1\"; $startx=1; $nl=1; $w=2.03; $g=1;\n"), std::string::npos)
        << input;
    const std::string geometry = readFile(stackFlowPath("ses.rlgrp"));
    EXPECT_NE(geometry.find("\tBOX name=\"signal1\";"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("\tBOX name=\"return\";"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("CAPACITANCE signal1;\n"), std::string::npos) << geometry;
    // The same five layers as in the summary: plymd_diel, ILDM1, ild1, ILDM2 and passivation.
    EXPECT_EQ(gSessionRoot->dielectricTable->count, 5);
}

TEST_F(StackFlowTest, ScriptFolderComesToTheScriptAloneFromTheInstallation) {
    start(file("tech.upf", kUpf));
    ASSERT_EQ(installStack(), 0);
    const std::vector<std::string> env = lines(readFile(scripts_ + "/env.log"));
    ASSERT_EQ(env.size(), 1u);
    // The script ran in the run's private folder with PELMOPATH set for it only.
    EXPECT_EQ(env[0].rfind("PELMOPATH=" + scripts_ + " PWD=" + work_ + "/tmp/orlaRun.", 0), 0u)
        << env[0];
    // The variable must be set for the child alone; the test's own environment stays without it.
    EXPECT_EQ(std::getenv("PELMOPATH"), nullptr);

    // PELMOPATH of the run wins over the installation's folder.
    sessionCreateRelease(1);
    const std::string other = work_ + "/other";
    mkdir(other.c_str(), 0700);
    writeFile(other + "/vostrel.pl", readFile(ORLA_TEST_DIR "/stack_script_standin.sh"));
    chmod((other + "/vostrel.pl").c_str(), 0755);
    setenv("PELMOPATH", other.c_str(), 1);
    start(file("tech.upf", kUpf));
    EXPECT_EQ(installStack(), 0);
    unsetenv("PELMOPATH");
    // The log next to the other copy shows which script ran, because the settings file still names
    // the first folder.
    EXPECT_EQ(lines(readFile(other + "/calls.log")).size(), 1u);
}

TEST_F(StackFlowTest, ScriptRunsOnceForFdev) {
    // Both corrections are on, as in the INDUCT test that makes four calls, yet FDEV asks for no
    // DLR or DLC variant.
    start(file("tech.upf", kUpf), "FDEV", 1, 1);
    ASSERT_EQ(installStack(), 0);
    ASSERT_EQ(insert(0, 1, "M1", 0, 2), 0);
    ASSERT_EQ(buildStack(1), 0);
    const std::vector<std::string> c = calls();
    ASSERT_EQ(c.size(), 2u);  // the set-up and one per-run call
    EXPECT_NE(c[1].find(" ses.tmp"), std::string::npos);
}

TEST_F(StackFlowTest, Refusals) {
    const std::string upf = file("tech.upf", kUpf);
    struct Case {
        const char* name;
        std::string processFile;
        const char* skew;
        const char* variable;
        int code;
        bool scriptRan;
    };
    // A skew ends up on the script's command line and inside its quoted input text, so one holding
    // quotes or starting with a dash is refused before any call. The two STANDIN cases tell a
    // script that fails, -1016, from one that leaves no output, -1082.
    const Case cases[] = {
        {"MissingProcessFile", work_ + "/none.upf", "tt", nullptr, -1071, false},
        {"SkewWithQuotes", upf, "tt\";system(1);\"", nullptr, -1016, false},
        {"SkewLikeAnOption", upf, "-e", nullptr, -1016, false},
        {"ScriptFails", upf, "tt", "STANDIN_EXIT", -1016, true},
        {"ScriptWritesNothing", upf, "tt", "STANDIN_SILENT", -1082, true},
        {"SkewNotInTheUpf", upf, "ss", nullptr, -3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is appended to across cases, so without this an earlier case's call would make
        // scriptRan look true.
        unlink((scripts_ + "/calls.log").c_str());
        if (c.variable != nullptr) setenv(c.variable, "3", 1);
        start(c.processFile);
        // Written after start, which puts tt there, and before installStack, which checks it.
        std::strcpy(gSessionRoot->settings->SKEW, c.skew);
        EXPECT_EQ(installStack(), c.code);
        EXPECT_EQ(!calls().empty(), c.scriptRan);
        if (c.variable != nullptr) unsetenv(c.variable);
        sessionCreateRelease(1);
    }
    // No script folder at all.
    unsetenv("HARLO_SETTINGS_FILE");
    // With PELMOPATH cleared in SetUp and a settings file that does not exist, neither source of
    // the script folder is left.
    setenv("HARLO_SETTINGS_FILE", (work_ + "/none.ini").c_str(), 1);
    start(upf);
    EXPECT_EQ(installStack(), -1016);
}

TEST_F(StackFlowTest, RawBoxesLackingASemicolonAreDropped) {
    start(file("tech.upf", kUpf));
    // No back plane, so the missing return_pln further down is the expected result.
    ASSERT_EQ(installStack(false), 0);
    ASSERT_EQ(insert(0, 3, "M1", 0, 1), 0);
    // Set after installStack, so the set-up call still sees the normal stack and only buildStack
    // gets these raw boxes. Box b has no semicolon after diel=4; a and c are complete.
    setenv("STANDIN_RAW",
           file("raw.rlgrp",
                "$ raw\n\tBOX name=\"a\"; CX=0; CY=0.5; w=9; h=1; diel=3.9;\n"
                "\tBOX name=\"b\"; CX=0; CY=1.5; w=9; h=1; diel=4\n"
                "\tBOX name=\"c\"; CX=0; CY=2.5; w=9; h=1; diel=5;\n"
                "\tBOX name=\"m1_1_signal3\"; CX=1; CY=0.5; w=1; h=0.2; volt=1;\n"
                "   WINDOW X1=0; Y1=0; X2=9; Y2=3; DIEL=1.0;\n"
                "   POTENTIAL\n")
               .c_str(),
           1);
    ASSERT_EQ(buildStack(1), 0);
    unsetenv("STANDIN_RAW");
    const std::string geometry = readFile(stackFlowPath("ses.rlgrp"));
    EXPECT_EQ(geometry.find("name=\"b\""), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("name=\"c\""), std::string::npos) << geometry;
    // The raw name m1_1_signal3 is cut down to signal3, matching group 3 of the inserted
    // conductor, and its volt=1 becomes 0.
    EXPECT_NE(geometry.find("\tBOX name=\"signal3\"; CX=1; CY=0.5; w=1; h=0.2; volt=0;\n"),
              std::string::npos);
    // Without planes there is no return plane; the window closes the copy.
    EXPECT_EQ(geometry.find("return_pln"), std::string::npos);
    EXPECT_EQ(geometry.find("POTENTIAL"), std::string::npos);
    // Only a and c count: b was dropped, and the signal box is a conductor rather than a
    // dielectric.
    EXPECT_EQ(gSessionRoot->dielectricTable->count, 2);
}

TEST_F(StackFlowTest, OverlapCheckOfTheRun) {
    start(file("tech.stack", kManualStack));
    ASSERT_EQ(installStack(), 0);
    ASSERT_EQ(insert(0, 1, "M1", 0, 2), 0);
    ASSERT_EQ(insert(1, 2, "M1", 2, 2), 0);  // touching edges
    setenv("ORLA_CHECK_OVERLAP", "1", 1);
    EXPECT_EQ(buildStack(1), 0);
    // This strip runs from 1 to 5 um and so cuts into both strips on M1, which themselves only
    // touch at x = 2.
    ASSERT_EQ(insert(2, 0, "M1", 1, 4), 0);
    EXPECT_EQ(buildStack(1), -1084);
    unsetenv("ORLA_CHECK_OVERLAP");
    // The conductors are the same as in the refused build; with the variable gone the check is not
    // made.
    EXPECT_EQ(buildStack(1), 0);
}

// Boxes must overlap in x and in z at once to count. Corner shares 0.5 to 1 in both directions and
// gives 1, while Touching meets only at x = 1 and gives 0.
TEST(ConductorOverlapTest, OpenIntervalsInBothDirections) {
    struct Box {
        double x, w, z, h;
        const char* shape;
    };
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        int overlap;
    };
    const Case cases[] = {
        {"Touching", {{0, 1, 0, 1, "RECTANGLE"}, {1, 1, 0, 1, "RECTANGLE"}}, 0},
        {"Corner", {{0, 1, 0, 1, "RECTANGLE"}, {0.5, 1, 0.5, 1, "RECTANGLE"}}, 1},
        {"SecondInsideFirst", {{0, 4, 0, 4, "RECTANGLE"}, {1, 1, 1, 1, "RECTANGLE"}}, 1},
        {"Identical", {{0, 1, 0, 1, "RECTANGLE"}, {0, 1, 0, 1, "RECTANGLE"}}, 1},
        {"AboveEachOther", {{0, 1, 0, 1, "RECTANGLE"}, {0, 1, 2, 1, "RECTANGLE"}}, 0},
        {"AfterAPolygon",
         {{0, 1, 0, 1, "RECTANGLE"}, {5, 1, 0, 1, "POLYGON"}, {0, 1, 0, 1, "RECTANGLE"}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ConductorRecord> records(c.boxes.size());
        // Both vectors get their full size up front because the nodes hold pointers into them;
        // growing either one later would leave those pointers dangling.
        std::vector<ConductorNode> nodes(c.boxes.size());
        for (size_t k = 0; k < c.boxes.size(); ++k) {
            const Box& b = c.boxes[k];
            records[k] = ConductorRecord{};
            std::strcpy(records[k].shape, b.shape);
            records[k].originX = b.x * 1e-6;
            records[k].width = b.w * 1e-6;
            records[k].originZ = b.z * 1e-6;
            records[k].height = b.h * 1e-6;
            // Chains the records in order and ends the list with a null next pointer.
            nodes[k] = ConductorNode{&records[k], k + 1 < c.boxes.size() ? &nodes[k + 1] : nullptr};
        }
        EXPECT_EQ(checkConductorOverlap(nodes.data()), c.overlap);
    }
}

// What a fake engine saw of the stack flow's files when it ran.
struct FilesSeen {
    // A snapshot is needed because a later drawing in the same solve rewrites the files, so
    // looking after the solve would show only the last state.
    bool dlr = false, dlc = false;
    std::string geometry;
};
// Global because the engines are plain functions with no room for test data. They keep entries
// between tests, so a test clears those it counts.
std::vector<FilesSeen> gCubeSaw, gInductSaw;

FilesSeen seen() {
    return {fileExists(stackFlowPath("ses_dlr.rlgrp")), fileExists(stackFlowPath("ses_dlc.rlgrp")),
            readFile(stackFlowPath("ses.rlgrp"))};
}

int fakeCube(orlaSession* s) {
    gCubeSaw.push_back(seen());
    if (sessionAllocResult(s, 2) != 0) return -1;
    // Type 2 has one real number per cell, so the diagonal sits at i * n + i. This becomes the
    // capacitance.
    for (int i = 0; i < s->resultSize; ++i) s->result[i * s->resultSize + i] = 2e-13;
    return 0;
}

int fakeInduct(orlaSession* s) {
    gInductSaw.push_back(seen());
    if (sessionAllocResult(s, 4) != 0) return -1;
    // Type 4 stores a real and imaginary pair per cell, so the doubled index reaches the real
    // part, the resistance.
    for (int i = 0; i < s->resultSize; ++i) s->result[2 * (i * s->resultSize + i)] = 3.0;
    return 0;
}

TEST_F(StackFlowTest, ModelNameReturnsOnProcessLayers) {
    gCubeSaw.clear();
    gInductSaw.clear();
    setSessionEngines(SessionEngines{fakeCube, fakeInduct, nullptr, nullptr});
    // Asks for a wide return on M1 through the model name, with both width corrections on.
    start(file("tech.stack", kManualStack), "INDUCT:CUBE", 1, 1, " POR {M1}\n");
    std::strcpy(gSessionRoot->settings->CIRCUITTYPE, "TLINE");
    ASSERT_EQ(installStack(), 0);
    ASSERT_EQ(insert(0, 1, "M2", 0, 4), 0);
    RlgcResult* h = nullptr;
    allocRlgcResult(1, &h);
    // A single mode 4 solve has to run both engines, once each, and redraw the stack between them.
    ASSERT_EQ(inductSolve(h, 4), 0) << gSessionRoot->session->message;
    ASSERT_EQ(gCubeSaw.size(), 1u);
    ASSERT_EQ(gInductSaw.size(), 1u);
    // The capacitance is drawn without the DLR variant, with the wide return on m1: 8 x the
    // 4 um span from 3.5 spans left of it (-14 .. 18 um), widened by M1's DLC of 0.2 um.
    EXPECT_FALSE(gCubeSaw[0].dlr);
    EXPECT_TRUE(gCubeSaw[0].dlc);
    EXPECT_NE(
        gCubeSaw[0].geometry.find("\tBOX name=\"return\"; CX=2; CY=1.25; w=32.2; h=0.5; volt=0;\n"),
        std::string::npos)
        << gCubeSaw[0].geometry;
    // R and L are drawn once more, with the DLR variant and without the wide return.
    EXPECT_TRUE(gInductSaw[0].dlr);
    // The closing quote in the search text matters: the back plane still draws a return_pln box,
    // which a shorter text would match.
    EXPECT_EQ(gInductSaw[0].geometry.find("name=\"return\""), std::string::npos);
    // The stack was drawn twice in this solve, and the session must still point at the root's
    // current table.
    EXPECT_EQ(gSessionRoot->session->dielectricTable, gSessionRoot->dielectricTable);
    freeRlgcResult(h);
}

TEST_F(StackFlowTest, OutputDispatchDrawsTheStackBeforeTheSolve) {
    gCubeSaw.clear();
    setSessionEngines(SessionEngines{fakeCube, fakeInduct, nullptr, nullptr});
    start(file("tech.stack", kManualStack));
    ASSERT_EQ(installStack(), 0);
    ASSERT_EQ(insert(0, 1, "M2", 0, 4), 0);
    RlgcResult* h = nullptr;
    allocRlgcResult(1, &h);
    // There is no buildStack call in this test, so the geometry the engine sees can only come from
    // the dispatch itself.
    ASSERT_EQ(runModelAndWrite(h, kOutputCallerC), 0);
    ASSERT_EQ(gCubeSaw.size(), 1u);
    // M2 runs from 2.5 to 3 um, hence the centre at 2.75, and the strip from 0 to 4 gives the
    // centre x = 2.
    EXPECT_NE(
        gCubeSaw[0].geometry.find("\tBOX name=\"signal1\"; CX=2; CY=2.75; w=4; h=0.5; volt=0;\n"),
        std::string::npos)
        << gCubeSaw[0].geometry;
    freeRlgcResult(h);
}

// A UPF with the scattering coefficients of m1 (mean free path 0.04 um).
const char kScatteringUpf[] =
    "+++TT\nmodel \"a\" w=1\ninterconnect\n"
    "crm1f td=1 tc=0.5\nrrm1f rho=0.02 mfp=0.04 rhob=0.02 rt=1 a0=1 a1=1 p=0.5 tb=0.1\n"
    "srm1f dlr=0.01 dlc=0.02\ncrm2m1 td=1 tc=0.5\nrrm2m1 rho=0.04 mfp=0.04\ncrc4f td=5\nend\n";

TEST_F(StackFlowTest, ScatteringModelFromTheUpf) {
    start(file("tech.upf", kScatteringUpf));
    // Has to be set before installStack, which is where the scattering coefficients are read and
    // scatteringReady is decided.
    gSessionRoot->settings->INCLSCATT = 1;
    ASSERT_EQ(installStack(), 0);
    EXPECT_EQ(gSessionRoot->scatteringReady, 1);
    ASSERT_NE(layerCoeffTable(), nullptr);
    ASSERT_EQ(insert(0, 1, "M1", 0, 1), 0);
    // t = (w + dlc) / mfp = 25.5; rho = (0.5 / t + 1) x rhob / (tc - tb); sigma = 1e6 / (rho tc).
    const double rho = (0.5 / 25.5 + 1) * 0.02 / 0.4;
    // With these numbers rho is about 0.05098 and the conductivity about 3.923e7, which replaces
    // the 5.8e7 that insert passed in.
    EXPECT_NEAR(gSessionRoot->conductors->conductor->conductivity, 1e6 / (rho * 0.5), 1e-3);
    EXPECT_EQ(insert(1, 1, "C4", 0, 1), -1065);  // the top layer has no coefficients

    // A UPF without a mean free path for m1 gives no scattering model at all.
    sessionCreateRelease(1);
    // kUpf has no mfp entry, so asking for scattering fails already at installStack rather than at
    // the first conductor.
    start(file("tech.upf", kUpf));
    gSessionRoot->settings->INCLSCATT = 1;
    EXPECT_EQ(installStack(), -1065);
}

TEST_F(StackFlowTest, OrlaRunStackOnlyFromAUpf) {
    // Called only to write the file; run.imp names it by a relative path, which works because the
    // program runs in work_.
    file("tech.upf", kUpf);
    file(
        "run.imp",
        "ORLA3D\nLINEARUNITS UM\nNAME PROC\nSTACK tech.upf\nTOPPLANE 0 0\nGROUNDPLANE 1 5.8e7\n"
        "CONDUCTORS\nSIGNAL X1=0 Z1=1 X2=2 Z2=1.5 SIGMA=5.8e7 LAYERNAM=M1\n"
        "RETURN X1=3 Z1=1 X2=5 Z2=1.5 SIGMA=5.8e7 LAYERNAM=M1\n"
        "ANALYSIS\nFREQUENCY\n1e6 1e9 2\nSOLVER induct:cube\nLENGTH 1000\n"
        "SOLUTIONSETTING\nSOLVER INDUCT:CUBE\nSKEW tt\nINCLSCATT 0\nAPPLYDLR 0\nAPPLYDLC 0\nEND\n");
    const ChildResult r = runOrlaRun({"run.imp", "-u"}, work_);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Stack file generated"), std::string::npos) << r.out;
    EXPECT_NE(readFile(work_ + "/run.stack").find("ILDM1    1.000000    1.500000"),
              std::string::npos);
    // Making the stack summary takes the set-up call alone; no geometry is drawn for conductors.
    EXPECT_EQ(lines(readFile(scripts_ + "/calls.log")).size(), 1u);
    // The run's temporary folder is gone.
    EXPECT_EQ(system(("test -z \"$(ls -A " + work_ + "/tmp)\"").c_str()), 0);
}

}  // namespace
