#include <gtest/gtest.h>

#include <cmath>

#include "KernelHarness.h"
#include "RefusalTable.h"

using namespace zvx_test;
using zorvic::Array;

namespace {

struct Crossing {
    std::vector<short> x;
    double timePerUi = 1615;  // / 16 samples: 100 per sample (integer division)
    double samplesPerUi = 16;
    double level = 0;
    double scale = 1000;
    double preamble = -1e9;  // below -2^31: leave input 6 out

    Inputs inputs() const {
        Inputs in;
        in.add(int16s(1, x.size(), x)).add(scalar(timePerUi)).add(scalar(samplesPerUi));
        in.add(scalar(level)).add(scalar(scale));
        if (preamble > -1e8) in.add(scalar(preamble));
        return in;
    }
};

struct CrossRun {
    zorvic::CallResult result;
    std::string console;
    std::vector<double> times;
};

CrossRun run(const Crossing& c) {
    CrossRun out;
    zorvic::Host host;
    host.setConsole([&out](const std::string& text) { out.console += text; });
    auto kernel = loadKernel("zvx_threshold_cross");
    if (!kernel) return out;
    Inputs in = c.inputs();
    out.result = kernel->call(host, 1, in.pointers());
    EXPECT_TRUE(out.result.ok) << out.result.identifier << " " << out.result.message;
    if (out.result.ok) {
        EXPECT_EQ(out.result.outputs[0]->cols(), 1u);
        out.times = out.result.outputs[0]->values();
    }
    return out;
}

// A sine of period 2 UI (32 samples), sample k at time k + 1, through 0 at t = 5.3 + 16 n.
Crossing sineClock(size_t samples) {
    const double pi = 3.14159265358979323846;
    Crossing c;
    for (size_t k = 0; k < samples; ++k) {
        c.x.push_back(short(std::lround(10000 * std::sin(2 * pi * (double(k + 1) - 5.3) / 32))));
    }
    return c;
}

}  // namespace

TEST(ThresholdCross, SineClockCrossingsEveryUi) {
    // 320 samples: the scan starts from sample half = 8, so the zero at 5.3 is before it; it
    // finds 21.3 + 16 n up to the last half-UI step below 320 - 16 (n = 0 .. 18) and returns
    // all but the last. Times are in samples x 100; codes rounded to whole numbers (a step
    // near zero is ~1960) and the chord of the sine move a time by under 1e-3 sample.
    Crossing c = sineClock(320);
    CrossRun r = run(c);
    EXPECT_EQ(r.console, "PREAMBLE NOT SET, ASSUMING NO PREAMBLE EDGES\n");
    ASSERT_EQ(r.times.size(), 18u);
    for (size_t n = 0; n < 18; ++n) EXPECT_NEAR(r.times[n], (21.3 + 16 * n) * 100, 0.1) << n;

    c.preamble = 2.9;  // floored: the first two crossings are dropped
    CrossRun skipped = run(c);
    EXPECT_TRUE(skipped.console.empty());
    ASSERT_EQ(skipped.times.size(), 16u);
    EXPECT_NEAR(skipped.times[0], (21.3 + 32) * 100, 0.1);
}

TEST(ThresholdCross, OutputHoldsAtMostOneCrossingPerUi) {
    // A clock of one UI period crosses twice a UI, at 0.5 + 8 n; the scan starts at sample 8
    // (t = 9), so the first it finds is 16.5. Of the 18 crossings before the scan's end the
    // output holds Ns / u + 1 = 11, recording stops there and the last one is dropped.
    const double pi = 3.14159265358979323846;
    Crossing c;
    for (size_t k = 0; k < 160; ++k) {
        c.x.push_back(short(std::lround(10000 * std::sin(2 * pi * (double(k + 1) - 0.5) / 16))));
    }
    CrossRun r = run(c);
    ASSERT_EQ(r.times.size(), 10u);
    for (size_t n = 0; n < 10; ++n) EXPECT_NEAR(r.times[n], (16.5 + 8 * n) * 100, 0.1) << n;
}

TEST(ThresholdCross, SampleOnTheThresholdCountsOnce) {
    // u = 4 (half 2), T = 40: 10 per sample; threshold floor(1 * 5 + 0.5) = 5.
    // (0, 5) does not cross 5; (5, 10) does, at (4 + 1 + 0) * 10 = 50; (10, 0) at
    // (8 + 1 + 0.5) * 10 = 95. The last of the two is not returned.
    Crossing c;
    c.x = {0, 0, 0, 0, 5, 10, 10, 10, 10, 0, 0, 0};
    c.timePerUi = 40;
    c.samplesPerUi = 4;
    c.level = 5;
    c.scale = 1;
    c.preamble = 0;
    EXPECT_EQ(run(c).times, std::vector<double>{50});
    c.preamble = 1;  // 50 skipped, 95 recorded and dropped as the last
    EXPECT_TRUE(run(c).times.empty());
    c.x.assign(12, 3);  // no crossing at all
    EXPECT_TRUE(run(c).times.empty());
}

TEST(ThresholdCross, RefusesBadArguments) {
    auto valid = [] { return sineClock(64).inputs(); };
    auto with = [&](size_t which, std::unique_ptr<Array> a) {
        return replaced(valid(), which, std::move(a));
    };
    const char* k = "zvx_threshold_cross";
    const char* samplesText = "Samples per UI must be an integer from 2 to 2147483647.";
    expectRefusals({
        {k, "four inputs", [&] { return replaced(valid(), 4, {}); }, 1,
         "ZORVIC:zvx_threshold_cross:nrhs", "Five or six inputs required."},
        {k, "two outputs", valid, 2, "ZORVIC:zvx_threshold_cross:nlhs", "At most one output."},
        {k, "int16 waveform 0 x 64",
         [&] {
             return with(0, Array::numeric(zvINT16_CLASS, {0, 64}));
         },
         1, "ZORVIC:zvx_threshold_cross:waveform", "Waveform must be int16 samples."},
        {k, "NaN time per UI", [&] { return with(1, scalar(NAN)); }, 1,
         "ZORVIC:zvx_threshold_cross:timePerUi",
         "Time per UI must be an integer from -2147483648 to 2147483647."},
        {k, "one sample per UI (would never end)", [&] { return with(2, scalar(1.9)); }, 1,
         "ZORVIC:zvx_threshold_cross:samplesPerUi", samplesText},
        {k, "no samples per UI (division by 0)", [&] { return with(2, scalar(0)); }, 1,
         "ZORVIC:zvx_threshold_cross:samplesPerUi", samplesText},
        {k, "infinite level", [&] { return with(3, scalar(INFINITY)); }, 1,
         "ZORVIC:zvx_threshold_cross:threshold",
         "Threshold level times code scale must be a finite number."},
        {k, "code scale 2^31", [&] { return with(4, scalar(2147483648.0)); }, 1,
         "ZORVIC:zvx_threshold_cross:codeScale",
         "Code scale must be an integer from -2147483648 to 2147483647."},
        {k, "NaN preamble",
         [&] {
             Inputs in = valid();
             in.add(scalar(NAN));
             return in;
         },
         1, "ZORVIC:zvx_threshold_cross:preamble",
         "Preamble count must be an integer from -2147483648 to 2147483647."},
    });
}
