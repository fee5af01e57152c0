#include "EqCircuit.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Complex = std::complex<double>;

// Square matrices as the functions take them: row arrays over owned storage.
template <typename T>
struct Rows {
    explicit Rows(int n) : cells(static_cast<size_t>(n * n)), rows(static_cast<size_t>(n)) {
        for (int r = 0; r < n; ++r)
            rows[static_cast<size_t>(r)] = &cells[static_cast<size_t>(r * n)];
    }
    T** get() { return rows.data(); }
    std::vector<T> cells;
    std::vector<T*> rows;
};

Rows<ComplexScalar> complexRows(const std::vector<std::vector<Complex>>& values) {
    const int n = static_cast<int>(values.size());
    Rows<ComplexScalar> m(n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) m.get()[r][c] = cMake(values[r][c].real(), values[r][c].imag());
    return m;
}

Rows<double> realRows(const std::vector<std::vector<double>>& values) {
    const int n = static_cast<int>(values.size());
    Rows<double> m(n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) m.get()[r][c] = values[r][c];
    return m;
}

TEST(EqCircuitTest, GaussJordanInvertsAndReportsZeroPivots) {
    const std::vector<std::vector<Complex>> a = {
        {{4, 1}, {1, 0}, {0, 0.5}}, {{1, 0}, {3, 2}, {0.2, 0}}, {{0, 0.5}, {0.2, 0}, {2, 0.5}}};
    Rows<ComplexScalar> inverse = complexRows(a);
    ASSERT_EQ(cmatGaussJordanInvert(inverse.get(), 3), 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            Complex sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += a[r][k] * Complex(inverse.get()[k][c].re, inverse.get()[k][c].im);
            EXPECT_NEAR(std::abs(sum - Complex(r == c ? 1 : 0, 0)), 0, 1e-13) << r << "," << c;
        }

    const std::vector<std::vector<std::vector<Complex>>> refused = {
        {{1, 2}, {2, 4}},  // singular
        {{0, 0}, {0, 0}},  // nothing at all
        {{0, 1}, {1, 0}},  // a zero pivot, which elimination without pivoting cannot pass
        {{1, 0}, {0, 1e-20}}};
    for (const auto& m : refused) {
        Rows<ComplexScalar> rows = complexRows(m);
        EXPECT_EQ(cmatGaussJordanInvert(rows.get(), 2), -1);
    }
    // Only the leading block counts: a singular last row outside it does not matter.
    Rows<ComplexScalar> leading = complexRows({{{2, 0}, {1, 0}}, {{0, 0}, {0, 0}}});
    EXPECT_EQ(cmatGaussJordanInvert(leading.get(), 1), 0);
    EXPECT_DOUBLE_EQ(leading.get()[0][0].re, 0.5);
}

TEST(EqCircuitTest, InverseSumIsTheParallelImpedance) {
    // 2 ohm and 3 ohm in parallel: 1.2 ohm.
    Rows<ComplexScalar> z = complexRows({{{2, 0}, {0, 0}}, {{0, 0}, {3, 0}}});
    ComplexScalar zeq{};
    ASSERT_EQ(cmatInverseSum(z.get(), 2, &zeq), 0);
    EXPECT_NEAR(zeq.re, 1.2, 1e-14);
    EXPECT_NEAR(zeq.im, 0, 1e-14);
    // [[1, 2], [2, 1]] has the inverse (1/3) [[-1, 2], [2, -1]], which sums to 2/3.
    Rows<ComplexScalar> coupled = complexRows({{{1, 0}, {2, 0}}, {{2, 0}, {1, 0}}});
    ASSERT_EQ(cmatInverseSum(coupled.get(), 2, &zeq), 0);
    EXPECT_NEAR(zeq.re, 1.5, 1e-14);
    // [[2, 1], [3, 2]] has the inverse [[2, -1], [-3, 2]], which sums to 0: no reciprocal.
    Rows<ComplexScalar> zeroSum = complexRows({{{2, 0}, {1, 0}}, {{3, 0}, {2, 0}}});
    EXPECT_EQ(cmatInverseSum(zeroSum.get(), 2, &zeq), -1);
}

// Line of the hand calculations below: L 400 nH/m, C 100 pF/m over 0.1 m at 1 GHz.
constexpr double kW = 2 * 3.1415926535897 * 1000;  // 2 pi x frequency in MHz

struct SectionCase {
    const char* name;
    std::vector<std::vector<Complex>> z;  // ohm/m
    std::vector<std::vector<double>> cb;  // pF/m
    int ground;
    double scale;  // um
    long sections;
};

TEST(EqCircuitTest, SectionCountFollowsDelayAndLoss) {
    const Complex lossLow(10, kW * 400), lossHigh(1e5, kW * 400);
    const SectionCase cases[] = {
        // tau = sqrt(40 nH x 10 pF) = 0.632 ns; 2 w tau = 7.95: h = 8. Rtot 1 ohm:
        // 2 sqrt(Rtot w Ctot) = 0.50: g = 1. 2 x max = 16.
        {"Delay", {{lossLow}}, {{0, 100}, {100, 0}}, 1, 1e5, 16},
        // Rtot 1e4 ohm: 2 sqrt(1e4 x 6.28e9 x 1e-11) = 50.1: g = 51.
        {"Loss", {{lossHigh}}, {{0, 100}, {100, 0}}, 1, 1e5, 102},
        // Twice as long: 2 w tau = 15.9: h = 16.
        {"Longer", {{lossLow}}, {{0, 100}, {100, 0}}, 1, 2e5, 32},
        // A very short line still gets two sections.
        {"Short", {{lossLow}}, {{0, 100}, {100, 0}}, 1, 1, 2},
        // Outside loop mode the loop impedance against the last conductor counts:
        // L 500 - 100 - 100 + 500 = 800 nH/m, R 10 ohm/m; C 50 pF/m to it: as "Delay".
        {"Referred",
         {{{5, kW * 500}, {0, kW * 100}}, {{0, kW * 100}, {5, kW * 500}}},
         {{0, 50}, {50, 0}},
         0,
         1e5,
         16},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rows<ComplexScalar> z = complexRows(c.z);
        Rows<double> cb = realRows(c.cb);
        EXPECT_EQ(
            eqSectionCount(z.get(), cb.get(), static_cast<int>(c.z.size()), c.ground, c.scale, kW),
            c.sections);
    }
    // At DC no delay follows: no count.
    Rows<ComplexScalar> z = complexRows({{lossLow}});
    Rows<double> cb = realRows({{0, 100}, {100, 0}});
    EXPECT_EQ(eqSectionCount(z.get(), cb.get(), 1, 1, 1e5, 0.0), -1);
}

TEST(EqCircuitTest, TwoGroupLadderNodesAndElements) {
    Rows<double> rb = realRows({{2, 10}, {10, 4}});
    Rows<double> l = realRows({{400, 100}, {100, 900}});
    Rows<double> cb = realRows({{0, 30, 80}, {30, 0, 60}, {80, 60, 0}});
    std::unique_ptr<EqCircuit, void (*)(EqCircuit*)> c(
        static_cast<EqCircuit*>(std::calloc(1, sizeof(EqCircuit))), eqCircuitFree);
    eqCircuitBuild(c.get(), rb.get(), l.get(), cb.get(), 2, 2, 1);
    // b = 5 nodes per group, ground last.
    EXPECT_EQ(c->nodeCount, 11);
    EXPECT_EQ(c->groundNode, 10);
    EXPECT_EQ(c->startNode[1], 5);
    EXPECT_EQ(c->endNode[1], 9);
    ASSERT_EQ(c->seriesCount, 4);
    EXPECT_EQ(c->series[3].a, 7);  // group 1, section 1: nodes 7 -> 8
    EXPECT_EQ(c->series[3].b, 8);
    EXPECT_DOUBLE_EQ(c->series[3].value, 2.0);  // 4 / 2
    // 2 per pair and section, then 1 per ordered pair and section.
    ASSERT_EQ(c->resistorCount, 8);
    EXPECT_EQ(c->resistors[1].a, 1);
    EXPECT_EQ(c->resistors[1].b, 6);
    EXPECT_DOUBLE_EQ(c->resistors[1].value, 5.0);
    EXPECT_EQ(c->resistors[6].a, 6);  // from group 1 after its resistor to group 0
    EXPECT_EQ(c->resistors[6].b, 0);
    EXPECT_DOUBLE_EQ(c->resistors[6].value, -5.0);
    ASSERT_EQ(c->inductorCount, 4);
    EXPECT_EQ(c->inductors[2].a, 6);
    EXPECT_EQ(c->inductors[2].b, 7);
    EXPECT_DOUBLE_EQ(c->inductors[2].value, 450.0);
    ASSERT_EQ(c->couplingCount, 2);
    EXPECT_EQ(c->couplings[1].a, 1);
    EXPECT_EQ(c->couplings[1].b, 3);
    EXPECT_DOUBLE_EQ(c->couplings[1].coefficient, 100.0 / std::sqrt(400.0 * 900.0));
    // Per ladder s + 1 capacitors: half, whole, half.
    ASSERT_EQ(c->capacitorCount, 9);
    const double groundValues[] = {20, 40, 20};  // 80 / 2 sections
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(c->capacitors[k].a, 2 * k);
        EXPECT_EQ(c->capacitors[k].b, 10);
        EXPECT_DOUBLE_EQ(c->capacitors[k].value, groundValues[k]);
    }
    EXPECT_EQ(c->capacitors[7].a, 2);  // between the groups' middle junctions
    EXPECT_EQ(c->capacitors[7].b, 7);
    EXPECT_DOUBLE_EQ(c->capacitors[7].value, 15.0);
}

TEST(EqCircuitTest, InfiniteCouplingResistorsAreLeftOpen) {
    // A diagonal R has no mutual conductance: every coupling resistor would be infinite.
    Rows<double> rb = realRows({{2, -HUGE_VAL}, {-HUGE_VAL, 4}});
    Rows<double> l = realRows({{400, 100}, {100, 900}});
    std::unique_ptr<EqCircuit, void (*)(EqCircuit*)> c(
        static_cast<EqCircuit*>(std::calloc(1, sizeof(EqCircuit))), eqCircuitFree);
    eqCircuitBuild(c.get(), rb.get(), l.get(), nullptr, 2, 3, 0);
    EXPECT_EQ(c->resistorCount, 0);
    EXPECT_EQ(c->seriesCount, 6);
    EXPECT_EQ(c->groundNode, -1);
    EXPECT_EQ(c->capacitorCount, 0);
}

// A session of one signal group and the return group in loop mode at 1 GHz.
struct SessionDeleter {
    void operator()(orlaSession* s) const { inductSessionRelease(s); }
};
std::unique_ptr<orlaSession, SessionDeleter> loopSession(double scale) {
    orlaSession* s = nullptr;
    inductSessionCreate(&s, "ses");
    sessionAddTerminal(s, 1, 0, 0);
    sessionAddTerminal(s, 2, 0, 1);
    sessionGroupTerminals(s);
    s->loopMode = 1;
    s->frequency = 1000;
    s->scale = scale;
    return std::unique_ptr<orlaSession, SessionDeleter>(s);
}

struct CircuitCase {
    const char* name;
    double scale;  // um
    int requested;
    double r;  // ohm/m
    bool withC;
    int result;
    int sections;
    const char* message;  // session message, "" for none
    const char* printed;  // standard output
};

TEST(EqCircuitTest, SectionRequestsWarningsAndRefusals) {
    const CircuitCase cases[] = {
        {"Automatic", 1e5, 0, 10, true, 0, 16, "", ""},
        {"MoreThanNeeded", 1e5, 20, 10, true, 0, 20, "", ""},
        {"TooFew", 1e5, 2, 10, true, 0, 2,
         "-W- Number of sections defined for EQ Circuit 2 is less than number calculated 16\n",
         "-WARNING- Number of sections defined for EQ Circuit(2) is less than number calculated "
         "(16)\n"},
        // 100 m at 1 GHz needs 15896 sections: the ladder stops at the limit and says so.
        {"NeedAboveTheLimit", 1e8, 0, 10, true, 0, kMaxEqSections,
         "-W- Number of sections defined for EQ Circuit 10000 is less than number calculated "
         "15896\n",
         "-WARNING- Number of sections defined for EQ Circuit(10000) is less than number "
         "calculated (15896)\n"},
        {"RequestAboveTheLimit", 1e5, kMaxEqSections + 1, 10, true, -1, 0,
         "-E- Number of sections for EQ Circuit 10001 is above the limit of 10000", ""},
        {"NoCountWithoutC", 1e5, 0, 10, false, -1, 0,
         "-E- Number of sections for EQ Circuit not defined", ""},
        {"GivenCountWithoutC", 1e5, 3, 10, false, 0, 3, "", ""},
        {"LosslessRIsSingular", 1e5, 0, 0, true, -1, 0,
         "-E- Resistance matrix for EQ Circuit is singular", ""},
    };
    for (const CircuitCase& k : cases) {
        SCOPED_TRACE(k.name);
        auto s = loopSession(k.scale);
        Rows<double> r = realRows({{k.r}});
        Rows<double> l = realRows({{400}});
        Rows<double> c = realRows({{100}});
        std::unique_ptr<EqCircuit, void (*)(EqCircuit*)> circuit(
            static_cast<EqCircuit*>(std::calloc(1, sizeof(EqCircuit))), eqCircuitFree);
        testing::internal::CaptureStdout();
        const int rc = writeEqCircuitSections(s.get(), circuit.get(), r.get(), l.get(),
                                              k.withC ? c.get() : nullptr, k.requested);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), k.printed);
        EXPECT_EQ(rc, k.result);
        EXPECT_EQ(circuit->sections, k.sections);
        EXPECT_STREQ(s->message, k.message);
        if (rc == 0) {
            EXPECT_EQ(circuit->inductorCount, k.sections);
            EXPECT_EQ(circuit->capacitorCount, k.withC ? k.sections + 1 : 0);
        } else {
            EXPECT_EQ(circuit->series, nullptr);
        }
    }
}

}  // namespace
