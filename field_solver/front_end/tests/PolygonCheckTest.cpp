// Self-crossing outlines, as the input checks see them.

#include "PolygonCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Corners are flattened into x, z pairs so that outlines of different lengths fit one table;
// polygonCrossesItself wants two arrays, so the loop splits them.
struct Shape {
    const char* name;
    std::vector<double> xz;  // x, z pairs
    bool crosses;
};

TEST(PolygonCheck, CrossingAndTouchingOutlinesAreFound) {
    std::vector<double> star;  // a pentagram: every second corner of a pentagon
    for (int k = 0; k < 5; ++k) {
        // The step is 144 degrees, so the corners come at 0, 144, 288, 72 and 216 degrees and the
        // edges joining them cross.
        const double a = 2 * M_PI * (2 * k) / 5;
        star.push_back(std::cos(a));
        star.push_back(std::sin(a));
    }
    // Touching counts as crossing: the figure eight visits (1, 1) twice, and (1, 0) lies on the
    // edge from (0, 0) to (2, 0). A last point that merely repeats the first does not count.
    const Shape shapes[] = {
        {"Square", {0, 0, 1, 0, 1, 1, 0, 1}, false},
        {"ClockwiseSquare", {0, 0, 0, 1, 1, 1, 1, 0}, false},
        {"LShape", {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}, false},
        {"FirstPointRepeatedAtTheEnd", {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, false},
        {"TinyCoordinates", {0, 0, 1e-9, 0, 1e-9, 1e-9, 0, 1e-9}, false},
        {"BowTie", {0, 0, 1, 0.6, 1, 0, 0, 1}, true},
        {"SymmetricBowTie", {0, 0, 1, 1, 1, 0, 0, 1}, true},
        {"FigureEightTouchingAtACorner", {0, 0, 1, 1, 2, 0, 2, 2, 1, 1, 0, 2}, true},
        {"CornerOnAnotherEdge", {0, 0, 2, 0, 2, 2, 1, 0, 0, 2}, true},
        {"Pentagram", star, true},
    };
    for (const Shape& s : shapes) {
        const int n = static_cast<int>(s.xz.size() / 2);
        std::vector<double> x, z;
        for (int i = 0; i < n; ++i) {
            x.push_back(s.xz[2 * i]);
            z.push_back(s.xz[2 * i + 1]);
        }
        EXPECT_EQ(polygonCrossesItself(x.data(), z.data(), n), s.crosses) << s.name;
    }
}

TEST(PolygonCheck, OutlinesOtherChecksRefuseAreLeftToThem) {
    const double x[] = {0, 1, NAN, 0}, z[] = {0, 0, 1, 1};
    EXPECT_FALSE(polygonCrossesItself(x, z, 4));  // a non-finite point
    // Two points stop short of the NAN at index 2, so the count alone decides here.
    EXPECT_FALSE(polygonCrossesItself(x, z, 2));  // no area to cross
    EXPECT_FALSE(polygonCrossesItself(nullptr, z, 4));
}

}  // namespace
