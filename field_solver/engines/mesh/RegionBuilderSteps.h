#pragma once

// Steps of the region builder, open to the tests.

#include "SfemMesh.h"

struct RegionWindow {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

struct RegionSets {
    PolygonSet regions;     // dielectric regions
    PolygonSet conductors;  // conductor contours, marker in value
    Contour windowContour;
    PolygonSet pieces;  // meshable pieces, region number in value
    RegionWindow window;
};

// Points and segments before merging: indices of segments refer to the raw point list.
struct RawGraph {
    std::vector<GeomPoint> points;
    std::vector<GeomSegment> segments;
};

int sfemBuildRegions(SfemMeshContext& ctx, int dielectricCount, RegionSets& sets);
bool sfemFourVertexTest(const Contour& contour, double scale);
// Narrow pieces get -1001, -1002, ... unless a conductor outline beside them is tall enough.
void sfemMarkNarrowPieces(PolygonSet& pieces, const std::vector<ConductorOutline>& outlines,
                          double scale);
int sfemMergePointsSegments(SfemMeshContext& ctx, const RawGraph& raw, const RegionWindow& window,
                            double mergeTolerance);
void sfemSplitHorizontalSegments(GeometryLists& lists);
void sfemSplitConductorSegments(GeometryLists& lists);
void sfemMergePolygons(GeometryLists& lists, const PolygonSet& regions, const RegionWindow& window,
                       bool keepEqual = false);
