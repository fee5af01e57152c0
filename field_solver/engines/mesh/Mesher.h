#pragma once

// Triangulator seam: a switch text as the published triangulator reads it, and the call that
// meshes a TriangleIo input under those switches.

#include "TriangleIo.h"

#include <string>
#include <vector>

struct MesherSwitches {
    bool planar = false;
    bool quality = false;
    double minAngle = 20.0;  // degrees; "q" without a number
    bool area = false;
    double maxArea = 0.0;
    bool dropUnused = false;
    bool userTest = false;
    bool edges = false;
    bool neighbours = false;
    bool zeroBased = false;
    bool attributes = false;
    bool refine = false;
    bool secondOrder = false;
};

MesherSwitches parseSwitches(const std::string& text);

// A point of a grounded or conductor boundary where the domain around it spans more than a
// half-plane: the field is singular there (it grows like r^(pi/angle - 1)).
struct MeshCorner {
    double x = 0, y = 0;
    double angle = 0;  // radians of domain around the point, above pi
    double edge = 0;   // shortest boundary edge of the input at the point
    double reach = 0;  // distance to the nearest boundary of another conductor or the ground
};

// Corners of the input before refinement; holes are the points inside conductors.
// pointIdentity: as in MesherOptions.
std::vector<MeshCorner> findSingularCorners(const TriangleIo& in, double pointIdentity = 0.0);

// true when the triangle with corners p1, p2, p3 must be split.
using SizeTestFn = bool (*)(const void* data, const std::vector<MeshCorner>& corners,
                            const double p1[2], const double p2[2], const double p3[2]);

struct MesherOptions {
    SizeTestFn sizeTest = nullptr;
    const void* sizeData = nullptr;
    double maxArea = 0.0;
    bool gradeCorners = false;  // hand the size test the singular corners of the input
    // Distance within which the geometry's points are one (0: none given). With one, a first
    // mesh puts every point and crossing that close to a segment on it, drops dielectric edges
    // inside conductors and closes wedges too narrow to fill (see insertOutline).
    double pointIdentity = 0.0;
};

// false when the input cannot be meshed (a segment names a point that does not exist).
bool cgalTriangulate(const TriangleIo& in, TriangleIo& out, const MesherSwitches& switches,
                     const MesherOptions& options);
