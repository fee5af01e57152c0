// The SP sub-circuit: its text, and what it does as a circuit, checked by a nodal solve of the
// written netlist against the exact ABCD matrix of the line.

#include "ChildProcess.h"
#include "FamilyOps.h"
#include "InductFamily.h"
#include "OutputDispatch.h"
#include "SessionRun.h"
#include "SessionOps.h"
#include "SpFile.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Complex = std::complex<double>;

// ---- The written netlist read back, values in SI units for a given line length ----

struct Element {
    char kind;  // R, L or C
    int a, b;   // 0 is ground
    double value;
};

struct Netlist {
    std::vector<int> ports;
    std::vector<Element> elements;
    std::vector<std::string> couplings;
    std::vector<std::string> lines;
    int count(char kind) const {
        return static_cast<int>(std::count_if(elements.begin(), elements.end(),
                                              [&](const Element& e) { return e.kind == kind; }));
    }
    bool hasLine(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// 'rscale*length*  1.2340e+00ohm' with rscale = cscale = 1 and the given length (m).
double expressionValue(std::string text, double length) {
    text.erase(std::remove(text.begin(), text.end(), '\''), text.end());
    const std::string term = text.substr(text.rfind('*') + 1);
    char* end = nullptr;
    const double number = std::strtod(term.c_str(), &end);
    const std::map<std::string, double> units = {
        {"ohm", 1.0}, {"nh", 1e-9}, {"ph", 1e-12}, {"pf", 1e-12}};
    const auto unit = units.find(end);
    EXPECT_NE(unit, units.end()) << text;
    return number * (unit != units.end() ? unit->second : 0) * length;
}

Netlist parseNetlist(const std::string& text, double length) {
    Netlist n;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        n.lines.push_back(line);
        std::istringstream words(line);
        std::string name, a, b;
        words >> name;
        if (name == ".subckt") {
            std::string word;
            words >> word;  // model name
            while (words >> word && std::isdigit(static_cast<unsigned char>(word[0])))
                n.ports.push_back(std::stoi(word));
        } else if (name[0] == 'K') {
            n.couplings.push_back(line);
        } else if (name[0] == 'R' || name[0] == 'L' || name[0] == 'C') {
            words >> a >> b;
            std::string expression;
            std::getline(words, expression);
            n.elements.push_back(
                {name[0], std::stoi(a), std::stoi(b), expressionValue(expression, length)});
        }
    }
    return n;
}

// ---- A small nodal solve: the two-port between the first two ports ----

// Dense complex solve with partial pivoting; b holds several right-hand sides, in place.
void solve(std::vector<std::vector<Complex>> a, std::vector<std::vector<Complex>>& b) {
    const size_t n = a.size();
    for (size_t p = 0; p < n; ++p) {
        size_t best = p;
        for (size_t r = p + 1; r < n; ++r)
            if (std::abs(a[r][p]) > std::abs(a[best][p])) best = r;
        std::swap(a[p], a[best]);
        std::swap(b[p], b[best]);
        for (size_t r = p + 1; r < n; ++r) {
            const Complex f = a[r][p] / a[p][p];
            for (size_t c = p; c < n; ++c) a[r][c] -= f * a[p][c];
            for (size_t k = 0; k < b[r].size(); ++k) b[r][k] -= f * b[p][k];
        }
    }
    for (size_t p = n; p-- > 0;)
        for (size_t k = 0; k < b[p].size(); ++k) {
            Complex sum = b[p][k];
            for (size_t c = p + 1; c < n; ++c) sum -= a[p][c] * b[c][k];
            b[p][k] = sum / a[p][p];
        }
}

struct Abcd {
    Complex a, b, c, d;
};

Abcd nodalAbcd(const Netlist& net, double omega) {
    std::map<int, size_t> index;  // circuit node -> row; the ports first
    for (int port : {net.ports[0], net.ports[1]}) index.emplace(port, index.size());
    for (const Element& e : net.elements)
        for (int node : {e.a, e.b})
            if (node != 0) index.emplace(node, index.size());
    const size_t n = index.size();
    std::vector<std::vector<Complex>> y(n, std::vector<Complex>(n));
    for (const Element& e : net.elements) {
        const Complex admittance = e.kind == 'R'   ? Complex(1 / e.value, 0)
                                   : e.kind == 'L' ? 1.0 / Complex(0, omega * e.value)
                                                   : Complex(0, omega * e.value);
        const bool groundA = e.a == 0, groundB = e.b == 0;
        const size_t i = groundA ? 0 : index[e.a], j = groundB ? 0 : index[e.b];
        if (!groundA) y[i][i] += admittance;
        if (!groundB) y[j][j] += admittance;
        if (!groundA && !groundB) {
            y[i][j] -= admittance;
            y[j][i] -= admittance;
        }
    }
    // Inner nodes eliminated: Yp = Yee - Yei Yii^-1 Yie.
    const size_t inner = n - 2;
    std::vector<std::vector<Complex>> yii(inner, std::vector<Complex>(inner));
    std::vector<std::vector<Complex>> x(inner, std::vector<Complex>(2));
    for (size_t r = 0; r < inner; ++r) {
        for (size_t c = 0; c < inner; ++c) yii[r][c] = y[r + 2][c + 2];
        for (size_t c = 0; c < 2; ++c) x[r][c] = y[r + 2][c];
    }
    solve(yii, x);
    Complex yp[2][2];
    for (size_t r = 0; r < 2; ++r)
        for (size_t c = 0; c < 2; ++c) {
            yp[r][c] = y[r][c];
            for (size_t k = 0; k < inner; ++k) yp[r][c] -= y[r][k + 2] * x[k][c];
        }
    const Complex y21 = yp[1][0];
    return {-yp[1][1] / y21, -1.0 / y21, -(yp[0][0] * yp[1][1] - yp[0][1] * yp[1][0]) / y21,
            -yp[0][0] / y21};
}

// Largest difference of the entries normalised to z0 (A, B / z0, C z0, D).
double abcdError(const Abcd& x, const Abcd& y, double z0) {
    return std::max({std::abs(x.a - y.a), std::abs(x.b - y.b) / z0, std::abs(x.c - y.c) * z0,
                     std::abs(x.d - y.d)});
}

// ---- Fixture: the run's root and INDUCT session ----

class SpFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("OSPREY_DIRECT_SERVER_IP");
        gSolverFamily = kFamilyInduct;
        setFamilyOps(kFamilyInduct, inductFamilyOps());
        ASSERT_EQ(sessionCreateRelease(0), 0);
        ModelSettings m{};
        std::strcpy(m.solver, "INDUCT:CUBE");
        std::strcpy(m.model, "LINE");
        m.solvMode = 'L';
        m.freqBeg = 1e9;
        ASSERT_EQ(setSolutionSettings(&m), 0);
    }
    void TearDown() override {
        sessionCreateRelease(1);
        resetFamilyOps();
        setSessionEngines(SessionEngines{});
    }
    // Signal groups 1..groups and the return group, in loop mode at freqBeg, lengthMicrons long.
    static void lineSession(int groups, double lengthMicrons) {
        orlaSession* s = gSessionRoot->session;
        for (int g = 0; g <= groups; ++g) sessionAddTerminal(s, g + 1, 0, g);
        sessionGroupTerminals(s);
        s->loopMode = 1;
        s->frequency = gSessionRoot->settings->freqBeg * 1e-6;
        s->scale = lengthMicrons;
        gSessionRoot->stack = static_cast<StackRecord*>(std::calloc(1, sizeof(StackRecord)));
        gSessionRoot->stack->lineLength = lengthMicrons;
    }
    // Totals over the line: R ohm, L nH, C pF.
    static RlgcResult* holder(const std::vector<std::vector<double>>& r,
                              const std::vector<std::vector<double>>& l,
                              const std::vector<std::vector<double>>& c) {
        RlgcResult* h = nullptr;
        const int n = static_cast<int>(r.size());
        allocRlgcResult(n, &h);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                h->R[i][j] = r[i][j];
                h->L[i][j] = l[i][j];
                h->C[i][j] = c[i][j];
            }
        return h;
    }
    static std::string write(RlgcResult* h, const char* circuit, int sections) {
        ModelSettings* r = gSessionRoot->settings;
        std::strcpy(r->CIRCUITTYPE, circuit);
        FILE* f = std::tmpfile();
        testing::internal::CaptureStdout();
        const int rc = writeSpFile(h, r, f, sections);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, 0) << gSessionRoot->session->message;
        std::rewind(f);
        std::string text;
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
        std::fclose(f);
        freeRlgcResult(h);
        return text;
    }
};

// A 50 ohm line, L 250 nH/m and C 100 pF/m, 4 cm long, nearly lossless (1e-6 ohm/m): at 1 GHz
// beta l = 2 pi 1e9 x 4e-2 / 2e8 = 1.2566 rad.
constexpr double kLength = 0.04;
constexpr double kLperM = 250e-9, kCperM = 100e-12;
RlgcResult* losslessLine() {
    RlgcResult* h = nullptr;
    allocRlgcResult(1, &h);
    h->R[0][0] = 1e-6 * kLength;
    h->L[0][0] = kLperM * kLength * 1e9;
    h->C[0][0] = kCperM * kLength * 1e12;
    return h;
}

TEST_F(SpFileTest, OneGroupLadderHasItsPortsSectionsAndNoCouplings) {
    lineSession(1, kLength * 1e6);
    const Netlist net = parseNetlist(write(losslessLine(), "RLC", 0), kLength);
    // 2 w tau = 2 beta l = 2.51: 2 (1 + 2) = 6 sections.
    const int s = 6;
    ASSERT_TRUE(net.hasLine("* 6 pi-sections RLC ladder model")) << net.lines.size();
    EXPECT_EQ(net.ports, (std::vector<int>{1, 2 * s + 1}));
    EXPECT_TRUE(net.hasLine(".subckt LINE 1 13 rscale=1.0 cscale=1.0 length=1.0e-06"));
    EXPECT_TRUE(net.hasLine("* equivalent circuit for 1 effective groups of conductors"));
    EXPECT_TRUE(net.hasLine("*   4.0000e+04 Micron long line at   1.0000e+09 Hz frequency"));
    EXPECT_TRUE(net.hasLine("* two end nodes of 1 and 13"));
    EXPECT_TRUE(net.hasLine("* ground node: 0"));
    EXPECT_TRUE(net.hasLine("L1 2 3 'length*  4.1667e+01nh'"));  // 250 nH/m / 6
    EXPECT_EQ(net.count('R'), s);
    EXPECT_EQ(net.count('L'), s);
    ASSERT_EQ(net.count('C'), s + 1);
    EXPECT_TRUE(net.couplings.empty());
    // Every capacitor to ground; the two end ones half the inner ones.
    std::vector<double> caps;
    for (const Element& e : net.elements)
        if (e.kind == 'C') {
            EXPECT_EQ(e.b, 0);
            caps.push_back(e.value);
        }
    EXPECT_NEAR(caps.front() * 2, caps[1], 1e-16);
    EXPECT_NEAR(caps.back() * 2, caps[1], 1e-16);
    EXPECT_EQ(net.lines.back(), ".ends");
}

TEST_F(SpFileTest, TwoGroupCircuitKindsDecideCouplingsAndUnits) {
    struct Case {
        const char* circuit;
        int resistors;  // of 3 sections: 2 x 3 series, 4 x 3 coupling resistors in RLC only
        int couplings;
        const char* firstInductor;
    };
    const Case cases[] = {{"RLC", 18, 3, "L1 2 3 'length*  3.3333e+03nh'"},
                          {"RC", 6, 0, "L1 2 3 'length*  3.3333e+03ph'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.circuit);
        TearDown();
        SetUp();
        lineSession(2, 1e3);  // 1 mm: fewer than 3 sections needed, no warning
        // Totals over 1 mm: L 10 nH = 1e4 nH/m, per section 3333.3.
        const Netlist net =
            parseNetlist(write(holder({{2, 0.5}, {0.5, 2}}, {{10, 2}, {2, 10}}, {{4, -1}, {-1, 4}}),
                               c.circuit, 3),
                         1e-3);
        EXPECT_EQ(net.ports, (std::vector<int>{1, 8, 7, 14}));
        EXPECT_EQ(net.count('R'), c.resistors);
        EXPECT_EQ(net.count('L'), 6);
        EXPECT_EQ(net.count('C'), 12);  // two ground ladders and one between the groups
        ASSERT_EQ(static_cast<int>(net.couplings.size()), c.couplings);
        if (c.couplings > 0) {
            // k = 2 / sqrt(10 x 10) between the same section of the two groups.
            EXPECT_EQ(net.couplings[0], "K1 L1 L4   2.0000e-01");
            EXPECT_EQ(net.couplings[2], "K3 L3 L6   2.0000e-01");
        }
        EXPECT_TRUE(net.hasLine(c.firstInductor));
    }
}

TEST_F(SpFileTest, SolveModeDecidesPartialWordAndGroundComment) {
    for (char mode : {'L', 'P'}) {
        SCOPED_TRACE(mode);
        TearDown();
        SetUp();
        lineSession(1, 1e3);
        gSessionRoot->settings->solvMode = mode;
        const Netlist net = parseNetlist(write(losslessLine(), "RC", 2), 1e-3);
        const bool loop = mode == 'L';
        EXPECT_EQ(net.hasLine("* partial equivalent circuit for 1 effective groups of conductors"),
                  !loop);
        EXPECT_EQ(net.hasLine("* equivalent circuit for 1 effective groups of conductors"), loop);
        EXPECT_EQ(net.hasLine("* ground node: 0"), loop);
    }
}

// Error of s pi-sections against the line, to leading order in theta = beta l / s: a section's
// phase is theta + theta^3 / 24 and its image impedance z0 (1 + theta^2 / 8), so the entries of
// the normalised ABCD matrix are off by at most theta^2 (1/8 + beta l / 24).
double ladderErrorBound(double betaL, int s) {
    const double theta = betaL / s;
    return theta * theta * (1.0 / 8 + betaL / 24);
}

TEST_F(SpFileTest, LosslessLadderMatchesTheLineWithinTheSectionError) {
    const double omega = 2 * M_PI * 1e9;
    const double z0 = std::sqrt(kLperM / kCperM);
    const double betaL = omega * std::sqrt(kLperM * kCperM) * kLength;
    const Abcd line{std::cos(betaL), Complex(0, z0 * std::sin(betaL)),
                    Complex(0, std::sin(betaL) / z0), std::cos(betaL)};
    double previous = 0;
    for (int requested : {0, 24}) {
        SCOPED_TRACE(requested);
        TearDown();
        SetUp();
        lineSession(1, kLength * 1e6);
        const Netlist net = parseNetlist(write(losslessLine(), "RLC", requested), kLength);
        const int s = requested == 0 ? 6 : requested;
        ASSERT_EQ(net.count('L'), s);
        const Abcd ladder = nodalAbcd(net, omega);

        // The nodal solve is the pi-ladder itself: cos(s theta'), image impedance z0 /
        // sqrt(1 - theta^2 / 4), up to the five digits the netlist prints.
        const double theta = betaL / s;
        const double phase = s * std::acos(1 - theta * theta / 2);
        const double zi = z0 / std::sqrt(1 - theta * theta / 4);
        const Abcd pi{std::cos(phase), Complex(0, zi * std::sin(phase)),
                      Complex(0, std::sin(phase) / zi), std::cos(phase)};
        EXPECT_LT(abcdError(ladder, pi, z0), 1e-4);

        const double error = abcdError(ladder, line, z0);
        const double bound = ladderErrorBound(betaL, s);
        std::printf("sections %d: ABCD error %.3e, bound %.3e\n", s, error, bound);
        EXPECT_LT(error, bound);
        // Second order in the section length: four times the sections, a sixteenth the error.
        if (previous > 0) {
            EXPECT_LT(error, previous / 10);
        }
        previous = error;
    }
}

// ---- The SP output road ----

// R 3 ohm (0 for a lossless failure) and L 4 nH, C 0.2 pF over the line.
double gFakeR = 3.0;
int gInductRuns = 0;
int fakeCube(orlaSession* s) {
    if (sessionAllocResult(s, 2) != 0) return -1;
    s->result[0] = 2e-13;
    return 0;
}
int fakeInduct(orlaSession* s) {
    ++gInductRuns;
    if (sessionAllocResult(s, 4) != 0) return -1;
    s->result[0] = gFakeR;
    s->result[1] = 4.0 * 2 * M_PI * 1000 * s->frequency;
    return 0;
}

TEST_F(SpFileTest, SpOutputWritesOneSubCircuitThroughATemporaryFile) {
    setSessionEngines(SessionEngines{fakeCube, fakeInduct, nullptr, nullptr});
    const std::string dir = makeTempDir();
    const std::string path = dir + "/line.sp";
    for (double r : {3.0, 0.0}) {
        SCOPED_TRACE(r);
        TearDown();
        SetUp();
        setSessionEngines(SessionEngines{fakeCube, fakeInduct, nullptr, nullptr});
        gFakeR = r;
        gInductRuns = 0;
        ModelSettings* m = gSessionRoot->settings;
        std::snprintf(m->rlgcfile, kOrlaTextSize, "%s", path.c_str());
        std::strcpy(m->freqScale, "LIN");
        m->numFreq = 3;
        m->freqBeg = 1e9;
        m->freqEnd = 3e9;
        PlaneRecord back{5e-6, 5.8e7, 0}, none{};
        StackRecord stack{};
        stack.backPlane = &back;
        stack.topPlane = &none;
        stack.substrate = &none;
        stack.lineLength = 1e-2;
        ASSERT_EQ(setStackOrConductor(&stack, 0), 0);
        ConductorRecord c{};
        c.groupID = 1;
        c.width = 10e-6;
        c.originZ = 1e-6;
        c.height = 1e-6;
        ASSERT_EQ(setStackOrConductor(&c, 1), 0);

        testing::internal::CaptureStderr();
        const int rc = runModelAndWrite(nullptr, kOutputSp);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_STREQ(m->CIRCUITTYPE, "RC");  // NONE becomes RC for the SP output
        EXPECT_EQ(gInductRuns, 1);           // the first point only
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"line.sp"}));
        if (r > 0) {
            ASSERT_EQ(rc, 0);
            const std::string text = readFile(path);
            EXPECT_EQ(text.find(".subckt LINE 1 "), text.rfind(".subckt LINE 1 "));
            EXPECT_NE(text.find("\n.ends\n"), std::string::npos);
            // The netlist of the good run stays when the next one fails.
            writeFile(path, text);
        } else {
            EXPECT_EQ(rc, -1087);
            EXPECT_NE(err.find("-E- Resistance matrix for EQ Circuit is singular"),
                      std::string::npos)
                << err;
            EXPECT_NE(readFile(path).find(".subckt LINE"), std::string::npos);
        }
    }
}

// A capacitance-only family answering mode 4 (SFEM takes its R and L from INDUCT instead).
int capacitanceOnlySolve(RlgcResult* h, int) {
    h->count = 1;
    if (h->C == nullptr) allocSquareMatrix(1, &h->C);
    if (h->G == nullptr) allocSquareMatrix(1, &h->G);
    h->C[0][0] = 1.0;
    return 0;
}

TEST_F(SpFileTest, FamilyWithoutRAndLCannotMakeTheSpOutput) {
    const std::string dir = makeTempDir();
    ModelSettings* m = gSessionRoot->settings;
    std::snprintf(m->rlgcfile, kOrlaTextSize, "%s/line.lcf", dir.c_str());
    std::strcpy(m->CIRCUITTYPE, "TLINE");
    std::strcpy(m->INDUCTPOR, " POR {0,1e-6}\n");
    m->numFreq = 1;
    FamilyOps ops{};
    ops.solve = capacitanceOnlySolve;
    setFamilyOps(kFamilyFdev, ops);
    gSolverFamily = kFamilyFdev;
    EXPECT_EQ(runModelAndWrite(nullptr, kOutputLcf), -1067);
    gSolverFamily = kFamilyInduct;
    EXPECT_TRUE(filesIn(dir).empty());
}

}  // namespace
