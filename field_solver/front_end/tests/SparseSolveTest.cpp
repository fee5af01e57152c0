/*
 * Checks the sparse symmetric solver against a dense inverse and the complex FFT against a
 * directly summed DFT. Tridiagonal builds a small system in 1-based upper-triangle form, which
 * both the phase-driven sparseSymSolve and the SparseCholesky class read. The phases share state
 * between calls: 0 prepares, 1 solves and 2 releases, so their order matters within a test and
 * across tests.
 */
#include "ComplexFft.h"
#include "DenseMatrix.h"
#include "SparseCholesky.h"
#include "SparseSymSolve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Tridiagonal SPD matrix of order n with diagonal d and off-diagonal -1, upper triangle by rows,
// 1-based.
struct Tridiagonal {
    std::vector<int> rowIndex, columns;
    std::vector<double> values, rhs;
    SparseSystem system{};

    // For n = 3 and d = 4 this gives rowIndex 1, 3, 5, 6, columns 1, 2, 2, 3, 3, values 4, -1, 5,
    // -1, 6 and rhs 1, 2, 3.
    Tridiagonal(int n, double d) {
        for (int r = 0; r < n; ++r) {
            rowIndex.push_back(static_cast<int>(columns.size()) + 1);
            columns.push_back(r + 1);
            values.push_back(d + r);
            if (r + 1 < n) {
                columns.push_back(r + 2);
                values.push_back(-1.0);
            }
            rhs.push_back(1.0 + r);
        }
        rowIndex.push_back(static_cast<int>(columns.size()) + 1);
        // The system points into this object's own vectors, so they must not grow afterwards, and
        // a copied Tridiagonal would still point at the first one's data.
        system = SparseSystem{n, 1, static_cast<int>(columns.size()), rowIndex.data(),
                              columns.data(), values.data(), rhs.data()};
    }

    // Reference: full matrix through the dense symmetric inverse.
    std::vector<double> denseSolve() const {
        const int n = system.order;
        RealMatrix* a = rmatNew(n, n);
        for (int i = 0; i < n * n; ++i) a->data[i] = 0;
        for (int r = 0; r < n; ++r)
            for (int k = rowIndex[r] - 1; k < rowIndex[r + 1] - 1; ++k) {
                // Only the upper triangle is stored, so each entry is mirrored; on the diagonal
                // both calls write the same cell.
                rmatSet(a, r, columns[k] - 1, values[k]);
                rmatSet(a, columns[k] - 1, r, values[k]);
            }
        EXPECT_EQ(rmatSymInvert(a, 1), 0);
        std::vector<double> x(n, 0.0);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) x[r] += rmatGet(a, r, c) * rhs[c];
        matFree(a);
        return x;
    }
};

void expectRelativelyClose(const std::vector<double>& x, const std::vector<double>& ref) {
    double num = 0, den = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        num += (x[i] - ref[i]) * (x[i] - ref[i]);
        den += ref[i] * ref[i];
    }
    EXPECT_LT(std::sqrt(num / den), 1e-12);
}

TEST(SparseSymSolveTest, MatchesDenseSolveAndReusesTheAnalysis) {
    Tridiagonal t(6, 4.0);
    std::vector<double> x(6);
    ASSERT_EQ(sparseSymSolve(&t.system, nullptr, 0), 1);
    ASSERT_EQ(sparseSymSolve(&t.system, x.data(), 1), 1);
    expectRelativelyClose(x, t.denseSolve());
    EXPECT_EQ(sparseSymAnalysisCount(), 1);

    // Tripling the diagonal and halving the rest keeps the matrix positive definite. The analysis
    // count must stay at 1, because the pattern has not changed.
    for (double& v : t.values) v = v > 0 ? v * 3.0 : v * 0.5;  // same pattern, new values
    ASSERT_EQ(sparseSymSolve(&t.system, nullptr, 0), 1);
    ASSERT_EQ(sparseSymSolve(&t.system, x.data(), 1), 1);
    expectRelativelyClose(x, t.denseSolve());
    EXPECT_EQ(sparseSymAnalysisCount(), 1);

    EXPECT_EQ(sparseSymSolve(&t.system, x.data(), 2), 1);
    EXPECT_EQ(sparseSymAnalysisCount(), 0);
}

TEST(SparseSymSolveTest, UnknownPhaseTouchesNothing) {
    std::vector<double> x = {7.0};
    EXPECT_EQ(sparseSymSolve(nullptr, x.data(), 5), 1);
    EXPECT_EQ(x[0], 7.0);
    // Holds only while no earlier phase 0 is still live, so the phase 2 call that ends the test
    // before this one matters here.
    EXPECT_EQ(sparseSymSolve(nullptr, x.data(), 1), 0);  // no handle yet
}

TEST(SparseCholeskyTest, NotPositiveDefiniteFailsFactorisation) {
    Tridiagonal t(3, 0.5);
    t.values[0] = -1.0;
    SparseCholesky solver;
    // Analysis looks at the pattern alone and succeeds; the negative first pivot shows up in
    // factorise, after which solve must refuse too.
    ASSERT_TRUE(solver.analyse(3, t.rowIndex.data(), t.columns.data(), t.system.nonZeros));
    EXPECT_FALSE(solver.factorise(t.values.data()));
    std::vector<double> x(3);
    EXPECT_FALSE(solver.solve(t.rhs.data(), 1, x.data()));
}

TEST(SparseCholeskyTest, RejectsAPatternOutsideTheOrder) {
    // Row 2 names column 5 in a matrix of order 2.
    std::vector<int> rowIndex = {1, 2, 3}, columns = {1, 5};
    SparseCholesky solver;
    EXPECT_FALSE(solver.analyse(2, rowIndex.data(), columns.data(), 2));
}

TEST(ComplexFftTest, ForwardMatchesAPlainDft) {
    const int n = 8;
    std::vector<ComplexScalar> data(n), ref(n);
    for (int i = 0; i < n; ++i) data[i] = cMake(std::cos(0.3 * i), 0.1 * i);
    const double pi = 3.141592653589793;
    for (int k = 0; k < n; ++k) {
        ComplexScalar s = cMake(0, 0);
        for (int j = 0; j < n; ++j)
            s = cAdd(s, cMul(data[j], cMake(std::cos(-2 * pi * k * j / n), std::sin(-2 * pi * k * j / n))));
        ref[k] = s;
    }
    ComplexFft fft(n);
    ASSERT_TRUE(fft.forward(data.data()));
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(data[k].re, ref[k].re, 1e-12);
        EXPECT_NEAR(data[k].im, ref[k].im, 1e-12);
    }
    ASSERT_TRUE(fft.backward(data.data()));
    // Backward does not divide by n, so the round trip returns n times the input; element 3 began
    // as cos(0.3 * 3).
    EXPECT_NEAR(data[3].re / n, std::cos(0.9), 1e-12);
}

}  // namespace
