#include <gtest/gtest.h>

#include <cmath>

#include "KernelHarness.h"
#include "RefusalTable.h"

using namespace zvx_test;

namespace {

// a2 = 2, a3 = 0.5, a4 = 0.25, a5 = 20, a6 = 1.5, a7 = 1:
// s = 1 / 0.5 + 0.5 = 2.5, q = 1 / (10 + 2.5) = 0.08, f = q * 10 * 1 = 0.8,
// and the section's fixed point for x = 1 is h* = q * a3 / (1 - f) = 0.2.
const double kA[] = {2, 0.5, 0.25, 20, 1.5, 1};

Inputs ctleInputs(const std::vector<double>& x, double length, const std::vector<double>& p) {
    Inputs in;
    in.add(matrix(1, x.size(), x));
    for (double a : kA) in.add(scalar(a));
    in.add(scalar(length)).add(matrix(p.size(), 1, p));
    return in;
}

zorvic::CallResult run(const Inputs& in) {
    zorvic::Host host;
    auto kernel = loadKernel("zvx_ctle_transient");
    if (!kernel) return {};
    return kernel->call(host, 1, in.pointers());
}

std::vector<double> unitStep(size_t n) {
    std::vector<double> x(n, 1.0);
    x[0] = 0.0;
    return x;
}

}  // namespace

TEST(CtleTransient, FlatConductanceGivesTheFirstOrderStepResponse) {
    // With p = 0 the output is (x - h) a2 a6, h the first-order lag of x with pole f = 0.8:
    // for a unit step at sample 1, h[i] = h* (1 - f^i) and y[i] = (1 - 0.2 (1 - 0.8^i)) * 3.
    const size_t n = 60;
    zorvic::CallResult r = run(ctleInputs(unitStep(n), n, std::vector<double>(10, 0.0)));
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.outputs[0]->rows(), 1u);
    ASSERT_EQ(r.outputs[0]->cols(), n);
    EXPECT_EQ(r.outputs[0]->pr()[0], 0.0);
    for (size_t i = 1; i < n; ++i) {
        double expected = (1.0 - 0.2 * (1.0 - std::pow(0.8, double(i)))) * 3.0;
        EXPECT_NEAR(r.outputs[0]->pr()[i], expected, 1e-13) << i;
    }
}

TEST(CtleTransient, PolynomialConductanceMatchesAPlainLoopAndSettles) {
    // Conductance P(x) = 0.3 x^9 - 0.1 x^2 + 0.5. A constant input settles y where
    // y (P r + 1/a6) = P y / a7 + (1 - h*) a2, i.e. (r = 1/a7) y* = (1 - h*) a2 a6 = 2.4.
    const std::vector<double> p{0.3, 0, 0, 0, 0, 0, 0, -0.1, 0, 0.5};
    const size_t n = 400;
    std::vector<double> x = unitStep(n);
    for (size_t i = 1; i < 30; ++i) x[i] = 0.7 + 0.01 * double(i);  // a ramp before the level
    zorvic::CallResult r = run(ctleInputs(x, n, p));
    ASSERT_TRUE(r.ok) << r.message;
    const double* y = r.outputs[0]->pr();

    // Plain loop with pow() in place of Horner's rule.
    double s = 1 / (kA[2] * 2) + kA[1];
    double h = kA[1] * x[0] / s;
    double prev = (x[0] - h) * kA[0] * kA[4];
    EXPECT_NEAR(y[0], prev, 1e-15);
    double q = 1 / (kA[3] * 0.5 / kA[5] + s);
    for (size_t i = 1; i < n; ++i) {
        h = q * kA[1] * x[i] + q * kA[3] * 0.5 / kA[5] * h;
        double P = 0;
        for (size_t k = 0; k < 10; ++k) P += p[k] * std::pow(x[i], 9.0 - double(k));
        prev = (P * prev / kA[5] + (x[i] - h) * kA[0]) / (P / kA[5] + 1 / kA[4]);
        EXPECT_NEAR(y[i], prev, 1e-12 * std::fabs(prev) + 1e-15) << i;
    }
    EXPECT_NEAR(y[n - 1], 2.4, 1e-9);
}

TEST(CtleTransient, ShortLengths) {
    // L = 1: y[0] = (x0 - a3 x0 / s) a2 a6 = (2 - 0.4) * 3 = 4.8. L = 0: nothing, not even y[0].
    zorvic::CallResult one = run(ctleInputs({2, 9}, 1.7, std::vector<double>(10, 1.0)));
    ASSERT_TRUE(one.ok);
    ASSERT_EQ(one.outputs[0]->numberOfElements(), 1u);
    EXPECT_NEAR(one.outputs[0]->scalar(), 4.8, 1e-14);
    zorvic::CallResult none = run(ctleInputs({}, 0, std::vector<double>(10, 1.0)));
    ASSERT_TRUE(none.ok) << none.message;
    EXPECT_EQ(none.outputs[0]->numberOfElements(), 0u);
}

TEST(CtleTransient, RefusesBadArguments) {
    auto valid = [] { return ctleInputs({0, 1, 1}, 3, std::vector<double>(10, 0.0)); };
    const char* k = "zvx_ctle_transient";
    const char* lengthText = "Output length must be an integer from 0 to 2147483647.";
    expectRefusals({
        {k, "eight inputs", [&] { return replaced(valid(), 8, {}); }, 1,
         "MyToolbox:DDR4_algorithm:nrhs", "9 inputs required."},
        {k, "no inputs", [] { return Inputs{}; }, 1, "MyToolbox:DDR4_algorithm:nrhs",
         "9 inputs required."},
        {k, "ten inputs",
         [&] {
             Inputs in = valid();
             in.add(scalar(1));
             return in;
         },
         1, "MyToolbox:DDR4_algorithm:nrhs", "9 inputs required."},
        {k, "no output", valid, 0, "MyToolbox:DDR4_algorithm:nlhs", "1 outputs required."},
        {k, "two outputs", valid, 2, "MyToolbox:DDR4_algorithm:nlhs", "1 outputs required."},
        {k, "negative length", [&] { return replaced(valid(), 7, scalar(-1)); }, 1,
         "ZORVIC:zvx_ctle_transient:length", lengthText},
        {k, "NaN length", [&] { return replaced(valid(), 7, scalar(NAN)); }, 1,
         "ZORVIC:zvx_ctle_transient:length", lengthText},
        {k, "length beyond the waveform", [&] { return replaced(valid(), 7, scalar(4)); }, 1,
         "ZORVIC:zvx_ctle_transient:waveform", "Input waveform must hold at least L doubles."},
        {k, "int16 waveform",
         [&] {
             return replaced(valid(), 0, int16s(1, 3, {0, 1, 1}));
         },
         1, "ZORVIC:zvx_ctle_transient:waveform", "Input waveform must hold at least L doubles."},
        {k, "nine coefficients", [&] { return replaced(valid(), 8, zeros(9, 1)); }, 1,
         "ZORVIC:zvx_ctle_transient:polynomial", "Polynomial must hold ten double coefficients."},
    });
}
