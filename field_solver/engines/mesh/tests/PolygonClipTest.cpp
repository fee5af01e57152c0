#include "PolygonSet.h"

#include <gtest/gtest.h>

TEST(PolygonClip, DifferenceOfRectangleCutsIntoBandStrips) {
    // A 4 x 2 plate minus a 1 x 1 block in its middle: bands [0,0.5], [0.5,1.5], [1.5,2]
    // give one strip, two strips and one strip.
    PolygonSet plate{rectangleContour(0, 0, 4, 2, 3.0)};
    PolygonSet block{rectangleContour(1.5, 0.5, 2.5, 1.5, 0.0)};
    PolygonSet strips = stripDifference(plate, block);
    ASSERT_EQ(strips.size(), 4u);
    double total = 0;
    for (const Contour& c : strips) {
        ASSERT_EQ(c.vertexCount(), 4);
        EXPECT_GT(contourArea(c), 0.0);
        // Lower left, lower right, upper right, upper left.
        EXPECT_EQ(c.y[0], c.y[1]);
        EXPECT_EQ(c.y[2], c.y[3]);
        EXPECT_LT(c.x[0], c.x[1]);
        EXPECT_GT(c.x[2], c.x[3]);
        total += contourArea(c);
    }
    EXPECT_NEAR(total, 8.0 - 1.0, 1e-12);
    EXPECT_EQ(strips[1].x[0], 0.0);
    EXPECT_EQ(strips[1].x[1], 1.5);  // exact input coordinate, not a rounded one
}
