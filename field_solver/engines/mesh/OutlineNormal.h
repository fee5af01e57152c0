#pragma once

// One outline, however it is written: the points that shape it, from one start.

#include <vector>

// Indices of the points of the closed outline (x, y) that shape it, in the outline's own turning
// sense, starting from its lowest point (the leftmost of the lowest): repeated points and points
// on a straight run between their neighbours are left out. With tags (one per point, naming what
// applies to the edge that starts there) a straight point stays where its edge's tag differs from
// the edge before. An outline of fewer than three shaping points keeps every point.
std::vector<int> outlineShapingPoints(const std::vector<double>& x, const std::vector<double>& y,
                                      const std::vector<int>* tags = nullptr);
