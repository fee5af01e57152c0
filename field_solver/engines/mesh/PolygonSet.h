#pragma once

// Polygon contours with the fields the region builder carries beside their shape, and the
// clipping operations on them (Clipper underneath, on integer coordinates).

#include <vector>

struct Contour {
    int flag = 0;          // dielectric region: 1 once a meshed piece lies in it
    int value = 0;         // conductor marker, or the region number of a piece
    int narrowMarker = 0;  // 0, or -1001, -1002, ... for a narrow piece
    bool hole = false;     // an inner boundary of the contour before it in a clip result
    double epsilon = 0.0;
    std::vector<double> x;
    std::vector<double> y;

    int vertexCount() const { return static_cast<int>(x.size()); }
};

using PolygonSet = std::vector<Contour>;

enum class ClipOp { Difference = 0, Intersection = 1, Union = 3 };

// Rectangle contour with corners in counter-clockwise order from the lower left.
Contour rectangleContour(double left, double bottom, double right, double top, double epsilon);

// subject op clip under the non-zero rule. Result contours carry 0 in their fields (the
// caller fills them from its own table); vertices that equal an input vertex come back with
// that vertex's exact coordinates.
PolygonSet clipPolygons(const PolygonSet& subject, const PolygonSet& clip, ClipOp op);

// subject minus clip cut into strips: the pieces between consecutive vertex heights, each a
// trapezoid (lower left, lower right, upper right, upper left) or a triangle.
PolygonSet stripDifference(const PolygonSet& subject, const PolygonSet& clip);

// Crossing-number rule; at least three vertices.
bool contourContains(const Contour& contour, double x, double y);
double contourArea(const Contour& contour);
