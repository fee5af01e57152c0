// orlaRun on the shipped cross-sections with the real engines: the model file, the codes of
// refused requests, and the numbers against closed forms.

#include "ChildProcess.h"
#include "ErrorText.h"
#include "program/bench/LineReferences.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string example(const char* name) {
    return readFile(std::string(ORLA_EXAMPLES_DIR) + "/" + name);
}

void replaceLine(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

struct RefusedCase {
    const char* name;
    const char* from;  // line of microstrip.imp replaced
    const char* to;
    std::vector<std::string> options;
    int code;
};

TEST(OrlaRunEndToEndTest, RefusedRequestsEndWithTheirCodeAndLeaveNoModelFile) {
    const RefusedCase cases[] = {
        {"BackPlaneInPartialMode", "END\n", "SOLVMODE P\nEND\n", {}, -1056},
        {"UnknownPreconditioner", "END\n", "INDUCTPRECOND JACOBI\nEND\n", {}, -1044},
        {"UnknownSolverName", "SOLVER INDUCT:CUBE\nEND", "SOLVER INDUCT:FASTCAP\nEND", {}, -1048},
        {"NoReturnConductorAndNoPlane",
         "GROUNDPLANE 0.035 5.8e7\n",
         "GROUNDPLANE 0 0\n",
         {},
         -1040},
        {"LcfOfAnRcCircuit", "END\n", "CIRCUITTYPE RC\nEND\n", {}, -1033},
        {"MisplacedC4InTheModelName", "END\n", "INDUCTPOR POR {C4} {0,1e-6}\nEND\n", {}, -1035},
        {"RlcListingInModeZero", "OUTPUT lcf\n", "", {"-rlc"}, -1073},
        {"NegativeSweepEnd", "1e6 1e10 41", "1e6 -1e10 41", {}, -1079},
        {"InfiniteSweepEndIsNotANumberOfTheInput", "1e6 1e10 41", "1e6 1e999 41", {}, -2322},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        std::string text = example("microstrip.imp");
        replaceLine(text, c.from, c.to);
        writeFile(dir + "/m.imp", text);
        std::vector<std::string> args = {"m.imp", "-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ChildResult r = runOrlaRun(args, dir);
        EXPECT_EQ(r.exitStatus, 255);
        EXPECT_NE(r.err.find(errorText(c.code)), std::string::npos) << r.err;
        // Only the input and the run's .log remain: no empty or half-written model file.
        const std::vector<std::string> left = filesIn(dir);
        EXPECT_EQ(left.size(), 2u) << testing::PrintToString(left);
        EXPECT_TRUE(fileExists(dir + "/m.log"));
    }
}

TEST(OrlaRunEndToEndTest, LowerCasePreconditionerIsAccepted) {
    const std::string dir = makeTempDir();
    std::string text = example("microstrip.imp");
    replaceLine(text, "END\n", "INDUCTPRECOND diagonal\nEND\n");
    replaceLine(text, "1e6 1e10 41", "1e9 1e9 1");
    writeFile(dir + "/m.imp", text);
    const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(lcfLastBlock(readFile(dir + "/m.lcf")).size(), 4u);
}

// Without a TOPPLANE line the first line after STACK is a layer like any other: it was passed
// over up to its first 'T', which dropped a layer named without one.
TEST(OrlaRunEndToEndTest, StackWithoutTopPlaneLineKeepsItsFirstLayer) {
    const std::string dir = makeTempDir();
    std::string base = example("microstrip.imp");
    replaceLine(base, "1e6 1e10 41", "1e9 1e9 1");
    writeFile(dir + "/with.imp", base);
    ChildResult r = runOrlaRun({"with.imp", "-q"}, dir);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string expected = readFile(dir + "/with.lcf");
    struct Writing {
        const char* name;
        const char* stack;
    } const writings[] = {
        {"layer first", "STACK\nCORE DIEL 0.2 4.2 0.02\n"},
        {"comment with a t, then the layer", "STACK\n* thickness in mm\nCORE DIEL 0.2 4.2 0.02\n"},
        {"layer name with a t", "STACK\nPREPREG_TOP DIEL 0.2 4.2 0.02\n"},
    };
    for (const Writing& w : writings) {
        SCOPED_TRACE(w.name);
        std::string text = base;
        replaceLine(text, "STACK\nTOPPLANE 0 0\nCORE DIEL 0.2 4.2 0.02\n", w.stack);
        writeFile(dir + "/without.imp", text);
        r = runOrlaRun({"without.imp", "-q"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(readFile(dir + "/without.lcf"), expected);
    }
}

TEST(OrlaRunEndToEndTest, StackOnlyAndGeometryOnlyStopBeforeTheSolve) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", example("microstrip.imp"));
    ChildResult r = runOrlaRun({"m.imp", "-u"}, dir);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("Stack file generated\n\n"), std::string::npos) << r.out;
    EXPECT_FALSE(fileExists(dir + "/m.lcf"));
    r = runOrlaRun({"m.imp", "-g"}, dir);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("Geometry data is written to:  MSTRIP_modelData.log\n\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(readFile(dir + "/MSTRIP_modelData.log").find("rlgcfile ==> m.lcf"),
              std::string::npos);
    EXPECT_FALSE(fileExists(dir + "/m.lcf"));
}

TEST(OrlaRunEndToEndTest, ModelNameReturnAddsCapacitanceButLeavesRAndL) {
    // A wide return 0.165 mm above the strip (metres, whatever the input's length unit).
    std::map<std::string, double> block[2];
    for (int por = 0; por < 2; ++por) {
        SCOPED_TRACE(por);
        const std::string dir = makeTempDir();
        std::string text = example("microstrip.imp");
        replaceLine(text, "1e6 1e10 41", "1e9 1e9 1");
        if (por) replaceLine(text, "END\n", "INDUCTPOR POR {0.4e-3,0.45e-3}\nEND\n");
        writeFile(dir + "/m.imp", text);
        const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const std::string lcf = readFile(dir + "/m.lcf");
        EXPECT_EQ(lcf.substr(lcf.size() - 4), "end\n");
        block[por] = lcfLastBlock(lcf);
        ASSERT_EQ(block[por].size(), 4u);
    }
    // Parallel plates alone would add e0 x 0.35 / 0.165 = 0.19 pF/cm; the shielded fringe
    // takes some of it back.
    EXPECT_GT(block[1]["C1,1"], block[0]["C1,1"] + 0.1);
    EXPECT_LT(block[1]["C1,1"], block[0]["C1,1"] + 0.25);
    // R and L come from the geometry without the wide return.
    EXPECT_NEAR(block[1]["L1,1"], block[0]["L1,1"], 1e-9);
    EXPECT_NEAR(block[1]["R1,1"], block[0]["R1,1"], 1e-9);
}

TEST(OrlaRunEndToEndTest, TwoFrequencyTabModelWithItsNetworkFiles) {
    struct Case {
        const char* name;
        const char* settings;  // added to the solution settings
        const char* gcModel;   // a GCMODEL section, or empty
        int code;              // 0: the run succeeds
        std::vector<std::string> files;
        const char* tabData;  // the TAB tables' data count line
    };
    const Case cases[] = {
        {"SkinLaw",
         "MODE 1\nFDFILEOUTPUT 5\nFDFILETLLENGTH 10\nFDFILEREFIMP 50\n",
         "",
         0,
         {"m.Gamma", "m.Zc", "m.imp", "m.log", "m.s2p", "m.tab"},
         // The input's five points after the 1 Hz solve, the dc entry.
         "+ data=5\n"},
        {"GcModel",
         "MODE 1\nGCTLMODELA 1\n",
         "GCMODEL\nSRMS 1\nREFFREQ 1e9\nVER 1\n",
         0,
         {"m.imp", "m.log", "m.tab"},
         // The GC model's own five points from 1 Hz: dc and four more.
         "+ data=4\n"},
        {"GcWithoutModel", "MODE 1\nGCTLMODELA 1\n", "", -2328, {"m.imp", "m.log"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        std::string text = example("microstrip.imp");
        replaceLine(text, "1e6 1e10 41", "1e6 1e10 5");
        replaceLine(text, "OUTPUT lcf\n", "OUTPUT tab\n");
        replaceLine(text, "END\n", std::string(c.settings) + "END\n");
        replaceLine(text, "ANALYSIS\n", std::string(c.gcModel) + "ANALYSIS\n");
        writeFile(dir + "/m.imp", text);
        const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
        if (c.code != 0) {
            EXPECT_EQ(r.exitStatus, 255);
            EXPECT_NE(r.err.find(errorText(c.code)), std::string::npos) << r.err;
        } else {
            ASSERT_EQ(r.exitStatus, 0) << r.err;
        }
        // The network files are named after the model file, and no temporaries are left.
        std::vector<std::string> left = filesIn(dir);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.files);
        if (c.code != 0) continue;
        const std::string tab = readFile(dir + "/m.tab");
        EXPECT_NE(tab.find(c.tabData), std::string::npos) << tab;
        EXPECT_NE(tab.find("+ 1.000000e+10 \n"), std::string::npos) << tab;
        if (c.files.size() > 3) {
            const std::string s2p = readFile(dir + "/m.s2p");
            size_t lines = 0;
            for (size_t at = s2p.find("\n   "); at != std::string::npos;
                 at = s2p.find("\n   ", at + 1))
                ++lines;
            EXPECT_EQ(lines, 5u) << s2p;
        }
    }
}

// Hammerstad and Jensen 1980 microstrip with the strip-thickness correction; returns Z0 (ohm)
// and the effective permittivity.
void hammerstadJensen(double w, double h, double t, double er, double* z0, double* eeff) {
    const double eta0 = 376.730313668;
    auto z01 = [&](double u) {
        const double f = 6 + (2 * M_PI - 6) * std::exp(-std::pow(30.666 / u, 0.7528));
        return eta0 / (2 * M_PI) * std::log(f / u + std::sqrt(1 + 4 / (u * u)));
    };
    auto ee = [&](double u) {
        const double a =
            1 + std::log((std::pow(u, 4) + std::pow(u / 52, 2)) / (std::pow(u, 4) + 0.432)) / 49 +
            std::log(1 + std::pow(u / 18.1, 3)) / 18.7;
        const double b = 0.564 * std::pow((er - 0.9) / (er + 3), 0.053);
        return (er + 1) / 2 + (er - 1) / 2 * std::pow(1 + 10 / u, -a * b);
    };
    const double u = w / h, t1 = t / h;
    const double coth = 1 / std::tanh(std::sqrt(6.517 * u));
    const double du1 = t1 / M_PI * std::log(1 + 4 * M_E / (t1 * coth * coth));
    const double dur = 0.5 * (1 + 1 / std::cosh(std::sqrt(er - 1))) * du1;
    const double e = ee(u + dur);
    *z0 = z01(u + dur) / std::sqrt(e);
    *eeff = e * std::pow(z01(u + du1) / z01(u + dur), 2);
}

// Cohn 1955, thick centred stripline (w/(b - t) >= 0.35).
double cohnStripline(double w, double b, double t, double er) {
    const double m = 1 / (1 - t / b);
    const double fringe = (2 * m * std::log(m + 1) - (m - 1) * std::log(m * m - 1)) / M_PI;
    return 94.15 / std::sqrt(er) / ((w / b) * m + fringe);
}

TEST(OrlaRunEndToEndTest, ExamplesAgreeWithClosedFormsWithinTwoPercent) {
    const double c0 = 299792458.0;
    struct Case {
        const char* file;
        const char* sweep;
        double z0, eeff;
    };
    double msZ0 = 0, msE = 0;
    hammerstadJensen(0.35, 0.2, 0.035, 4.2, &msZ0, &msE);
    const Case cases[] = {
        {"microstrip.imp", "1e6 1e10 41", msZ0, msE},
        {"stripline.imp", "1e6 2e10 81", cohnStripline(0.15, 0.4, 0.035, 4.0), 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string dir = makeTempDir();
        std::string text = example(c.file);
        replaceLine(text, c.sweep, "1e10 1e10 1");  // L is taken where the skin effect has set in
        writeFile(dir + "/x.imp", text);
        const ChildResult r = runOrlaRun({"x.imp", "-q"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        std::map<std::string, double> v = lcfLastBlock(readFile(dir + "/x.lcf"));
        // L nH/cm = Z0 sqrt(eeff) / c x 1e7; C pF/cm = sqrt(eeff) / (c Z0) x 1e10.
        const double l = c.z0 * std::sqrt(c.eeff) / c0 * 1e7;
        const double cap = std::sqrt(c.eeff) / (c0 * c.z0) * 1e10;
        EXPECT_NEAR(v["L1,1"] / l, 1.0, 0.02) << v["L1,1"] << " vs " << l;
        EXPECT_NEAR(v["C1,1"] / cap, 1.0, 0.02) << v["C1,1"] << " vs " << cap;
    }
}

// A 1 mm wide, 20 um thick strip centred between planes 1 mm apart in eps 2.2, INDUCT:SFEM.
std::string sfemStripline(const char* meshSetting) {
    return std::string(
               "ORLA3D\nLINEARUNITS MM\nNAME SLINE\nSTACK\nTOPPLANE 0.035 5.8e7\n"
               "CORE DIEL 1.0 2.2 0\nGROUNDPLANE 0.035 5.8e7\nCONDUCTORS\n"
               "SIGNAL X1=0 Z1=0.49 X2=1 Z2=0.51 SIGMA=5.8e7\nANALYSIS\nFREQUENCY\n"
               "1e9 1e9 1 FREQSCALE=log\nSOLVER induct:sfem\nLENGTH 1000\n"
               "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\n") +
           meshSetting + "END\n";
}

TEST(OrlaRunEndToEndTest, SfemStriplineLiesJustAboveTheExactValue) {
    // Cohn's exact zero-thickness value plus the thickness term of his wide-strip formula.
    const double exact = orla_lines::striplinePf(1, 1, 0.02, 2.2);  // pF/cm
    struct Case {
        const char* setting;
        double tolerance;
    };
    // A given factor scales the default mesh (factor 1): coarse to fine, each comes closer.
    const Case cases[] = {{"SFEMGLMESHFACT 8\n", 0.002}, {"", 0.0005}, {"SFEMGLMESHFACT 0.0625\n", 0.0005}};
    double previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const std::string dir = makeTempDir();
        writeFile(dir + "/s.imp", sfemStripline(c.setting));
        const ChildResult r = runOrlaRun({"s.imp", "-q"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const double cap = lcfLastBlock(readFile(dir + "/s.lcf"))["C1,1"];
        // The field energy of a closed case bounds C from above; a finer mesh comes closer.
        EXPECT_GE(cap, exact);
        EXPECT_LT(cap / exact - 1, c.tolerance) << cap << " vs " << exact;
        if (previous > 0) {
            EXPECT_LT(cap, previous);
        }
        previous = cap;
    }
}

TEST(OrlaRunEndToEndTest, SfemMicrostripMatchesHammerstadJensenWithTheInductLAndR) {
    double z0 = 0, eeff = 0;
    hammerstadJensen(0.35, 0.2, 0.035, 4.2, &z0, &eeff);
    const double expected = std::sqrt(eeff) / (299792458.0 * z0) * 1e10;  // pF/cm
    std::map<std::string, double> v[2];
    const char* solvers[2] = {"INDUCT:SFEM", "INDUCT:CUBE"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(solvers[k]);
        const std::string dir = makeTempDir();
        std::string text = example("microstrip.imp");
        replaceLine(text, "1e6 1e10 41", "1e9 1e10 2");
        replaceLine(text, "SOLVER INDUCT:CUBE", std::string("SOLVER ") + solvers[k]);
        writeFile(dir + "/m.imp", oneSolver(text));
        const ChildResult r = runOrlaRun({"m.imp", "-q"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        v[k] = lcfLastBlock(readFile(dir + "/m.lcf"));
    }
    // The converged field solution of this strip (SFEMGLMESHFACT 0.004: 1.13146 pF/cm) lies
    // 0.55 % below the formula, whose thickness correction is its weak part at t/h = 0.175.
    EXPECT_NEAR(v[0]["C1,1"] / expected, 1.0, 0.0065) << v[0]["C1,1"] << " vs " << expected;
    // R and L come from the same INDUCT engine on both roads, per centimetre of the 10 mm line.
    EXPECT_NEAR(v[0]["L1,1"] / v[1]["L1,1"], 1.0, 1e-9);
    EXPECT_NEAR(v[0]["R1,1"] / v[1]["R1,1"], 1.0, 1e-9);
}

TEST(OrlaRunEndToEndTest, SfemCoupledPairHasASymmetricMatrixWithNegativeMutual) {
    const std::string dir = makeTempDir();
    std::string text = example("coupled_microstrip.imp");
    replaceLine(text, "1e6 1e10 41", "1e6 1e9 2");
    writeFile(dir + "/p.imp", text);
    const ChildResult r = runOrlaRun({"p.imp", "-q"}, dir);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string lcf = readFile(dir + "/p.lcf");
    std::map<std::string, double> v = lcfLastBlock(lcf);
    EXPECT_EQ(v["C1,2"], v["C2,1"]);
    EXPECT_LT(v["C1,2"], 0.0);
    EXPECT_GT(v["C1,1"], -v["C1,2"]);
    // The mirror-image strips see the same field up to the mesh.
    EXPECT_NEAR(v["C1,1"] / v["C2,2"], 1.0, 2e-3);
    // The capacitance is solved once and is the same at every point of the sweep.
    const std::regex c11("C1,1= +(\\S+)");
    std::set<std::string> values;
    for (std::sregex_iterator it(lcf.begin(), lcf.end(), c11), end; it != end; ++it)
        values.insert((*it)[1]);
    EXPECT_EQ(values.size(), 1u) << lcf;
}

// A signal and a return side by side on one metal, 40 um of dielectric above and below, once
// drawn from a manual process file (the stack flow's box files, CUBE and INDUCT reading them)
// and once as a plain STACK section.
const char kOneMetalProcess[] =
    "* one metal between two dielectrics, top down\n"
    "ILD2 H=40 E=3.0\n"
    "M1 H=2 E=4.0 CONDUCTIVITY=5.8E7\n"
    "ILD1 H=40 E=3.5\n";

// The pair on the metal; `settings` ends the solution settings, `output` goes before LENGTH.
std::string oneMetalLine(const std::string& stack, const std::string& layerName,
                         const std::string& signal, const std::string& ret,
                         const std::string& settings, const std::string& output = "") {
    return "ORLA3D\nLINEARUNITS UM\nNAME PAIR\n" + stack + "CONDUCTORS\n" + signal +
           " SIGMA=5.8e7" + layerName + "\n" + ret + " SIGMA=5.8e7" + layerName +
           "\nANALYSIS\nFREQUENCY\n1e9 1e9 1\nSOLVER induct:cube\n" + output +
           "LENGTH 1000\nSOLUTIONSETTING\nSOLVER INDUCT:CUBE\nINCLSCATT 0\n" + settings + "END\n";
}

std::string oneMetalRun(const std::string& stack, const std::string& layerName) {
    return oneMetalLine(stack, layerName, "SIGNAL X1=0 Z1=40 X2=4 Z2=42",
                        "RETURN X1=8 Z1=40 X2=12 Z2=42", "APPLYDLR 0\nAPPLYDLC 0\n");
}

const char kProcessStack[] = "STACK tech.stack\nTOPPLANE 0 0\nGROUNDPLANE 0 0\n";
const char kPlainStack[] =
    "STACK\nTOPPLANE 0 0\nILD2 DIEL 40 3.0 0\nM1 DIEL 2 4.0 0\nILD1 DIEL 40 3.5 0\n"
    "GROUNDPLANE 0 0\n";

TEST(OrlaRunEndToEndTest, ProcessFileRunSolvesLikeThePlainStack) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/tech.stack", kOneMetalProcess);
    writeFile(dir + "/pf.imp", oneMetalRun(kProcessStack, " LAYERNAM=M1"));
    writeFile(dir + "/plain.imp", oneMetalRun(kPlainStack, ""));
    ChildResult r = runOrlaRun({"pf.imp", "-q"}, dir);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::map<std::string, double> fromProcess = lcfLastBlock(readFile(dir + "/pf.lcf"));
    r = runOrlaRun({"plain.imp", "-q"}, dir);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::map<std::string, double> plain = lcfLastBlock(readFile(dir + "/plain.lcf"));
    ASSERT_EQ(fromProcess.size(), 4u);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_GT(fromProcess["C1,1"], 0.0);
    // INDUCT sees the same two boxes with the same conductivity on both roads.
    EXPECT_NEAR(fromProcess["L1,1"] / plain["L1,1"], 1.0, 1e-6);
    EXPECT_NEAR(fromProcess["R1,1"] / plain["R1,1"], 1.0, 1e-6);
    // The box file's window shuts the section at the stack's top and bottom (no flux through
    // them) where the plain run surrounds the stack with air; with 40 um of dielectric on
    // either side of the pair the two differ by 0.6 % (1.9 % with 20 um, 0.3 % with 80 um).
    EXPECT_NEAR(fromProcess["C1,1"] / plain["C1,1"], 1.0, 0.02)
        << fromProcess["C1,1"] << " vs " << plain["C1,1"];
}

// The one-metal process with `metal` as its metal line.
std::string oneMetalProcess(const char* metal) {
    return std::string("ILD2 H=40 E=3.0\n") + metal + "ILD1 H=40 E=3.5\n";
}

// A stack text of kProcessStack's or kPlainStack's form, its planes 17.5 um of copper when
// `planes` is set.
std::string stackOf(std::string stack, bool planes) {
    if (planes) {
        stack.replace(stack.find("TOPPLANE 0 0"), 12, "TOPPLANE 17.5 5.8e7");
        stack.replace(stack.find("GROUNDPLANE 0 0"), 15, "GROUNDPLANE 17.5 5.8e7");
    }
    return stack;
}

// A trapezoid with slanted sides on a process file's metal takes its outline's R and L, drawn as
// the stack flow draws the bars: in the metal's layer, x shrunk by SHRINKFACTOR, every edge
// moved out by half the metal's DLR (the conductor records already moved by DLC under both
// corrections). The plain stack's trapezoid at those coordinates gives the same R and L on the
// sweep, in MODE 1 and on the equivalent circuit (the bars once took a box as wide as the
// trapezoid's bottom: R 7 % low).
TEST(OrlaRunEndToEndTest, SlantedTrapezoidOnAProcessMetalTakesItsOutlinesLine) {
    const char* const trapezoid = "SIGNAL X1=0 Z1=40 X2=4 Z2=40 X3=3.5 Z3=42 X4=0.5";
    const char* const ret = "RETURN X1=8 Z1=40 X2=12 Z2=42";
    struct Case {
        const char* name;
        const char* metal;        // the process file's metal line
        const char* corrections;  // the process run's own settings
        const char* road;         // both runs' further settings
        const char* output;
        const char *plainSignal, *plainReturn;  // the same conductors drawn on the plain stack
        bool planes = false;                    // planes under and over the stack
    };
    const char* const plainMetal = "M1 H=2 E=4.0 CONDUCTIVITY=5.8E7\n";
    const char* const none = "APPLYDLR 0\nAPPLYDLC 0\n";
    const Case cases[] = {
        {"as written", plainMetal, none, "", "", trapezoid, ret},
        {"MODE 1", plainMetal, none, "MODE 1\n", "", trapezoid, ret},
        {"equivalent circuit", plainMetal, none, "CIRCUITTYPE RLC\n", "OUTPUT sp\n", trapezoid,
         ret},
        {"shrunk", plainMetal, "APPLYDLR 0\nAPPLYDLC 0\nSHRINKFACTOR 0.5\n", "", "",
         "SIGNAL X1=0 Z1=40 X2=2 Z2=40 X3=1.75 Z3=42 X4=0.25", "RETURN X1=4 Z1=40 X2=6 Z2=42"},
        // DLC moves the records to x - 0.1 and widens them by 0.2, DLR the bars by 0.4 more.
        {"width corrections", "M1 H=2 E=4.0 CONDUCTIVITY=5.8E7 DLR=0.4 DLC=0.2\n",
         "APPLYDLR 1\nAPPLYDLC 1\n", "", "",
         "SIGNAL X1=-0.3 Z1=40 X2=4.3 Z2=40 X3=3.6 Z3=42 X4=0.2",
         "RETURN X1=7.7 Z1=40 X2=12.3 Z2=42"},
        {"between planes", plainMetal, none, "", "", trapezoid, ret, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        writeFile(dir + "/tech.stack", oneMetalProcess(c.metal));
        const std::string processStack = stackOf(kProcessStack, c.planes),
                          plainStack = stackOf(kPlainStack, c.planes);
        writeFile(dir + "/pf.imp", oneMetalLine(processStack, " LAYERNAM=M1", trapezoid, ret,
                                                std::string(c.corrections) + c.road, c.output));
        writeFile(dir + "/plain.imp", oneMetalLine(plainStack, "", c.plainSignal, c.plainReturn,
                                                   std::string(none) + c.road, c.output));
        ChildResult r = runOrlaRun({"pf.imp", "-q"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        r = runOrlaRun({"plain.imp", "-q"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        if (c.output[0] != '\0') {
            // Every series resistor and inductor of the ladder, as written.
            const auto rl = [](const std::string& text) {
                std::string lines;
                std::istringstream in(text);
                for (std::string line; std::getline(in, line);)
                    if (line[0] == 'R' || line[0] == 'L') lines += line + "\n";
                return lines;
            };
            const std::string fromProcess = rl(readFile(dir + "/pf.sp"));
            EXPECT_FALSE(fromProcess.empty());
            EXPECT_EQ(fromProcess, rl(readFile(dir + "/plain.sp")));
            continue;
        }
        std::map<std::string, double> fromProcess = lcfLastBlock(readFile(dir + "/pf.lcf"));
        std::map<std::string, double> plain = lcfLastBlock(readFile(dir + "/plain.lcf"));
        ASSERT_GT(plain["R1,1"], 0);
        EXPECT_NEAR(fromProcess["R1,1"] / plain["R1,1"], 1.0, 1e-6) << fromProcess["R1,1"];
        EXPECT_NEAR(fromProcess["L1,1"] / plain["L1,1"], 1.0, 1e-6) << fromProcess["L1,1"];
    }
}

// The line with its two SOLVER lines naming `solver`.
std::string onSolver(std::string text, const std::string& solver) {
    for (const char* const name : {"induct:cube", "INDUCT:CUBE"})
        for (size_t at = text.find(name); at != std::string::npos;
             at = text.find(name, at + solver.size()))
            text.replace(at, std::strlen(name), solver);
    return text;
}

// The same line on every solver from a process file and from the plain stack that writes its
// cross-section out: its layers, and each conductor where the stack flow draws it (x shrunk by
// SHRINKFACTOR, moved out by DLC and DLR). SFEM once refused every process file ("Bad input
// geometry": it drew the process's empty STACK section); CUBE took a slanted trapezoid's C
// from a box as wide as its bottom (C1,1 +3.7 %). SFEM draws the very cross-section of the
// plain stack; CUBE's box file shuts the section at the stack's top and bottom, so its rows
// stand between planes, where both roads end the field alike.
TEST(OrlaRunEndToEndTest, ProcessFileLineIsThePlainStacksLineOnEverySolver) {
    const char* const trapezoid = "SIGNAL X1=0 Z1=40 X2=4 Z2=40 X3=3.5 Z3=42 X4=0.5";
    const char* const box = "SIGNAL X1=0 Z1=40 X2=4 Z2=42";
    const char* const ret = "RETURN X1=8 Z1=40 X2=12 Z2=42";
    const char* const halfTrapezoid = "SIGNAL X1=0 Z1=40 X2=2 Z2=40 X3=1.75 Z3=42 X4=0.25";
    const char* const halfBox = "SIGNAL X1=0 Z1=40 X2=2 Z2=42";
    const char* const halfReturn = "RETURN X1=4 Z1=40 X2=6 Z2=42";
    // DLC moves the records out by 0.1 on either side, the box files (DLC for C, DLR for R and
    // L, both 0.2 here) by 0.1 more.
    const char* const corrected = "SIGNAL X1=-0.2 Z1=40 X2=4.2 Z2=40 X3=3.5 Z3=42 X4=0.3";
    const char* const correctedBox = "SIGNAL X1=-0.2 Z1=40 X2=4.2 Z2=42";
    const char* const correctedReturn = "RETURN X1=7.8 Z1=40 X2=12.2 Z2=42";
    const char* const metal = "M1 H=2 E=4.0 CONDUCTIVITY=5.8E7\n";
    const char* const metalDl = "M1 H=2 E=4.0 CONDUCTIVITY=5.8E7 DLR=0.2 DLC=0.2\n";
    const char* const none = "APPLYDLR 0\nAPPLYDLC 0\n";
    const char* const shrunk = "APPLYDLR 0\nAPPLYDLC 0\nSHRINKFACTOR 0.5\n";
    const char* const both = "APPLYDLR 1\nAPPLYDLC 1\n";
    struct Case {
        const char* solver;
        const char* mode;
        const char* signal;
        const char* metal;
        const char* corrections;
        bool planes;
        const char *plainSignal, *plainReturn;
    };
    const Case cases[] = {
        {"INDUCT:CUBE", "0", box, metal, none, true, box, ret},
        {"INDUCT:CUBE", "0", trapezoid, metal, none, true, trapezoid, ret},
        {"INDUCT:CUBE", "1", trapezoid, metal, shrunk, true, halfTrapezoid, halfReturn},
        {"INDUCT:CUBE", "0", trapezoid, metalDl, both, true, corrected, correctedReturn},
        {"INDUCT:SFEM", "0", box, metal, none, false, box, ret},
        {"INDUCT:SFEM", "0", trapezoid, metal, none, true, trapezoid, ret},
        {"INDUCT:SFEM", "1", box, metal, none, true, box, ret},
        {"INDUCT:SFEM", "0", box, metal, shrunk, true, halfBox, halfReturn},
        {"INDUCT:SFEM", "1", trapezoid, metal, shrunk, false, halfTrapezoid, halfReturn},
        {"INDUCT:SFEM", "0", box, metalDl, both, true, correctedBox, correctedReturn},
        {"INDUCT:SFEM", "1", trapezoid, metalDl, both, false, corrected, correctedReturn},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.solver) + " MODE " + c.mode + " " + c.signal + " " +
                     c.corrections);
        const std::string dir = makeTempDir();
        writeFile(dir + "/tech.stack", oneMetalProcess(c.metal));
        const std::string processStack = stackOf(kProcessStack, c.planes),
                          plainStack = stackOf(kPlainStack, c.planes);
        const std::string mode = std::string("MODE ") + c.mode + "\n";
        writeFile(dir + "/pf.imp", onSolver(oneMetalLine(processStack, " LAYERNAM=M1", c.signal,
                                                         ret, std::string(c.corrections) + mode),
                                            c.solver));
        writeFile(dir + "/plain.imp",
                  onSolver(oneMetalLine(plainStack, "", c.plainSignal, c.plainReturn,
                                        std::string(none) + mode),
                           c.solver));
        ChildResult r = runOrlaRun({"pf.imp", "-q"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        r = runOrlaRun({"plain.imp", "-q"}, dir);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        std::map<std::string, double> fromProcess = lcfLastBlock(readFile(dir + "/pf.lcf"));
        std::map<std::string, double> plain = lcfLastBlock(readFile(dir + "/plain.lcf"));
        ASSERT_GT(plain["C1,1"], 0);
        ASSERT_GT(plain["R1,1"], 0);
        for (const char* const key : {"R1,1", "L1,1"})
            EXPECT_NEAR(fromProcess[key] / plain[key], 1.0, 1e-6) << key << " " << fromProcess[key];
        const bool cube = std::strcmp(c.solver, "INDUCT:CUBE") == 0;
        EXPECT_NEAR(fromProcess["C1,1"] / plain["C1,1"], 1.0, cube ? 5e-3 : 1e-6)
            << fromProcess["C1,1"] << " vs " << plain["C1,1"];
        // The process file keeps no loss tangent: no G on either road.
        EXPECT_EQ(fromProcess["G1,1"], plain["G1,1"]);
    }
}

// Beyond one metal: a trapezoid and a box on M2 over a wide return on M1, between planes, each
// cell of the matrices on both solvers.
TEST(OrlaRunEndToEndTest, TwoMetalProcessLineIsThePlainStacksLine) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/tech.stack",
              "ILD3 H=10 E=3.3\nM2 H=3 E=3.8 CONDUCTIVITY=4E7\nILD2 H=5 E=4.1\n"
              "M1 H=1.5 E=3.9 CONDUCTIVITY=5.8E7\nILD1 H=8 E=3.6\n");
    const auto line = [](const std::string& stack, bool process, const std::string& solver) {
        const std::string m2 = process ? " LAYERNAM=M2" : "", m1 = process ? " LAYERNAM=M1" : "";
        return "ORLA3D\nLINEARUNITS UM\nNAME TWO\n" + stack +
               "CONDUCTORS\nSIGNAL X1=0 Z1=14.5 X2=6 Z2=14.5 X3=5 Z3=17.5 X4=1 SIGMA=4e7" + m2 +
               "\nSIGNAL X1=10 Z1=14.5 X2=16 Z2=17.5 SIGMA=4e7" + m2 +
               "\nRETURN X1=-5 Z1=8 X2=20 Z2=9.5 SIGMA=5.8e7" + m1 +
               "\nANALYSIS\nFREQUENCY\n1e8 1e9 2\nSOLVER " + solver +
               "\nLENGTH 1000\nSOLUTIONSETTING\nSOLVER " + solver +
               "\nINCLSCATT 0\nAPPLYDLR 0\nAPPLYDLC 0\nEND\n";
    };
    const std::string processStack = "STACK tech.stack\nTOPPLANE 10 5.8e7\nGROUNDPLANE 10 5.8e7\n";
    const std::string plainStack =
        "STACK\nTOPPLANE 10 5.8e7\nILD3 DIEL 10 3.3 0\nM2 DIEL 3 3.8 0\nILD2 DIEL 5 4.1 0\n"
        "M1 DIEL 1.5 3.9 0\nILD1 DIEL 8 3.6 0\nGROUNDPLANE 10 5.8e7\n";
    for (const char* const solver : {"INDUCT:CUBE", "INDUCT:SFEM"}) {
        SCOPED_TRACE(solver);
        writeFile(dir + "/pf.imp", line(processStack, true, solver));
        writeFile(dir + "/plain.imp", line(plainStack, false, solver));
        for (const char* const name : {"pf.imp", "plain.imp"}) {
            const ChildResult r = runOrlaRun({name, "-q"}, dir);
            ASSERT_EQ(r.exitStatus, 0) << name << r.err;
        }
        std::map<std::string, double> fromProcess = lcfLastBlock(readFile(dir + "/pf.lcf"));
        const std::map<std::string, double> plain = lcfLastBlock(readFile(dir + "/plain.lcf"));
        ASSERT_EQ(plain.size(), 16u);
        const double cTolerance = std::strcmp(solver, "INDUCT:CUBE") == 0 ? 1e-3 : 1e-6;
        for (const auto& [key, value] : plain)
            EXPECT_NEAR(fromProcess[key], value,
                        (key[0] == 'C' ? cTolerance : 1e-6) * std::fabs(value))
                << key;
    }
}

// SFEM does not draw a process file's air gaps and added dielectrics: such a file is refused
// at once, the reason said, before any solve.
TEST(OrlaRunEndToEndTest, SfemRefusesAProcessFilesAirGapsAndAddedDielectrics) {
    const std::string dir = makeTempDir();
    const std::string signal = "SIGNAL X1=0 Z1=40 X2=4 Z2=42";
    const std::string ret = "RETURN X1=8 Z1=40 X2=12 Z2=42";
    const auto sfem = [](const std::string& text) { return onSolver(text, "INDUCT:SFEM"); };
    for (const char* const section :
         {"__AIRGAP__\nM1 10 1.0\n", "__ADDITIONAL_DIELECTRIC__\nM1 ADDH=0.5 ADDE=7 ADDY=0.5\n"}) {
        SCOPED_TRACE(section);
        writeFile(dir + "/tech.stack", std::string(kOneMetalProcess) + section);
        writeFile(dir + "/refused.imp", sfem(oneMetalLine(kProcessStack, " LAYERNAM=M1", signal,
                                                          ret, "APPLYDLR 0\nAPPLYDLC 0\n")));
        const ChildResult r = runOrlaRun({"refused.imp", "-q"}, dir);
        EXPECT_NE(r.exitStatus, 0);
        EXPECT_EQ(r.err.rfind("ORLA input error: SFEM draws the layers of a process file but not "
                              "its air gaps or added dielectrics; solve it with SOLVER "
                              "INDUCT:CUBE\n",
                              0),
                  0u)
            << r.err;
        EXPECT_EQ(r.err.find("Bad input geometry"), std::string::npos) << r.err;
        EXPECT_FALSE(std::ifstream(dir + "/refused.lcf").good());
    }
}

// Under INCLSCATT the bars of a process metal take the scattering model's conductivity: the
// trapezoid's outline takes the same one. At 1 kHz R goes as 1 / conductivity, so the model
// moves the trapezoid's R by the factor it moves the box's.
TEST(OrlaRunEndToEndTest, SlantedTrapezoidOnAProcessMetalTakesTheScatteringConductivity) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/tech.stack",
              "ILD2 H=40 E=3.0\nM1 H=2 E=4.0 CONDUCTIVITY=5.8E7 TC=2 TB=0 MFP=0.4 RHOB=0.0172 "
              "RT=1 A0=0.5 A1=1 P=0.3 TE=0.004 SLD=0 CBS=0\nILD1 H=40 E=3.5\n");
    const auto resistance = [&](const char* signal, int scattering) {
        std::string text =
            oneMetalLine(kProcessStack, " LAYERNAM=M1", signal, "RETURN X1=8 Z1=40 X2=12 Z2=42",
                         "APPLYDLR 0\nAPPLYDLC 0\n");
        text.replace(text.find("1e9 1e9 1"), 9, "1e3 1e3 1");
        text.replace(text.find("INCLSCATT 0"), 11, "INCLSCATT " + std::to_string(scattering));
        writeFile(dir + "/pf.imp", text);
        const ChildResult r = runOrlaRun({"pf.imp", "-q"}, dir);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return lcfLastBlock(readFile(dir + "/pf.lcf"))["R1,1"];
    };
    const char* const trapezoid = "SIGNAL X1=0 Z1=40 X2=4 Z2=40 X3=3.5 Z3=42 X4=0.5";
    const char* const box = "SIGNAL X1=0 Z1=40 X2=4 Z2=42";
    const double boxFactor = resistance(box, 1) / resistance(box, 0);
    const double trapezoidFactor = resistance(trapezoid, 1) / resistance(trapezoid, 0);
    EXPECT_GT(std::fabs(boxFactor - 1), 0.01) << boxFactor;
    EXPECT_NEAR(trapezoidFactor, boxFactor, 1e-4 * boxFactor);
}

}  // namespace

namespace {

// A million points run for a quarter of an hour or more with nothing else to say how long: once
// the first point is done, each point's line tells the time left at the pace so far. (The run
// is ended at its third point.)
TEST(OrlaRunProgressTest, LongSweepSaysTheTimeLeft) {
    std::string text = example("microstrip.imp");
    replaceLine(text, "1e6 1e10 41", "1e6 1e9 1000000");
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", text);
    const ChildResult r = runOrlaRunKilledAt({"m.imp"}, dir, "frequency 3 of 1000000:");
    EXPECT_EQ(r.signal, SIGKILL) << r.out;
    // The first point's line has no pace to go by.
    EXPECT_NE(r.out.find("  frequency 1 of 1000000: 1.000000e+06 Hz\n"), std::string::npos)
        << r.out;
    const std::regex left(
        "  frequency ([0-9]+) of 1000000: [0-9.e+]+ Hz, about "
        "([0-9]+ h [0-9]+ min|[0-9]+ min) left\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, left)) << r.out;
    EXPECT_EQ(m[1], "2");
}

}  // namespace
