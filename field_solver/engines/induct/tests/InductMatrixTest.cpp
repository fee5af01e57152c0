#include "InductMatrix.h"
#include "InductSolver.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <cmath>

namespace {

// Mesh system of a real geometry: a row of `count` small copper bars, each its own conductor
// in partial mode, so the mesh has exactly `count` unknowns.
InductSolver rowOfBars(int count, double frequencyMHz) {
    InductProblem p;
    p.lineLength = 1e6;
    p.frequency = frequencyMHz;
    for (int k = 0; k < count; ++k) p.signalSlots.push_back({{3.0 * k, 0, 3.0 * k + 2, 2, 5.8e7}});
    InductSolver s;
    EXPECT_TRUE(inductBuildSolver(p, s).ok);
    inductAssemble(s);
    return s;
}

std::vector<InductComplex> rhsOf(int n) {
    std::vector<InductComplex> b(n);
    for (int k = 0; k < n; ++k) b[k] = InductComplex(std::cos(k), std::sin(0.3 * k));
    return b;
}

double maxRelativeDifference(const std::vector<InductComplex>& x,
                             const std::vector<InductComplex>& y) {
    double worst = 0, scale = 0;
    for (size_t k = 0; k < x.size(); ++k) {
        worst = std::max(worst, std::abs(x[k] - y[k]));
        scale = std::max(scale, std::abs(y[k]));
    }
    return worst / scale;
}

TEST(PackedInverseTest, TimesMatrixIsIdentity) {
    const InductSolver s = rowOfBars(20, 1000);
    ComplexPacked inverse;
    ASSERT_TRUE(packedInverse(s.mesh, inverse).ok);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            InductComplex sum = 0;
            for (int k = 0; k < 20; ++k) sum += s.mesh.at(i, k) * inverse.at(k, j);
            EXPECT_NEAR(std::abs(sum - InductComplex(i == j ? 1 : 0)), 0, 1e-9) << i << "," << j;
        }
}

TEST(PackedInverseTest, ZeroPivotIsReported) {
    ComplexPacked a(3);
    a.at(0, 0) = 1;
    a.at(1, 0) = 1;
    a.at(1, 1) = 1;  // row 1 equals row 0 in the leading block: pivot 0
    a.at(2, 2) = 1;
    ComplexPacked inverse;
    const InductStatus st = packedInverse(a, inverse);
    EXPECT_FALSE(st.ok);
    EXPECT_NE(st.message.find("Zero pivot at row 1"), std::string::npos);
}

}  // namespace

// The system held in full storage for LAPACK is the packed one cell for cell, in loop mode
// (one chain through every slot, closed by the last filament) and in partial mode, and its
// solve gives the packed factorisation's currents.
TEST(InductDenseSolveTest, FullStorageHoldsThePackedSystemAndSolvesAlike) {
    for (const bool loop : {false, true}) {
        InductProblem p;
        p.frequency = 3000;
        p.loopMode = loop;
        p.signalSlots = {{{0, 0, 40, 10, 5.8e7}}, {{60, 0, 100, 10, 5.8e7}}};
        p.returnSlots = {{{-20, -30, 120, -20, 5.8e7}}};
        InductSolver s;
        ASSERT_TRUE(inductBuildSolver(p, s).ok);
        for (InductSlot& slot : s.slots)
            for (InductBar& bar : slot.bars) inductSkinGrid(bar, inductSkinDepth(5.8e7, 3000));
        inductAssemble(s, false);
        const ComplexPacked packed = s.mesh;
        inductAssemble(s, true);
        ASSERT_EQ(s.mesh.n, packed.n) << loop;
        ASSERT_GT(packed.n, 100) << loop;
        ASSERT_EQ(s.dense.n, static_cast<int>(s.filaments.size())) << loop;
        for (int i = 0; i < packed.n; ++i)
            for (int j = 0; j <= i; ++j)
                ASSERT_EQ(s.dense.at(i, j), packed.at(i, j)) << loop << " " << i << "," << j;
        std::vector<InductComplex> x = rhsOf(packed.n), reference = x;
        ComplexPacked factor;
        ASSERT_TRUE(packedCholesky(packed, factor).ok);
        packedCholeskySolve(factor, reference);
        ASSERT_TRUE(denseSymmetricSolve(s.dense, packed.n, x).ok);
        EXPECT_LT(maxRelativeDifference(x, reference), 1e-10) << loop;
    }
}

// The full square of a large pass holds its lower triangle only: the upper triangle's whole pages
// must take no memory (a 2700-filament pass took 118 MB where its triangle is 58 MB).
TEST(InductDenseSolveTest, FullStorageMapsLittleMoreThanTheTriangle) {
    const int n = 1500;
    ComplexDense a(n);
    for (int j = 0; j < n; ++j)
        for (int i = j; i < n; ++i) a.at(i, j) = InductComplex(i == j ? n : 1, 0.5);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = a.cells.size() * sizeof(InductComplex);
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    ASSERT_EQ(mincore(a.cells.data(), bytes, resident.data()), 0);
    size_t mapped = 0;
    for (unsigned char r : resident) mapped += r & 1;
    // The triangle's pages, and one more for each column where its lower part begins.
    const double triangle = static_cast<double>(n) * (n + 1) / 2 * sizeof(InductComplex);
    EXPECT_LE(static_cast<double>(mapped), triangle / page + n + 1);
    EXPECT_LT(static_cast<double>(mapped), 0.7 * static_cast<double>(resident.size()));
    // Copies hold the same cells.
    const ComplexDense copy = a;
    EXPECT_EQ(copy.at(n - 1, 0), a.at(n - 1, 0));
    EXPECT_EQ(copy.at(7, 7), InductComplex(n, 0.5));
}

TEST(InductDenseSolveTest, SingularSystemFails) {
    ComplexDense a(3);
    a.at(0, 0) = 1;
    a.at(1, 0) = 1;
    a.at(1, 1) = 1;
    a.at(2, 1) = 1;
    a.at(2, 2) = 1;
    a.at(2, 0) = 1;  // every row the same
    std::vector<InductComplex> x = {1, 2, 3};
    EXPECT_FALSE(denseSymmetricSolve(a, 3, x).ok);
}
