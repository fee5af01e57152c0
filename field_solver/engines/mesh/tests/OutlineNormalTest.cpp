#include "OutlineNormal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct OutlineCase {
    const char* name;
    std::vector<double> x, y;
    std::vector<int> tags;      // empty: none
    std::vector<int> expected;  // indices of the points kept, in order
};

TEST(OutlineShapingPoints, KeepsThePointsThatShapeTheOutlineFromItsLowestOne) {
    const OutlineCase cases[] = {
        {"box", {0, 2, 2, 0}, {0, 0, 1, 1}, {}, {0, 1, 2, 3}},
        {"box from its top right", {2, 0, 0, 2}, {1, 1, 0, 0}, {}, {2, 3, 0, 1}},
        {"a point in the middle of every side",
         {0, 1, 2, 2, 2, 1, 0, 0},
         {0, 0, 0, 0.5, 1, 1, 1, 0.5},
         {},
         {0, 2, 4, 6}},
        {"a repeated point", {0, 2, 2, 2, 0}, {0, 0, 1, 1, 1}, {}, {0, 1, 3, 4}},
        // Two bottom corners at one height: the leftmost starts.
        {"trapezoid with a point on its slanted side",
         {523.2, 615.393, 611.6335, 607.874, 530.719},
         {62.662, 62.662, 75.59, 88.518, 88.518},
         {},
         {0, 1, 3, 4}},
        // A bend of a thousandth of a side is part of the shape.
        {"a slight bend", {0, 1, 2, 2, 0}, {0, 0.001, 0, 1, 1}, {}, {0, 1, 2, 3, 4}},
        // A point on a straight side whose edge has its own tag (GC model) stays.
        {"tagged halves of a side",
         {0, 1, 2, 2, 0},
         {0, 0, 0, 1, 1},
         {1, 2, 3, 3, 3},
         {0, 1, 2, 3, 4}},
        {"untagged halves of a side",
         {0, 1, 2, 2, 0},
         {0, 0, 0, 1, 1},
         {1, 1, 3, 3, 3},
         {0, 2, 3, 4}},
        // The tip of a spike out and back is no straight run (the crossing check refuses such
        // outlines); the point on its way out is.
        {"spike", {0, 2, 3, 2, 2, 0}, {0, 0, 0, 0, 1, 1}, {}, {0, 2, 3, 4, 5}},
        {"two points", {0, 1}, {0, 1}, {}, {0, 1}},
    };
    for (const OutlineCase& c : cases) {
        const std::vector<int> kept =
            outlineShapingPoints(c.x, c.y, c.tags.empty() ? nullptr : &c.tags);
        EXPECT_EQ(kept, c.expected) << c.name;
    }
}

}  // namespace
