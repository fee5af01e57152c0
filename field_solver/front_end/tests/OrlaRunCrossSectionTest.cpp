// Whole orlaRun runs on cross-sections beyond the usual line shapes: conductors across a
// dielectric interface against an independent finite-element reference, MODE 1 sweeps at the
// input's points, MODE 1 with a floating conductor, and a lossless row of a frequency table.

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Reference: bilinear finite elements on a tensor grid graded towards the conductor edges,
// between a grounded plane at y = 0 and one at the top of the layers, closed by far side walls.
// Fixed potentials on the conductors; the Maxwell capacitances are the mutual field energies.

struct Box {
    double x0, x1, y0, y1;  // mm
};

struct Layer {
    double thickness;  // mm, listed bottom-up
    double epsilon;
};

// Grid lines through every key point, spaced h0 at the fine points and growing by the given
// rate with the distance from them, never wider than hmax.
std::vector<double> gradedAxis(std::vector<double> keys, const std::vector<double>& fine, double h0,
                               double hmax, double rate) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](double a, double b) { return std::fabs(a - b) < 1e-12; }),
               keys.end());
    auto spacing = [&](double x) {
        double d = 1e30;
        for (double f : fine) d = std::min(d, std::fabs(x - f));
        return std::min(hmax, h0 + rate * d);
    };
    std::vector<double> out{keys[0]};
    for (size_t k = 0; k + 1 < keys.size(); ++k) {
        const double a = keys[k], b = keys[k + 1];
        std::vector<double> inner;
        for (double x = a + spacing(a); x < b - 0.5 * spacing(b); x += spacing(x))
            inner.push_back(x);
        // Stretched so that the last gap is a whole one.
        const double end = inner.empty() ? a : inner.back() + spacing(inner.back());
        for (double x : inner) out.push_back(a + (x - a) * (b - a) / (end - a));
        out.push_back(b);
    }
    return out;
}

// Maxwell capacitance matrix (pF/cm), row-major, of the conductors.
std::vector<double> referenceCapacitance(const std::vector<Layer>& layers,
                                         const std::vector<Box>& conductors, double h0) {
    std::vector<double> tops;
    double height = 0;
    for (const Layer& l : layers) tops.push_back(height += l.thickness);
    double left = 1e30, right = -1e30;
    std::vector<double> xKeys, yKeys{0.0}, xFine, yFine;
    for (double t : tops) {
        yKeys.push_back(t);
        yFine.push_back(t);
    }
    for (const Box& c : conductors) {
        left = std::min(left, c.x0);
        right = std::max(right, c.x1);
        for (double x : {c.x0, c.x1}) {
            xKeys.push_back(x);
            xFine.push_back(x);
        }
        for (double y : {c.y0, c.y1}) {
            yKeys.push_back(y);
            yFine.push_back(y);
        }
    }
    // Side walls six stack heights away: the field between the planes has decayed there.
    xKeys.push_back(left - 6 * height);
    xKeys.push_back(right + 6 * height);
    const std::vector<double> xs = gradedAxis(xKeys, xFine, h0, height / 8, 0.25);
    const std::vector<double> ys = gradedAxis(yKeys, yFine, h0, height / 8, 0.25);
    const int nx = static_cast<int>(xs.size()), ny = static_cast<int>(ys.size());
    const int n = nx * ny, band = ny + 1, nc = static_cast<int>(conductors.size());
    auto node = [ny](int i, int j) { return i * ny + j; };

    // -1 free, 0 a plane, k + 1 conductor k.
    std::vector<int> owner(static_cast<size_t>(n), -1);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            int& o = owner[static_cast<size_t>(node(i, j))];
            if (j == 0 || j == ny - 1) o = 0;
            for (int k = 0; k < nc; ++k) {
                const Box& c = conductors[static_cast<size_t>(k)];
                if (xs[i] >= c.x0 - 1e-12 && xs[i] <= c.x1 + 1e-12 && ys[j] >= c.y0 - 1e-12 &&
                    ys[j] <= c.y1 + 1e-12)
                    o = k + 1;
            }
        }
    auto epsilonAt = [&](double y) {
        for (size_t k = 0; k < tops.size(); ++k)
            if (y < tops[k]) return layers[k].epsilon;
        return layers.back().epsilon;
    };
    // Element matrix of a rectangle hx x hy: eps (hy/hx Kx My + hx/hy Mx Ky).
    const double K1[2][2] = {{1, -1}, {-1, 1}}, M1[2][2] = {{1.0 / 3, 1.0 / 6}, {1.0 / 6, 1.0 / 3}};
    auto forEachElement = [&](auto&& body) {
        for (int i = 0; i + 1 < nx; ++i)
            for (int j = 0; j + 1 < ny; ++j) {
                const double hx = xs[i + 1] - xs[i], hy = ys[j + 1] - ys[j];
                const double eps = epsilonAt((ys[j] + ys[j + 1]) / 2);
                const int nodes[4] = {node(i, j), node(i + 1, j), node(i, j + 1),
                                      node(i + 1, j + 1)};
                double k[4][4];
                for (int a = 0; a < 4; ++a)
                    for (int b = 0; b < 4; ++b)
                        k[a][b] = eps * (hy / hx * K1[a & 1][b & 1] * M1[a >> 1][b >> 1] +
                                         hx / hy * M1[a & 1][b & 1] * K1[a >> 1][b >> 1]);
                body(nodes, k);
            }
    };

    // Band Cholesky of the free rows (fixed rows are the identity).
    std::vector<double> A(static_cast<size_t>(n) * (band + 1), 0.0);
    auto at = [&](int r, int c) -> double& {
        return A[static_cast<size_t>(r) * (band + 1) + static_cast<size_t>(r - c)];
    };
    forEachElement([&](const int* nodes, const double(*k)[4]) {
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                if (owner[nodes[a]] < 0 && owner[nodes[b]] < 0 && nodes[b] <= nodes[a])
                    at(nodes[a], nodes[b]) += k[a][b];
    });
    for (int p = 0; p < n; ++p)
        if (owner[p] >= 0) at(p, p) = 1;
    for (int r = 0; r < n; ++r)
        for (int c = std::max(0, r - band); c <= r; ++c) {
            double s = at(r, c);
            for (int m = std::max(0, r - band); m < c; ++m)
                if (c - m <= band) s -= at(r, m) * at(c, m);
            if (c == r)
                at(r, r) = std::sqrt(s);
            else
                at(r, c) = s / at(c, c);
        }

    std::vector<std::vector<double>> potentials;
    for (int k = 0; k < nc; ++k) {
        std::vector<double> u(static_cast<size_t>(n), 0.0), rhs(static_cast<size_t>(n), 0.0);
        for (int p = 0; p < n; ++p) u[p] = owner[p] == k + 1 ? 1.0 : 0.0;
        forEachElement([&](const int* nodes, const double(*m)[4]) {
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b)
                    if (owner[nodes[a]] < 0 && owner[nodes[b]] >= 0)
                        rhs[nodes[a]] -= m[a][b] * u[nodes[b]];
        });
        for (int p = 0; p < n; ++p)
            if (owner[p] >= 0) rhs[p] = u[p];
        for (int r = 0; r < n; ++r) {
            double s = rhs[r];
            for (int c = std::max(0, r - band); c < r; ++c) s -= at(r, c) * rhs[c];
            rhs[r] = s / at(r, r);
        }
        for (int r = n - 1; r >= 0; --r) {
            double s = rhs[r];
            for (int c = r + 1; c <= std::min(n - 1, r + band); ++c) s -= at(c, r) * rhs[c];
            rhs[r] = s / at(r, r);
        }
        potentials.push_back(rhs);
    }
    const double eps0PfPerCm = 8.854187817e-12 * 1e10;
    std::vector<double> C(static_cast<size_t>(nc * nc), 0.0);
    forEachElement([&](const int* nodes, const double(*m)[4]) {
        for (int p = 0; p < nc; ++p)
            for (int q = 0; q < nc; ++q)
                for (int a = 0; a < 4; ++a)
                    for (int b = 0; b < 4; ++b)
                        C[static_cast<size_t>(p * nc + q)] +=
                            potentials[p][nodes[a]] * m[a][b] * potentials[q][nodes[b]];
    });
    for (double& c : C) c *= eps0PfPerCm;
    return C;
}

// ---------------------------------------------------------------------------------------------

// Every frequency block of an LCF text: its frequency and its entries.
struct LcfBlock {
    double frequency;
    std::map<std::string, double> entries;
};

std::vector<LcfBlock> lcfBlocks(const std::string& lcf) {
    std::vector<LcfBlock> blocks;
    const std::regex freq("freq= +(\\S+)"), entry("([LCRG][0-9]+,[0-9]+)= +(\\S+)");
    size_t at = lcf.find("freq=");
    while (at != std::string::npos) {
        const size_t next = lcf.find("freq=", at + 5);
        const std::string text = lcf.substr(at, next == std::string::npos ? next : next - at);
        LcfBlock b{};
        std::smatch m;
        if (std::regex_search(text, m, freq)) b.frequency = std::stod(m[1]);
        for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
            b.entries[(*it)[1]] = std::stod((*it)[2]);
        blocks.push_back(b);
        at = next;
    }
    return blocks;
}

struct RunOutput {
    ChildResult result;
    std::string lcf;
    std::string tab;
    std::string log;
};

RunOutput runImp(const std::string& text, const std::map<std::string, std::string>& files = {}) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", text);
    for (const auto& [name, content] : files) writeFile(dir + "/" + name, content);
    RunOutput r;
    r.result = runOrlaRun({"m.imp", "-q"}, dir);
    if (fileExists(dir + "/m.lcf")) r.lcf = readFile(dir + "/m.lcf");
    if (fileExists(dir + "/m.tab")) r.tab = readFile(dir + "/m.tab");
    r.log = readFile(dir + "/m.log");
    return r;
}

// A stripline stack: 0.2 mm of er 3.0 over 0.2 mm of er 4.2 between two planes (mm).
std::string striplineInput(const std::string& conductors, const std::string& settings,
                           const char* frequency = "1e9 1e9 1 FREQSCALE=log",
                           const char* solver = "INDUCT:SFEM") {
    return std::string(
               "ORLA3D\nLINEARUNITS MM\nNAME ISTRIP\nSTACK\nTOPPLANE 0.035 5.8e7\n"
               "UPPER DIEL 0.2 3.0 0\nLOWER DIEL 0.2 4.2 0\nGROUNDPLANE 0.035 5.8e7\n"
               "CONDUCTORS\n") +
           conductors + "ANALYSIS\nFREQUENCY\n" + frequency + "\nSOLVER " + solver +
           "\nLENGTH 10\nSOLUTIONSETTING\nSOLVER " + solver + "\n" + settings + "END\n";
}

std::string conductorLine(const Box& b) {
    char line[160];
    std::snprintf(line, sizeof line, "SIGNAL X1=%g Z1=%g X2=%g Z2=%g SIGMA=5.8e7\n", b.x0, b.y0,
                  b.x1, b.y1);
    return line;
}

// A 0.2 x 0.1 mm strip from 0.15 to 0.25 mm, across the interface at 0.2 mm.
const Box kAcross{0.0, 0.2, 0.15, 0.25};
// An ordinary strip within the upper layer beside it.
const Box kBeside{0.5, 0.7, 0.28, 0.3};

struct AccuracyCase {
    const char* name;
    std::vector<Box> conductors;
    const char* meshSetting;
    double tolerance;
};

TEST(OrlaRunCrossSectionTest, ConductorAcrossAnInterfaceMatchesTheReference) {
    const std::vector<Layer> layers{{0.2, 4.2}, {0.2, 3.0}};
    const AccuracyCase cases[] = {
        {"AcrossDefaultMesh", {kAcross}, "", 0.01},
        {"AcrossFineMesh", {kAcross}, "SFEMGLMESHFACT 0.0625\n", 0.005},
        {"AcrossWithAStripBesideDefaultMesh", {kAcross, kBeside}, "", 0.01},
        {"AcrossWithAStripBesideFineMesh", {kAcross, kBeside}, "SFEMGLMESHFACT 0.0625\n", 0.005},
    };
    for (const AccuracyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lines;
        for (const Box& b : c.conductors) lines += conductorLine(b);
        const RunOutput run = runImp(striplineInput(lines, c.meshSetting));
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
        const auto solved = lcfBlocks(run.lcf);
        ASSERT_EQ(solved.size(), 1u) << run.lcf;
        const std::vector<double> reference = referenceCapacitance(layers, c.conductors, 0.0005);
        const int nc = static_cast<int>(c.conductors.size());
        for (int i = 0; i < nc; ++i)
            for (int j = 0; j < nc; ++j) {
                const std::string name = "C" + std::to_string(i + 1) + "," + std::to_string(j + 1);
                const double ours = solved[0].entries.at(name);
                const double ref = reference[static_cast<size_t>(i * nc + j)];
                // Couplings are held to the tolerance of the self capacitance of their row.
                const double scale = std::fabs(reference[static_cast<size_t>(i * nc + i)]);
                EXPECT_NEAR(ours, ref, c.tolerance * scale)
                    << name << " ours " << ours << " reference " << ref << " error "
                    << (ours - ref) / ref * 100 << " %";
                std::printf("[ figures ] %s %s ours %.5f reference %.5f error %+.3f %%\n", c.name,
                            name.c_str(), ours, ref, (ours - ref) / ref * 100);
            }
    }
}

// The reference itself: a strip within one layer between planes far apart against the closed
// form would need its own fringe model; instead, halving the grid changes it by little (it
// converges) and the parallel-plate part of a wide strip is exact.
TEST(OrlaRunCrossSectionTest, ReferenceConvergesAndKnowsTheParallelPlate) {
    const std::vector<Layer> layers{{0.2, 4.2}, {0.2, 3.0}};
    const double coarse = referenceCapacitance(layers, {kAcross}, 0.001)[0];
    const double fine = referenceCapacitance(layers, {kAcross}, 0.0005)[0];
    EXPECT_NEAR(fine, coarse, 5e-4 * fine);
    // A strip over the whole width between the walls is a pair of plate capacitors (the walls
    // are 2.4 mm beyond each side; the plates span 20 + 2 x 2.4 mm with a uniform field).
    const double width = 20.0;
    const Box plate{0, width, 0.15, 0.25};
    const double c = referenceCapacitance(layers, {plate}, 0.002)[0];
    const double eps0 = 8.854187817e-12 * 1e10 / 10;  // pF/mm
    const double below = 4.2 * eps0 / 0.15, above = 3.0 * eps0 / 0.15;
    const double parallel = (below + above) * width * 10;  // pF/cm: the uniform part alone
    EXPECT_GT(c, parallel);
    EXPECT_LT(c, parallel * 1.05);
}

TEST(OrlaRunCrossSectionTest, ModeOneWritesTheInputsFrequencies) {
    struct Case {
        const char* name;
        const char* frequency;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"LogarithmicSweep", "1e6 1e10 5 FREQSCALE=log", {1e6, 1e7, 1e8, 1e9, 1e10}},
        {"LinearSweep", "1e9 2e9 3 FREQSCALE=lin", {1e9, 1.5e9, 2e9}},
        {"SinglePoint", "5e9 5e9 1 FREQSCALE=log", {5e9}},
        {"LinearFromDc", "0 2e9 3 FREQSCALE=lin", {0, 1e9, 2e9}},
    };
    // The writer of the line model is the same for every family; SFEM takes its high
    // resistance from INDUCT here (the partial-impedance fill is the float test's).
    const struct {
        const char* solver;
        const char* settings;
    } roads[] = {{"INDUCT:CUBE", "MODE 1\n"}, {"INDUCT:SFEM", "MODE 1\nMOMFORHIGHFREQRES 0\n"}};
    for (const auto& road : roads)
        for (const Case& c : cases) {
            const char* solver = road.solver;
            SCOPED_TRACE(std::string(solver) + " " + c.name);
            const RunOutput run = runImp(striplineInput(conductorLine({0.0, 0.2, 0.3, 0.335}),
                                                        road.settings, c.frequency, solver));
            ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
            const auto blocks = lcfBlocks(run.lcf);
            ASSERT_EQ(blocks.size(), c.expected.size()) << run.lcf;
            for (size_t k = 0; k < blocks.size(); ++k) {
                EXPECT_NEAR(blocks[k].frequency, c.expected[k], 1e-6 * c.expected[k] + 1e-9) << k;
                EXPECT_GT(blocks[k].entries.at("L1,1"), 0) << k;
                EXPECT_GT(blocks[k].entries.at("R1,1"), 0) << k;
            }
            // The skin effect: R does not fall and L does not rise along the sweep.
            for (size_t k = 1; k < blocks.size(); ++k) {
                EXPECT_GE(blocks[k].entries.at("R1,1"), blocks[k - 1].entries.at("R1,1"));
                EXPECT_LE(blocks[k].entries.at("L1,1"), blocks[k - 1].entries.at("L1,1"));
            }
            // A list of the run's own is said in the log; the input's points need no word.
            EXPECT_EQ(run.log.find("own"), std::string::npos) << run.log;
        }
}

TEST(OrlaRunCrossSectionTest, ModeOneTabularModelHoldsTheInputsFrequencies) {
    // The TAB file's first point is its dc entry (the 1 Hz solve); its data are the input's.
    std::string text = striplineInput(conductorLine({0.0, 0.2, 0.3, 0.335}), "MODE 1\n",
                                      "1e9 2e9 3 FREQSCALE=lin", "INDUCT:CUBE");
    text.replace(text.find("LENGTH 10"), 9, "OUTPUT tab\nLENGTH 10");
    const RunOutput run = runImp(text);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
    const size_t lTable = run.tab.find(".model lmod_");
    ASSERT_NE(lTable, std::string::npos) << run.tab;
    const size_t data = run.tab.find("+ data=3\n", lTable);
    ASSERT_NE(data, std::string::npos) << run.tab;
    const std::regex point("\\+ ([0-9.]+e[+-][0-9]+) \n");
    std::vector<double> frequencies;
    const std::string rest = run.tab.substr(data, run.tab.find(".model", data) - data);
    for (std::sregex_iterator it(rest.begin(), rest.end(), point), end; it != end; ++it)
        frequencies.push_back(std::stod((*it)[1]));
    ASSERT_EQ(frequencies.size(), 3u) << rest;
    EXPECT_NEAR(frequencies[0], 1e9, 1);
    EXPECT_NEAR(frequencies[1], 1.5e9, 1);
    EXPECT_NEAR(frequencies[2], 2e9, 1);
}

TEST(OrlaRunCrossSectionTest, ModeOneGcModelSaysWhichFrequenciesItWrote) {
    // The GC model's transforms run on the flow's own grid from 1 Hz to the high solve: the
    // run keeps it and says so in its log, with the list that the model file holds.
    std::string text = striplineInput(
        "SIGNAL X1=0 Z1=0.3 X2=0.2 Z2=0.335 SIGMA=5.8e7\n"
        "GCMODEL\nVER 1\nREFFREQ 1e9\nSRMS 0.5\n",
        "MODE 1\nGCTLMODELA 1\n", "1e6 1e10 5 FREQSCALE=log", "INDUCT:CUBE");
    const RunOutput run = runImp(text);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
    const auto blocks = lcfBlocks(run.lcf);
    ASSERT_EQ(blocks.size(), 5u);
    const size_t note = run.log.find(
        "ORLA note: the GC line model (MODE 1) is written at its own 5 "
        "frequencies");
    ASSERT_NE(note, std::string::npos) << run.log;
    const std::string list = run.log.substr(run.log.find(':', note + 10) + 1);
    char* at = const_cast<char*>(list.c_str());
    for (const LcfBlock& b : blocks) {
        char* end = nullptr;
        const double listed = std::strtod(at, &end);
        ASSERT_NE(end, at) << list;
        EXPECT_NEAR(listed, b.frequency, 1e-5 * b.frequency);
        at = end;
    }
    EXPECT_NEAR(blocks.front().frequency, 1.0, 1e-9);
    EXPECT_NEAR(blocks.back().frequency, 1e10, 1e-6 * 1e10);
}

TEST(OrlaRunCrossSectionTest, ModeOneWithAFloatingConductorSolves) {
    // Two signals and a float beside them on the stripline stack.
    const std::string conductors =
        "SIGNAL X1=0 Z1=0.3 X2=0.2 Z2=0.335 SIGMA=5.8e7\n"
        "SIGNAL X1=0.4 Z1=0.3 X2=0.6 Z2=0.335 SIGMA=5.8e7\n"
        "FLOAT X1=0.8 Z1=0.3 X2=1.0 Z2=0.335 SIGMA=5.8e7\n";
    const RunOutput modeOne = runImp(striplineInput(conductors, "MODE 1\n", "1e9 1e9 1"));
    ASSERT_EQ(modeOne.result.exitStatus, 0) << modeOne.result.err;
    const auto one = lcfBlocks(modeOne.lcf);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].entries.size(), 16u);  // 2 x 2: the float is no port
    const RunOutput modeZero = runImp(striplineInput(conductors, "", "1e9 1e9 1"));
    ASSERT_EQ(modeZero.result.exitStatus, 0) << modeZero.result.err;
    const auto zero = lcfBlocks(modeZero.lcf);
    ASSERT_EQ(zero.size(), 1u);
    // Both roads reduce the float the same way: C agrees within the two meshes' difference.
    for (const char* name : {"C1,1", "C1,2", "C2,2"})
        EXPECT_NEAR(one[0].entries.at(name), zero[0].entries.at(name),
                    0.01 * zero[0].entries.at("C1,1"))
            << name;
    EXPECT_GT(one[0].entries.at("L1,1"), 0);
    EXPECT_GT(one[0].entries.at("L1,1"), one[0].entries.at("L1,2"));
}

TEST(OrlaRunCrossSectionTest, LosslessRowOfAFrequencyTableHasNoConductance) {
    // A lossy stack (loss tangents differ: two passes) whose table gives loss tangent 0 below
    // 1e8 Hz: at 5e7 Hz the row of 1e8 Hz is taken, at 5e8 Hz the row of 1e10 Hz.
    std::string text = striplineInput("SIGNAL X1=0 Z1=0.3 X2=0.2 Z2=0.335 SIGMA=5.8e7\n",
                                      "SFEMFREQEFFECT 1\n", "5e7 5e8 2 FREQSCALE=log");
    const std::string from = "UPPER DIEL 0.2 3.0 0\nLOWER DIEL 0.2 4.2 0\nGROUNDPLANE 0.035 5.8e7";
    text.replace(text.find(from), from.size(),
                 "UPPER DIEL 0.2 3.0 0.01\nLOWER DIEL 0.2 4.2 0.02\nGROUNDPLANE 0.035 5.8e7 "
                 "mat.txt");
    const RunOutput run = runImp(text, {{"mat.txt", "2 1\n1e10 4.0 0.02\n1e8 4.0 0\n"}});
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
    EXPECT_EQ(run.result.err.find("Posiveness"), std::string::npos) << run.result.err;
    const auto blocks = lcfBlocks(run.lcf);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].entries.at("G1,1"), 0.0);
    EXPECT_GT(blocks[1].entries.at("G1,1"), 0.0);
    // The same permittivity in both rows: C does not change.
    EXPECT_NEAR(blocks[0].entries.at("C1,1"), blocks[1].entries.at("C1,1"),
                1e-9 * blocks[1].entries.at("C1,1"));
}

}  // namespace
