// The filament impedance matrix and its reduction to the loop impedance of the signal groups.
#include "DenseMatrix.h"
#include "QstFixture.h"
#include "QstImpedance.h"
#include "QstTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct MatrixFree {
    void operator()(ComplexMatrix* m) const { matFree(m); }
};
using MatrixPtr = std::unique_ptr<ComplexMatrix, MatrixFree>;

// Zp (before inversion) and Zs of the run's volume geometry at f.
struct Impedances {
    MatrixPtr zp, zs;
    QstGeometry g;
};
Impedances impedances(double f) {
    Impedances out;
    qstInitGeometry(out.g);
    QstBox box;
    ComplexMatrix* zp = nullptr;
    EXPECT_EQ(qstBuildGeometry(&zp, f, out.g, box, qstRunInputs()), 0);
    out.zp.reset(cmatNew(zp->rows, zp->cols));
    cmatCopy(out.zp.get(), zp);
    ComplexMatrix* zs = nullptr;
    EXPECT_EQ(qstInvertZp(zp, out.g, &zs), 0);
    matFree(zp);
    out.zs.reset(zs);
    return out;
}

TEST(QstImpedanceTest, OneFilamentIsItsResistanceAndSelfInductance) {
    QstRun run;
    run.rectangle(1, 0, 0, 1e-3, 1e-3);
    run.rectangle(0, 3e-3, 0, 1e-3, 1e-3);
    const double f = 1e3;
    const Impedances z = impedances(f);
    ASSERT_EQ(z.g.polygonCount, 2);
    // 1 mm square: R = 1 / (sigma A); X = -omega mu0/4pi (ln s^2 + mean ln r^2 of the unit
    // square, -1.6101734439), the square's self partial inductance times omega.
    const double omega = 2 * M_PI * f;
    const ComplexScalar self = cmatGet(z.zp.get(), 0, 0);
    EXPECT_NEAR(self.re, 1 / (kCopper * 1e-6), 1e-12 / (kCopper * 1e-6));
    EXPECT_NEAR(self.im, -omega * 1e-7 * (std::log(1e-6) - 1.6101734439001745),
                1e-9 * std::fabs(self.im));
    // Two filaments: Zs = Zp_aa + Zp_bb - 2 Zp_ab.
    const ComplexScalar ab = cmatGet(z.zp.get(), 0, 1), bb = cmatGet(z.zp.get(), 1, 1);
    const ComplexScalar zs = cmatGet(z.zs.get(), 0, 0);
    EXPECT_NEAR(zs.re, self.re + bb.re - 2 * ab.re, 1e-12 * zs.re);
    EXPECT_NEAR(zs.im, self.im + bb.im - 2 * ab.im, 1e-10 * std::fabs(zs.im));
    EXPECT_EQ(ab.re, 0);
}

TEST(QstImpedanceTest, GeometryScaleLeavesTheLoopImpedanceUnchanged) {
    // Three 0.1 mm squares, two signals over a return, each cut into rings and a core.
    QstRun run;
    run.rectangle(1, 0, 0, 0.1e-3, 0.1e-3);
    run.rectangle(2, 0.2e-3, 0, 0.1e-3, 0.1e-3);
    run.rectangle(0, 0.1e-3, -0.2e-3, 0.1e-3, 0.1e-3);
    const double f = 5e7;
    const Impedances plain = impedances(f);
    // At 50 MHz (skin depth 9.35 um) the squares are cut alike, each into rings of pieces.
    ASSERT_EQ(plain.g.entryCount(), 3);
    for (const QstConductorEntry& e : plain.g.entries) {
        EXPECT_EQ(e.polygons.size(), plain.g.entries[0].polygons.size());
        EXPECT_GT(e.polygons.size(), 4u * 2 * 3);
    }
    // The natural scale is the conductors' extent, 0.3 mm; the result keeps every digit but
    // the last few of its largest element.
    for (const char* scale : {"2e-3", "5e-5", "1"}) {
        ScopedEnv env("ORLA_QST_GEOM_SCALE", scale);
        const Impedances scaled = impedances(f);
        double size = 0;
        for (int k = 0; k < 4; ++k)
            size = std::max(size, std::hypot(plain.zs->data[k].re, plain.zs->data[k].im));
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(scaled.zs->data[k].re, plain.zs->data[k].re, 1e-12 * size) << scale;
            EXPECT_NEAR(scaled.zs->data[k].im, plain.zs->data[k].im, 1e-12 * size) << scale;
        }
    }
}

TEST(QstImpedanceTest, ReductionSumsByGroupWithGroupZeroAsReturn) {
    // Admittance of three filaments, groups 1, 2 and 0: hand-made so W is known.
    QstGeometry g;
    for (int group : {1, 2, 0}) {
        QstConductorEntry e;
        e.group = group;
        e.polygons.resize(1);
        qstRegisterEntry(g, e);
    }
    MatrixPtr zp(cmatNew(3, 3));
    const double z[3][3] = {{4, 1, 1}, {1, 5, 2}, {1, 2, 6}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cmatSet(zp.get(), i, j, z[i][j], 0.5 * z[i][j]);
    ComplexMatrix* zs = nullptr;
    ASSERT_EQ(qstInvertZp(zp.get(), g, &zs), 0);
    MatrixPtr zsOwned(zs);
    // One filament per group: W = Zp with the rows in group order 0, 1, 2.
    const int order[3] = {2, 0, 1};
    auto w = [&](int a, int b) { return z[order[a]][order[b]]; };
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const double expected = w(0, 0) + w(i + 1, j + 1) - w(i + 1, 0) - w(0, j + 1);
            EXPECT_NEAR(cmatGet(zs, i, j).re, expected, 1e-12);
            EXPECT_NEAR(cmatGet(zs, i, j).im, 0.5 * expected, 1e-12);
        }
}

TEST(QstImpedanceTest, NoReturnGroupLeavesASingularGroupMatrix) {
    QstRun run;
    run.rectangle(1, 0, 0, 1e-3, 1e-3);
    run.rectangle(1, 3e-3, 0, 1e-3, 1e-3);
    QstGeometry g;
    qstInitGeometry(g);
    QstBox box;
    ComplexMatrix* zp = nullptr;
    ASSERT_EQ(qstBuildGeometry(&zp, 1e3, g, box, qstRunInputs()), 0);
    MatrixPtr owned(zp);
    ComplexMatrix* zs = nullptr;
    EXPECT_GT(qstInvertZp(zp, g, &zs), 0);  // the solver's pivot number
    EXPECT_EQ(zs, nullptr);
}

TEST(QstImpedanceTest, AsymmetryReportNamesTheLargestPair) {
    MatrixPtr m(cmatNew(3, 3));
    cmatZero(m.get());
    cmatSet(m.get(), 1, 0, 1, 0);  // |1 - 0|^2 = 1
    cmatSet(m.get(), 2, 0, 0, 3);  // |3i|^2 = 9
    cmatSet(m.get(), 0, 2, 0, 1);  // now |2i|^2 = 4
    testing::internal::CaptureStderr();
    qstAsymmetryCheck(m.get(), "T");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "QST> Asymmetry in T = 5 Biggest @(2,0) Size=3\n");
}

}  // namespace
