// Kelvin functions of order zero and the kernel integral against values computed at 30 digits
// (mpmath ker, kei, their derivatives and quadrature of them).
#include "QstKelvin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct KelvinCase {
    double t, ker, kei, kerPrime, keiPrime;
};

// Either side of the switch from the series to the expansion at 10, and the expansion's
// change of term count at 40.
const KelvinCase kCases[] = {
    {1, 0.286706208728316046, -0.494994636518719900, -0.694603891100690521, 0.352369913336170534},
    {5, -0.0115117271994906625, 0.0111875865098696397, 0.0171934038283931128,
     -0.000819986543630789468},
    {9.99, 0.000132639283397338760, -0.000308927884273510142, -0.000318996660793822338,
     0.000139743739509124098},
    {10, 0.000129466330214806122, -0.000307524569088144199, -0.000315596934420897502,
     0.000140913837612616131},
    {10.01, 0.000126327285383388506, -0.000306109716096730985, -0.000312215005598644111,
     0.000142051362998935067},
    {20, -7.7152331098609615e-8, -1.8589415111194372e-7, -7.5018592107002413e-8,
     1.9062427567453116e-7},
    {40, -9.47481164909943250e-14, 4.01108139940074167e-14, 9.65409259611518984e-14,
     3.81402899293850584e-14},
    {49, -1.41969003788160321e-16, 7.42056996470125646e-17, 1.54304693580378231e-16,
     4.71664998061193482e-17},
};

TEST(QstKelvinTest, ValuesAndDerivativesMatchTheReference) {
    for (const KelvinCase& c : kCases) {
        const QstKelvin k = qstKelvin(c.t);
        // The expansion is good to about 1e-9 of the value at 10, the series far better.
        const double rel = 1e-8;
        EXPECT_NEAR(k.ker, c.ker, rel * std::fabs(c.ker)) << c.t;
        EXPECT_NEAR(k.kei, c.kei, rel * std::fabs(c.kei)) << c.t;
        EXPECT_NEAR(k.kerPrime, c.kerPrime, rel * std::fabs(c.kerPrime)) << c.t;
        EXPECT_NEAR(k.keiPrime, c.keiPrime, rel * std::fabs(c.keiPrime)) << c.t;
    }
    const QstKelvin one = qstKelvin(1);
    EXPECT_NEAR(one.ker, 0.2867062, 1e-7);
    EXPECT_NEAR(one.kei, -0.4949946, 1e-7);
}

TEST(QstKelvinTest, SeriesAndExpansionMeetAtTheSwitch) {
    const QstKelvin below = qstKelvin(std::nextafter(10.0, 0.0)), at = qstKelvin(10.0);
    EXPECT_NEAR(below.ker, at.ker, 1e-9 * std::fabs(at.ker));
    EXPECT_NEAR(below.kei, at.kei, 1e-9 * std::fabs(at.kei));
    EXPECT_NEAR(below.kerPrime, at.kerPrime, 1e-9 * std::fabs(at.kerPrime));
    EXPECT_NEAR(below.keiPrime, at.keiPrime, 1e-9 * std::fabs(at.keiPrime));
}

TEST(QstKelvinTest, KernelIsKerMinusJKeiAndVanishesFromFifty) {
    const std::complex<double> k = qstKernel(1), d = qstKernelPrime(1);
    EXPECT_DOUBLE_EQ(k.real(), qstKelvin(1).ker);
    EXPECT_DOUBLE_EQ(k.imag(), -qstKelvin(1).kei);
    EXPECT_DOUBLE_EQ(d.imag(), -qstKelvin(1).keiPrime);
    EXPECT_EQ(qstKernel(50), std::complex<double>(0, 0));
    EXPECT_EQ(qstKernelPrime(60), std::complex<double>(0, 0));
    EXPECT_NE(qstKernel(49.9), std::complex<double>(0, 0));
}

TEST(QstKelvinTest, KernelIntegralMatchesQuadratureOfTheFunctions) {
    struct Case {
        double x, re, im;
    };
    // Integral of ker and of -kei from 0 to x. The one 20-point rule over [1e-8, x] meets the
    // logarithm of ker at its lower end, which limits the real part to about 1 percent; the
    // boundary-element results move by 2e-5 of R when this is done exactly.
    const Case cases[] = {{2, 1.251288958448387772, 0.9995611362471560664},
                          {12, 1.110791247910852247, 1.110735515827021027}};
    for (const Case& c : cases) {
        const std::complex<double> v = qstKernelIntegral(c.x);
        EXPECT_NEAR(v.real(), c.re, 0.015 * c.re) << c.x;
        EXPECT_NEAR(v.imag(), c.im, 1e-6) << c.x;
    }
    // The split at 8 joins without a step.
    EXPECT_NEAR(qstKernelIntegral(std::nextafter(8.0, 0.0)).real(), qstKernelIntegral(8.0).real(),
                1e-12);
    // Below 1e-8 the small-argument series: x - x ln(x/2) - gamma x + ..., pi x / 4.
    const double x = 1e-9;
    const std::complex<double> small = qstKernelIntegral(x);
    EXPECT_NEAR(small.real(), x - x * std::log(x / 2) - 0.5772156649015329 * x, 1e-22);
    EXPECT_NEAR(small.imag(), M_PI * x / 4, 1e-22);
}

TEST(QstKelvinTest, GaussRulesIntegratePolynomialsExactly) {
    for (const QstGaussRule& rule : {qstGauss4(), qstGauss20()}) {
        // Degree 2n - 1 is the highest a rule of n points integrates exactly.
        const int degree = 2 * rule.n - 1;
        double sum = 0;
        for (int i = 0; i < rule.n; ++i)
            sum += rule.weights[i] * std::pow(rule.nodes[i], degree - 1);
        EXPECT_NEAR(sum, 2.0 / degree, 1e-14) << rule.n;
    }
}

}  // namespace
