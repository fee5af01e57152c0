// Mesh records from the triangulation: nodes, elements with their regions, conductor node
// lists, grounded nodes, compressed adjacency and the node order; and the mesh dumps.
#include "RunRecords.h"
#include "SfemMesh.h"
#include "outputs/OutputTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

// Links each node of the element to all its others. Counting k from 1 skips the node itself, so a
// row never holds its own diagonal. Lists stay sorted and free of duplicates, because a neighbour
// shared with an earlier triangle is found by the search and skipped. neighbourCount must keep
// step with the list, as sfemBuildMesh checks the sum.
void addElementNeighbours(FemMesh& mesh, const FemElement& element, int elementNodes) {
    for (int i = 0; i < elementNodes; ++i) {
        FemNode& node = mesh.nodes[element.nodes[i]];
        for (int k = 1; k < elementNodes; ++k) {
            int other = element.nodes[(i + k) % elementNodes];
            auto it = std::lower_bound(node.neighbours.begin(), node.neighbours.end(), other);
            if (it != node.neighbours.end() && *it == other) continue;
            node.neighbours.insert(it, other);
            ++node.neighbourCount;
        }
    }
}

// True for a point within 1e-6 of a vertex in both coordinates, or on an edge.
bool onEdge(const Contour& c, double x, double y) {
    int n = c.vertexCount();
    for (int i = 0; i < n; ++i) {
        if (std::fabs(c.x[i] - x) < 1e-6 && std::fabs(c.y[i] - y) < 1e-6) return true;
        int j = (i + 1) % n;
        double ex = c.x[j] - c.x[i], ey = c.y[j] - c.y[i];
        // The cross product is the distance from the line times the edge length, so the 1e-9 limit
        // below means a distance of 1e-9 on an edge of length 1, but 1e-6 on one of length 0.001.
        double cross = ex * (y - c.y[i]) - ey * (x - c.x[i]);
        // Only the edge itself, not the line through it.
        bool within = x >= std::min(c.x[i], c.x[j]) - 1e-6 &&
                      x <= std::max(c.x[i], c.x[j]) + 1e-6 &&
                      y >= std::min(c.y[i], c.y[j]) - 1e-6 && y <= std::max(c.y[i], c.y[j]) + 1e-6;
        if (within && std::fabs(cross) < 1e-9) return true;
    }
    return false;
}

// Block corners are divided by the scale to match the mesh coordinates; the block's z is the
// mesh's y.
bool blockContains(const DielectricBlock& block, double scale, double x, double y) {
    Contour c;
    for (int i = 0; i < block.pointCount; ++i) {
        c.x.push_back(block.x[i] / scale);
        c.y.push_back(block.z[i] / scale);
    }
    return contourContains(c, x, y);
}

// Writes a temporary file and renames it only once it is complete, so a failed write never leaves
// a truncated dump under the final name.
int writeDumpFile(const std::string& path, const std::string& text, const char* failure) {
    std::string temporary = path + ".part~";
    std::FILE* f = outputs::OpenFileInPlace(temporary);
    if (f == nullptr) {
        std::fputs(failure, stderr);
        return kMeshFailure;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first in the condition so that the file is closed even after a short write; it
    // can also report an error from flushing the last buffer.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fputs(failure, stderr);
        return kMeshFailure;
    }
    return 0;
}

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Meant for short pieces: one call adds at most 127 characters. vsnprintf returns the length it
// wanted, not what it stored, hence the cap; a negative result adds nothing.
void appendf(std::string& out, const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0) out.append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

}  // namespace

// An unknown type sets the count to 0 but still returns 0, so a caller has to look at the count,
// not the status.
int sfemElementNodeCount(int type, int* out) {
    switch (type) {
        case 0:
            *out = 3;
            break;
        case 1:
        case 2:
            *out = 6;
            break;
        case 4:
        case 6:
            *out = 4;
            break;
        case 5:
            *out = 8;
            break;
        default:
            *out = 0;
            break;
    }
    return 0;
}

// Finds the material region, numbered from 1, at a point in scaled coordinates. The value passed
// in through region is replaced on every path. The returned flag is 1 except where a region
// polygon supplies its own.
int sfemRegionOf(const SfemMeshContext& ctx, double x, double y, int* region) {
    const FemState& s = ctx.state;
    int r = *region;
    int flag = 1;
    if (!s.hasGeometry && ctx.stack != nullptr) {
        double top = 0.0;
        r = 1;
        size_t layers = ctx.layerThickness.size();
        size_t j = 0;
        for (; j < layers; ++j) {
            // With scaled thicknesses 1 and 2, y = 1.5 stops at j = 1 and gives region 2. So does
            // y = 1, since a point on an interface belongs to the layer above. At y = 5 the loop
            // runs out with j = 2 and the limit below keeps region 2.
            top += ctx.layerThickness[j] / ctx.lists.scale;
            if (top > y) break;
        }
        // Above the last layer's top lies the top layer's material (the open air over a stack
        // without a top plane), never the first layer's.
        r = static_cast<int>(std::min(j + 1, layers > 0 ? layers : 1));
        // Blocks are numbered after the layers, so with two layers the first block is region 3.
        // There is no break: where blocks overlap, the last one wins.
        for (int b = 0; b < ctx.stack->blockCount; ++b)
            if (blockContains(ctx.stack->blocks[b], ctx.lists.scale, x, y))
                r = static_cast<int>(layers) + b + 1;
    } else if (!s.hasGeometry) {
        r = 1;
    } else {
        const PolygonSet& regions = s.geometry.regions;
        bool found = false;
        // Searched from the back, so the last polygon in the list wins where several overlap.
        // Region 1 is the background, which is why polygon 0 becomes region 2.
        for (size_t i = regions.size(); i-- > 0 && !found;)
            if (!regions[i].hole && contourContains(regions[i], x, y)) {
                r = static_cast<int>(i) + 2;
                flag = regions[i].flag;
                found = true;
            }
        // Outlines are tried only after no polygon contains the point, so a containing polygon
        // takes precedence over one merely touched.
        for (size_t i = regions.size(); i-- > 0 && !found;)
            if (!regions[i].hole && onEdge(regions[i], x, y)) {
                r = static_cast<int>(i) + 2;
                flag = regions[i].flag;
                found = true;
            }
        if (!found) {
            r = 1;
            flag = 1;
        }
    }
    *region = r < 2 ? 1 : r;
    return flag;
}

// A gap in the conductor markers shows up here as an empty list. The first one ends the check, and
// the message counts conductors from 1.
int sfemCheckConductorLists(const FemTopology& topo) {
    for (size_t c = 0; c < topo.conductorNodes.size(); ++c)
        if (topo.conductorNodes[c].empty()) {
            std::fprintf(stderr, "Conductor %d has no node in the mesh\n", static_cast<int>(c) + 1);
            return kMeshEmptyConductor;
        }
    return 0;
}

// Without an ordering the permutation stays empty and the call succeeds.
int sfemOrderNodes(FemTopology& topo, NodeOrdering ordering) {
    topo.permutation.clear();
    if (ordering == nullptr) return 0;
    const int n = topo.mesh.nodeCount();
    // Entry 0 of rowStart holds the node count, not a row start, so it is left out of what the
    // ordering receives.
    std::vector<int> xadj(topo.rowStart.begin() + 1, topo.rowStart.end());
    std::vector<int> order;
    if (const int status = ordering(xadj, topo.columns, order)) return status;
    if (static_cast<int>(order.size()) != n) return kMeshRowsMismatch;
    topo.permutation.assign(n, 0);
    // Inverts the result: order gives the old node at each new place, permutation the new place of
    // each old node. An order of 2, 0, 1 becomes 1, 2, 0. Entries are used as indices unchecked,
    // so the ordering must return every number from 0 to n - 1 once.
    for (int j = 0; j < n; ++j) topo.permutation[order[j]] = j;
    return 0;
}

// Turns the triangulation that sfemMeshDomain left in the topology into node and element records,
// then into matrix adjacency. Nodes come first because conductor lists, areas and region lookups
// all depend on them.
int sfemBuildMesh(SfemMeshContext& ctx, NodeOrdering ordering) {
    FemState& s = ctx.state;
    FemTopology& topo = s.topology;
    TriangleIo& out = topo.triangulation;
    FemMesh& mesh = topo.mesh;
    const int elementNodes = s.elementNodes;
    // Three-corner triangles cannot fill six-node elements; the reverse works, since the extra
    // numbers are skipped.
    if (out.numberOfCorners < elementNodes) return kMeshRowsMismatch;

    mesh.nodes.assign(out.numberOfPoints, FemNode{});
    mesh.elements.assign(out.numberOfTriangles, FemElement{});
    mesh.boundaryNodes.clear();
    topo.conductorNodes.clear();
    for (int e = 0; e < out.numberOfPoints; ++e) {
        FemNode& node = mesh.nodes[e];
        node.number = e;
        node.x = out.pointList[2 * e];
        node.y = out.pointList[2 * e + 1];
        node.marker = out.pointMarkerList.empty() ? 0 : out.pointMarkerList[e];
        if (node.marker == kMarkerGround) mesh.boundaryNodes.push_back(e);
        if (node.marker >= kMarkerFirstConductor) {
            // Conductors count from 1, so marker 5 is conductor 3 and goes to index 2. Lists
            // skipped by the resize stay empty unless a later node fills them, and the check after
            // this loop refuses any that remain.
            size_t c = static_cast<size_t>(node.marker - 2);
            if (c > topo.conductorNodes.size()) topo.conductorNodes.resize(c);
            topo.conductorNodes[c - 1].push_back(e);
        }
    }
    if (const int status = sfemCheckConductorLists(topo)) return status;
    s.conductorCount = topo.conductorListCount();

    if (out.triangleAreaList.size() < static_cast<size_t>(out.numberOfTriangles))
        out.triangleAreaList.assign(out.numberOfTriangles, 0.0);
    if (out.triangleAttributeList.size() < static_cast<size_t>(out.numberOfTriangles))
        out.triangleAttributeList.resize(out.numberOfTriangles, 0.0);
    std::set<int> countedRegions;
    const int tableSize = static_cast<int>(s.materials.entries.size());
    for (int j = 0; j < out.numberOfTriangles; ++j) {
        FemElement& el = mesh.elements[j];
        el.number = j;
        // The stride is the triangulation's corner count, which may exceed elementNodes. For
        // six-node elements, nodes 3, 4 and 5 take entries 5, 3 and 4, the mid-sides opposite
        // corners 2, 0 and 1.
        const int* corners = &out.triangleList[j * out.numberOfCorners];
        for (int k = 0; k < 3; ++k) el.nodes[k] = corners[k];
        // The triangulator numbers a mid-side node after the corner opposite it; the element
        // matrix takes the mid-sides of edges 01, 12, 20.
        if (elementNodes == 6)
            for (int k = 0; k < 3; ++k) el.nodes[3 + k] = corners[3 + (k + 2) % 3];
        const FemNode &n1 = mesh.nodes[el.nodes[0]], &n2 = mesh.nodes[el.nodes[1]],
                      &n3 = mesh.nodes[el.nodes[2]];
        // Signed area, positive for counter-clockwise corners: (0,0), (1,0), (0,1) gives 0.5.
        el.area = ((n1.x * n2.y + n2.x * n3.y + n3.x * n1.y) -
                   (n1.y * n2.x + n2.y * n3.x + n3.y * n1.x)) /
                  2.0;
        out.triangleAreaList[j] = el.area;
        // The lookup below uses the centroid, which lies inside the triangle and so keeps clear of
        // the region borders its edges may follow.
        int region = static_cast<int>(out.triangleAttributeList[j]);
        int flag =
            sfemRegionOf(ctx, (n1.x + n2.x + n3.x) / 3.0, (n1.y + n2.y + n3.y) / 3.0, &region);
        // A region that holds no meshed piece is counted once, and only while the material
        // table has a row for it.
        if (flag != 1 && countedRegions.insert(region).second && s.materialCount < tableSize)
            ++s.materialCount;
        // Written back so that the dumps show the same region as the element.
        out.triangleAttributeList[j] = region;
        el.region = region;
        el.type = elementNodes == 6 ? 1 : 0;
        addElementNeighbours(mesh, el, elementNodes);
    }
    // The region polygons stay with the geometry: a re-mesh looks its elements up again.

    const int n = mesh.nodeCount();
    // Compressed rows with numbers from 1: entry 0 is the node count, entry j + 1 the start of row
    // j, and the last entry one past the end. Three nodes all joined to each other give rowStart
    // 3, 1, 3, 5, 7 and columns 2, 3, 1, 3, 1, 2.
    topo.rowStart.assign(n + 2, 0);
    topo.columns.clear();
    topo.rowStart[0] = n;
    long expected = 0;
    for (int j = 0; j < n; ++j) {
        topo.rowStart[j + 1] = static_cast<int>(topo.columns.size()) + 1;
        expected += mesh.nodes[j].neighbourCount;
        for (int m : mesh.nodes[j].neighbours) topo.columns.push_back(m + 1);
    }
    topo.rowStart[n + 1] = static_cast<int>(topo.columns.size()) + 1;
    if (static_cast<long>(topo.columns.size()) != expected) return kMeshRowsMismatch;

    if (const int status = sfemOrderNodes(topo, ordering)) return status;
    // The columns now hold the adjacency, so the per-node lists are released; clear() alone would
    // keep their memory.
    for (FemNode& node : mesh.nodes) {
        node.neighbours.clear();
        node.neighbours.shrink_to_fit();
        node.neighbourCount = 0;
    }
    // Points, segments and holes were already emptied by sfemMeshDomain; the seeds last until the
    // mesh is built.
    ctx.lists.seeds.clear();
    if (std::getenv("FEM_MESH_DATA") != nullptr)
        return writeMeshNodeEle(sfemMeshName(ctx), out, elementNodes);
    return 0;
}

// Writes the .node, .ele and .part files on one base name. The first failure ends the run of files
// and leaves those already written.
int writeMeshNodeEle(const std::string& name, const TriangleIo& t, int elementNodes) {
    size_t dot = name.rfind('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    // Either display variable drops the count lines of .node and .ele; the .part file keeps its
    // header regardless.
    bool headers = std::getenv("SFEM_SOLUTION_DISPLAY") == nullptr &&
                   std::getenv("SFEM_SOLUTION_DISPLAY_ED") == nullptr;
    std::string text;
    if (headers) appendf(text, "%d  2  1  0\n", t.numberOfPoints);
    for (int i = 0; i < t.numberOfPoints; ++i)
        appendf(text, "%d  %.10le  %.10le  %d\n", i, t.pointList[2 * i], t.pointList[2 * i + 1],
                t.pointMarkerList.empty() ? 0 : t.pointMarkerList[i]);
    int status = writeDumpFile(base + ".node", text, "Cannot write node file.\n");
    if (status != 0) return status;

    text.clear();
    // Limits the numbers printed per triangle to those stored, while the stride below stays
    // numberOfCorners.
    int corners = std::min(elementNodes, t.numberOfCorners);
    if (headers) appendf(text, "%d  3  1\n", t.numberOfTriangles);
    for (int j = 0; j < t.numberOfTriangles; ++j) {
        appendf(text, "%d ", j);
        for (int k = 0; k < corners; ++k)
            appendf(text, "%d  ", t.triangleList[j * t.numberOfCorners + k]);
        int attribute =
            t.triangleAttributeList.empty() ? 0 : static_cast<int>(t.triangleAttributeList[j]);
        appendf(text, "%d \n", attribute);
    }
    status = writeDumpFile(base + ".ele", text, "Cannot write ele file.\n");
    if (status != 0) return status;

    text.clear();
    appendf(text, "%d  %d\n", t.numberOfTriangles, t.numberOfRegions + 1);
    for (int j = 0; j < t.numberOfTriangles; ++j) {
        int attribute =
            t.triangleAttributeList.empty() ? 0 : static_cast<int>(t.triangleAttributeList[j]);
        // Parts count from 0, so region 1 is written as part 0.
        appendf(text, "%d  %d\n", j, attribute - 1);
    }
    return writeDumpFile(base + ".part", text, "Cannot write part file.\n");
}

// A set refine flag hands the whole job to sfemRefineMesh. Otherwise the two steps must run in
// this order, since the build reads the triangulation that sfemMeshDomain stores.
int sfemVariantMesh(SfemMeshContext& ctx, NodeOrdering ordering) {
    if (ctx.state.refineFlag != 0) return sfemRefineMesh(ctx, ordering);
    int status = sfemMeshDomain(ctx);
    if (status != 0) return status;
    return sfemBuildMesh(ctx, ordering);
}

// Stops after the triangulation: no elements, regions or adjacency are built from it.
int sfemVariantMeshOnly(SfemMeshContext& ctx) {
    return sfemMeshDomain(ctx);
}

// The domain setup has to come before meshing, which reads the geometry lists and then empties
// them.
int sfemMesh(SfemMeshContext& ctx, NodeOrdering ordering) {
    if (!ctx.state.hasGeometry) {  // stack road: close the domain around the conductors
        int status = sfemSetupDomain(ctx);
        if (status != 0) return status;
    }
    return sfemVariantMesh(ctx, ordering);
}

// Meshes and then writes the dumps whether or not FEM_MESH_DATA is set.
int sfemWriteMesh(SfemMeshContext& ctx, NodeOrdering ordering) {
    // A geometry already meshed has given its lists to the mesher: the mesh is refined instead.
    bool meshed = ctx.state.topology.triangulation.numberOfPoints >= 2;
    if (!ctx.state.hasGeometry && !meshed) {
        int status = sfemSetupDomain(ctx);
        if (status != 0) return status;
    }
    int status = sfemVariantMesh(ctx, ordering);
    if (status != 0) return status;
    return writeMeshNodeEle(sfemMeshName(ctx), ctx.state.topology.triangulation,
                            ctx.state.elementNodes);
}
