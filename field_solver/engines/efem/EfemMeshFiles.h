#pragma once

// Mesh input clean-up (crossings and overlaps become points and split segments), the ".g" dump,
// the triangulation input, and the mesh files written from the triangulation.

#include "EfemLists.h"
#include "TriangleIo.h"

#include <string>
#include <utility>
#include <vector>

using EfemSegmentPair = std::pair<int, int>;  // point indices; (-1, -1) marks an illegal one

struct EfemPoint2D {
    double x, y;
};

// Geometric tests with the tolerance 1e-5.
bool efemCollinear(EfemPoint2D p, EfemPoint2D q, EfemPoint2D r);
bool efemLeftOf(EfemPoint2D p, EfemPoint2D q, EfemPoint2D r);
// Q on the segment P1-P2 (ends included); throws EfemFailure when P1 and P2 overlap.
bool Point2DBetween(EfemPoint2D p1, EfemPoint2D p2, EfemPoint2D q);

// Makes points and segments a planar straight-line graph; new points are appended (the tables
// grow as needed). Throws EfemFailure.
void efemCleanMeshInput(std::vector<EfemNode>& points, std::vector<EfemSegmentPair>& segments);

// ".g" name of a mesh file: everything from its last "." replaced (".g" appended when none).
std::string efemDumpName(const std::string& meshFile, const char* extension);

// Cleans the mesh input, writes the ".g" file and fills the triangulation input. 0 or the
// status of a failure whose message has been printed.
int mtriPrepareMeshInput(const EfemMeshInput& input, TriangleIo& triangulation,
                         const std::string& meshFile);
// The mesh file and, when TRIANGLE_MESH_FILES or ZORVIC_MESH_FILE is set, the dumps. 0 or the
// status of a failure whose message has been printed.
int mtriWriteMeshFiles(const TriangleIo& mesh, const std::string& meshFile);
