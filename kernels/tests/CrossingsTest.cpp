#include <gtest/gtest.h>

#include <cmath>

#include "KernelHarness.h"
#include "RefusalTable.h"

using namespace zvx_test;
using zorvic::Array;

namespace {

const double kPi = 3.14159265358979323846;

// sin(2 pi f t) at t = (i + 1) dt for i = 0 .. count - 1.
std::vector<double> sine(double f, double dt, size_t count, double offset = 0.0) {
    std::vector<double> x(count);
    for (size_t i = 0; i < count; ++i) x[i] = std::sin(2 * kPi * f * (i + 1) * dt) + offset;
    return x;
}

std::unique_ptr<Array> column(const std::vector<double>& v) {
    return matrix(v.size(), 1, v);
}

std::unique_ptr<Array> row(const std::vector<double>& v) {
    return matrix(1, v.size(), v);
}

zorvic::CallResult call(const char* name, const Inputs& in, int nlhs) {
    zorvic::Host host;
    auto kernel = loadKernel(name);
    if (!kernel) return {};
    zorvic::CallResult r = kernel->call(host, nlhs, in.pointers());
    EXPECT_TRUE(r.ok) << r.identifier << " " << r.message;
    EXPECT_EQ(host.liveScratchBlocks(), 0u);
    return r;
}

Inputs crossDoubleInputs(std::vector<double> x, double th, double most, double dt) {
    Inputs in;
    in.add(row(x)).add(scalar(th)).add(scalar(most)).add(scalar(dt));
    return in;
}

}  // namespace

TEST(ThresholdCrossDouble, SineCrossesZeroEveryHalfPeriod) {
    // f = 1 kHz sampled at 10 us: zeros at k * 0.5 ms. Near a zero the sine is straight to
    // third order, so the interpolated time is off by under (2 pi f dt)^2 / 6 * dt ~ 7e-9 s.
    const double f = 1e3;
    const double dt = 1e-5;
    Inputs in = crossDoubleInputs(sine(f, dt, 349, 0.0), 0.0, 10, dt);  // up to 3.49 ms
    zorvic::CallResult r = call("zvx_threshold_cross_double", in, 1);
    ASSERT_EQ(r.outputs[0]->rows(), 10u);
    std::vector<double> t = r.outputs[0]->values();
    // Crossings at 0.5 .. 3.0 ms (six); 0 at t = 0 is before the first sample.
    for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(t[k], (k + 1) * 0.5e-3, 1e-8) << k;
    for (size_t k = 6; k < 10; ++k) EXPECT_EQ(t[k], 0.0) << k;
}

TEST(ThresholdCrossDouble, StopsAtMaximumCount) {
    Inputs in = crossDoubleInputs(sine(1e3, 1e-5, 349, 0.0), 0.0, 2.9, 1e-5);
    zorvic::CallResult r = call("zvx_threshold_cross_double", in, 1);
    ASSERT_EQ(r.outputs[0]->values().size(), 2u);
    EXPECT_NEAR(r.outputs[0]->values()[1], 1e-3, 1e-8);
}

TEST(ThresholdCrossDouble, SampleOnThresholdCountsOnce) {
    struct Case {
        std::vector<double> x;
        double th;
        std::vector<double> expected;
    } cases[] = {
        // (0, 0.5) does not cross 0.5; (0.5, 1) crosses at 2 - 0 * 1 / 0.5 = 2.
        {{0, 0.5, 1}, 0.5, {2, 0}},
        // 1, 0, -1 through 0: only the pair (0, -1) counts, at the time of sample 1.
        {{1, 0, -1}, 0.0, {2, 0}},
        // A touch from above and back up counts once, at the touch (the pair (0, 1)); then
        // (3, -1) crosses at 4 - 3 * 1 / -4 = 4.75.
        {{1, 0, 1, 3, -1}, 0.0, {2, 4.75}},
    };
    for (const Case& c : cases) {
        Inputs in = crossDoubleInputs(c.x, c.th, 2, 1.0);
        EXPECT_EQ(call("zvx_threshold_cross_double", in, 1).outputs[0]->values(), c.expected);
    }
}

TEST(JitterVoltage, DataValueAtEachClockCrossingLiesOnTheDataRamp) {
    // Data: the ramp d(t) = 2 t - 0.3 at t = (i + 1) dt, crossing 0 at t = 0.15 exactly.
    // Clock: a 4 Hz sine crossing 0 at 0.125, 0.25, 0.375 ...
    const double dt = 0.01;
    const size_t count = 60;
    std::vector<double> d(count);
    for (size_t i = 0; i < count; ++i) d[i] = 2 * (i + 1) * dt - 0.3;
    Inputs in;
    in.add(column(d)).add(row(sine(4, dt, count + 10))).add(scalar(0)).add(scalar(0));
    in.add(scalar(3)).add(scalar(dt));
    zorvic::CallResult r = call("zvx_jitter_voltage", in, 3);
    ASSERT_EQ(r.outputs.size(), 3u);
    std::vector<double> data = r.outputs[0]->values();
    std::vector<double> clock = r.outputs[1]->values();
    std::vector<double> value = r.outputs[2]->values();
    EXPECT_NEAR(data[0], 0.15, 1e-12);
    EXPECT_EQ(data[1], 0.0);
    // Only min(length) - 1 = 59 pairs are scanned: up to t = 0.6, four clock zeros but three
    // are kept.
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(clock[k], 0.125 * (k + 1), 2e-6) << k;
        EXPECT_NEAR(value[k], 2 * clock[k] - 0.3, 1e-12) << k;
    }
}

TEST(JitterVoltage, FewerOutputsAskedWritesOnlyThoseSlots) {
    Inputs in;
    in.add(row({0, 1, 0})).add(row({1, 0, 1})).add(scalar(0.5)).add(scalar(0.5));
    in.add(scalar(4)).add(scalar(1));
    zorvic::CallResult r = call("zvx_jitter_voltage", in, 1);
    ASSERT_EQ(r.outputs.size(), 1u);
    // Data 0, 1, 0 crosses 0.5 at 1.5 and 2.5.
    EXPECT_EQ(r.outputs[0]->values(), (std::vector<double>{1.5, 2.5, 0, 0}));
}

TEST(JitterVoltage, EmptyWaveformsGiveZeroOutputs) {
    Inputs in;
    in.add(zeros(0, 0)).add(zeros(0, 0)).add(scalar(0)).add(scalar(0)).add(scalar(2));
    in.add(scalar(1));
    zorvic::CallResult r = call("zvx_jitter_voltage", in, 3);
    ASSERT_EQ(r.outputs.size(), 3u);
    for (const auto& out : r.outputs) EXPECT_EQ(out->values(), (std::vector<double>{0, 0}));
}

TEST(SetupHoldVoltage, TimesAroundStrobeCrossings) {
    // dt = 1, both thresholds 0. Strobe crosses at 1.5, 4.5 and 7.5; data at 2.5 and 3.5.
    // Strobe 1: no data crossing before it, setup D/2; the later data crossing (3.5)
    //   overwrites its hold: 3.5 - 1.5 = 2.
    // Strobe 2: setup 4.5 - 3.5 = 1; no data crossing after it, hold D/2.
    // Strobe 3: no data crossing since strobe 2, setup D/2; hold D/2.
    // Data at 7.5 lies halfway between d(7) = 1 and d(8) = 2: 1.5.
    const std::vector<double> strobe{-1, 1, 1, 1, -1, -1, -1, 1, 1};
    const std::vector<double> data{1, 1, -1, 1, 1, 1, 1, 2, 3};
    struct Case {
        double most;
        std::vector<double> setup, hold, values;
    } cases[] = {
        {3, {0.4, 1, 0.4}, {2, 0.4, 0.4}, {1, 1, 1.5}},
        {2, {0.4, 1}, {2, 0.4}, {1, 1}},  // stops at the third strobe crossing
        {4, {0.4, 1, 0.4, 0}, {2, 0.4, 0.4, 0}, {1, 1, 1.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.most);
        Inputs in;
        in.add(row(data)).add(column(strobe)).add(scalar(0)).add(scalar(0)).add(scalar(c.most));
        in.add(scalar(1)).add(scalar(0.8));
        zorvic::CallResult r = call("zvx_setup_hold_voltage", in, 3);
        ASSERT_EQ(r.outputs.size(), 3u);
        EXPECT_EQ(r.outputs[0]->values(), c.setup);
        EXPECT_EQ(r.outputs[1]->values(), c.hold);
        EXPECT_EQ(r.outputs[2]->values(), c.values);
    }
}

TEST(CrossingKernels, RefuseBadArguments) {
    auto cross = [] { return crossDoubleInputs({0, 1}, 0.5, 2, 1); };
    auto jitter = [] {
        Inputs in;
        in.add(zeros(1, 4)).add(zeros(4, 1)).add(scalar(0)).add(scalar(0)).add(scalar(2));
        in.add(scalar(1));
        return in;
    };
    auto setupHold = [] {
        Inputs in;
        in.add(zeros(1, 4)).add(zeros(4, 1)).add(scalar(0)).add(scalar(0)).add(scalar(2));
        in.add(scalar(1)).add(scalar(1));
        return in;
    };
    const char* kCount = "Maximum count must be an integer from 0 to 2147483647.";
    expectRefusals({
        {"zvx_threshold_cross_double", "three inputs", [&] { return replaced(cross(), 3, {}); }, 1,
         "ZORVIC:zvx_threshold_cross_double:nrhs", "Four inputs required."},
        {"zvx_threshold_cross_double", "two outputs", cross, 2,
         "ZORVIC:zvx_threshold_cross_double:nlhs", "At most one output."},
        {"zvx_threshold_cross_double", "int16 waveform",
         [&] {
             return replaced(cross(), 0, int16s(1, 3, {0, 1, 2}));
         },
         1, "ZORVIC:zvx_threshold_cross_double:waveform", "Waveform must be doubles."},
        {"zvx_threshold_cross_double", "empty rows, three columns",
         [&] { return replaced(cross(), 0, zeros(0, 3)); }, 1,
         "ZORVIC:zvx_threshold_cross_double:waveform", "Waveform must be doubles."},
        {"zvx_threshold_cross_double", "negative count",
         [&] { return replaced(cross(), 2, scalar(-1)); }, 1,
         "ZORVIC:zvx_threshold_cross_double:maxCount", kCount},
        {"zvx_threshold_cross_double", "NaN count",
         [&] { return replaced(cross(), 2, scalar(NAN)); }, 1,
         "ZORVIC:zvx_threshold_cross_double:maxCount", kCount},
        {"zvx_jitter_voltage", "no inputs", [] { return Inputs{}; }, 3,
         "ZORVIC:zvx_jitter_voltage:nrhs", "Six inputs required."},
        {"zvx_jitter_voltage", "four outputs", jitter, 4, "ZORVIC:zvx_jitter_voltage:nlhs",
         "At most three outputs."},
        {"zvx_jitter_voltage", "int16 data",
         [&] {
             return replaced(jitter(), 0, int16s(1, 4, {0, 1, 2, 3}));
         },
         3, "ZORVIC:zvx_jitter_voltage:data", "Data must be doubles."},
        {"zvx_jitter_voltage", "clock 0 x 4", [&] { return replaced(jitter(), 1, zeros(0, 4)); }, 3,
         "ZORVIC:zvx_jitter_voltage:clock", "Clock must be doubles."},
        {"zvx_jitter_voltage", "count 2^31",
         [&] { return replaced(jitter(), 4, scalar(2147483648.0)); }, 3,
         "ZORVIC:zvx_jitter_voltage:maxCount", kCount},
        {"zvx_setup_hold_voltage", "six inputs", [&] { return replaced(setupHold(), 6, {}); }, 3,
         "ZORVIC:zvx_setup_hold_voltage:nrhs", "Seven inputs required."},
        {"zvx_setup_hold_voltage", "four outputs", setupHold, 4,
         "ZORVIC:zvx_setup_hold_voltage:nlhs", "At most three outputs."},
        {"zvx_setup_hold_voltage", "data 4 x 0",
         [&] { return replaced(setupHold(), 0, zeros(4, 0)); }, 3,
         "ZORVIC:zvx_setup_hold_voltage:data", "Data must be doubles."},
        {"zvx_setup_hold_voltage", "int16 strobe",
         [&] {
             return replaced(setupHold(), 1, int16s(4, 1, {0, 1, 2, 3}));
         },
         3, "ZORVIC:zvx_setup_hold_voltage:strobe", "Strobe must be doubles."},
        {"zvx_setup_hold_voltage", "NaN count",
         [&] { return replaced(setupHold(), 4, scalar(NAN)); }, 3,
         "ZORVIC:zvx_setup_hold_voltage:maxCount", kCount},
    });
}
