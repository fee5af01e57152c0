/*
 * Checks the dense direct and iterative solvers and the size guard for their matrices. Seeded
 * random systems go both to the solver under test and to LAPACK, and the two answers are compared
 * entry by entry. Small hand-made inputs reach the other outcomes: a row swap, a zero pivot,
 * non-finite values and a refused size. The tests share no state, so their order does not matter.
 */
#include "CubeLinearSolvers.h"

#include <gtest/gtest.h>
#include <lapacke.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// A nonsymmetric, well-conditioned matrix like the boundary-element systems: strong diagonal.
std::vector<double> randomSystem(int n, unsigned seed, std::vector<double>& b) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> a(static_cast<size_t>(n) * n);
    // For n = 60 the diagonal is at least 2 - 1 - 1/60 = 59/60, while the 59 other entries of a
    // row sum to at most 59/60 in size.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) a[r * n + c] = u(gen) / n + (r == c ? 2.0 + u(gen) : 0.0);
    b.resize(n);
    for (double& v : b) v = u(gen);
    return a;
}

// Takes both arrays by value because dgesv overwrites the matrix with its factors and b with the
// solution; the caller's system stays intact for the solver under test.
std::vector<double> lapackSolve(std::vector<double> a, std::vector<double> b, int n) {
    std::vector<lapack_int> pivots(n);
    EXPECT_EQ(LAPACKE_dgesv(LAPACK_ROW_MAJOR, n, 1, a.data(), n, pivots.data(), b.data(), 1), 0);
    return b;
}

TEST(CubeLinearSolvers, GaussJordanMatchesLapack) {
    for (int n : {1, 7, 60}) {
        std::vector<double> b;
        std::vector<double> a = randomSystem(n, 11u + n, b);
        const std::vector<double> expected = lapackSolve(a, b, n);
        std::vector<double> x(n);
        ASSERT_EQ(gaussJordanSolve(a.data(), b.data(), x.data(), n), kCubeOk);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], expected[i], 1e-12) << "n " << n;
    }
}

TEST(CubeLinearSolvers, GaussJordanPivotsPastZeroDiagonal) {
    // [0 1; 1 0] x = [2; 3] needs a row swap: x = (3, 2).
    double a[] = {0, 1, 1, 0}, b[] = {2, 3}, x[2];
    ASSERT_EQ(gaussJordanSolve(a, b, x, 2), kCubeOk);
    EXPECT_DOUBLE_EQ(x[0], 3);
    EXPECT_DOUBLE_EQ(x[1], 2);
}

TEST(CubeLinearSolvers, GaussJordanReportsSingularAndNonFinite) {
    double singular[] = {1, 2, 2, 4}, b1[] = {1, 1}, x[2] = {-7, -7};
    EXPECT_EQ(gaussJordanSolve(singular, b1, x, 2), kCubeZeroPivot);
    double nan[] = {1, 0, 0, std::nan("")}, b2[] = {1, 1};
    EXPECT_EQ(gaussJordanSolve(nan, b2, x, 2), kCubeNonFinite);
    // Every input is finite and the pivot is not zero, but 1e300 / 1e-300 = 1e600 exceeds the
    // range of a double, so the solution itself must be checked.
    double huge[] = {1e-300, 0, 0, 1}, b3[] = {1e300, 1};
    EXPECT_EQ(gaussJordanSolve(huge, b3, x, 2), kCubeNonFinite);
}

TEST(CubeLinearSolvers, GmresMatchesLapackWithAndWithoutPreconditioner) {
    const int n = 80;
    std::vector<double> b;
    const std::vector<double> a = randomSystem(n, 5u, b);
    const std::vector<double> expected = lapackSolve(a, b, n);
    // Jacobi as the right preconditioner; the answer must not depend on it.
    std::vector<double> jacobi(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) jacobi[i * n + i] = 1.0 / a[i * n + i];
    for (const double* p :
         {static_cast<const double*>(nullptr), static_cast<const double*>(jacobi.data())}) {
        std::vector<double> x(n, 0.0);
        int iterations = 0;
        ASSERT_EQ(gmresSolve(a.data(), p, b.data(), x.data(), n, n, 1e-10, &iterations), kCubeOk);
        EXPECT_GT(iterations, 0);
        // Fewer than n steps shows that the tolerance ended the run, not the limit n.
        EXPECT_LT(iterations, n);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], expected[i], 1e-8);
    }
}

TEST(CubeLinearSolvers, GmresStopsAtKmaxAndOnZeroRightHandSide) {
    const int n = 40;
    std::vector<double> b;
    const std::vector<double> a = randomSystem(n, 9u, b);
    std::vector<double> x(n, 0.0);
    int iterations = 0;
    // The tolerance is too tight for three steps, so the limit ends the run; that still counts as
    // kCubeOk.
    ASSERT_EQ(gmresSolve(a.data(), nullptr, b.data(), x.data(), n, 3, 1e-14, &iterations), kCubeOk);
    EXPECT_EQ(iterations, 3);
    std::vector<double> zero(n, 0.0), y(n, 1.0);
    std::fill(y.begin(), y.end(), 0.0);
    ASSERT_EQ(gmresSolve(a.data(), nullptr, zero.data(), y.data(), n, n, 1e-6, &iterations),
              kCubeOk);
    EXPECT_EQ(iterations, 0);
    for (double v : y) EXPECT_EQ(v, 0.0);
}

TEST(CubeLinearSolvers, MatrixSizeOverflowIsRefused) {
    EXPECT_EQ(cubeMatrixBytes(10, 5), 10u * 10u * 5u * sizeof(double));
    // (2^31 - 1)^2 * 5 * 8 is about 1.8e20 bytes, above the 1.8e19 a 64-bit size_t holds; 0 means
    // refused.
    EXPECT_EQ(cubeMatrixBytes(std::numeric_limits<int>::max(), 5), 0u);
    // Squaring would turn -1 into a plausible 1, so the sign needs its own check.
    EXPECT_EQ(cubeMatrixBytes(-1, 1), 0u);
    // The solver refuses the size before touching the (absent) matrix.
    double dummy = 0;
    EXPECT_EQ(
        gmresSolve(&dummy, nullptr, &dummy, &dummy, std::numeric_limits<int>::max(), 10, 1e-3),
        kCubeTooLarge);
}

}  // namespace
