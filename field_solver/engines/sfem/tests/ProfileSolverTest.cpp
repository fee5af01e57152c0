/*
 * Checks the profile (skyline) factorisation and solve, and the RCM node ordering, on small
 * matrices and graphs built in memory. The solver tests turn a dense symmetric matrix into profile
 * storage, factorise it in place and then solve in place, so the solve reads the values the
 * factorisation has overwritten. The ordering tests build neighbour lists, convert them to the
 * one-based compressed form that rcmOrdering takes, and judge the returned order either directly
 * or by the profile it gives.
 */
#include "ProfileSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Dense symmetric matrix held in profile storage with the row lengths it needs.
struct Profile {
    int n;
    std::vector<int> rowPtr;
    std::vector<double> values;
    explicit Profile(const std::vector<std::vector<double>>& a) : n(static_cast<int>(a.size())) {
        rowPtr.push_back(0);
        for (int i = 0; i < n; ++i) {
            // Starting at the diagonal means a row with nothing to its left stores just its
            // diagonal.
            int first = i;
            for (int j = 0; j < i; ++j)
                if (a[i][j] != 0.0) {
                    first = j;
                    break;
                }
            // The diagonal comes first, then the entries leftwards to the first nonzero. Zeros in
            // between are stored too, since elimination can fill them: row 2 with entries 4, 0, 9
            // is held as 9, 0, 4.
            for (int c = i; c >= first; --c) values.push_back(a[i][c]);
            rowPtr.push_back(static_cast<int>(values.size()));
        }
    }
};

std::vector<double> multiply(const std::vector<std::vector<double>>& a,
                             const std::vector<double>& x) {
    std::vector<double> y(a.size(), 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a.size(); ++j) y[i] += a[i][j] * x[j];
    return y;
}

// Profile of a symmetric pattern under an ordering: sum of row lengths.
long profileOf(const std::vector<std::vector<int>>& adjacency, const std::vector<int>& order) {
    std::vector<int> number(order.size());
    // order[i] is the node placed at position i; this inverts it to give each node its position,
    // so order must be a permutation of 0..n-1.
    for (size_t i = 0; i < order.size(); ++i) number[order[i]] = static_cast<int>(i);
    long total = 0;
    for (size_t v = 0; v < adjacency.size(); ++v) {
        // Seeding with the node's own position makes a node whose neighbours all come later add 0,
        // not a negative length.
        int first = number[v];
        for (int w : adjacency[v]) first = std::min(first, number[w]);
        total += number[v] - first;
    }
    return total;
}

void compressedAdjacency(const std::vector<std::vector<int>>& adjacency, std::vector<int>& xadj,
                         std::vector<int>& adjncy) {
    // Offsets and node numbers are both one-based here, while the order that comes back is
    // zero-based. Lists {2}, {3}, {0, 4}, {1}, {2} give xadj 1 2 3 5 6 7 and adjncy 3 4 1 5 2 3.
    xadj.assign(1, 1);
    adjncy.clear();
    for (const std::vector<int>& row : adjacency) {
        for (int w : row) adjncy.push_back(w + 1);
        xadj.push_back(static_cast<int>(adjncy.size()) + 1);
    }
}

}  // namespace

TEST(ProfileSolver, DiagonalMatrixFactorisesToItselfAndSolvesByDivision) {
    Profile p({{2, 0, 0}, {0, 4, 0}, {0, 0, 8}});
    ASSERT_EQ(p.values.size(), 3u);
    ASSERT_EQ(profileFactor(p.values.data(), p.n, p.rowPtr.data()), 0);
    EXPECT_EQ(p.values, (std::vector<double>{2, 4, 8}));
    std::vector<double> x{2, 2, 2};
    profileSolve(x.data(), p.n, p.rowPtr.data(), p.values.data());
    // Exact comparison works because the divisors are powers of two: 2/2, 2/4 and 2/8 have no
    // rounding.
    EXPECT_EQ(x, (std::vector<double>{1, 0.5, 0.25}));
}

TEST(ProfileSolver, ZeroPivotStopsWithRowsBeforeItFactorised) {
    // Row 1 becomes 1 - 1 * 1 = 0 after elimination.
    Profile p({{1, 1, 0}, {1, 1, 0}, {0, 0, 3}});
    // The rows hold 1, 2 and 1 values, so rowPtr is 0 1 3 4: index 1 is the diagonal of row 1 and
    // index 2 its off-diagonal entry.
    ASSERT_EQ(profileFactor(p.values.data(), p.n, p.rowPtr.data()), -1);
    EXPECT_EQ(p.values[0], 1.0);  // D[0]
    EXPECT_EQ(p.values[2], 1.0);  // L[1][0] = 1
    EXPECT_EQ(p.values[1], 0.0);  // D[1]
    EXPECT_EQ(p.values[3], 3.0);  // row 2 untouched
}

TEST(ProfileSolver, NegativePivotFailsTheFactorisation) {
    // Eliminating row 0 leaves 1 - 2 * 2 = -3 as the second pivot.
    Profile p({{1, 2}, {2, 1}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(profileFactor(p.values.data(), p.n, p.rowPtr.data()), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error in Posiveness!"),
              std::string::npos);
}

TEST(ProfileSolver, VariableBandSystemMatchesTheDenseProduct) {
    // A banded SPD matrix with ragged rows: rows reach back 0..4 columns.
    const int n = 40;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) {
        const int reach = static_cast<int>(rng() % 5);
        for (int j = std::max(0, i - reach); j < i; ++j) a[i][j] = a[j][i] = u(rng);
    }
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (int j = 0; j < n; ++j) sum += std::fabs(a[i][j]);
        // The diagonal is still zero while the sum is taken, so it ends up 1 larger than the sum
        // of the other magnitudes in its row. That strict dominance makes the matrix positive
        // definite, whatever the random entries.
        a[i][i] = sum + 1.0;
    }
    std::vector<double> expected(n);
    for (double& v : expected) v = u(rng);
    // x starts as the right-hand side and is overwritten by the solution.
    std::vector<double> x = multiply(a, expected);
    Profile p(a);
    ASSERT_EQ(profileFactor(p.values.data(), n, p.rowPtr.data()), 0);
    profileSolve(x.data(), n, p.rowPtr.data(), p.values.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], expected[i], 1e-12);
}

TEST(RcmOrdering, PathInAnyOrderGetsOneOffDiagonalPerRow) {
    // Path 3 - 0 - 4 - 1 - 5 - 2 (nodes numbered out of path order).
    const std::vector<int> path{3, 0, 4, 1, 5, 2};
    std::vector<std::vector<int>> adjacency(6);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        adjacency[path[i]].push_back(path[i + 1]);
        adjacency[path[i + 1]].push_back(path[i]);
    }
    for (auto& row : adjacency) std::sort(row.begin(), row.end());
    std::vector<int> xadj, adjncy, order;
    compressedAdjacency(adjacency, xadj, adjncy);
    ASSERT_EQ(rcmOrdering(xadj, adjncy, order), 0);
    // Sorting a copy shows that every node appears exactly once, while order itself stays intact
    // for the profile check.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(profileOf(adjacency, order), 5);  // one off-diagonal in every row but the first
}

TEST(RcmOrdering, DisconnectedPartsAreNumberedInTurnEachReversed) {
    // Part A: path 0 - 2 - 4; part B: path 1 - 3. Node 0 (the first node) is in part A.
    std::vector<std::vector<int>> adjacency{{2}, {3}, {0, 4}, {1}, {2}};
    std::vector<int> xadj, adjncy, order;
    compressedAdjacency(adjacency, xadj, adjncy);
    ASSERT_EQ(rcmOrdering(xadj, adjncy, order), 0);
    // Part A is placed first from an end of its path and reversed: 4 2 0; then part B: 3 1.
    EXPECT_EQ(order, (std::vector<int>{4, 2, 0, 3, 1}));
}

TEST(RcmOrdering, GridKeepsTheProfileNearTheWidth) {
    // 10 x 10 grid numbered column-major with a random relabelling.
    const int side = 10, n = side * side;
    std::vector<int> label(n);
    for (int i = 0; i < n; ++i) label[i] = i;
    // The seed is fixed, but standard libraries may shuffle differently from it, so the checks
    // below are bounds and not an exact order.
    std::shuffle(label.begin(), label.end(), std::mt19937(3));
    std::vector<std::vector<int>> adjacency(n);
    auto link = [&](int a, int b) {
        adjacency[label[a]].push_back(label[b]);
        adjacency[label[b]].push_back(label[a]);
    };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            // Linking only to the next column and the next row enters each grid edge once; link
            // itself records both directions.
            if (c + 1 < side) link(r * side + c, r * side + c + 1);
            if (r + 1 < side) link(r * side + c, (r + 1) * side + c);
        }
    for (auto& row : adjacency) std::sort(row.begin(), row.end());
    std::vector<int> xadj, adjncy, order;
    compressedAdjacency(adjacency, xadj, adjncy);
    ASSERT_EQ(rcmOrdering(xadj, adjncy, order), 0);
    std::vector<int> identity(n);
    for (int i = 0; i < n; ++i) identity[i] = i;
    EXPECT_LT(profileOf(adjacency, order), profileOf(adjacency, identity) / 3);
    // The bound is 100 * 10 = 1000. Numbering the unshuffled grid row by row would give 90 * 10 +
    // 9 = 909.
    EXPECT_LE(profileOf(adjacency, order), static_cast<long>(n) * side);
}
