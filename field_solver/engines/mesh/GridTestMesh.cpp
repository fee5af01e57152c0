// The grid test: a graded rectangular grid over the window of a 2-D geometry, cut into
// triangles, with the cells inside conductors left inactive; and the mesh records built from it
// instead of from a triangulation.
#include "SfemMesh.h"
#include "outputs/OutputTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Number of smallest steps along the longer window side when the state's gridSize is 0.
constexpr int kDefaultGridSize = 2000;
constexpr double kDefaultRatio = 2.5;
// Far above any useful test mesh; keeps a wild grid size or ratio from eating the memory.
constexpr long kMaxGridNodes = 1000000;
constexpr const char* kTestName = "test__";

int inputError() {
    std::fputs("Memory crash: input error?\n", stderr);
    return kMeshFailure;
}

// Grid lines of one axis: every break stays a line; between two breaks the steps start at h0
// on both sides and grow by the ratio towards the middle. False when the lines pass the limit.
bool gradedLines(const std::vector<double>& breaks, double h0, double ratio, long limit,
                 std::vector<double>& lines, std::vector<int>& lineOfBreak) {
    lines.assign(1, breaks.front());
    lineOfBreak.assign(1, 0);
    std::vector<double> offsets;
    for (size_t k = 0; k + 1 < breaks.size(); ++k) {
        const double a = breaks[k], b = breaks[k + 1], half = (b - a) / 2.0;
        offsets.clear();
        // Offsets are measured from the nearer break. With a = 0, b = 20, h0 = 1 and ratio 2.5
        // they are 1 and 3.5; the next, 9.75, reaches the bound 10 - 0.25 and ends the loop. The
        // lines become 0, 1, 3.5, 16.5, 19, 20. The quarter-step margin keeps the two middle lines
        // more than h0 / 2 apart.
        for (double d = h0; d < half - h0 / 4.0; d = h0 + ratio * d) {
            offsets.push_back(d);
            // Checked while the offsets grow, before they are copied to the lines, so a tiny h0
            // stops at the limit instead of filling memory first.
            if (static_cast<long>(lines.size() + 2 * offsets.size()) > limit) return false;
        }
        for (double d : offsets) lines.push_back(a + d);
        // The mirrored half runs backwards so that the lines stay ascending.
        for (size_t i = offsets.size(); i-- > 0;) lines.push_back(b - offsets[i]);
        // The break itself is stored, not a sum of steps, so a box edge falls exactly on a grid
        // line.
        lines.push_back(b);
        lineOfBreak.push_back(static_cast<int>(lines.size()) - 1);
    }
    return true;
}

// Quadratic elements take a node in the middle of every step.
void addMidLines(std::vector<double>& lines, std::vector<int>& lineOfBreak) {
    std::vector<double> all;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) all.push_back((lines[i - 1] + lines[i]) / 2.0);
        all.push_back(lines[i]);
    }
    lines.swap(all);
    for (int& l : lineOfBreak) l *= 2;
}

// Window ends and every box edge inside the window, ascending; values within a billionth of
// the window apart count as one.
std::vector<double> axisBreaks(double lo, double hi, const std::vector<double>& edges) {
    std::vector<double> v{lo, hi};
    for (double e : edges)
        if (e > lo && e < hi) v.push_back(e);
    std::sort(v.begin(), v.end());
    const double tol = (hi - lo) * 1e-9;
    std::vector<double> merged;
    for (double e : v)
        if (merged.empty() || e - merged.back() > tol) merged.push_back(e);
    // An edge just below hi may have been kept and hi merged into it; putting hi back keeps the
    // last line on the window border.
    if (merged.back() != hi) merged.back() = hi;
    return merged;
}

// Line index of a coordinate clipped to the window, through the nearest break.
int lineIndex(double v, const std::vector<double>& breaks, const std::vector<int>& lineOfBreak) {
    // An edge may have been merged into a neighbouring break, so an exact match can't be expected.
    // The closer of the two surrounding breaks is taken, the upper one on a tie.
    auto it = std::lower_bound(breaks.begin(), breaks.end(), v);
    size_t k = static_cast<size_t>(it - breaks.begin());
    if (k == breaks.size() || (k > 0 && v - breaks[k - 1] < breaks[k] - v)) --k;
    return lineOfBreak[k];
}

// Shoelace formula: (0,0), (1,0), (1,1) gives (1 - 0) / 2 = 0.5, and the reverse order gives -0.5.
double signedArea(const GridTestNode& a, const GridTestNode& b, const GridTestNode& c) {
    return ((a.x * b.y + b.x * c.y + c.x * a.y) - (a.y * b.x + b.y * c.x + c.y * a.x)) / 2.0;
}

int writeMaterials(const MaterialTable& table) {
    std::string path = std::string(kTestName) + ".zvd";
    std::FILE* f = outputs::OpenFileInPlace(path);
    if (f == nullptr) {
        std::fprintf(stderr, "Cannot open file %s.\n", path.c_str());
        return kMeshFailure;
    }
    for (size_t i = 0; i < table.entries.size(); ++i)
        std::fprintf(f, "%d    %e\n", static_cast<int>(i), table.entries[i].epsilon);
    // Buffered output may fail only when it is flushed, so the result of closing decides the
    // status.
    return std::fclose(f) == 0 ? 0 : kMeshFailure;
}

// The active part of a test mesh in mesher form, nodes renumbered in order. False when an
// active element names a node that is missing or inactive.
bool activeTriangulation(const GridTestMesh& t, int corners, TriangleIo& io,
                         std::vector<int>& newIndex) {
    mtriInit(io);
    // -1 marks a node without a new number; the check on the triangles below turns such a
    // reference into a failure.
    newIndex.assign(t.nodes.size(), -1);
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        if (!t.nodes[i].active) continue;
        newIndex[i] = io.numberOfPoints++;
        io.pointList.push_back(t.nodes[i].x);
        io.pointList.push_back(t.nodes[i].y);
        io.pointMarkerList.push_back(t.nodes[i].marker);
    }
    io.numberOfCorners = corners;
    io.numberOfTriangleAttributes = 1;
    for (const GridTestElement& e : t.elements) {
        if (!e.active) continue;
        for (int k = 0; k < corners; ++k) {
            const int node = e.nodes[k];
            if (node < 0 || static_cast<size_t>(node) >= t.nodes.size() || newIndex[node] < 0)
                return false;
            io.triangleList.push_back(newIndex[node]);
        }
        io.triangleAttributeList.push_back(e.region);
        io.triangleAreaList.push_back(e.area);
        ++io.numberOfTriangles;
    }
    io.numberOfRegions = t.regionCount;
    return true;
}

}  // namespace

int sfemGridTest(SfemMeshContext& ctx) {
    FemState& s = ctx.state;
    const FemGeometry& g = s.geometry;
    // Cleared before any check, so after a failed run sfemRefineMesh finds an empty mesh and
    // refuses to work on an older one.
    s.testMesh = GridTestMesh{};
    const double wx1 = g.x1, wy1 = g.y1, wx2 = g.x2, wy2 = g.y2;
    if (!(std::isfinite(wx1) && std::isfinite(wy1) && std::isfinite(wx2) && std::isfinite(wy2) &&
          wx2 > wx1 && wy2 > wy1)) {
        std::fputs("Invalid window for FEM geometry\n", stderr);
        return kMeshFailure;
    }

    // Materials: the background and the window, then one per dielectric box (regions from 2).
    std::vector<MaterialEntry>& entries = s.materials.entries;
    // The index in this table is the region number that elements carry. Slot 0 goes to conductor
    // cells, slot 1 to the bare window.
    entries.assign(2, MaterialEntry{});
    entries[0].epsilon = std::max(1.0, g.windowEpsilon);
    entries[1].epsilon = g.windowEpsilon;
    std::vector<int> regionOfBox(g.boxes.size(), 0);
    for (size_t b = 0; b < g.boxes.size(); ++b) {
        const RaphaelBox& box = g.boxes[b];
        if (box.conductorId != 0) continue;
        regionOfBox[b] = static_cast<int>(entries.size());
        MaterialEntry m;
        m.x = box.cx;
        m.y = box.cy;
        m.epsilon = box.epsilon;
        entries.push_back(m);
    }
    // Slot 0 is not counted: two dielectric boxes give four entries and a count of 3.
    s.materialCount = static_cast<int>(entries.size()) - 1;
    s.materials.materialCount = s.materialCount;

    // 3 nodes give order 1 and 6 give order 2; a quotient outside that range falls back to linear
    // elements.
    const int order = (s.elementNodes / 3 >= 1 && s.elementNodes / 3 <= 2) ? s.elementNodes / 3 : 1;
    const int gridSize = s.gridSize == 0 ? kDefaultGridSize : s.gridSize;
    double ratio = kDefaultRatio;
    if (const char* env = std::getenv("SFEM_RT")) {
        // Text that is not a number yields 0, which the ratio check below rejects.
        ratio = std::atof(env);
        std::printf("SFEM_RT = %f\n", ratio);
    }
    // Only the presence of the variable matters. The table is written before the boxes are
    // checked, so it is there even when the geometry is then refused.
    if (std::getenv("FEM_MESH_DATA") != nullptr)
        if (const int status = writeMaterials(s.materials)) return status;

    // The grid knows rectangles only; steps that shrink would never reach the middle.
    if (!g.polygons.empty() || gridSize < 1 || !(ratio >= 1.0) || !std::isfinite(ratio))
        return inputError();
    std::vector<double> xEdges, yEdges;
    for (const RaphaelBox& box : g.boxes) {
        if (!(std::isfinite(box.cx) && std::isfinite(box.cy) && box.w > 0 && box.h > 0 &&
              std::isfinite(box.w) && std::isfinite(box.h)))
            return inputError();
        xEdges.push_back(box.cx - box.w / 2.0);
        xEdges.push_back(box.cx + box.w / 2.0);
        yEdges.push_back(box.cy - box.h / 2.0);
        yEdges.push_back(box.cy + box.h / 2.0);
    }
    // One smallest step serves both axes, taken from the longer side: a 40 by 10 window with grid
    // size 2000 gets 0.02 in x and y.
    const double h0 = std::max(wx2 - wx1, wy2 - wy1) / gridSize;
    const std::vector<double> xBreaks = axisBreaks(wx1, wx2, xEdges);
    const std::vector<double> yBreaks = axisBreaks(wy1, wy2, yEdges);
    std::vector<double> xs, ys;
    std::vector<int> xLineOfBreak, yLineOfBreak;
    // Mid lines turn n lines into 2n - 1, so order 2 may start with only half as many. This bounds
    // a single axis; the product of both is checked once they are complete.
    const long lineLimit = kMaxGridNodes / order;
    if (!gradedLines(xBreaks, h0, ratio, lineLimit, xs, xLineOfBreak) ||
        !gradedLines(yBreaks, h0, ratio, lineLimit, ys, yLineOfBreak))
        return inputError();
    if (order == 2) {
        addMidLines(xs, xLineOfBreak);
        addMidLines(ys, yLineOfBreak);
    }
    const int nx = static_cast<int>(xs.size()), ny = static_cast<int>(ys.size());
    if (static_cast<long>(nx) * ny > kMaxGridNodes) return inputError();

    // Cells of `order` steps each; later boxes cover earlier ones. Owner -1 is the window.
    const int cx = (nx - 1) / order, cy = (ny - 1) / order;
    std::vector<int> owner(static_cast<size_t>(cx) * cy, -1);
    for (size_t b = 0; b < g.boxes.size(); ++b) {
        const RaphaelBox& box = g.boxes[b];
        const double bx1 = std::max(box.cx - box.w / 2.0, wx1),
                     bx2 = std::min(box.cx + box.w / 2.0, wx2);
        const double by1 = std::max(box.cy - box.h / 2.0, wy1),
                     by2 = std::min(box.cy + box.h / 2.0, wy2);
        if (bx1 >= bx2 || by1 >= by2) continue;  // outside the window
        const int i1 = lineIndex(bx1, xBreaks, xLineOfBreak) / order;
        const int i2 = lineIndex(bx2, xBreaks, xLineOfBreak) / order;
        const int j1 = lineIndex(by1, yBreaks, yLineOfBreak) / order;
        const int j2 = lineIndex(by2, yBreaks, yLineOfBreak) / order;
        for (int j = j1; j < j2; ++j)
            for (int i = i1; i < i2; ++i)
                owner[static_cast<size_t>(j) * cx + i] = static_cast<int>(b);
    }

    GridTestMesh t;  // kept only when complete
    t.regionCount = s.materialCount;
    t.nodes.resize(static_cast<size_t>(nx) * ny);
    auto id = [nx](int i, int j) { return j * nx + i; };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            GridTestNode& n = t.nodes[id(i, j)];
            n.x = xs[i];
            n.y = ys[j];
            // The window border: its own kind, a grounded side winning at a corner.
            int kind = 0;
            auto side = [&kind](bool on, int k) {
                if (on && (kind == 0 || k == kMarkerGround)) kind = k;
            };
            // The order of these calls matters at corners: if neither side is grounded, the first
            // non-zero kind stays, so bottom and top win over left and right.
            side(j == 0, g.bndyBottom);
            side(j == ny - 1, g.bndyTop);
            side(i == 0, g.bndyLeft);
            side(i == nx - 1, g.bndyRight);
            n.marker = kind;
        }

    // Conductor cells give their marker to every node they hold; two conductors may not meet.
    std::vector<int> conductorMarker(t.nodes.size(), 0);
    for (int cj = 0; cj < cy; ++cj)
        for (int ci = 0; ci < cx; ++ci) {
            const int b = owner[static_cast<size_t>(cj) * cx + ci];
            if (b < 0 || g.boxes[b].conductorId == 0) continue;
            const int marker = g.boxes[b].marker;
            for (int dj = 0; dj <= order; ++dj)
                for (int di = 0; di <= order; ++di) {
                    // Kept apart from the node markers, so that a border kind is not mistaken for
                    // another conductor. Cells share their edge nodes, so conductors with
                    // different markers that touch even at one corner are rejected, while boxes
                    // with the same marker may join.
                    int& m = conductorMarker[id(ci * order + di, cj * order + dj)];
                    if (m != 0 && m != marker) return inputError();
                    m = marker;
                }
        }
    // Done after the border kinds are set, so a conductor reaching the window side overrides even
    // a grounded border there.
    for (size_t k = 0; k < t.nodes.size(); ++k)
        if (conductorMarker[k] != 0) t.nodes[k].marker = conductorMarker[k];

    // Two triangles per cell, the same diagonal everywhere, corners counter-clockwise.
    t.elements.reserve(static_cast<size_t>(cx) * cy * 2);
    for (int cj = 0; cj < cy; ++cj)
        for (int ci = 0; ci < cx; ++ci) {
            const int b = owner[static_cast<size_t>(cj) * cx + ci];
            const bool conductor = b >= 0 && g.boxes[b].conductorId != 0;
            const int region = b < 0 ? 1 : conductor ? 0 : regionOfBox[b];
            const int i = ci * order, j = cj * order, o = order;
            // Corners run from lower left a through bb and c to upper left d. Since xs and ys
            // ascend, both triangles along the diagonal a-c get a positive area.
            const int a = id(i, j), bb = id(i + o, j), c = id(i + o, j + o), d = id(i, j + o);
            GridTestElement first, second;
            first.nodes = {a, bb, c, 0, 0, 0};
            second.nodes = {a, c, d, 0, 0, 0};
            if (order == 2) {
                // The cell centre is the middle of the shared diagonal. It is side 20 of the first
                // triangle and side 01 of the second, hence the different slots.
                const int centre = id(i + 1, j + 1);
                first.nodes = {a, bb, c, id(i + 1, j), id(i + 2, j + 1), centre};
                second.nodes = {a, c, d, centre, id(i + 1, j + 2), id(i, j + 1)};
            }
            for (GridTestElement* e : {&first, &second}) {
                e->region = region;
                e->type = order == 2 ? 1 : 0;
                e->area =
                    signedArea(t.nodes[e->nodes[0]], t.nodes[e->nodes[1]], t.nodes[e->nodes[2]]);
                e->active = !conductor;
                t.elements.push_back(*e);
            }
        }

    const int corners = 3 * order;
    for (const GridTestElement& e : t.elements) {
        if (!e.active) continue;
        for (int k = 0; k < corners; ++k) {
            // Nodes on a conductor's surface become active through the dielectric cells beside it;
            // those buried inside stay inactive.
            GridTestNode& n = t.nodes[e.nodes[k]];
            n.active = true;
            for (int l = 0; l < corners; ++l) {
                const int other = e.nodes[l];
                if (l == k) continue;
                // Two triangles sharing a side meet the same pair twice; the sorted search drops
                // the repeat and keeps the list ascending.
                auto it = std::lower_bound(n.neighbours.begin(), n.neighbours.end(), other);
                if (it == n.neighbours.end() || *it != other) n.neighbours.insert(it, other);
            }
        }
    }
    // Conductor markers start at 3, so a highest marker of 5 means three conductors; border kinds
    // 1 and 2 never raise the count above 0.
    for (const GridTestNode& n : t.nodes)
        if (n.active) t.conductorCount = std::max(t.conductorCount, n.marker - 2);
    s.conductorCount = t.conductorCount;

    TriangleIo dump;
    std::vector<int> newIndex;
    // The result needs no check, as the loop above activated every node of the active elements.
    // This has to come before t is moved away.
    activeTriangulation(t, corners, dump, newIndex);
    // Stored before the dump is written, so a failed write returns an error but leaves the mesh in
    // the state.
    s.testMesh = std::move(t);
    return writeMeshNodeEle(kTestName, dump, corners);
}

// Needs a successful grid build first, with elementNodes unchanged since then: linear elements
// leave node slots 3 to 5 at 0, and reading six would tie them to node 0.
int sfemRefineMesh(SfemMeshContext& ctx, NodeOrdering ordering) {
    FemState& s = ctx.state;
    const GridTestMesh& t = s.testMesh;
    if (t.empty()) return kGeometryInconsistent;
    FemTopology& topo = s.topology;
    FemMesh& mesh = topo.mesh;
    const int corners = s.elementNodes == 6 ? 6 : 3;
    std::vector<int> newIndex;
    if (!activeTriangulation(t, corners, topo.triangulation, newIndex)) {
        std::fputs("Mesh indexing error\n", stderr);
        return kMeshFailure;
    }
    const TriangleIo& io = topo.triangulation;
    const int n = io.numberOfPoints;

    mesh.nodes.assign(n, FemNode{});
    mesh.boundaryNodes.clear();
    topo.conductorNodes.clear();
    for (int e = 0; e < n; ++e) {
        FemNode& node = mesh.nodes[e];
        node.number = e;
        node.x = io.pointList[2 * e];
        node.y = io.pointList[2 * e + 1];
        node.marker = io.pointMarkerList[e];
        if (node.marker == kMarkerGround) mesh.boundaryNodes.push_back(e);
        if (node.marker >= kMarkerFirstConductor) {
            const size_t c = static_cast<size_t>(node.marker - kMarkerFirstConductor);
            // Marker 5 goes to list 2; lists for lower conductors not met yet are created empty.
            if (c >= topo.conductorNodes.size()) topo.conductorNodes.resize(c + 1);
            topo.conductorNodes[c].push_back(e);
        }
    }
    if (const int status = sfemCheckConductorLists(topo)) return status;
    s.conductorCount = topo.conductorListCount();

    mesh.elements.clear();
    for (const GridTestElement& te : t.elements) {
        if (!te.active) continue;
        FemElement el;
        el.number = mesh.elementCount();
        // Slots beyond the corners stay 0 for linear elements.
        for (int k = 0; k < corners; ++k) el.nodes[k] = newIndex[te.nodes[k]];
        el.region = te.region;
        el.type = te.type;
        el.area = te.area;
        mesh.elements.push_back(el);
    }

    // Compressed rows from the test mesh's own neighbour lists.
    topo.rowStart.assign(n + 2, 0);
    // Slot 0 holds the node count, so rows begin at slot 1. Three nodes with two neighbours each
    // give 3, 1, 3, 5, 7, the last being the total of 6 plus one.
    topo.rowStart[0] = n;
    topo.columns.clear();
    int row = 1;
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        if (!t.nodes[i].active) continue;
        topo.rowStart[row++] = static_cast<int>(topo.columns.size()) + 1;
        for (int m : t.nodes[i].neighbours) {
            if (m < 0 || static_cast<size_t>(m) >= t.nodes.size() || newIndex[m] < 0) {
                std::fputs("Mesh indexing error\n", stderr);
                return kMeshFailure;
            }
            // New numbers rise with the old ones, so each row stays ascending. A node is not its
            // own neighbour, so the diagonal is absent.
            topo.columns.push_back(newIndex[m] + 1);
        }
    }
    topo.rowStart[n + 1] = static_cast<int>(topo.columns.size()) + 1;
    return sfemOrderNodes(topo, ordering);
}
