#pragma once

// Input and output record of the constrained quality triangulator, in the field order of the
// published Triangle record, plus the conductor outlines that the size test reads.

#include <vector>

struct TriangleIo {
    std::vector<double> pointList;  // x, y pairs
    std::vector<double> pointAttributeList;
    std::vector<int> pointMarkerList;
    int numberOfPoints = 0;
    int numberOfPointAttributes = 0;

    std::vector<int> triangleList;              // corners per triangle each
    std::vector<double> triangleAttributeList;  // one value per triangle: its region
    std::vector<double> triangleAreaList;
    std::vector<int> neighborList;  // three per triangle, -1 across the boundary
    int numberOfTriangles = 0;
    int numberOfCorners = 3;
    int numberOfTriangleAttributes = 0;

    std::vector<int> segmentList;  // pairs of point numbers
    std::vector<int> segmentMarkerList;
    int numberOfSegments = 0;

    std::vector<double> holeList;  // x, y pairs
    int numberOfHoles = 0;

    std::vector<double> regionList;  // x, y, attribute, maximum area
    int numberOfRegions = 0;

    std::vector<int> edgeList;
    std::vector<int> edgeMarkerList;
    std::vector<double> normList;
    int numberOfEdges = 0;

    int outlineFlag = 0;
    int outlineCount = 0;
    std::vector<double> outlines;  // four x, y corners per conductor outline
    // x, y of each outline's own hole; without them outline k is paired with hole k.
    std::vector<double> outlineHoles;
};

// Clears every list and count (mtriInit).
void mtriInit(TriangleIo& record);
// Frees the lists; the hole and region lists only when asked (mtriFree).
void mtriFree(TriangleIo& record, bool withHolesAndRegions);
