// Element matrices, assembly into profile or compressed storage with the solver choice, the
// fixed-potential rows and the right-hand sides of every conductor and pair of conductors.
#include "MemoryBudget.h"
#include "ProfileSolver.h"
#include "RunRecords.h"
#include "SfemEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Index of the excitation for conductors j < k, placed after the nc single ones. With nc = 3 the
// pairs (0,1), (0,2) and (1,2) get 3, 4 and 5, which completes the nc * (nc + 1) / 2 = 6 vectors.
int SfemSystem::pairIndex(int j, int k, int nc) const {
    // Pairs before row j: (nc-1) + (nc-2) + ... + (nc-j).
    return nc + j * (2 * nc - j - 1) / 2 + (k - j - 1);
}

// permutation maps a mesh node to its matrix row, the opposite direction to the order that
// rcmOrdering returns; meshNode in the system is the way back. An empty permutation means row
// equals node.
int sfemRow(const SfemEngine& e, int node) {
    const std::vector<int>& perm = e.mesh.state.topology.permutation;
    return perm.empty() ? node : perm[node];
}

const MaterialEntry* sfemMaterialEntry(const SfemEngine& e, const FemElement& element) {
    const MaterialTable& table = e.mesh.state.materials;
    const ModelSettings* settings = e.mesh.settings;
    size_t index = static_cast<size_t>(element.region);
    // With this setting the entry is chosen by frequency instead of by region. freqIndex counts
    // from 1: the 0 set by init turns into the largest size_t, fails the bound test and gives
    // null.
    if (settings != nullptr && settings->SFEMFREQEFFECT)
        index = static_cast<size_t>(e.freqIndex - 1);
    return index < table.entries.size() ? &table.entries[index] : nullptr;
}

// Pass 2 puts the loss coefficient in place of epsilon. Only the numbers change, not the pattern,
// which is why sfemSolveSystem can keep the structure of the earlier pass.
double sfemMaterialValue(const SfemEngine& e, const FemElement& element) {
    const MaterialEntry* m = sfemMaterialEntry(e, element);
    if (m == nullptr) return 1.0;
    return e.pass == 2 ? m->lossTan * kTwoPi * m->epsilon : m->epsilon;
}

double sfemMaterialLoss(const SfemEngine& e, const FemElement& element) {
    const MaterialEntry* m = sfemMaterialEntry(e, element);
    return m != nullptr ? m->epsilon * m->lossTan : 0.0;
}

// Cotangent of the angle at each vertex: the dot product of the two edges leaving it over twice
// the area. For (0,0), (1,0), (0,1) with area 0.5 the results are 0, 1, 1. A near-zero area
// returns false before the division.
bool femElementMatrix(const double p[2], const double q[2], const double r[2], double area,
                      double cot[3]) {
    if (std::fabs(area) < 1e-20) return false;
    const double* v[3] = {p, q, r};
    for (int i = 0; i < 3; ++i) {
        const double* a = v[i];
        const double* b = v[(i + 1) % 3];
        const double* c = v[(i + 2) % 3];
        cot[i] = ((b[0] - a[0]) * (c[0] - a[0]) + (b[1] - a[1]) * (c[1] - a[1])) / (2.0 * area);
    }
    return true;
}

namespace {

// Second-order base matrix times 6, for the angle at local vertex 0 in the order: that vertex,
// its two mid-side nodes, then first vertex, mid-side node and second vertex of the far edge.
constexpr double kQuadBase[6][6] = {{0, 0, 0, 0, 0, 0},  {0, 8, -8, 0, 0, 0},  {0, -8, 8, 0, 0, 0},
                                    {0, 0, 0, 3, -4, 1}, {0, 0, 0, -4, 8, -4}, {0, 0, 0, 1, -4, 3}};

}  // namespace

int sfemElementStiffness(const SfemEngine& e, const FemElement& element, double k[36], int* nodes) {
    return sfemElementStiffness(e, element, sfemMaterialValue(e, element), k, nodes);
}

int sfemElementStiffness(const SfemEngine& e, const FemElement& element, double eps, double k[36],
                         int* nodes) {
    int count = 0;
    sfemElementNodeCount(element.type, &count);
    const double area = std::fabs(element.area);
    if (area < 1e-20) return kSfemZeroArea;
    const std::vector<FemNode>& mesh = e.mesh.state.topology.mesh.nodes;
    double x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = mesh[element.nodes[i]].x;
        y[i] = mesh[element.nodes[i]].y;
    }
    if (count == 6) {
        const double p[2] = {x[0], y[0]}, q[2] = {x[1], y[1]}, r[2] = {x[2], y[2]};
        double cot[3];
        if (!femElementMatrix(p, q, r, element.area, cot)) return kSfemZeroArea;
        std::fill(k, k + 36, 0.0);
        // Local order: vertices 0, 1, 2, then mid-sides of edges (0,1), (1,2), (2,0).
        for (int v = 0; v < 3; ++v) {
            const int a = v, b = (v + 1) % 3, c = (v + 2) % 3;
            // Places the base matrix, written for the angle at vertex a, onto the local nodes. For
            // v = 1 the map is 1, 4, 3, 2, 5, 0: vertex 1 with the mid-sides of its two edges,
            // then the far edge from 2 to 0 with its mid-side 5.
            const int map[6] = {a, 3 + a, 3 + c, b, 3 + b, c};
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j)
                    k[map[i] * 6 + map[j]] += eps * cot[v] * kQuadBase[i][j] / 6.0;
        }
        for (int i = 0; i < 6; ++i) nodes[i] = element.nodes[i];
        return 6;
    }
    // Linear triangle: b and c are the shape-function gradients scaled by twice the area. For
    // (0,0), (1,0), (0,1) and eps 1, b[0] = c[0] = -1, so k[0] = 2 / (4 * 0.5) = 1 and k[1] =
    // -0.5. k is packed 3 by 3 here and 6 by 6 above, so callers index it with the returned count.
    double b[3], c[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = y[(i + 1) % 3] - y[(i + 2) % 3];
        c[i] = x[(i + 2) % 3] - x[(i + 1) % 3];
    }
    for (int i = 0; i < 3; ++i) {
        nodes[i] = element.nodes[i];
        for (int j = 0; j < 3; ++j) k[i * 3 + j] = eps * (b[i] * b[j] + c[i] * c[j]) / (4.0 * area);
    }
    return 3;
}

namespace {

int conductorCount(const SfemEngine& e) {
    return e.mesh.state.topology.conductorListCount();
}

// Neighbours (0-based) of a mesh node in the topology's adjacency.
template <typename F>
void forNeighbours(const FemTopology& topo, int node, F f) {
    // rowStart is indexed by the one-based node number, so node 0 finds its range at entries 1 and
    // 2; the stored positions and columns count from one as well.
    for (int j = topo.rowStart[node + 1] - 1; j < topo.rowStart[node + 2] - 1; ++j)
        f(topo.columns[j] - 1);
}

// Row r must reach back to the lowest row it shares an element with, so that the profile covers
// the couplings assembleBand writes. If row 5 reaches back to row 2, its length is 4. A node in no
// element keeps first = n, and the min with r leaves it just the diagonal. d receives the longest
// length, which sfemChooseBand needs even when no offsets are kept.
void newProfile(SfemEngine& e, int* d) {
    const FemMesh& mesh = e.mesh.state.topology.mesh;
    SfemSystem& s = e.system;
    const int n = mesh.nodeCount();
    std::vector<int> first(n, n);
    int count = 0;
    int local[6];
    for (const FemElement& el : mesh.elements) {
        sfemElementNodeCount(el.type, &count);
        int t = n;
        for (int i = 0; i < count; ++i) {
            local[i] = sfemRow(e, el.nodes[i]);
            t = std::min(t, local[i]);
        }
        for (int i = 0; i < count; ++i) first[local[i]] = std::min(first[local[i]], t);
    }
    s.meshNode.assign(n, 0);
    for (int node = 0; node < n; ++node) s.meshNode[sfemRow(e, node)] = node;
    // Only a system the profile solver takes keeps its offsets: a larger one is assembled in
    // compressed rows, and its profile could pass what an int offset holds.
    const bool stored = n < kSfemCholmodFromRows;
    s.rowPtr.assign(stored ? n + 1 : 0, 0);
    *d = 0;
    for (int r = 0; r < n; ++r) {
        const int length = r - std::min(first[r], r) + 1;
        if (stored) s.rowPtr[r + 1] = s.rowPtr[r] + length;
        *d = std::max(*d, length);
    }
    s.maxRowLength = *d;
}

// Compressed upper rows in the current node order (the band order for a large band system, the
// mesh order for the direct solver): row r holds its diagonal, then its higher neighbours.
void newCompressed(SfemEngine& e) {
    const FemTopology& topo = e.mesh.state.topology;
    SfemSystem& s = e.system;
    const int n = topo.mesh.nodeCount();
    s.meshNode.assign(n, 0);
    for (int node = 0; node < n; ++node) s.meshNode[sfemRow(e, node)] = node;
    s.rowPtr.assign(n + 1, 1);
    s.columns.clear();
    std::vector<int> higher;
    for (int r = 0; r < n; ++r) {
        s.rowPtr[r] = static_cast<int>(s.columns.size()) + 1;
        // The diagonal goes first and the rest sorted: assembly expects it at the row start, and
        // entryIndex searches the row by bisection. Both rowPtr and columns count from one.
        s.columns.push_back(r + 1);
        higher.clear();
        forNeighbours(topo, s.meshNode[r], [&](int m) {
            const int c = sfemRow(e, m);
            if (c > r) higher.push_back(c + 1);
        });
        std::sort(higher.begin(), higher.end());
        s.columns.insert(s.columns.end(), higher.begin(), higher.end());
    }
    s.rowPtr[n] = static_cast<int>(s.columns.size()) + 1;
    s.values.assign(s.columns.size(), 0.0);
    s.compressed = true;
}

int assembleBand(SfemEngine& e) {
    SfemSystem& s = e.system;
    const int n = s.nodeCount;
    s.values.assign(static_cast<size_t>(s.rowPtr[n]) + 1, 0.0);
    s.outsideProfile = 0;
    double k[36];
    int nodes[6];
    for (const FemElement& el : e.mesh.state.topology.mesh.elements) {
        const int count = sfemElementStiffness(e, el, k, nodes);
        if (count < 0) return count;
        for (int j = 0; j < count; ++j) {
            const int p = sfemRow(e, nodes[j]);
            s.values[s.rowPtr[p]] += k[j * count + j];
            for (int l = 0; l < j; ++l) {
                const int q = sfemRow(e, nodes[l]);
                if (q == p) {
                    s.values[s.rowPtr[p]] += k[j * count + l];
                    continue;
                }
                const int r = std::max(p, q), c = std::min(p, q);
                // An entry left of the stored row has no place; it is counted in outsideProfile
                // and dropped, since its offset would land in the storage of the next row.
                if (r - c > s.rowPtr[r + 1] - s.rowPtr[r] - 1) {
                    ++s.outsideProfile;
                    continue;
                }
                s.values[s.rowPtr[r] + r - c] += k[j * count + l];
            }
        }
    }
    return 0;
}

int assembleCompressed(SfemEngine& e) {
    SfemSystem& s = e.system;
    const int n = s.nodeCount;
    std::fill(s.values.begin(), s.values.end(), 0.0);
    std::vector<int> marker(n + 1, 0);
    double k[36];
    int nodes[6];
    for (const FemElement& el : e.mesh.state.topology.mesh.elements) {
        const int count = sfemElementStiffness(e, el, k, nodes);
        if (count < 0) return count;
        int rows[6];
        for (int j = 0; j < count; ++j) rows[j] = sfemRow(e, nodes[j]);
        for (int j = 0; j < count; ++j) {
            const int p = rows[j];
            const int start = s.rowPtr[p] - 1, end = s.rowPtr[p + 1] - 1;
            s.values[start] += k[j * count + j];
            // marker turns a column into its offset within row p, so the inner loop needs no
            // search; the diagonal has offset 0 and is already added above. Marks of other rows
            // stay in place, so the adjacency must list every two nodes that share an element.
            for (int m = start; m < end; ++m) marker[s.columns[m] - 1] = m - start;
            for (int l = 0; l < count; ++l) {
                if (rows[l] <= p) continue;
                const int offset = marker[rows[l]];
                if (offset > 0) s.values[start + offset] += k[j * count + l];
            }
        }
    }
    return 0;
}

// Position of A[r][c], r <= c in compressed storage or c <= r in profile storage; -1 if none.
long entryIndex(const SfemSystem& s, int r, int c) {
    if (s.compressed) {
        if (r > c) std::swap(r, c);
        const auto begin = s.columns.begin() + (s.rowPtr[r] - 1);
        const auto end = s.columns.begin() + (s.rowPtr[r + 1] - 1);
        const auto it = std::lower_bound(begin, end, c + 1);
        return it != end && *it == c + 1 ? it - s.columns.begin() : -1;
    }
    if (r < c) std::swap(r, c);
    if (r - c > s.rowPtr[r + 1] - s.rowPtr[r] - 1) return -1;
    return s.rowPtr[r] + r - c;
}

// Visits every stored off-diagonal entry of row and column p (index, other row).
template <typename F>
void forCross(const SfemEngine& e, int p, F f) {
    const SfemSystem& s = e.system;
    const FemTopology& topo = e.mesh.state.topology;
    if (s.compressed) {
        for (int m = s.rowPtr[p]; m < s.rowPtr[p + 1] - 1; ++m)
            f(static_cast<long>(m), s.columns[m] - 1);
        // Entries of column p above the diagonal sit in the rows of lower neighbours, and the
        // adjacency finds those rows without scanning the whole matrix.
        forNeighbours(topo, s.meshNode[p], [&](int m) {
            const int r = sfemRow(e, m);
            if (r < p) {
                const long at = entryIndex(s, r, p);
                if (at >= 0) f(at, r);
            }
        });
        return;
    }
    for (int d = 1; d < s.rowPtr[p + 1] - s.rowPtr[p]; ++d)
        f(static_cast<long>(s.rowPtr[p] + d), p - d);
    // Later rows reaching column p: before the factorisation only rows of neighbours hold
    // non-zero values there (the other profile positions are zero).
    forNeighbours(topo, s.meshNode[p], [&](int m) {
        const int r = sfemRow(e, m);
        if (r > p) {
            const long at = entryIndex(s, r, p);
            if (at >= 0) f(at, r);
        }
    });
}

long diagonalIndex(const SfemSystem& s, int p) {
    return s.compressed ? s.rowPtr[p] - 1 : s.rowPtr[p];
}

// The excitations of a streamed system: the same moves of the conductors' columns as for
// stored vectors, each conductor's sums kept as (row, value) pairs, the driven rows in owner.
// A row that two conductors drive belongs to the later one, as in the stored vectors.
int exciteStreamed(SfemEngine& e) {
    SfemSystem& s = e.system;
    const FemTopology& topo = e.mesh.state.topology;
    const int nc = conductorCount(e);
    s.owner.assign(static_cast<size_t>(s.nodeCount), -1);
    s.moved.assign(static_cast<size_t>(nc), {});
    for (int k = 0; k < nc; ++k) {
        if (e.mesh.state.outputMode != 0 && e.mesh.state.outputMode != 1) return kSfemBadOutputMode;
        for (int node : topo.conductorNodes[k]) {
            const int p = sfemRow(e, node);
            forCross(e, p, [&](long at, int m) {
                if (s.values[at] != 0.0) s.moved[k].push_back({m, -s.values[at]});
                s.values[at] = 0.0;
            });
            s.values[diagonalIndex(s, p)] = 1.0;
            s.owner[p] = k;
        }
    }
    return 0;
}

}  // namespace

double sfemEntry(const SfemEngine& e, int r, int c) {
    const long at = entryIndex(e.system, r, c);
    return at >= 0 ? e.system.values[at] : 0.0;
}

// A negative budget means the default: a quarter of the available memory, at most 64e6 bytes. For
// n = 99999 and a budget of 64e6, 10 conductors need 55 * 100000 * 8 = 44e6 bytes and are stored,
// while 15 need 96e6 and are streamed.
bool sfemStreams(int n, int nc, double budget) {
    if (budget < 0) budget = std::min(64e6, orlaAvailableBytes() / 4);
    const double vectors = static_cast<double>(nc) * (nc + 1) / 2;
    return vectors * (static_cast<double>(n) + 1) * sizeof(double) > budget;
}

int sfemTooLarge(int n, int nc, double need, double available) {
    std::fprintf(stderr,
                 "SFEM: the mesh of %d nodes with %d conductors needs about %s more, but this run "
                 "can take only %s more; coarsen the mesh (a larger SFEMGLMESHFACT), solve fewer "
                 "conductors per run or raise the memory limit\n",
                 n, nc, orlaBytesText(need).c_str(), orlaBytesText(available).c_str());
    return -1002;
}

// Declines the band only when n rows of the longest length d would pass the limit and g, the
// largest share of nodes on one conductor, is below a quarter. With d = 1000 and the minimum limit
// of 1e9 bytes the border is n = 125000. Testing d first avoids a division by zero.
bool sfemChooseBand(int n, int d, double g, double storageLimit) {
    const double limit = std::max(storageLimit, 1e9);
    return !(d != 0 && n > limit / (8.0 * d) && g < 0.25);
}

// Builds and fills the matrix; the equations themselves are not solved here. It has to run before
// sfemSetDirichlet and sfemExciteConductors, which modify the assembled values and use its
// meshNode and rhs.
int sfemSolveSystem(SfemEngine& e) {
    SfemSystem& s = e.system;
    const FemTopology& topo = e.mesh.state.topology;
    const int n = topo.mesh.nodeCount();
    const int nc = conductorCount(e);
    int d = 0;
    // A later pass with the same node count keeps the storage, offsets and solver choice and only
    // clears the numbers; otherwise the system is rebuilt from empty.
    const bool reuse = e.pass > 1 && s.built && s.nodeCount == n;
    if (reuse) {
        std::fill(s.values.begin(), s.values.end(), 0.0);
        for (int k = 0; k < nc && k < static_cast<int>(s.rhs.size()); ++k)
            std::fill(s.rhs[k].begin(), s.rhs[k].end(), 0.0);
        s.moved.clear();
    } else {
        s = SfemSystem{};
        s.nodeCount = n;
        newProfile(e, &d);
        s.streamed = sfemStreams(n, nc, e.storedBudget);
        if (!s.streamed)
            s.rhs.assign(static_cast<size_t>(nc) * (nc + 1) / 2, std::vector<double>(n + 1, 0.0));
        s.built = true;
    }

    // Solver choice. A reused structure keeps the storage it was built for.
    if (!reuse) {
        double g = -1e30;
        for (const std::vector<int>& list : topo.conductorNodes)
            g = std::max(g, n > 0 ? static_cast<double>(list.size()) / n : 0.0);
        e.bandSolver = sfemChooseBand(n, d, g, e.storageLimit);
        // A solverChoice of 1 wins over both environment variables, and SFEM_SOLV_PKX over
        // SFEM_SOLV_BAND. Finding SFEM_SOLV_PKX stores the 1, so later builds with this engine
        // keep the direct solver unless solverChoice is changed.
        if (e.solverChoice == 1) {
            e.bandSolver = false;
        } else if (std::getenv("SFEM_SOLV_PKX") != nullptr) {
            e.solverChoice = 1;
            e.bandSolver = false;
        } else if (std::getenv("SFEM_SOLV_BAND") != nullptr) {
            e.solverChoice = 0;
            e.bandSolver = true;
        }
    }

    const bool profile = e.bandSolver && (reuse ? !s.compressed : n < kSfemCholmodFromRows);
    if (profile) {
        // The profile is the first large allocation: refuse it when it cannot fit.
        const double bytes = static_cast<double>(s.rowPtr[n]) * sizeof(double);
        const double available = orlaAvailableBytes();
        if (!reuse && bytes > available) return sfemTooLarge(n, nc, bytes, available);
        return assembleBand(e);
    }
    if (!reuse) {
        // The direct solver works in mesh numbering; a large band system keeps the band order.
        if (!e.bandSolver) {
            // The identity must be in place before newCompressed, which numbers its rows through
            // sfemRow and rebuilds the meshNode that newProfile filled in the old order.
            std::vector<int>& perm = e.mesh.state.topology.permutation;
            perm.resize(n);
            for (int i = 0; i < n; ++i) perm[i] = i;
        }
        newCompressed(e);
    }
    return assembleCompressed(e);
}

// Fixes the boundary nodes at potential 0: their couplings are cleared, the diagonal is 1 and the
// right-hand sides are still zero. It has to run before sfemExciteConductors; afterwards those
// sides could already hold moved terms for boundary rows, and the potential would no longer be 0.
int sfemSetDirichlet(SfemEngine& e) {
    if (e.mesh.state.outputMode != 0 && e.mesh.state.outputMode != 1) return kSfemBadOutputMode;
    SfemSystem& s = e.system;
    for (int node : e.mesh.state.topology.mesh.boundaryNodes) {
        const int p = sfemRow(e, node);
        forCross(e, p, [&](long at, int) { s.values[at] = 0.0; });
        s.values[diagonalIndex(s, p)] = 1.0;
    }
    return 0;
}

int sfemExciteConductors(SfemEngine& e) {
    SfemSystem& s = e.system;
    const FemTopology& topo = e.mesh.state.topology;
    const int nc = conductorCount(e);
    if (s.streamed) return exciteStreamed(e);
    for (int k = 0; k < nc; ++k) {
        if (e.mesh.state.outputMode != 0 && e.mesh.state.outputMode != 1) return kSfemBadOutputMode;
        std::vector<double>& rhs = s.rhs[k];
        for (int node : topo.conductorNodes[k]) {
            const int p = sfemRow(e, node);
            // The potential at p is known to be 1, so A[m][p] * 1 moves to the right-hand side of
            // row m. Clearing the entry also stops a later node m of a conductor from adding to
            // row p, whose value is already set.
            forCross(e, p, [&](long at, int m) {
                rhs[m] -= s.values[at];
                s.values[at] = 0.0;
            });
            s.values[diagonalIndex(s, p)] = 1.0;
            // Set for each conductor, not just k, since row p may have collected moved terms from
            // earlier nodes. Row p then reads x = 1 for its own excitation and x = 0 for the
            // others.
            for (int other = 0; other < nc; ++other) s.rhs[other][p] = other == k ? 1.0 : 0.0;
        }
    }
    const int n = s.nodeCount;
    // A pair excitation holds both conductors at 1, and by linearity its right-hand side is the
    // sum of the two single ones. It has to follow the loop above, which still changes those.
    for (int j = 0; j < nc; ++j)
        for (int k = j + 1; k < nc; ++k) {
            std::vector<double>& pair = s.rhs[s.pairIndex(j, k, nc)];
            for (int i = 0; i < n; ++i) pair[i] = s.rhs[j][i] + s.rhs[k][i];
        }
    return 0;
}
