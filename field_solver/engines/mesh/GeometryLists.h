#pragma once

// The planar straight-line graph that the geometry readers and the region builder fill and
// the mesher consumes. Coordinates are stored divided by the geometry scale.

#include <vector>

// Boundary markers of points, segments and nodes.
constexpr int kMarkerInterface = 0;
constexpr int kMarkerGround = 1;  // Dirichlet, potential 0
constexpr int kMarkerNeumann = 2;
constexpr int kMarkerFirstConductor = 3;  // conductor m - 2
constexpr int kNarrowMarkerBase = -1000;  // -1001, -1002, ...: narrow-piece interfaces

// A narrow-piece interface marker counts as an interface everywhere.
inline bool isInterfaceMarker(int marker) {
    return marker == 0 || marker < kNarrowMarkerBase;
}

constexpr double kPointIdentity = 1e-6;

struct GeomPoint {
    double x;
    double y;
    int marker;
};

struct GeomSegment {
    int a;
    int b;
    int marker;
};

struct GeomHole {
    double x;
    double y;
    int holeKind;  // 1 passed to the mesher, -1 kept out
};

struct RegionSeed {
    double x;
    double y;
    double epsilon;
    int region;
};

// Four corners of a conductor outline (or of the part of one that lies in one layer) and the
// hole of the same conductor or part, which the size test measures the outline against.
struct ConductorOutline {
    double x[4];
    double y[4];
    double holeX;
    double holeY;
};

struct GeometryLists {
    std::vector<GeomPoint> points;
    std::vector<GeomSegment> segments;
    std::vector<GeomHole> holes;
    std::vector<RegionSeed> seeds;
    std::vector<ConductorOutline> outlines;
    int conductorsAdded = 0;
    int currentMarker = 0;

    double scale = 1.0;
    double xmin = 1e30, xmax = -1e30, ymin = 1e30, ymax = -1e30;
    // Levels of the box-bottom merge (at most kMaxLevels).
    std::vector<double> levels;

    void resetBounds() {
        xmin = 1e30;
        xmax = -1e30;
        ymin = 1e30;
        ymax = -1e30;
    }
    void growBounds(double x, double y) {
        if (x < xmin) xmin = x;
        if (x > xmax) xmax = x;
        if (y < ymin) ymin = y;
        if (y > ymax) ymax = y;
    }
    void clear() {
        points.clear();
        segments.clear();
        holes.clear();
        seeds.clear();
        outlines.clear();
        conductorsAdded = 0;
        currentMarker = 0;
        resetBounds();
    }
};

constexpr int kMaxLevels = 1000;

// Index of a stored point from `first` on within kPointIdentity in x and y, or -1.
int sfemFindPointNear(const GeometryLists& lists, double x, double y, int first = 0);
// Stores (x, y) unless an equal point exists from `first` on; returns its index.
int sfemSetPoint(GeometryLists& lists, double x, double y, int marker, int first = 0);
// Index of the segment joining a and b in either order, or -1.
int sfemFindPointPair(const GeometryLists& lists, int a, int b);
// Stores the segment unless an equal one exists; returns its index.
int sfemSetSegment(GeometryLists& lists, int a, int b, int marker);
