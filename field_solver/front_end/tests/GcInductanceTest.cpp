#include "GcInductance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GcInductance, TransformOfRootFrequencyResistanceIsTheSkinInductance) {
    const double rs = 2e-3;    // ohm/m/sqrt(Hz)
    const double lext = 4e-7;  // H/m
    // The band ends at 1 THz: the cut-off tail shifts Li by about 0.8 sqrt(f / fmax) of itself,
    // so the check looks well below it, where Li = rs / (2 pi sqrt(f)).
    for (double f : {6e7, 1e8}) {
        const GcSweep sweep{1.0, 1e10, 101, false, f};
        std::vector<double> l;
        ASSERT_EQ(gcInternalInductance(rs, lext, sweep, kHilbertMaxOversample, nullptr, &l), 0);
        ASSERT_EQ(l.size(), 101u);
        const double internal = (l[0] - 1e7 * lext) * 1e-7;
        const double expected = rs / (2 * M_PI * std::sqrt(f));
        EXPECT_NEAR(internal, expected, 0.01 * expected) << f;
        EXPECT_DOUBLE_EQ(l[100], l[0]);  // every point evaluated at the excluded frequency
    }
}

TEST(GcInductance, PointsBelowTheGridFloorTakeItsValue) {
    const GcSweep sweep{1.0, 1e8, 101, false, 0.0};
    std::vector<double> l, floor;
    ASSERT_EQ(gcInternalInductance(2e-3, 0, sweep, 1, nullptr, &l), 0);
    ASSERT_EQ(gcInternalInductance(2e-3, 0, {1.0, 1e8, 101, false, 5.52e7}, 1, nullptr, &floor), 0);
    EXPECT_DOUBLE_EQ(l[0], floor[0]);
    EXPECT_GT(l[0], l[1]);  // Li falls with frequency
    EXPECT_GT(l[1], l[50]);
}

TEST(GcInductance, RoughnessScalesTheInternalPart) {
    const GcSweep sweep{1.0, 10.0, 11, true, 0.0};  // 1 Hz .. 10 GHz, log
    std::vector<double> smooth, rough;
    ASSERT_EQ(gcInternalInductance(1e-3, 0.0, sweep, 1, nullptr, &smooth), 0);
    ASSERT_EQ(gcInternalInductance(
                  1e-3, 0.0, sweep, 1, [](double) { return 1.5; }, &rough),
              0);
    for (size_t i = 8; i < 10; ++i) EXPECT_NEAR(rough[i], 1.5 * smooth[i], 1e-9 * smooth[i]);
}

TEST(GcInductance, UnusableRequestsAreRefused) {
    std::vector<double> l;
    EXPECT_EQ(gcInternalInductance(1e-3, 0, {1.0, 1e8, 10, false, 0}, 0, nullptr, &l), -1069);
    EXPECT_EQ(gcInternalInductance(1e-3, 0, {1.0, 1e8, 10, false, 0}, kHilbertMaxOversample + 1,
                                   nullptr, &l),
              -1069);
    EXPECT_EQ(gcInternalInductance(1e-3, 0, {1.0, 1e8, 1, false, 0}, 1, nullptr, &l), -1069);
    EXPECT_EQ(gcInternalInductance(1e-3, 0, {1.0, INFINITY, 3, false, 0}, 1, nullptr, &l), -1069);
}

}  // namespace
