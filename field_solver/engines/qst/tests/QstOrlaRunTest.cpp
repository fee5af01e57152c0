// Whole orlaRun runs that reach the QST flows: a polygon cross-section through the volume flow,
// a MODE 1 run through the surface flow, and the inputs that end a run with status 1.
#include "QstFixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

struct RunOutcome {
    int status = -1;
    std::string out, err;
};

// orlaRun on "r.imp" in the folder; the math library on one thread (the machine is shared).
RunOutcome orlaRun(const ScratchDir& dir, const std::string& imp) {
    std::ofstream(dir.file("r.imp")) << imp;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(dir.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        setenv("OPENBLAS_NUM_THREADS", "1", 1);
        if (chdir(dir.path().c_str()) == 0) execl(ORLARUN_PATH, "orlaRun", "r.imp", "-q", nullptr);
        _exit(127);
    }
    RunOutcome r;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = readText(dir.file("stdout.txt"));
    r.err = readText(dir.file("stderr.txt"));
    return r;
}

std::string circle(double x, double y, double a, int n, bool clockwise = false) {
    std::string text = "POLYGON " + std::to_string(n);
    char pair[64];
    for (int k = 0; k < n; ++k) {
        const double t = 2 * M_PI * (clockwise ? -k : k) / n;
        std::snprintf(pair, sizeof pair, " %.9f %.9f", x + a * std::cos(t), y + a * std::sin(t));
        text += pair;
        if (k % 4 == 0) text += "\n";  // a pair or more per line
    }
    return text + "\n";
}

// Two 64-gon copper wires (mm), signal and return, in a 120 mm air layer.
std::string twoWireImp(const std::string& conductorsExtra, const std::string& settings,
                       bool clockwise = false) {
    return "ORLA3D\nLINEARUNITS MM\nNAME TWOWIRE\nSTACK\nTOPPLANE 0 0\nAIR DIEL 120 1.0 0\n"
           "GROUNDPLANE 0 0\nCONDUCTORS\nSIGNAL X1=0 Z1=0 SIGMA=5.8e7" +
           conductorsExtra + "\n" + circle(-2.5, 60, 0.5, 64, clockwise) +
           "RETURN X1=0 Z1=0 SIGMA=5.8e7\n" + circle(2.5, 60, 0.5, 64) +
           "ANALYSIS\nFREQUENCY\n1e9 1e9 1 FREQSCALE=log\nSOLVER induct:sfem\nLENGTH 1000\n"
           "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE 1\n" +
           settings + "END\n";
}

// Values of one matrix entry at every frequency point of an LCF file.
std::vector<double> lcfValues(const std::string& lcf, const char* name) {
    std::vector<double> values;
    const std::regex re(std::string(name) + "= +(\\S+)");
    for (std::sregex_iterator it(lcf.begin(), lcf.end(), re), end; it != end; ++it)
        values.push_back(std::stod((*it)[1]));
    return values;
}

TEST(QstOrlaRunTest, PolygonLinesRunThroughTheVolumeFlow) {
    ScratchDir dir;
    // The model is written at the input's points: DC (the 1 Hz solve) up to the high solve.
    std::string imp = twoWireImp("", "");
    imp.replace(imp.find("1e9 1e9 1 "), 10, "1 1e9 3 ");
    const RunOutcome r = orlaRun(dir, imp);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Warning: Solver should be POLYIND:* instead of INDUCT:*"),
              std::string::npos);
    EXPECT_EQ(r.err.find("QST>"), std::string::npos);
    const std::string lcf = readText(dir.file("r.lcf"));
    const std::vector<double> R = lcfValues(lcf, "R1,1"), L = lcfValues(lcf, "L1,1"),
                              C = lcfValues(lcf, "C1,1");
    ASSERT_EQ(R.size(), 3u);
    // DC at 1 Hz (ohm/cm), the skin-effect loop resistance at the top (5.361 ohm/m, -2.2 %).
    const double area = 32 * 0.25e-6 * std::sin(2 * M_PI / 64);
    EXPECT_NEAR(R.front(), 2 / (kCopper * area) * 0.01, 1e-7);
    EXPECT_NEAR(R.back(), 0.05361, 0.03 * 0.05361);
    EXPECT_GT(L.front(), L.back());
    EXPECT_GT(C.back(), 0.1);
    // Nothing of the capacitance steps is left in the run's folder.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind("ses", 0), std::string::npos) << e.path();
}

TEST(QstOrlaRunTest, ModeOneTakesTheHighFrequencyResistanceFromTheSurfaceFlow) {
    ScratchDir dir;
    const std::string imp =
        "ORLA3D\nLINEARUNITS MM\nNAME MSTRIP\nSTACK\nTOPPLANE 0 0\nAIR DIEL 1 1.0 0\n"
        "CORE DIEL 0.2 4.2 0.02\nGROUNDPLANE 0.035 5.8e7\nCONDUCTORS\n"
        "SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7\nANALYSIS\nFREQUENCY\n"
        "1e6 1e9 4 FREQSCALE=log\nSOLVER induct:sfem\nLENGTH 1000\nSOLUTIONSETTING\n"
        "SOLVER INDUCT:SFEM\nMODE 1\nEND\n";
    const RunOutcome r = orlaRun(dir, imp);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<double> R = lcfValues(readText(dir.file("r.lcf")), "R1,1");
    ASSERT_GE(R.size(), 2u);
    // Strip and plane at 1 GHz: about 22 ohm/m, far above the DC value of the strip alone.
    EXPECT_GT(R.back(), 0.15);
    EXPECT_LT(R.back(), 0.3);
    EXPECT_LT(R.front(), 0.02);
}

// A bus of `count` 0.1 mm strips 0.1 mm apart on 0.2 mm FR-4 over a plane, as rectangles or as
// the same outlines written as polygons (which send MODE 1 through the volume flow).
std::string busImp(int count, bool polygons) {
    std::string imp =
        "ORLA3D\nLINEARUNITS MM\nNAME BUS\nSTACK\nTOPPLANE 0 0\nAIR DIEL 1 1.0 0\n"
        "CORE DIEL 0.2 4.2 0.02\nGROUNDPLANE 0.035 5.8e7\nCONDUCTORS\n";
    char line[200];
    for (int k = 0; k < count; ++k) {
        const double x1 = 0.2 * k, x2 = x1 + 0.1;
        if (polygons)
            std::snprintf(line, sizeof line,
                          "SIGNAL X1=0 Z1=0 SIGMA=5.8e7\nPOLYGON 4 %.1f 0.2 %.1f 0.2 %.1f 0.235 "
                          "%.1f 0.235\n",
                          x1, x2, x2, x1);
        else
            std::snprintf(line, sizeof line, "SIGNAL X1=%.1f Z1=0.2 X2=%.1f Z2=0.235 SIGMA=5.8e7\n",
                          x1, x2);
        imp += line;
    }
    return imp +
           "ANALYSIS\nFREQUENCY\n1e6 1e9 2 FREQSCALE=log\nSOLVER induct:sfem\nLENGTH 1000\n"
           "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE 1\nEND\n";
}

// Ten polygon conductors or more: the capacitance step names them signal1 to signal10, and
// signal1 no longer takes signal10's place (the run ended with "Conductor 1 has no node in the
// mesh"). C is the same as the rectangles' (a common mesher; 0.13 % apart) and L close to it
// (volume filaments against the partial-inductance solver; 1.2 % apart).
TEST(QstOrlaRunTest, TenPolygonConductorsSolveLikeTheSameRectangles) {
    ScratchDir polygonDir, rectangleDir;
    const RunOutcome p = orlaRun(polygonDir, busImp(10, true));
    ASSERT_EQ(p.status, 0) << p.err;
    const RunOutcome r = orlaRun(rectangleDir, busImp(10, false));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string lcfP = readText(polygonDir.file("r.lcf")),
                      lcfR = readText(rectangleDir.file("r.lcf"));
    for (const char* name : {"C1,1", "C10,10", "C5,5", "C1,2", "C9,10", "C4,5"}) {
        const std::vector<double> cp = lcfValues(lcfP, name), cr = lcfValues(lcfR, name);
        ASSERT_EQ(cp.size(), cr.size()) << name;
        ASSERT_FALSE(cp.empty()) << name;
        EXPECT_NEAR(cp.back(), cr.back(), 0.005 * std::abs(cr.back()) + 0.002) << name;
    }
    for (const char* name : {"L1,1", "L10,10", "L1,2", "L9,10"}) {
        const std::vector<double> lp = lcfValues(lcfP, name), lr = lcfValues(lcfR, name);
        ASSERT_FALSE(lp.empty()) << name;
        ASSERT_EQ(lp.size(), lr.size()) << name;
        EXPECT_NEAR(lp.back(), lr.back(), 0.03 * std::abs(lr.back())) << name;
    }
}

// One cross-section written twice, its strips as boxes and as polygons of the same outlines
// (mm): both must give one line. The polygons go through the filament flow and a generated
// geometry file; the boxes through the stack road.
struct OutlineCase {
    const char* name;
    std::string stack;                // STACK lines, top-down
    std::vector<double> strips;       // x1 z1 x2 z2 per strip
    std::string settings;             // extra solution settings
    double closedC = 0, closedL = 0;  // closed form of strip 1 (pF/cm, nH/cm), 0: none
};

std::string outlineImp(const OutlineCase& c, bool polygons) {
    std::string imp = "ORLA3D\nLINEARUNITS MM\nNAME LINE\nSTACK\n" + c.stack + "CONDUCTORS\n";
    char line[240];
    for (size_t k = 0; k + 3 < c.strips.size(); k += 4) {
        const double x1 = c.strips[k], z1 = c.strips[k + 1], x2 = c.strips[k + 2],
                     z2 = c.strips[k + 3];
        if (polygons)
            std::snprintf(line, sizeof line,
                          "SIGNAL X1=%g SIGMA=5.8e7\nPOLYGON 4 %g %g %g %g %g %g %g %g\n", x1, x1,
                          z1, x2, z1, x2, z2, x1, z2);
        else
            std::snprintf(line, sizeof line, "SIGNAL X1=%g Z1=%g X2=%g Z2=%g SIGMA=5.8e7\n", x1, z1,
                          x2, z2);
        imp += line;
    }
    return imp +
           "ANALYSIS\nFREQUENCY\n1e6 1e10 2 FREQSCALE=log\nSOLVER induct:sfem\nLENGTH 10\n"
           "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE 1\n" +
           c.settings + "END\n";
}

void PrintTo(const OutlineCase& c, std::ostream* os) {
    *os << c.name;
}

// The model's lines of an LCF file, without its comment lines (which repeat C).
std::string modelLines(const std::string& lcf) {
    std::istringstream in(lcf);
    std::string text, line;
    while (std::getline(in, line))
        if (line.empty() || line[0] != '*') text += line + "\n";
    return text;
}

class PolygonOfABoxTest : public testing::TestWithParam<OutlineCase> {};

TEST_P(PolygonOfABoxTest, GivesTheLineOfTheBox) {
    const OutlineCase& c = GetParam();
    ScratchDir boxDir, polygonDir;
    const RunOutcome b = orlaRun(boxDir, outlineImp(c, false));
    ASSERT_EQ(b.status, 0) << b.err;
    const RunOutcome p = orlaRun(polygonDir, outlineImp(c, true));
    ASSERT_EQ(p.status, 0) << p.err;
    const std::string lcfB = modelLines(readText(boxDir.file("r.lcf"))),
                      lcfP = modelLines(readText(polygonDir.file("r.lcf")));
    const int n = static_cast<int>(c.strips.size() / 4);
    for (int i = 1; i <= n; ++i)
        for (int j = i; j <= n; ++j) {
            const std::string at = std::to_string(i) + "," + std::to_string(j);
            const std::string diagonal = std::to_string(i) + "," + std::to_string(i);
            for (const char kind : {'C', 'L', 'R'}) {
                const std::vector<double> vb = lcfValues(lcfB, (kind + at).c_str()),
                                          vp = lcfValues(lcfP, (kind + at).c_str()),
                                          own = lcfValues(lcfB, (kind + diagonal).c_str());
                ASSERT_EQ(vb.size(), 2u) << kind << at;
                ASSERT_EQ(vp.size(), vb.size()) << kind << at;
                for (size_t k = 0; k < vb.size(); ++k) {
                    // C and L within 0.5 % (mutual terms 2 %), R within 5 %; a mutual R of the
                    // shared plane at low frequency is a hundredth of the strip's own.
                    double tolerance = kind == 'R' ? 0.05 : i == j ? 0.005 : 0.02;
                    double slack = kind == 'R' && i != j ? 0.01 * own[k] : 0.0;
                    EXPECT_NEAR(vp[k], vb[k], tolerance * std::abs(vb[k]) + slack)
                        << c.name << " " << kind << at << " point " << k;
                }
            }
        }
    if (c.closedC > 0) {
        // The top point's external L and the C of both against the closed form, within 1 %.
        for (const std::string* lcf : {&lcfB, &lcfP}) {
            EXPECT_NEAR(lcfValues(*lcf, "C1,1").back(), c.closedC, 0.01 * c.closedC) << c.name;
            EXPECT_NEAR(lcfValues(*lcf, "L1,1").back(), c.closedL, 0.01 * c.closedL) << c.name;
        }
    }
}

const std::string kOpenMicrostrip =
    "TOPPLANE 0 0\nCORE DIEL 0.2 4.2 0.02\nGROUNDPLANE 0.035 5.8e7\n";

// Hammerstad and Jensen with Wheeler's thickness correction, in air: w 0.35, h 0.2, t 0.035 mm
// gives 89.58 ohm, so C = 1 / (c Z0) and L = Z0 / c.
const double kAirZ0 = 89.581;
const double kLight = 299792458.0;

INSTANTIATE_TEST_SUITE_P(
    Lines, PolygonOfABoxTest,
    testing::Values(
        OutlineCase{"OpenMicrostrip", kOpenMicrostrip, {0, 0.2, 0.35, 0.235}, ""},
        // The domain of both roads as tall as the closed form's open half-space needs.
        OutlineCase{"AirCoreMicrostrip",
                    "TOPPLANE 0 0\nCORE DIEL 0.2 1 0\nGROUNDPLANE 0.035 5.8e7\n",
                    {0, 0.2, 0.35, 0.235},
                    "SFEMTOPBDRYDIM 4\n",
                    1e10 / (kLight * kAirZ0),
                    kAirZ0 / kLight * 1e7},
        // A coarse mesh asked for in the file: both roads take it (the polygon's C 2.7 % off
        // the box's when its geometry file kept the default).
        OutlineCase{
            "MeshSettingOfTheFile", kOpenMicrostrip, {0, 0.2, 0.35, 0.235}, "SFEMGLMESHFACT 30\n"},
        OutlineCase{"NarrowStrip", kOpenMicrostrip, {0, 0.2, 0.1, 0.235}, ""},
        // A wide strip under a tall air layer: the polygon's L was 13 % high, its eeff 3.34
        // against the box's 3.03.
        OutlineCase{"WideStripUnderTallAir",
                    "TOPPLANE 0 0\nAIR DIEL 40 1 0\nCORE DIEL 1 4 0\nGROUNDPLANE 0.035 5.8e7\n",
                    {0, 1, 2, 1.05},
                    ""},
        OutlineCase{"ThreeStripBusUnderAir",
                    "TOPPLANE 0 0\nAIR DIEL 5 1 0\nCORE DIEL 0.2 4.2 0.02\n"
                    "GROUNDPLANE 0.035 5.8e7\n",
                    {0, 0.2, 0.2, 0.235, 1, 0.2, 1.2, 0.235, 2, 0.2, 2.2, 0.235},
                    ""},
        OutlineCase{
            "CoupledMicrostrip", kOpenMicrostrip, {0, 0.2, 0.35, 0.235, 0.7, 0.2, 1.05, 0.235}, ""},
        OutlineCase{"Stripline",
                    "TOPPLANE 0.035 5.8e7\nUPPER DIEL 0.2 4.2 0.02\nLOWER DIEL 0.235 4.2 0.02\n"
                    "GROUNDPLANE 0.035 5.8e7\n",
                    {0, 0.2, 0.35, 0.235},
                    ""}),
    [](const testing::TestParamInfo<OutlineCase>& info) { return std::string(info.param.name); });

// A thin 40-point ellipse (0.44 x 0.022 mm) whose ends are sharper than a skin depth at the top
// frequency: its points run counter-clockwise, so it solves.
TEST(QstOrlaRunTest, AThinEllipseOfManyPointsSolves) {
    std::string points = "POLYGON 40";
    char pair[64];
    for (int k = 0; k < 40; ++k) {
        const double t = 2 * M_PI * k / 40;
        std::snprintf(pair, sizeof pair, " %.6f %.6f", 0.2214 + 0.2214 * std::cos(t),
                      0.2121 + 0.01107 * std::sin(t));
        points += pair;
        if (k % 8 == 7) points += "\n";
    }
    const std::string imp = "ORLA3D\nLINEARUNITS MM\nNAME ELLIPSE\nSTACK\n" + kOpenMicrostrip +
                            "CONDUCTORS\nSIGNAL X1=0 SIGMA=5.8e7\n" + points +
                            "ANALYSIS\nFREQUENCY\n1e6 1e9 2 FREQSCALE=log\nSOLVER induct:sfem\n"
                            "LENGTH 10\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE 1\nEND\n";
    ScratchDir dir;
    const RunOutcome r = orlaRun(dir, imp);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string lcf = readText(dir.file("r.lcf"));
    const std::vector<double> R = lcfValues(lcf, "R1,1"), L = lcfValues(lcf, "L1,1"),
                              C = lcfValues(lcf, "C1,1");
    ASSERT_EQ(R.size(), 2u);
    // A line: L C at the top at least that of air (1/c^2), R rising with the skin effect.
    EXPECT_GE(L.back() * C.back(), 1e17 / (kLight * kLight));
    EXPECT_GT(R.back(), 3 * R.front());
}

TEST(QstOrlaRunTest, InputTheSolverCannotRepairEndsWithStatusOne) {
    struct Case {
        const char* name;
        std::string imp;
        const char* stream;
        const char* message;
    };
    const Case cases[] = {
        {"Clockwise", twoWireImp("", "", true), "err",
         "ORLA Error: [QST] Polygon input must have counter-clockwise order\n"},
        {"UnknownGcModel", twoWireImp(" SR=1201", "LOCATIONAWARESR 1\n"), "out",
         "Referring to a nonexisting GCModel.\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const RunOutcome r = orlaRun(dir, c.imp);
        EXPECT_EQ(r.status, 1) << c.name << r.err;
        const std::string& text = std::string(c.stream) == "err" ? r.err : r.out;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
        EXPECT_FALSE(std::filesystem::exists(dir.file("r.lcf"))) << c.name;
    }
}

}  // namespace
