/*
 * Checks the kernel zvx_wave_fine_crossings, which draws a line through two neighbouring samples
 * of series A against series B and returns the B value where that line meets a level. fineInputs
 * lays out the five inputs in call order, and onParabola gives the expected answer in closed form.
 * One test checks values; the others check how a call ends when an interval, a scratch request or
 * an argument is refused. The counters of the host tell scratch freed by the kernel from scratch
 * the host had to reclaim.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "KernelHarness.h"
#include "RefusalTable.h"

using namespace zvx_test;
using zorvic::Array;

namespace {

// A[i] = i^2, B[i] = i for i = 0 .. 9: on interval i the line through A reaches L at
// B = i + (L - i^2) / (2 i + 1), a different answer on every interval.
Inputs fineInputs(std::vector<double> numbers, std::vector<double> level1,
                  std::vector<double> level2, size_t lengthB = 10) {
    // Series A keeps ten samples whatever lengthB is, so a short B can be tested on its own:
    // interval 6 lies inside A but outside a B of five samples.
    std::vector<double> a(10);
    std::vector<double> b(lengthB);
    for (size_t i = 0; i < a.size(); ++i) a[i] = double(i * i);
    for (size_t i = 0; i < b.size(); ++i) b[i] = double(i);
    size_t n = numbers.size();
    Inputs in;
    in.add(matrix(n, 1, numbers)).add(matrix(1, a.size(), a)).add(matrix(b.size(), 1, b));
    in.add(matrix(1, n, level1)).add(matrix(1, n, level2));
    return in;
}

// The chord runs from (i, i^2) to (i + 1, (i + 1)^2), hence the slope 2 i + 1. Level 5 on i = 2
// gives 2 + (5 - 4) / 5 = 2.2. The level may lie off the interval: level 0 on i = 2 extends the
// line back to 2 - 4 / 5 = 1.2.
double onParabola(double level, size_t i) {
    return double(i) + (level - double(i * i)) / double(2 * i + 1);
}

}  // namespace

TEST(WaveFineCrossings, ValuesOfBOnTheChordOfEachInterval) {
    // Interval numbers are 1-based and truncated: 1 -> i = 0, 3.7 -> i = 2, 9 -> i = 8.
    Inputs in = fineInputs({1, 3.7, 9}, {0.25, 5, 70}, {0.25, 0, -1});
    auto kernel = loadKernel("zvx_wave_fine_crossings");
    ASSERT_TRUE(kernel);
    zorvic::Host host;
    zorvic::CallResult r = kernel->call(host, 2, in.pointers());
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.outputs[0]->rows(), 1u);
    ASSERT_EQ(r.outputs[0]->cols(), 3u);
    const size_t interval[] = {0, 2, 8};
    // The first output uses the sum of both level parts: 0.25 + 0.25, 5 + 0 and 70 - 1. The second
    // is expected at level 0 on the same intervals.
    const double level[] = {0.5, 5, 69};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(r.outputs[0]->pr()[k], onParabola(level[k], interval[k]), 1e-14) << k;
        EXPECT_NEAR(r.outputs[1]->pr()[k], onParabola(0.0, interval[k]), 1e-14) << k;
    }
    // Zero reclaimed blocks means the kernel freed its scratch itself; the live count alone would
    // also be zero after a cleanup by the host.
    EXPECT_EQ(r.reclaimedBlocks, 0u);
    EXPECT_EQ(host.liveScratchBlocks(), 0u);
}

TEST(WaveFineCrossings, IntervalOutsideTheSeriesEndsTheCallAndItsScratchIsReclaimed) {
    auto kernel = loadKernel("zvx_wave_fine_crossings");
    ASSERT_TRUE(kernel);
    struct Case {
        const char* what;
        Inputs in;
    } cases[] = {
        {"interval 0 (would read sample -1)", fineInputs({1, 0}, {0, 0}, {0, 0})},
        {"interval 10 (would read sample 10 of 10)", fineInputs({10}, {0}, {0})},
        {"interval 2^32 + 1 (wraps to 1 as unsigned)", fineInputs({4294967297.0}, {0}, {0})},
        {"NaN interval", fineInputs({NAN}, {0}, {0})},
        {"interval 6 of a five-sample B", fineInputs({6}, {0}, {0}, 5)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host for each case keeps the scratch counters of one call out of the next.
        zorvic::Host host;
        zorvic::CallResult r = kernel->call(host, 2, c.in.pointers());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.identifier, "ZORVIC:zvx_wave_fine_crossings:intervalRange");
        EXPECT_EQ(r.message,
                  "Interval numbers must lie from 1 to the length of series A and B less one.");
        EXPECT_EQ(r.reclaimedBlocks, 1u);  // the interval scratch
        EXPECT_EQ(host.liveScratchBlocks(), 0u);
        EXPECT_EQ(host.liveScratchBytes(), 0u);
    }
}

TEST(WaveFineCrossings, FailedScratchEndsWithOutOfMemory) {
    auto kernel = loadKernel("zvx_wave_fine_crossings");
    ASSERT_TRUE(kernel);
    zorvic::Host host;
    host.setScratchLimit(0);
    Inputs in = fineInputs({1}, {0}, {0});
    zorvic::CallResult r = kernel->call(host, 2, in.pointers());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.identifier, "");
    EXPECT_EQ(r.message, "Out of memory!\n");
}

TEST(WaveFineCrossings, RefusesBadArguments) {
    auto valid = [] { return fineInputs({1, 2}, {0, 0}, {0, 0}); };
    const char* k = "zvx_wave_fine_crossings";
    expectRefusals({
        {k, "four inputs", [&] { return replaced(valid(), 4, {}); }, 2,
         "ZORVIC:zvx_wave_fine_crossings:nrhs", "Five inputs required."},
        {k, "three outputs", valid, 3, "ZORVIC:zvx_wave_fine_crossings:nlhs",
         "At most two outputs."},
        {k, "int16 intervals",
         [&] {
             // Two rows still match the two levels, so only the element class is wrong.
             return replaced(valid(), 0, int16s(2, 1, {1, 2}));
         },
         2, "ZORVIC:zvx_wave_fine_crossings:intervals", "Interval numbers must be doubles."},
        {k, "series A 0 x 10", [&] { return replaced(valid(), 1, zeros(0, 10)); }, 2,
         "ZORVIC:zvx_wave_fine_crossings:seriesA", "Series A must be doubles."},
        {k, "int16 series B",
         [&] {
             // Four samples are enough for intervals 1 and 2, which leaves the class as the only
             // reason to refuse.
             return replaced(valid(), 2, int16s(1, 4, {0, 1, 2, 3}));
         },
         2, "ZORVIC:zvx_wave_fine_crossings:seriesB", "Series B must be doubles."},
        {k, "one level part 1", [&] { return replaced(valid(), 3, zeros(1, 1)); }, 2,
         "ZORVIC:zvx_wave_fine_crossings:level1",
         "Level part 1 must hold a value for every interval."},
        {k, "empty level part 2", [&] { return replaced(valid(), 4, zeros(0, 0)); }, 2,
         "ZORVIC:zvx_wave_fine_crossings:level2",
         "Level part 2 must hold a value for every interval."},
    });
}
