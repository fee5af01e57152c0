// The ".g" dump and triangulation input of EFEM pre-processing, and the mesh files written from
// the triangulation. Every file is written under a temporary name and renamed when complete.
#include "EfemMeshFiles.h"
#include "ErrorText.h"
#include "PendingFile.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Writes one file through a temporary name; a file that cannot be made or finished ends the
// pre-processing with the mesh library's message.
void writeFile(const std::string& name, const std::function<void(FILE*)>& body) {
    // Nothing appears under the final name until commit() succeeds, so a failure inside body
    // leaves no half-written file there. A commit that fails falls through to the same message as
    // a file that could not be opened, and efemFail throws, so returning normally means the file
    // is in place.
    PendingFile file(name);
    if (file.isValid()) {
        body(file.file());
        if (file.commit()) return;
    }
    efemFail(kOrlaExitStatusOne, "%s%s%s%s", "Error: [mtriMeshLib] ", "Cannot open file ",
             name.c_str(), ".\n");
}

// A list shorter than the entity count, or empty, stands for marker 0, so callers may pass
// optional marker lists without checking them.
int markerOf(const std::vector<int>& markers, int k) {
    return static_cast<size_t>(k) < markers.size() ? markers[static_cast<size_t>(k)] : 0;
}

// Edge numbers of each triangle (opposite corners 0, 1, 2) and the edge lines in number order.
struct MeshEdges {
    std::vector<int> numbers;  // three per triangle
    std::vector<int> lines;    // first corner, second corner, -1 boundary or 0 inner
};

// Numbers edges in the order triangles meet them; an edge between two triangles is numbered by the
// lower-numbered triangle and looked up by the other. With triangles (0,1,2) and (2,1,3), the
// first takes edges 0 to 2, the second reuses 0 for side 1-2 and adds 3 and 4, giving five edges.
MeshEdges numberEdges(const TriangleIo& mesh) {
    MeshEdges edges;
    const int count = mesh.numberOfTriangles;
    edges.numbers.assign(static_cast<size_t>(count) * 3, -1);
    // Gives the triangle across the side opposite corner k, or -1 for none. A neighbour list that
    // is too short, or an entry outside the triangle range, also reads as -1, so that side counts
    // as boundary.
    auto neighbour = [&](int t, int k) {
        const size_t at = static_cast<size_t>(t) * 3 + static_cast<size_t>(k);
        const int n = at < mesh.neighborList.size() ? mesh.neighborList[at] : -1;
        return n >= 0 && n < count ? n : -1;
    };
    int next = 0;
    for (int t = 0; t < count; ++t) {
        const int* c = &mesh.triangleList[static_cast<size_t>(t) * 3];
        for (int k = 0; k < 3; ++k) {
            const int n = neighbour(t, k);
            int shared = -1;
            // Only a lower-numbered neighbour has its edge numbers already. The side is found by
            // looking for the neighbour's entry that points back to t, because the same edge
            // usually sits opposite a different corner there.
            if (n >= 0 && n < t)
                for (int m = 0; m < 3; ++m)
                    if (neighbour(n, m) == t)
                        shared = edges.numbers[static_cast<size_t>(n) * 3 + m];
            // This is also reached when the neighbour does not point back, in which case the side
            // gets a number of its own.
            if (shared < 0) {
                shared = next++;
                // Lines are appended in step with next, so edge number n is the three values
                // starting at 3 * n. Corners k+1 and k+2 modulo 3 are the two ends of the side
                // opposite corner k.
                edges.lines.insert(edges.lines.end(),
                                   {c[(k + 1) % 3], c[(k + 2) % 3], n < 0 ? -1 : 0});
            }
            edges.numbers[static_cast<size_t>(t) * 3 + k] = shared;
        }
    }
    return edges;
}

void writeMeshFile(FILE* f, const TriangleIo& mesh) {
    std::fprintf(f, "%d\n", mesh.numberOfPoints);
    for (int p = 0; p < mesh.numberOfPoints; ++p)
        std::fprintf(f, "%f %f\n", mesh.pointList[2 * p], mesh.pointList[2 * p + 1]);
    const MeshEdges edges = numberEdges(mesh);
    std::fprintf(f, "%d\n", mesh.numberOfTriangles);
    for (int t = 0; t < mesh.numberOfTriangles; ++t) {
        const int* c = &mesh.triangleList[static_cast<size_t>(t) * 3];
        // These numbers refer to the edge lines written below, counted from 0. In the example at
        // numberEdges, the first triangle is written as "0 1 2 2 0 1".
        const int* e = &edges.numbers[static_cast<size_t>(t) * 3];
        // Edges c0-c1, c1-c2, c2-c0 are those opposite corners 2, 0 and 1.
        for (int v : {c[0], c[1], c[2], e[2], e[0], e[1]}) std::fprintf(f, "%d ", v);
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "%d\n", static_cast<int>(edges.lines.size() / 3));
    for (size_t k = 0; k < edges.lines.size(); k += 3)
        std::fprintf(f, "%d %d %d\n", edges.lines[k], edges.lines[k + 1], edges.lines[k + 2]);
}

// Shared by the ".1.poly" and ".1.node" dumps, which therefore list identical points. The header
// gives the count, two coordinates, no attributes and one marker column, and has to agree with the
// columns of the lines below it.
void writePoints(FILE* f, const TriangleIo& mesh) {
    std::fprintf(f, "%d 2 0 1\n", mesh.numberOfPoints);
    for (int p = 0; p < mesh.numberOfPoints; ++p)
        std::fprintf(f, "%d %f %f %d\n", p, mesh.pointList[2 * p], mesh.pointList[2 * p + 1],
                     markerOf(mesh.pointMarkerList, p));
}

void writeTriangleDumps(const TriangleIo& mesh, const std::string& base) {
    writeFile(base + ".1.poly", [&](FILE* f) {
        writePoints(f, mesh);
        std::fprintf(f, "%d 1\n", mesh.numberOfSegments);
        for (int s = 0; s < mesh.numberOfSegments; ++s)
            std::fprintf(f, "%d %d %d %d\n", s, mesh.segmentList[2 * s],
                         mesh.segmentList[2 * s + 1], markerOf(mesh.segmentMarkerList, s));
        // The closing zero is the hole count that a ".poly" file needs after its segments.
        std::fprintf(f, "0\n");
    });
    writeFile(base + ".1.ele", [&](FILE* f) {
        std::fprintf(f, "%d 3 0\n", mesh.numberOfTriangles);
        for (int t = 0; t < mesh.numberOfTriangles; ++t) {
            std::fprintf(f, "%d ", t);
            for (int k = 0; k < 3; ++k) std::fprintf(f, "%d ", mesh.triangleList[3 * t + k]);
            std::fprintf(f, "\n");
        }
    });
    writeFile(base + ".1.node", [&](FILE* f) { writePoints(f, mesh); });
    // These edges come from the mesher's own edge list, so their numbers need not match those that
    // numberEdges puts in the mesh file.
    writeFile(base + ".1.edge", [&](FILE* f) {
        std::fprintf(f, "%d 1\n", mesh.numberOfEdges);
        for (int e = 0; e < mesh.numberOfEdges; ++e)
            std::fprintf(f, "%d %d %d %d\n", e, mesh.edgeList[2 * e], mesh.edgeList[2 * e + 1],
                         markerOf(mesh.edgeMarkerList, e));
    });
}

void writeHostMesh(const TriangleIo& mesh, const std::string& base) {
    writeFile(base + ".mesh", [&](FILE* f) {
        std::fprintf(f, "%d 2\n", mesh.numberOfPoints);
        for (int p = 0; p < mesh.numberOfPoints; ++p)
            std::fprintf(f, "%f %f\n", mesh.pointList[2 * p], mesh.pointList[2 * p + 1]);
        std::fprintf(f, "%d\n", mesh.numberOfTriangles);
        for (int t = 0; t < mesh.numberOfTriangles; ++t) {
            for (int k = 0; k < 3; ++k) std::fprintf(f, "%d ", mesh.triangleList[3 * t + k]);
            std::fprintf(f, "\n");
        }
    });
}

// A dot counts as an extension only after the last slash: "a/b.msh" gives "a/b", while
// "run.1/mesh" is returned whole instead of being cut inside the directory name.
std::string baseName(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

}  // namespace

std::string efemDumpName(const std::string& meshFile, const char* extension) {
    return baseName(meshFile) + extension;
}

int mtriPrepareMeshInput(const EfemMeshInput& input, TriangleIo& triangulation,
                         const std::string& meshFile) {
    try {
        // Cleaning works on copies because efemPreprocess later passes the untouched input.points
        // to the simulation file step.
        std::vector<EfemNode> points = input.points;
        std::vector<EfemSegmentPair> segments;
        for (const EfemEdge& s : input.segments) segments.emplace_back(s.first, s.second);
        efemCleanMeshInput(points, segments);

        // Written after the clean-up and before the triangulation is touched, so the dump shows
        // the cleaned graph and a failed write leaves the caller's structure as it was.
        writeFile(efemDumpName(meshFile, ".g"), [&](FILE* f) {
            std::fprintf(f, "%d\n", static_cast<int>(points.size()));
            for (size_t p = 0; p < points.size(); ++p)
                std::fprintf(f, "%d %f %f %f\n", static_cast<int>(p), points[p].x, points[p].y,
                             points[p].value);
            std::fprintf(f, "%d\n", static_cast<int>(segments.size()));
            for (size_t s = 0; s < segments.size(); ++s)
                std::fprintf(f, "%d %d %d\n", static_cast<int>(s), segments[s].first,
                             segments[s].second);
        });

        mtriInit(triangulation);
        // Coordinates are stored flat, point p at 2 * p and 2 * p + 1, and the counts set below
        // must agree with the list lengths. The value of a point goes into the ".g" file only.
        for (const EfemNode& p : points) {
            triangulation.pointList.push_back(p.x);
            triangulation.pointList.push_back(p.y);
            triangulation.pointMarkerList.push_back(0);
        }
        triangulation.numberOfPoints = static_cast<int>(points.size());
        for (const EfemSegmentPair& s : segments) {
            triangulation.segmentList.push_back(s.first);
            triangulation.segmentList.push_back(s.second);
        }
        triangulation.numberOfSegments = static_cast<int>(segments.size());
    } catch (const EfemFailure& failure) {
        return failure.status;
    }
    return 0;
}

int mtriWriteMeshFiles(const TriangleIo& mesh, const std::string& meshFile) {
    try {
        // The mesh file comes first, so a dump that fails afterwards gives a failure status
        // although the mesh file is already complete.
        writeFile(meshFile, [&](FILE* f) { writeMeshFile(f, mesh); });
        // Only the presence of the two switches counts, not their values.
        if (std::getenv("TRIANGLE_MESH_FILES") != nullptr)
            writeTriangleDumps(mesh, baseName(meshFile));
        if (std::getenv("ZORVIC_MESH_FILE") != nullptr) writeHostMesh(mesh, baseName(meshFile));
    } catch (const EfemFailure& failure) {
        return failure.status;
    }
    return 0;
}
