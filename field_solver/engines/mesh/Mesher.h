#pragma once

// Triangulator seam: a switch text as the published triangulator reads it, and the call that
// meshes a TriangleIo input under those switches.

#include "TriangleIo.h"

#include <string>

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

// true when the triangle with corners p1, p2, p3 must be split.
using SizeTestFn = bool (*)(const void* data, const double p1[2], const double p2[2],
                            const double p3[2]);

struct MesherOptions {
    SizeTestFn sizeTest = nullptr;
    const void* sizeData = nullptr;
    double maxArea = 0.0;
};

// false when the input cannot be meshed (a segment names a point that does not exist).
bool cgalTriangulate(const TriangleIo& in, TriangleIo& out, const MesherSwitches& switches,
                     const MesherOptions& options);
