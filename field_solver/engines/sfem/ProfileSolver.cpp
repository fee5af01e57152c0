/*
 * Numbers the unknowns of a sparse symmetric matrix so that its band stays narrow, then factorises
 * and solves such a matrix in row profile storage. rcmOrdering walks the graph one connected
 * component at a time: RcmWork looks for a root far out in the component, numbers outward from it
 * and reverses the result. profileFactor overwrites the values with D and L, and profileSolve
 * reads them, so the factorisation must have returned 0 first.
 */
#include "ProfileSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

// Dot product of two forward runs; four partial sums keep the adds independent (this loop is
// nearly all of the factorisation's time).
double dot(const double* a, const double* b, int count) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int m = 0;
    for (; m + 4 <= count; m += 4) {
        s0 += a[m] * b[m];
        s1 += a[m + 1] * b[m + 1];
        s2 += a[m + 2] * b[m + 2];
        s3 += a[m + 3] * b[m + 3];
    }
    for (; m < count; ++m) s0 += a[m] * b[m];
    return (s0 + s1) + (s2 + s3);
}

}  // namespace

// Works row by row. For A = [4 2; 2 3], the values 4, 3, 2 with rowPtr 0, 1, 3 become 4, 2, 0.5,
// since L[1][0] = 2 / 4 and D[1] = 3 - 2 * 0.5. Row 0 must hold just its diagonal, and no row may
// reach left of column 0.
int profileFactor(double* values, int n, const int* rowPtr) {
    for (int i = 0; i < n; ++i) {
        const int off = rowPtr[i + 1] - rowPtr[i] - 1;
        const int f = i - off;
        double* row = values + rowPtr[i];  // row[d] = A[i][i - d]
        // While this loop runs, row holds L times D and only the earlier rows hold plain L;
        // dividing by D sooner would spoil the products. Column f needs no update, as the row
        // stores nothing to its left.
        for (int c = f + 1; c < i; ++c) {
            const int offC = rowPtr[c + 1] - rowPtr[c] - 1;
            // The product covers only columns stored in both rows: c - f of them in row i, offC in
            // row c.
            const int a = std::min(c - f, offC);
            const double* rowC = values + rowPtr[c];
            // sum over m = 1..a of row[i - c + m] * rowC[m]
            const double sum = dot(row + (i - c) + 1, rowC + 1, a);
            row[i - c] -= sum;
        }
        double sum = 0.0;
        for (int d = 1; d <= off; ++d) {
            const double g = row[d];
            const double l = g / values[rowPtr[i - d]];
            row[d] = l;
            sum += g * l;
        }
        row[0] -= sum;
        if (row[0] < 0.0) {
            // The stiffness matrix is positive definite: a negative pivot means a broken system,
            // and going on would hand back a wrong field.
            std::fputs("Error in Posiveness!\n", stderr);
            return -1;
        }
        if (std::fabs(row[0]) <= 1e-20) return -1;
    }
    return 0;
}

void profileSolve(double* x, int n, const int* rowPtr, const double* values) {
    for (int i = 0; i < n; ++i) {
        const int off = rowPtr[i + 1] - rowPtr[i] - 1;
        const double* row = values + rowPtr[i];
        double sum = 0.0;
        for (int d = 1; d <= off; ++d) sum += row[d] * x[i - d];
        x[i] -= sum;
    }
    for (int i = 0; i < n; ++i) x[i] /= values[rowPtr[i]];
    // Rows of L serve as columns of its transpose: x[i] is final when reached, because the later
    // rows have already subtracted their share. In the example of profileFactor, a right-hand side
    // 6, 5 becomes 6, 2 after the forward pass, 1.5, 1 after the division and 1, 1 here.
    for (int i = n - 1; i >= 1; --i) {
        const int off = rowPtr[i + 1] - rowPtr[i] - 1;
        const double* row = values + rowPtr[i];
        for (int d = 1; d <= off; ++d) x[i - d] -= row[d] * x[i];
    }
}

namespace {

// Work arrays of the ordering, zero-based nodes.
struct RcmWork {
    const std::vector<int>& xadj;
    const std::vector<int>& adj;
    std::vector<char> mask;  // 1 while unplaced
    std::vector<int> xls, ls, deg;

    int begin(int node) const { return xadj[node] - 1; }
    int end(int node) const { return xadj[node + 1] - 1; }

    // Rooted level structure over unplaced nodes; returns the number of levels.
    int rootLevels(int root) {
        ls.clear();
        xls.clear();
        mask[root] = 0;
        ls.push_back(root);
        size_t levelBegin = 0;
        while (levelBegin < ls.size()) {
            const size_t levelEnd = ls.size();
            xls.push_back(static_cast<int>(levelBegin));
            for (size_t i = levelBegin; i < levelEnd; ++i)
                for (int j = begin(ls[i]); j < end(ls[i]); ++j) {
                    const int nbr = adj[j] - 1;
                    if (!mask[nbr]) continue;
                    mask[nbr] = 0;
                    ls.push_back(nbr);
                }
            levelBegin = levelEnd;
        }
        xls.push_back(static_cast<int>(ls.size()));
        // Restores the mask, so the search can run again from another root in the same component.
        for (int node : ls) mask[node] = 1;
        return static_cast<int>(xls.size()) - 1;
    }

    int unplacedDegree(int node) const {
        int d = 0;
        for (int j = begin(node); j < end(node); ++j) d += mask[adj[j] - 1] ? 1 : 0;
        return d;
    }

    int findRoot(int root) {
        int levels = rootLevels(root);
        const int size = xls[levels];
        if (levels == 1 || levels == size) return root;
        // Each round restarts from the lowest-degree node of the last level and goes on only if
        // that gives more levels, so the loop ends. For a path 0-1-2 started at 1, the levels are
        // {1} and {0, 2}; node 0 then gives three levels and is returned.
        while (xls[levels] - xls[levels - 1] > 1) {
            int minDeg = size;
            int best = ls[xls[levels - 1]];
            for (int j = xls[levels - 1]; j < xls[levels]; ++j) {
                const int d = unplacedDegree(ls[j]);
                if (d < minDeg) {
                    minDeg = d;
                    best = ls[j];
                }
            }
            root = best;
            const int next = rootLevels(root);
            if (next <= levels) return root;
            levels = next;
            if (levels >= size) return root;
        }
        return root;
    }

    // Numbers the component of root into out; returns its size.
    int number(int root, int* out) {
        rootLevels(root);  // component = ls
        // Degrees are taken before any node is placed; placing clears mask entries and would lower
        // them midway.
        for (int node : ls) deg[node] = unplacedDegree(node);
        const int size = static_cast<int>(ls.size());
        mask[root] = 0;
        out[0] = root;
        int placed = 1;
        int levelEnd = 0;
        while (true) {
            const int levelBegin = levelEnd;
            levelEnd = placed;
            for (int i = levelBegin; i < levelEnd; ++i) {
                const int node = out[i];
                const int first = placed;
                for (int j = begin(node); j < end(node); ++j) {
                    const int nbr = adj[j] - 1;
                    if (!mask[nbr]) continue;
                    mask[nbr] = 0;
                    out[placed++] = nbr;
                }
                // Insertion sort of the neighbours just appended, lowest degree first; equal
                // degrees keep their adjacency order.
                for (int k = first + 1; k < placed; ++k) {
                    const int v = out[k];
                    int l = k - 1;
                    while (l >= first && deg[out[l]] > deg[v]) {
                        out[l + 1] = out[l];
                        --l;
                    }
                    out[l + 1] = v;
                }
            }
            if (placed <= levelEnd) break;
        }
        std::reverse(out, out + size);
        return size;
    }
};

}  // namespace

int rcmOrdering(const std::vector<int>& xadj, const std::vector<int>& adjncy,
                std::vector<int>& order) {
    const int n = xadj.empty() ? 0 : static_cast<int>(xadj.size()) - 1;
    try {
        RcmWork w{xadj, adjncy, std::vector<char>(n, 1), {}, {}, std::vector<int>(n, 0)};
        w.xls.reserve(n + 1);
        w.ls.reserve(n);
        order.assign(n, 0);
        int placed = 0;
        for (int i = 0; i < n; ++i) {
            if (!w.mask[i]) continue;
            const int root = w.findRoot(i);
            placed += w.number(root, order.data() + placed);
        }
    } catch (const std::bad_alloc&) {
        return kOrderingAlloc;
    }
    return 0;
}
