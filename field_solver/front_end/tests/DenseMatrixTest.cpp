/*
 * Checks the dense matrix and complex number routines against results found another way: inverses
 * worked out by hand, a plain triple loop, and the definition of an eigenpair. complexFrom builds
 * small matrices, and expectNear compares a result entry by entry with its reference. cmatInvert
 * writes the inverse over its argument, so tests that need the input afterwards copy it first.
 * Smart pointers with matFree in their deleters release the matrices even when an ASSERT leaves a
 * test early.
 */
#include "DenseMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

extern "C" void openblas_set_num_threads(int);
extern "C" int openblas_get_num_threads();

namespace {

struct CmatDeleter {
    void operator()(ComplexMatrix* m) const { matFree(m); }
};
struct RmatDeleter {
    void operator()(RealMatrix* m) const { matFree(m); }
};
using Cmat = std::unique_ptr<ComplexMatrix, CmatDeleter>;
using Rmat = std::unique_ptr<RealMatrix, RmatDeleter>;

// Values go in row by row, and there must be n * n of them: more would be written past the end of
// data.
Cmat complexFrom(int n, std::initializer_list<ComplexScalar> values) {
    Cmat m(cmatNew(n, n));
    int k = 0;
    for (ComplexScalar v : values) m->data[k++] = v;
    return m;
}

// Plain triple loop: the independent reference for the library products.
Cmat plainProduct(const ComplexMatrix* a, const ComplexMatrix* b) {
    Cmat p(cmatNew(a->rows, b->cols));
    for (int r = 0; r < a->rows; ++r)
        for (int c = 0; c < b->cols; ++c) {
            ComplexScalar s = cMake(0, 0);
            for (int k = 0; k < a->cols; ++k) s = cAdd(s, cMul(cmatGet(a, r, k), cmatGet(b, k, c)));
            cmatSet(p.get(), r, c, s.re, s.im);
        }
    return p;
}

// b needs at least the size of a, as only a's is read. The number shown on failure is the flat
// index, row * cols + column.
void expectNear(const ComplexMatrix* a, const ComplexMatrix* b, double tol) {
    for (int i = 0; i < a->rows * a->cols; ++i) {
        EXPECT_NEAR(a->data[i].re, b->data[i].re, tol) << i;
        EXPECT_NEAR(a->data[i].im, b->data[i].im, tol) << i;
    }
}

// The determinant is 1*4 - 2*3 = -2, so the inverse is [[4, -2], [-3, 1]] / -2. The 1 and 1.5 off
// the diagonal would swap places if rows and columns were mixed up.
TEST(CmatInvertTest, InvertsRowMajorTwoByTwo) {
    Cmat a = complexFrom(2, {{1, 0}, {2, 0}, {3, 0}, {4, 0}});
    ASSERT_EQ(cmatInvert(a.get()), 0);
    Cmat expected = complexFrom(2, {{-2, 0}, {1, 0}, {1.5, 0}, {-0.5, 0}});
    expectNear(a.get(), expected.get(), 1e-14);
}

TEST(CmatInvertTest, ComplexNonSymmetricTimesOriginalIsIdentity) {
    Cmat a = complexFrom(3, {{2, 1}, {0, -1}, {1, 0}, {3, 0}, {1, 2}, {0, 0}, {0, 1}, {1, 1}, {4, -2}});
    Cmat original(cmatNew(3, 3));
    cmatCopy(original.get(), a.get());
    ASSERT_EQ(cmatInvert(a.get()), 0);
    Cmat product = plainProduct(original.get(), a.get());
    Cmat identity = complexFrom(3, {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}});
    expectNear(product.get(), identity.get(), 1e-13);
}

// The inverse runs on fewer math threads than the run has, and gives the run's count back.
TEST(CmatInvertTest, LargerInverseOnFewerThreadsLeavesTheCountAsItWas) {
    openblas_set_num_threads(6);
    const int threads = openblas_get_num_threads();
    const int n = 300;
    Cmat a(cmatNew(n, n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            cmatSet(a.get(), r, c, r == c ? n : std::sin(r + 2.0 * c), std::cos(3.0 * r - c));
    Cmat original(cmatNew(n, n));
    cmatCopy(original.get(), a.get());
    ASSERT_EQ(cmatInvert(a.get()), 0);
    EXPECT_EQ(openblas_get_num_threads(), threads);
    Cmat product = plainProduct(original.get(), a.get());
    double worst = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const ComplexScalar p = cmatGet(product.get(), r, c);
            worst = std::max(worst, std::hypot(p.re - (r == c ? 1 : 0), p.im));
        }
    EXPECT_LT(worst, 1e-12);
}

// The second row is twice the first, so elimination meets a pivot of exactly 0.
TEST(CmatInvertTest, SingularMatrixReturnsPositiveInfo) {
    Cmat a = complexFrom(2, {{1, 0}, {2, 0}, {2, 0}, {4, 0}});
    EXPECT_GT(cmatInvert(a.get()), 0);
}

// Without mirror the entry (0, 1) keeps its input value 1; with it, the entry takes the -1/11
// found below the diagonal.
TEST(RmatSymInvertTest, LowerTriangleHoldsTheInverseWithoutMirror) {
    struct Case {
        int mirror;
        double upperRight;  // (0, 1) afterwards
    };
    // inv([[4,1],[1,3]]) = [[3,-1],[-1,4]] / 11
    for (const Case& c : {Case{0, 1.0}, Case{1, -1.0 / 11}}) {
        Rmat a(rmatNew(2, 2));
        a->data[0] = 4;
        a->data[1] = 1;
        a->data[2] = 1;
        a->data[3] = 3;
        ASSERT_EQ(rmatSymInvert(a.get(), c.mirror), 0);
        EXPECT_NEAR(rmatGet(a.get(), 1, 0), -1.0 / 11, 1e-15);
        EXPECT_NEAR(rmatGet(a.get(), 0, 0), 3.0 / 11, 1e-15);
        EXPECT_NEAR(rmatGet(a.get(), 1, 1), 4.0 / 11, 1e-15);
        EXPECT_NEAR(rmatGet(a.get(), 0, 1), c.upperRight, 1e-15);
    }
}

TEST(CmatMultiplyTest, LibraryProductsMatchAPlainLoop) {
    Cmat a = complexFrom(3, {{1, 2}, {0, 1}, {3, -1}, {2, 0}, {1, 1}, {0, -2}, {1, 0}, {4, 1}, {2, 2}});
    Cmat b = complexFrom(3, {{0, 1}, {2, 0}, {1, 1}, {1, -1}, {0, 0}, {3, 1}, {2, 2}, {1, 0}, {0, 3}});
    Cmat p(cmatNew(3, 3));
    cmatMultiply(a.get(), b.get(), p.get());
    expectNear(p.get(), plainProduct(a.get(), b.get()).get(), 1e-13);

    // cmatSymMultiply is tried with a symmetric left factor, so a is changed first and the
    // reference is computed again from the changed a.
    cmatSymmetrize(a.get());
    cmatSymMultiply(a.get(), b.get(), p.get());
    expectNear(p.get(), plainProduct(a.get(), b.get()).get(), 1e-13);
}

TEST(CmatEigenTest, EigenpairsSatisfyTheDefinition) {
    Cmat a = complexFrom(2, {{2, 0}, {1, 0}, {1, 0}, {2, 0}});
    Cmat original(cmatNew(2, 2));
    cmatCopy(original.get(), a.get());
    Cmat values(cmatNew(2, 2)), vectors(cmatNew(2, 2));
    cmatZero(values.get());
    ASSERT_EQ(cmatEigen(a.get(), values.get(), vectors.get()), 0);
    // A v = lambda v for each column v of the row-major vectors.
    for (int k = 0; k < 2; ++k) {
        const ComplexScalar lambda = cmatGet(values.get(), k, k);
        for (int r = 0; r < 2; ++r) {
            ComplexScalar av = cMake(0, 0);
            for (int c = 0; c < 2; ++c)
                av = cAdd(av, cMul(cmatGet(original.get(), r, c), cmatGet(vectors.get(), c, k)));
            const ComplexScalar lv = cMul(lambda, cmatGet(vectors.get(), r, k));
            EXPECT_NEAR(av.re, lv.re, 1e-13);
            EXPECT_NEAR(av.im, lv.im, 1e-13);
        }
    }
    // A zero vector would pass the loop with any lambda, so the sum is also held against the
    // trace, 2 + 2 = 4, from the eigenvalues 1 and 3.
    EXPECT_NEAR(cmatGet(values.get(), 0, 0).re + cmatGet(values.get(), 1, 1).re, 4.0, 1e-13);
}

// -0.0 equals 0.0 in a comparison, so only its sign bit tells the two sides of the negative real
// axis apart: the roots are 2i and -2i.
TEST(ComplexScalarTest, SqrtTakesTheRootWithNonNegativeRealPart) {
    const ComplexScalar a = cSqrt(cMake(-4, 0.0));
    const ComplexScalar b = cSqrt(cMake(-4, -0.0));
    EXPECT_NEAR(a.re, 0, 1e-15);
    EXPECT_NEAR(a.im, 2, 1e-15);
    EXPECT_NEAR(b.re, 0, 1e-15);
    EXPECT_NEAR(b.im, -2, 1e-15);
}

// cosh(800) overflows a double; with the clamp on, the real part is cut to 300. The setting
// outlasts the call, so it is switched off before the second check.
TEST(ComplexScalarTest, HyperbolicClampLimitsTheExponent) {
    setHyperbolicClamp(1);
    EXPECT_DOUBLE_EQ(cCosh(cMake(800, 0)).re, std::cosh(300.0));
    setHyperbolicClamp(0);
    EXPECT_TRUE(std::isinf(cCosh(cMake(800, 0)).re));
    const ComplexScalar q = cDiv(cMake(1, 2), cMake(3, 4));  // (11 + 2i) / 25
    EXPECT_DOUBLE_EQ(q.re, 11.0 / 25);
    EXPECT_DOUBLE_EQ(q.im, 2.0 / 25);
}

// Unlike atan2, which gives 3 pi / 4 for (1, -1), the result stays within -pi/2 to pi/2; with a
// second argument of 0, the sign of the first picks the end.
TEST(AtanHalfPlaneTest, EqualsAtanOfTheRatio) {
    const double pi = 3.141592653589793;
    EXPECT_NEAR(atanHalfPlane(1, -1), -pi / 4, 1e-15);
    EXPECT_NEAR(atanHalfPlane(-1, -1), pi / 4, 1e-15);
    EXPECT_NEAR(atanHalfPlane(2, 0), pi / 2, 1e-15);
    EXPECT_NEAR(atanHalfPlane(-2, 0), -pi / 2, 1e-15);
    EXPECT_NEAR(atanHalfPlane(-1, 3), std::atan(-1.0 / 3), 1e-15);
}

}  // namespace
