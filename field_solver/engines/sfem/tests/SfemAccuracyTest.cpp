// Capacitance of lines with known values, from geometry text to the capacitance matrix, at the
// default mesh settings and with a finer mesh.
#include "SfemFixture.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kC0 = 299792458.0;
constexpr double kEta0 = 376.730313668;
constexpr double kPi = 3.14159265358979323846;

// Centred strip of width w between grounds b apart, zero thickness (elliptic integrals), plus
// the change that a thickness t brings in the wide-strip formula.
double striplineExact(double w, double b, double t, double er) {
    const double k = 1.0 / std::cosh(kPi * w / (2 * b)), kp = std::tanh(kPi * w / (2 * b));
    const double thin = 4.0 * std::comp_ellint_1(kp) / std::comp_ellint_1(k);
    auto wide = [&](double thickness) {
        const double x = thickness / b;
        const double fringe = (2.0 / (1 - x) * std::log(1.0 / (1 - x) + 1) -
                               (1.0 / (1 - x) - 1) * std::log(1.0 / ((1 - x) * (1 - x)) - 1)) /
                              kPi;
        return 4.0 * w / (b - thickness) + 4.0 * (x > 0 ? fringe : 2.0 * std::log(2.0) / kPi);
    };
    return kEps0 * er * (thin + wide(t) - wide(0.0));
}

double hjZ01(double u) {
    const double f = 6 + (2 * kPi - 6) * std::exp(-std::pow(30.666 / u, 0.7528));
    return kEta0 / (2 * kPi) * std::log(f / u + std::sqrt(1 + 4 / (u * u)));
}
double hjEeff(double u, double er) {
    const double a =
        1 + std::log((std::pow(u, 4) + std::pow(u / 52, 2)) / (std::pow(u, 4) + 0.432)) / 49 +
        std::log(1 + std::pow(u / 18.1, 3)) / 18.7;
    const double b = 0.564 * std::pow((er - 0.9) / (er + 3), 0.053);
    return (er + 1) / 2 + (er - 1) / 2 * std::pow(1 + 10 / u, -a * b);
}
// Microstrip of width w and thickness t on a substrate h thick (Hammerstad-Jensen).
double microstripHj(double w, double h, double t, double er) {
    const double u = w / h, tn = t / h;
    const double coth = 1.0 / std::tanh(std::sqrt(6.517 * u));
    const double du1 = tn / kPi * std::log(1 + 4 * std::exp(1.0) / (tn * coth * coth));
    const double dur = 0.5 * (1 + 1 / std::cosh(std::sqrt(er - 1))) * du1;
    const double u1 = u + du1, ur = u + dur;
    const double eeff = hjEeff(ur, er) * std::pow(hjZ01(u1) / hjZ01(ur), 2);
    const double z0 = hjZ01(ur) / std::sqrt(eeff);
    return std::sqrt(eeff) / (kC0 * z0);
}

std::string box(const char* name, double cx, double cy, double w, double h, const char* rest) {
    char line[256];
    std::snprintf(line, sizeof line, "BOX name=\"%s\"; CX=%.9g; CY=%.9g; w=%.9g; h=%.9g; %s\n",
                  name, cx, cy, w, h, rest);
    return line;
}

std::string window(double x1, double y1, double x2, double y2, double eps) {
    char line[160];
    std::snprintf(line, sizeof line, "WINDOW X1=%g; Y1=%g; X2=%g; Y2=%g; DIEL=%g;\n", x1, y1, x2,
                  y2, eps);
    return line;
}

// Stripline: b = 1, w = 1, t = 0.02, eps 2.2, side walls 8 b away.
std::string stripline() {
    return box("gnd", 0, -0.05, 16, 0.1, "volt=0;") + box("top", 0, 1.05, 16, 0.1, "volt=0;") +
           box("s", 0, 0.5, 1, 0.02, "volt=1;") + window(-8, -0.1, 8, 1.1, 2.2) +
           "CAPACITANCE s;\n";
}

// Square coax: inner square a = 1 inside a grounded square frame of inner side 2.5 (b/a = 2.5).
std::string squareCoax() {
    return box("g1", 0, -1.3, 2.8, 0.1, "volt=0;") + box("g2", 0, 1.3, 2.8, 0.1, "volt=0;") +
           box("g3", -1.3, 0, 0.1, 2.5, "volt=0;") + box("g4", 1.3, 0, 0.1, 2.5, "volt=0;") +
           box("s", 0, 0, 1, 1, "volt=1;") + window(-1.35, -1.35, 1.35, 1.35, 1.0) +
           "CAPACITANCE s;\n";
}

// Coupled stripline pair.
std::string coupledStripline() {
    return box("gnd", 0, -0.05, 16, 0.1, "volt=0;") + box("top", 0, 1.05, 16, 0.1, "volt=0;") +
           box("s1", -0.6, 0.5, 0.8, 0.02, "volt=1;") + box("s2", 0.6, 0.5, 0.8, 0.02, "volt=1;") +
           window(-8, -0.1, 8, 1.1, 2.2) + "CAPACITANCE s1; s2;\n";
}

double selfCapacitance(const std::string& text, double meshFact) {
    GeometryRun run(meshFact);
    EXPECT_EQ(run.read(text), 0);
    EXPECT_EQ(run.solve(), 0);
    if (run.holder.C == nullptr) return 0.0;
    return run.holder.C[0][0] * 1e-10;  // F/m
}

}  // namespace

TEST(SfemAccuracy, StriplineAgainstTheExactValueFromAbove) {
    const double exact = striplineExact(1, 1, 0.02, 2.2);
    const double coarse = selfCapacitance(stripline(), 0.0);
    const double fine = selfCapacitance(stripline(), 1.0 / 16);
    // The energy of the discrete field bounds the capacitance from above on a closed case.
    EXPECT_GE(coarse, exact);
    EXPECT_GE(fine, exact);
    EXPECT_LT(coarse / exact - 1, 0.005);
    EXPECT_LT(fine / exact - 1, 0.001);
    EXPECT_LT(fine, coarse);
}

TEST(SfemAccuracy, MicrostripAgainstHammerstadJensen) {
    const double t = 0.005;
    const std::string text = box("gnd", 0, -0.05, 40, 0.1, "volt=0;") +
                             box("sub", 0, 0.5, 40, 1, "diel=4.0;") +
                             box("s", 0, 1 + t / 2, 1, t, "volt=1;") +
                             window(-20, -0.1, 20, 20, 1.0) + "CAPACITANCE s;\n";
    const double reference = microstripHj(1, 1, t, 4.0);
    const double coarse = selfCapacitance(text, 0.0);
    const double fine = selfCapacitance(text, 1.0 / 16);
    EXPECT_LT(std::fabs(coarse / reference - 1), 0.01);
    EXPECT_LT(std::fabs(fine / reference - 1), 0.005);
    EXPECT_LT(std::fabs(fine / reference - 1), std::fabs(coarse / reference - 1));
}

TEST(SfemAccuracy, SquareCoaxSettlesAsTheMeshTightens) {
    const double c1 = selfCapacitance(squareCoax(), 0.0);
    const double c2 = selfCapacitance(squareCoax(), 1.0 / 16);
    const double c3 = selfCapacitance(squareCoax(), 1.0 / 64);
    EXPECT_GT(c1, c2);
    EXPECT_GT(c2, c3);
    // Each step closes most of the remaining gap (energy convergence from above).
    EXPECT_LT(c2 - c3, c1 - c2);
    EXPECT_LT((c2 - c3) / c3, 0.001);
}

TEST(SfemAccuracy, CoupledPairIsSymmetricWithNegativeMutual) {
    GeometryRun run;
    ASSERT_EQ(run.read(coupledStripline()), 0);
    ASSERT_EQ(run.solve(), 0);
    ASSERT_EQ(run.holder.count, 2);
    double** c = run.holder.C;
    EXPECT_EQ(c[0][1], c[1][0]);
    EXPECT_LT(c[0][1], 0.0);
    EXPECT_NEAR(c[0][0], c[1][1], 5e-3 * c[0][0]);
    // Driving both strips together stores the sum of the matrix's entries.
    const double single = selfCapacitance(box("gnd", 0, -0.05, 16, 0.1, "volt=0;") +
                                              box("top", 0, 1.05, 16, 0.1, "volt=0;") +
                                              box("s1", -0.6, 0.5, 0.8, 0.02, "volt=1;") +
                                              window(-8, -0.1, 8, 1.1, 2.2) + "CAPACITANCE s1;\n",
                                          0.0);
    EXPECT_GT(c[0][0] * 1e-10, single);  // the neighbour draws field lines: more to ground
    EXPECT_LT(-c[0][1], 0.2 * c[0][0]);
}

// The records built from the grid test's mesh instead of a triangulation solve the stripline
// too, bounded from above like any conforming mesh; six-node elements come closer.
TEST(SfemAccuracy, StriplineOnTheGridTestMesh) {
    const double exact = striplineExact(1, 1, 0.02, 2.2);
    double error[2] = {0, 0};
    for (int order : {1, 2}) {
        SCOPED_TRACE(order);
        GeometryRun run;
        ScopedWorkingDir cwd(run.dir.path());  // the test mesh is dumped as "test__" here
        run.engine.mesh.state.refineFlag = 1;
        run.engine.mesh.state.elementNodes = 3 * order;
        ASSERT_EQ(run.read(stripline()), 0);
        ASSERT_EQ(run.solve(), 0);
        ASSERT_EQ(run.holder.count, 1);
        const double c = run.holder.C[0][0] * 1e-10;
        EXPECT_GE(c, exact);
        error[order - 1] = c / exact - 1;
    }
    EXPECT_LT(error[0], 0.03);
    EXPECT_LT(error[1], 0.005);
}

// Six-node elements on the mesh of factor 1 come closer to the exact stripline than three-node
// ones on a mesh of edges 2.5 times shorter (factor 1/16). The element matrix takes its
// mid-side nodes by edge (01, 12, 20) while the triangulator lists them by the corner opposite;
// taken in the triangulator's order the same mesh gave C 70 % high.
TEST(SfemAccuracy, SixNodeElementsBeatAFinerThreeNodeMesh) {
    const double exact = striplineExact(1, 1, 0.02, 2.2);
    const double linearFine = selfCapacitance(stripline(), 1.0 / 16);
    GeometryRun run(1.0);
    run.engine.mesh.state.elementNodes = 6;
    ASSERT_EQ(run.read(stripline()), 0);
    ASSERT_EQ(run.solve(), 0);
    ASSERT_EQ(run.engine.mesh.state.topology.mesh.elements.front().type, 1);
    const double quadratic = run.holder.C[0][0] * 1e-10;
    EXPECT_GE(quadratic, exact);
    EXPECT_LT(quadratic / exact - 1, 3e-4) << quadratic << " vs " << exact;
    EXPECT_LT(quadratic, linearFine);
}
