/*
 * Tests the zvx_type2_loop_step kernel, a feedback loop with a proportional and an integral path
 * that drives an accumulated output towards reference phases. Loop holds one set of arguments,
 * sized() fills its arrays with zeros, and run() turns it into a kernel call and returns the
 * output column. With n = 1 and mode 0 the kernel is checked against a closed-form update written
 * out in the test; the decimated form is checked against generalReference(). Hand-derived numbers,
 * a zero length and refused arguments complete the set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "KernelHarness.h"
#include "RefusalTable.h"

using namespace zvx_test;
using zorvic::Array;

namespace {

std::unique_ptr<Array> singles(const std::vector<float>& v) {
    auto a = Array::numeric(zvSINGLE_CLASS, {v.size(), 1});
    // memcpy requires valid pointers even for zero bytes, and the data() of an empty vector may be
    // null.
    if (!v.empty()) std::memcpy(a->realData(), v.data(), v.size() * sizeof(float));
    return a;
}

// The default gains work out as Ki = 0.005, Kp = 0.02 and Kv = 0.5, which the worked numbers below
// use.
struct Loop {
    double k1 = 1, k2 = 1, n = 1, k4 = 0.1, k5 = 0.1;
    std::vector<double> reference;
    double k7 = 1, mode = 0;
    std::vector<float> k9, k10, k11;
    double k12 = 0.5, k13 = 0;
    double length = 0;

    // The order is the kernel's argument order. Counted from 0 the reference is input 5 and the
    // length input 13; the refusal rows replace by these indices, while the kernel's messages
    // count from 1.
    Inputs inputs() const {
        Inputs in;
        in.add(scalar(k1)).add(scalar(k2)).add(scalar(n)).add(scalar(k4)).add(scalar(k5));
        in.add(matrix(1, reference.size(), reference)).add(scalar(k7)).add(scalar(mode));
        in.add(singles(k9)).add(singles(k10)).add(singles(k11)).add(scalar(k12));
        in.add(scalar(k13)).add(scalar(length));
        return in;
    }

    // Gains of the loop: integral, proportional, oscillator.
    double ki() const { return (k7 / 2) * n * k5 * k5 / (k1 * k2); }
    double kp() const { return 2 * k4 * n * k5 / (k1 * k2); }
    double kv() const { return (k7 / 2) * k2; }
};

Loop sized(size_t length, size_t referenceLength) {
    Loop loop;
    loop.length = double(length);
    loop.reference.assign(referenceLength, 0.0);
    loop.k9.assign(length, 0.0f);
    loop.k10.assign(length, 0.0f);
    loop.k11.assign(length, 0.0f);
    return loop;
}

// A refused call returns an empty vector after recording a failure, so callers check the size
// before indexing.
std::vector<double> run(const Loop& loop) {
    zorvic::Host host;
    auto kernel = loadKernel("zvx_type2_loop_step");
    if (!kernel) return {};
    Inputs in = loop.inputs();
    zorvic::CallResult r = kernel->call(host, 1, in.pointers());
    EXPECT_TRUE(r.ok) << r.identifier << " " << r.message;
    if (!r.ok) return {};
    EXPECT_EQ(r.outputs[0]->cols(), 1u);
    return r.outputs[0]->values();
}

// The decimated loop as a plain state machine: which steps detect, then one update per step.
std::vector<double> generalReference(const Loop& p) {
    size_t length = size_t(p.length);
    long n = long(p.n);
    std::vector<double> out(length);
    std::vector<bool> detect(length);
    for (size_t i = 0; i < length; ++i) detect[i] = (long(i) + 1) % n == 0;
    // Element 0 of the reference is never read. Each detecting step consumes one element from 1
    // on, so length / n + 1 elements are enough.
    size_t next = 1;
    double h = detect[0] ? p.reference[next++] : 0.0;
    // Only step 0 applies k12, and only to an error that is not positive: -0.1 becomes -0.1 * 1.5
    // = -0.15.
    double x = h > 0 ? p.k1 * h : p.k1 * h * (p.k12 + 1);
    double integ = p.ki() * x;
    double s = p.kp() * x + integ + p.k10[0];
    out[0] = p.kv() * s + p.k9[0] + p.k11[0] + p.k13;
    double r = 0;
    for (size_t i = 1; i < length; ++i) {
        // Summed in single precision on purpose: float(0.01) is about 2e-10 off 0.01, far more
        // than the 1e-12 tolerance of the comparison.
        float w = p.k11[i] + p.k9[i] + float(p.k13);
        // A detecting step holds x, and the error it measures takes effect one step later. With n
        // = 3, step 2 measures, step 3 uses k1 * h, and step 4 is back at 0 because step 3 left h
        // at 0. With n = 1 x never changes after step 0.
        double xNew = detect[i] ? x : p.k1 * h;
        integ += detect[i] ? 2 * p.ki() * x : p.ki() * (x + xNew);
        x = xNew;
        double sNew = p.kp() * x + integ + p.k10[i];
        out[i] = p.kv() * (s + sNew) + r + w;
        h = detect[i] ? p.reference[next++] - out[i] : 0.0;
        // The additive terms are taken out again before accumulating, so the offset of one step
        // does not carry into the next.
        r = out[i] - w;
        s = sNew;
    }
    return out;
}

}  // namespace

TEST(Type2LoopStep, ClosedFormTracksAPhaseStepWithNoStaticError) {
    // A type-II loop follows a phase step with zero steady error: out -> 0.3. Checked against
    // the update written out, with an offset k9 that the loop must cancel too.
    const size_t length = 3000;
    Loop loop = sized(length, length);
    for (size_t i = 0; i < length; ++i) {
        loop.reference[i] = 0.3;
        loop.k9[i] = 0.05f;
    }
    std::vector<double> out = run(loop);
    ASSERT_EQ(out.size(), length);
    double a = loop.ki() * loop.k1;
    double g = (loop.ki() + loop.kp()) * loop.k1;
    // The output depends on the error of the same step, so that error is solved for: its own
    // share, Kv * g, moves to the left side and becomes the divisor 1 + Kv * g = 1.0125. At step 0
    // this gives eNew = (0.3 - 0.05) / 1.0125 = 0.2469 and an output of 0.0531.
    double q = 1 / (loop.kv() * g + 1);
    double e = 0, integ = 0, s = 0, r = 0;
    for (size_t i = 0; i < length; ++i) {
        double sNew = a * e + integ;
        double eNew = q * (0.3 - (loop.kv() * (g * e + s) + loop.kv() * sNew + r + 0.05f));
        ASSERT_NEAR(out[i], 0.3 - eNew, 1e-12) << i;
        // Must run before e is overwritten, since the trapezoid needs both the old and the new
        // error.
        integ += a * (eNew + e);
        r = out[i] - 0.05f;
        s = sNew;
        e = eNew;
    }
    EXPECT_NEAR(out[length - 1], 0.3, 1e-6);
}

TEST(Type2LoopStep, DecimatedDetectorMatchesThePlainStateMachine) {
    for (double n : {3.0, 2.0, 1.0}) {
        SCOPED_TRACE(n);
        const size_t length = 40;
        // For n = 3 there are 13 detecting steps in 40, reading elements 1 to 13 of these 14.
        Loop loop = sized(length, length / size_t(n) + 1);
        loop.n = n;
        loop.mode = 2;  // with n = 1 a mode other than 0 takes this form too
        for (size_t i = 0; i < loop.reference.size(); ++i) loop.reference[i] = 0.2 - 0.01 * i;
        // This reaches the k12 branch only for n = 1, where step 0 detects; for n = 2 and 3 the
        // element is first read at step 1 or 2.
        loop.reference[1] = -0.1;  // first measured error negative: the k12 branch
        for (size_t i = 0; i < length; ++i) {
            loop.k9[i] = 0.001f * float(i % 3);
            loop.k10[i] = 0.002f * float(i % 5);
            loop.k11[i] = -0.0005f * float(i % 2);
        }
        loop.k13 = 0.01;
        std::vector<double> out = run(loop);
        std::vector<double> expected = generalReference(loop);
        ASSERT_EQ(out.size(), length);
        for (size_t i = 0; i < length; ++i) EXPECT_NEAR(out[i], expected[i], 1e-12) << i;
    }
}

TEST(Type2LoopStep, EveryStepDetectingKeepsTheFirstLoopInput) {
    // n = 1, mode 1: x = k1 * k6[1] = 0.5 for good, so I grows by 2 Ki x a step and the
    // second difference of the output is 4 Kv Ki x whatever the later reference values are.
    // Step 0 starts the phase R at 0, not at out[0], so the first difference is taken from
    // step 1 on: out[1] = Kv (S0 + S1) = 0.5 * (0.0125 + 0.0175).
    Loop loop = sized(20, 21);
    loop.mode = 1;
    for (size_t i = 0; i < 21; ++i) loop.reference[i] = std::sin(double(i));
    // Set after the loop, which would overwrite it, and positive so that k12 plays no part.
    loop.reference[1] = 0.5;
    std::vector<double> out = run(loop);
    ASSERT_EQ(out.size(), 20u);
    EXPECT_NEAR(out[0], loop.kv() * (loop.kp() + loop.ki()) * 0.5, 1e-15);
    EXPECT_NEAR(out[1], 0.015, 1e-15);
    for (size_t i = 3; i < 20; ++i) {
        EXPECT_NEAR(out[i] - 2 * out[i - 1] + out[i - 2], 4 * loop.kv() * loop.ki() * 0.5, 1e-14);
    }
}

TEST(Type2LoopStep, ZeroLengthRunsNoStep) {
    Loop loop = sized(0, 0);
    loop.mode = 1;
    loop.n = 1;
    EXPECT_TRUE(run(loop).empty());
}

TEST(Type2LoopStep, RefusesBadArguments) {
    auto valid = [] { return sized(6, 7).inputs(); };
    const char* k = "zvx_type2_loop_step";
    const char* single9 = "Input 9 must hold at least L single values.";
    const char* refText = "Reference phases must cover every step that reads one.";
    Loop closedShort = sized(6, 5);  // closed form reads 6 reference values
    Loop decimatedShort = sized(6, 3);
    // Of six steps, 1, 3 and 5 detect, so four elements are the least that will do: three are
    // refused below, and four must run.
    decimatedShort.n = 2;  // reads elements 1 .. 3
    decimatedShort.mode = 1;
    Loop decimatedEnough = decimatedShort;
    decimatedEnough.reference.assign(4, 0.0);
    EXPECT_EQ(run(decimatedEnough).size(), 6u);
    expectRefusals({
        {k, "thirteen inputs", [&] { return replaced(valid(), 13, {}); }, 1,
         "MyToolbox:t2loop:nrhs", "14 inputs required."},
        {k, "no inputs", [] { return Inputs{}; }, 1, "MyToolbox:t2loop:nrhs",
         "14 inputs required."},
        {k, "no output", valid, 0, "MyToolbox:t2loop:nlhs", "1 outputs required."},
        {k, "two outputs", valid, 2, "MyToolbox:t2loop:nlhs", "1 outputs required."},
        {k, "negative length", [&] { return replaced(valid(), 13, scalar(-1)); }, 1,
         "ZORVIC:zvx_type2_loop_step:length",
         "Output length must be an integer from 0 to 2147483647."},
        {k, "NaN decimation", [&] { return replaced(valid(), 2, scalar(NAN)); }, 1,
         "ZORVIC:zvx_type2_loop_step:decimation",
         "Decimation must be an integer from -2147483648 to 2147483647."},
        {k, "five singles for six steps",
         [&] {
             return replaced(valid(), 8, singles({1, 2, 3, 4, 5}));
         },
         1, "ZORVIC:zvx_type2_loop_step:input9", single9},
        {k, "int16 input 10",
         [&] {
             return replaced(valid(), 9, int16s(6, 1, {0, 0, 0, 0, 0, 0}));
         },
         1, "ZORVIC:zvx_type2_loop_step:input10", "Input 10 must hold at least L single values."},
        {k, "empty input 11", [&] { return replaced(valid(), 10, zeros(0, 0)); }, 1,
         "ZORVIC:zvx_type2_loop_step:input11", "Input 11 must hold at least L single values."},
        {k, "closed form, short reference", [&] { return closedShort.inputs(); }, 1,
         "ZORVIC:zvx_type2_loop_step:reference", refText},
        {k, "decimated, short reference", [&] { return decimatedShort.inputs(); }, 1,
         "ZORVIC:zvx_type2_loop_step:reference", refText},
    });
}
