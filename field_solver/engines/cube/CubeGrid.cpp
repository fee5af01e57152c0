/*
 * Turns a placement of boxes into the region outlines the boundary-element step takes as input.
 * cubeBuildGrid starts from one cell spanning the window and paints the boxes in placement order,
 * each box adding breakpoints where its sides fall, so the grid is only as fine as the geometry
 * asks. cubeGridRegions then floods the finished map and traces the outline of each connected
 * patch. Cells hold indices into the grid's material list, and their layout depends on the
 * breakpoint lists, so the two must change together.
 */
#include "CubeGrid.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

long snap(double coordinate, double resolution) {
    return static_cast<long>(std::floor(coordinate * resolution + 0.5));
}

// Finds or appends the (value, loss tangent) pair. Both are compared exactly, so equal values with
// different losses get separate indices and later form separate regions.
int materialIndex(CubeGrid& grid, double value, double lossTan) {
    // Pads a shorter loss list with zeros, so that the loop can read both lists at the same index.
    grid.lossTans.resize(grid.materials.size(), 0.0);
    for (size_t i = 0; i < grid.materials.size(); ++i)
        if (grid.materials[i] == value && grid.lossTans[i] == lossTan) return static_cast<int>(i);
    grid.materials.push_back(value);
    grid.lossTans.push_back(lossTan);
    return static_cast<int>(grid.materials.size()) - 1;
}

// Inserts a breakpoint; the column (row) it falls in is split into two with equal materials.
void insertBreak(CubeGrid& grid, bool alongX, long at) {
    // cubeGridAddBox clamps to the window first, so a new breakpoint lies strictly between two
    // existing ones. With breaks {0, 10} and at = 4, position is 1 and split is 0: column 0 is
    // doubled and the breaks become {0, 4, 10}.
    std::vector<long>& breaks = alongX ? grid.xBreaks : grid.yBreaks;
    const auto it = std::lower_bound(breaks.begin(), breaks.end(), at);
    if (it != breaks.end() && *it == at) return;
    const int position = static_cast<int>(it - breaks.begin());
    const int columns = grid.columns(), rows = grid.rows();
    // The split strip is the one left of (below) the new breakpoint.
    const int split = std::max(0, position - 1);
    // The new cells are built row by row while the breaks still describe the old shape; inserting
    // the breakpoint earlier would make the old cells be read with the wrong dimensions.
    std::vector<int> cells;
    if (alongX) {
        cells.reserve(static_cast<size_t>(rows) * (columns + 1));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                cells.push_back(grid.at(r, c));
                if (c == split) cells.push_back(grid.at(r, c));
            }
    } else {
        cells.reserve(static_cast<size_t>(rows + 1) * columns);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) cells.push_back(grid.at(r, c));
            if (r == split)
                for (int c = 0; c < columns; ++c) cells.push_back(grid.at(r, c));
        }
    }
    breaks.insert(breaks.begin() + position, at);
    grid.cells.swap(cells);
}

// Exact only for a coordinate that is already a breakpoint; otherwise it gives the next higher
// one.
int breakIndex(const std::vector<long>& breaks, long at) {
    return static_cast<int>(std::lower_bound(breaks.begin(), breaks.end(), at) - breaks.begin());
}

// Material index of a cell, -1 outside the map.
int cellOrOutside(const CubeGrid& grid, int row, int column) {
    // The -1 matches no material index, so the window border counts as a material boundary.
    if (row < 0 || column < 0 || row >= grid.rows() || column >= grid.columns()) return -1;
    return grid.at(row, column);
}

// A vertex (cell-index corner) where the outline runs straight on: no edge may end there.
bool straightVertex(const CubeGrid& grid, long x, long y) {
    // Compares the four cells around the corner, not just one region. Where a third material meets
    // a straight side, say bl == tl but br != tr, the vertex stays, so the outlines on both sides
    // of a boundary break at the same points.
    const int bl = cellOrOutside(grid, y - 1, x - 1), br = cellOrOutside(grid, y - 1, x);
    const int tl = cellOrOutside(grid, y, x - 1), tr = cellOrOutside(grid, y, x);
    return (bl == tl && br == tr) || (bl == br && tl == tr);
}

// Chains the edges so that each is followed by one that starts where it ends, where possible.
void chainEdges(std::vector<CubeEdge>& edges) {
    // When no remaining edge continues edge i, the one already at i + 1 starts a new chain, as
    // happens after a closed loop in a region with holes.
    for (size_t i = 0; i + 1 < edges.size(); ++i)
        for (size_t j = i + 1; j < edges.size(); ++j)
            if (edges[j].x1 == edges[i].x2 && edges[j].y1 == edges[i].y2) {
                std::swap(edges[i + 1], edges[j]);
                break;
            }
}

// Joins collinear unit edges across straight vertices; the joined edge keeps the earlier place.
void mergeEdges(const CubeGrid& grid, std::vector<CubeEdge>& edges) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < edges.size() && !merged; ++i) {
            // A straight vertex is never a corner, so the edge ending here and the edge starting
            // here run in the same direction: (0,0)-(1,0) and (1,0)-(2,0) become (0,0)-(2,0).
            if (!straightVertex(grid, edges[i].x1, edges[i].y1)) continue;
            for (size_t k = 0; k < edges.size(); ++k) {
                if (k == i || edges[k].x2 != edges[i].x1 || edges[k].y2 != edges[i].y1) continue;
                const CubeEdge joined{edges[k].x1, edges[k].y1, edges[i].x2, edges[i].y2};
                edges[std::min(i, k)] = joined;
                // Erasing shifts the indices, so the scan restarts after each join. Every join
                // removes one edge, which bounds the loop.
                edges.erase(edges.begin() + static_cast<long>(std::max(i, k)));
                merged = true;
                break;
            }
        }
    }
}

// Outline of the marked cells, counter-clockwise, in cell indices.
std::vector<CubeEdge> regionEdges(const CubeGrid& grid, const std::vector<char>& marked) {
    const int rows = grid.rows(), columns = grid.columns();
    // Cells beyond the window count as unmarked, so a region touching the window border gets edges
    // there too.
    auto in = [&](int r, int c) {
        return r >= 0 && c >= 0 && r < rows && c < columns &&
               marked[static_cast<size_t>(r) * columns + c];
    };
    std::vector<CubeEdge> edges;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (!in(r, c)) continue;
            // Each of the four sides is directed so that the marked cell lies on its left. Outer
            // outlines therefore run counter-clockwise and the outlines of holes clockwise.
            if (!in(r - 1, c)) edges.push_back({c, r, c + 1, r});
            if (!in(r, c - 1)) edges.push_back({c, r + 1, c, r});
            if (!in(r + 1, c)) edges.push_back({c + 1, r + 1, c, r + 1});
            if (!in(r, c + 1)) edges.push_back({c + 1, r, c + 1, r + 1});
        }
    chainEdges(edges);
    mergeEdges(grid, edges);
    // Converted to grid units last, because straightVertex needs cell indices to look up the
    // neighbouring cells.
    for (CubeEdge& e : edges)
        e = {grid.xBreaks[e.x1], grid.yBreaks[e.y1], grid.xBreaks[e.x2], grid.yBreaks[e.y2]};
    return edges;
}

}  // namespace

CubeGrid cubeGridNew(const CubePlacement& placement) {
    CubeGrid grid;
    const double r = placement.resolution;
    grid.xBreaks = {snap(placement.window.x1, r), snap(placement.window.x2, r)};
    grid.yBreaks = {snap(placement.window.y1, r), snap(placement.window.y2, r)};
    grid.cells = {0};
    grid.materials = {placement.window.value};
    grid.lossTans = {placement.window.lossTan};
    return grid;
}

void cubeGridPaint(CubeGrid& grid, long x1, long x2, long y1, long y2, double value,
                   double lossTan) {
    // Conductors (value <= 0) drop their loss tangent, so boxes of one conductor share a single
    // material index whatever loss they carry.
    const int material = materialIndex(grid, value, value > 0 ? lossTan : 0.0);
    insertBreak(grid, true, x1);
    insertBreak(grid, true, x2);
    insertBreak(grid, false, y1);
    insertBreak(grid, false, y2);
    // Looked up only after all four insertions, since each one can shift the indices. With x
    // breaks {0, 10} and a box 2..5 the breaks become {0, 2, 5, 10}, c1 = 1 and c2 = 2, so only
    // column 1 is painted.
    const int c1 = breakIndex(grid.xBreaks, x1), c2 = breakIndex(grid.xBreaks, x2);
    const int r1 = breakIndex(grid.yBreaks, y1), r2 = breakIndex(grid.yBreaks, y2);
    for (int r = r1; r < r2; ++r)
        for (int c = c1; c < c2; ++c) grid.at(r, c) = material;
}

void cubeGridAddBox(CubeGrid& grid, const CubeBox& box, double resolution) {
    const long left = grid.xBreaks.front(), right = grid.xBreaks.back();
    const long bottom = grid.yBreaks.front(), top = grid.yBreaks.back();
    const long x1 = std::clamp(snap(box.x1, resolution), left, right);
    const long x2 = std::clamp(snap(box.x2, resolution), left, right);
    const long y1 = std::clamp(snap(box.y1, resolution), bottom, top);
    const long y2 = std::clamp(snap(box.y2, resolution), bottom, top);
    // Catches boxes thinner than the grid can show and boxes wholly outside the window, whose two
    // sides clamp to the same border.
    if (x1 >= x2 || y1 >= y2) return;
    cubeGridPaint(grid, x1, x2, y1, y2, box.value, box.lossTan);
}

void cubeGridRegions(const CubeGrid& grid, CubeSolverInput& out) {
    const int rows = grid.rows(), columns = grid.columns();
    const size_t count = static_cast<size_t>(rows) * columns;
    std::vector<char> visited(count, 0);
    struct Found {
        int material;
        std::vector<CubeEdge> edges;
    };
    std::vector<Found> found;
    for (int r0 = 0; r0 < rows; ++r0)
        for (int c0 = 0; c0 < columns; ++c0) {
            if (visited[static_cast<size_t>(r0) * columns + c0]) continue;
            // Flood the 4-connected cells of the same material.
            const int material = grid.at(r0, c0);
            // A fresh map per region, so that regionEdges outlines this patch alone; visited
            // gathers the patches already done.
            std::vector<char> marked(count, 0);
            std::deque<std::pair<int, int>> queue{{r0, c0}};
            marked[static_cast<size_t>(r0) * columns + c0] = 1;
            while (!queue.empty()) {
                const auto [r, c] = queue.front();
                queue.pop_front();
                const int next[4][2] = {{r - 1, c}, {r + 1, c}, {r, c - 1}, {r, c + 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= rows || n[1] >= columns) continue;
                    const size_t k = static_cast<size_t>(n[0]) * columns + n[1];
                    if (marked[k] || grid.at(n[0], n[1]) != material) continue;
                    // Marked when queued rather than when taken out, so a cell reached from two
                    // neighbours enters the queue once.
                    marked[k] = 1;
                    queue.emplace_back(n[0], n[1]);
                }
            }
            for (size_t k = 0; k < count; ++k)
                if (marked[k]) visited[k] = 1;
            found.push_back({material, regionEdges(grid, marked)});
        }

    out.regions.clear();
    for (const Found& f : found) {
        const double value = grid.materials[f.material];
        // A material without a loss entry counts as lossless, in line with the padding in
        // materialIndex.
        const double lossTan =
            static_cast<size_t>(f.material) < grid.lossTans.size() ? grid.lossTans[f.material] : 0;
        if (value > 0) out.regions.push_back({value, f.edges, lossTan});
    }
    // Taken before the conductors are appended, so it also gives the index of the first conductor
    // in out.regions.
    out.dielectricCount = static_cast<int>(out.regions.size());
    std::vector<double> conductorValues;
    // Only materials still present after painting: a conductor painted over entirely is gone.
    for (const Found& f : found) {
        const double v = grid.materials[f.material];
        if (v <= 0 &&
            std::find(conductorValues.begin(), conductorValues.end(), v) == conductorValues.end())
            conductorValues.push_back(v);
    }
    // Puts 0 first: values found as -2, 0, -1 come out as 0, -1, -2, and that order fixes each
    // conductor's place after the dielectrics.
    std::sort(conductorValues.begin(), conductorValues.end(), std::greater<double>());
    for (double v : conductorValues) {
        CubeRegion conductor{v, {}};
        // Pieces of one conductor that do not touch were found as separate regions; here their
        // edges are gathered into one entry, in visiting order.
        for (const Found& f : found)
            if (grid.materials[f.material] == v)
                conductor.edges.insert(conductor.edges.end(), f.edges.begin(), f.edges.end());
        out.regions.push_back(std::move(conductor));
    }
    out.conductorCount = static_cast<int>(conductorValues.size());
}

int cubeBuildGrid(const CubePlacement& placement, CubeSolverInput& out) {
    CubeGrid grid = cubeGridNew(placement);
    // Placement order matters: where boxes overlap, the later one overwrites the cells of the
    // earlier.
    for (const CubeBox& box : placement.boxes) cubeGridAddBox(grid, box, placement.resolution);
    cubeGridRegions(grid, out);
    // The outlines in out are filled in either case, so a return of 1 still leaves the dielectric
    // regions there.
    return out.conductorCount == 0 ? 1 : 0;
}
