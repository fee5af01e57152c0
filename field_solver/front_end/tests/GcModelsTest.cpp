#include "LineModelTestSupport.h"

#include "GcLineModels.h"
#include "GcModels.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979;

GcModelRecord record(int version) {
    GcModelRecord r{};
    gcModelDefaults(&r);
    r.VER = version;
    r.SIGMA = 5.8e7;
    r.REFFREQ = 1e9;
    return r;
}

TEST(GcRoughness, FactorsOfTheModelVersions) {
    struct Case {
        const char* name;
        GcModelRecord r;
        double f;
        double expected;
    };
    GcModelRecord fixed = record(1);
    fixed.SRMS = 1.0;
    fixed.SRFREQ = 5e9;
    GcModelRecord smooth = record(11);
    smooth.SRMS = 0.0;
    GcModelRecord smoothMean = record(1);
    smoothMean.SRMS = 0.0;
    smoothMean.SRFREQ = -1.0;
    GcModelRecord flatPyramid = record(2);
    flatPyramid.PW = 10;
    flatPyramid.PH = 0;
    GcModelRecord pyramid = record(2);
    pyramid.PW = 10;
    pyramid.PH = 5;
    GcModelRecord rough = record(1);
    rough.SRMS = 1.0;
    const Case cases[] = {
        // a = 5.8e7 x 5.526978e-6 x (1e-6)^2 = 3.2056475e-10; 1 + (2/pi) atan(a x 5e9).
        {"FixedEvaluationFrequency", fixed, 1e8, 1.6448889510213553},
        {"FixedEvaluationFrequencyElsewhere", fixed, 3e10, 1.6448889510213553},
        {"NoRoughness", smooth, 1e10, 1.0},
        {"NoRoughnessMeanFrequency", smoothMean, 1e10, 1.0},
        {"PyramidWithoutHeight", flatPyramid, 1e10, 1.0},
        // Below the frequency where the spheres' loss overtakes the tile's, no change.
        {"PyramidAtLowFrequency", pyramid, 1e6, 1.0},
        {"UnknownVersion", record(5), 1e10, 1.0},
        // The arc-tangent law saturates at twice the smooth resistance.
        {"ArcTangentSaturates", rough, 1e14, 2 - 2 / (kPi * 3.2056475e4)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(gcModelFactor(c.f, c.r, 1e10), c.expected, 1e-9) << c.name;
}

TEST(GcRoughness, DefaultEvaluationGrowsWithFrequency) {
    GcModelRecord rough = record(1);
    rough.SRMS = 1.0;
    GcModelRecord pyramid = record(2);
    pyramid.PW = 10;
    pyramid.PH = 5;
    for (const GcModelRecord& r : {rough, pyramid}) {
        double previous = 1.0;
        for (double f : {1e9, 5e9, 1e10, 5e10}) {
            const double sf = gcModelFactor(f, r, 1e10);
            EXPECT_GT(sf, previous) << r.VER << " " << f;
            previous = sf;
        }
    }
    GcModelRecord alias = pyramid;
    alias.VER = 21;
    EXPECT_EQ(gcModelFactor(5e9, alias, 1e10), gcModelFactor(5e9, pyramid, 1e10));
}

TEST(GcRoughness, MeanFrequencyGivesTheBandAverageFactor) {
    // SRFREQ between -1.999 and 0: one factor for every f, the mean of the arc-tangent law over
    // 0..fmax (Simpson's rule as the reference).
    GcModelRecord perPoint = record(1);
    perPoint.SRMS = 1.5;
    GcModelRecord mean = perPoint;
    mean.SRFREQ = -1.0;
    const double fmax = 2e10;
    const int intervals = 20000;
    double sum = 0;
    for (int k = 0; k <= intervals; ++k) {
        const double w = (k == 0 || k == intervals) ? 1 : (k % 2 ? 4 : 2);
        sum += w * gcModelFactor(fmax * k / intervals, perPoint, fmax);
    }
    const double average = sum / (3.0 * intervals);
    EXPECT_NEAR(gcModelFactor(1e6, mean, fmax), average, 1e-9);
    EXPECT_EQ(gcModelFactor(1e6, mean, fmax), gcModelFactor(1e10, mean, fmax));
}

TEST(GcRoughness, SphereModelIsHuraysSnowball) {
    GcModelRecord r = record(3);
    r.NUMSPH = 10;
    r.PW = 30;        // tile side, um
    r.SPHRAD = 1e-6;  // m
    for (double f : {1e8, 1e9, 1e10}) {
        // Huray: 1 + (N 4 pi a^2 / A) (3/2) / (1 + delta / a + delta^2 / (2 a^2)).
        const double delta = 1 / std::sqrt(kPi * f * 4e-7 * kPi * 5.8e7);
        const double a = 1e-6, tile = 30e-6 * 30e-6;
        const double expected =
            1 + 10 * 4 * kPi * a * a / tile * 1.5 / (1 + delta / a + delta * delta / (2 * a * a));
        EXPECT_NEAR(gcModelFactor(f, r, 1e10), expected, 1e-9 * expected) << f;
    }
}

TEST(GcDielectric, WidebandModelAroundItsReferenceFrequency) {
    // One line, L 2.5 nH/cm, C 1 pF/cm: eps_eff = L C c0^2 = 2.2468879; tan delta 0.02.
    const double L = 2.5, C = 1.0, td = 0.02;
    const double G = td * 2 * kPi * C * 1e-12;
    const GcModelRecord r = record(1);
    GcDielectricFit fit;
    std::complex<double> at, below, above;
    ASSERT_EQ(gcFitSeries(1, &L, &C, &G, 1e9, r, &fit, &at), 0);
    ASSERT_EQ(gcFitSeries(1, &L, &C, &G, 1e8, r, &fit, &below), 0);
    ASSERT_EQ(gcFitSeries(1, &L, &C, &G, 1e10, r, &fit, &above), 0);
    EXPECT_NEAR(fit.er, 2.2468879468420444, 1e-9);
    EXPECT_NEAR(fit.td, td, 1e-12);
    EXPECT_NEAR(at.real(), fit.er, 1e-9 * fit.er);
    EXPECT_NEAR(at.imag(), td * fit.er, 1e-6 * td * fit.er);
    // Between the model's corners e' falls by k = td er ln(10) 2 / pi per decade.
    const double k = td * fit.er * std::log(10.0) * 2 / kPi;
    EXPECT_NEAR(below.real() - at.real(), k, 1e-6 * k);
    EXPECT_NEAR(at.real() - above.real(), k, 1e-6 * k);
}

TEST(GcDielectric, HomogeneousCoupledLinesGiveTheirPermittivity) {
    // C = eps_r / c0^2 x L^-1 (unit factor 1e17): every conductor sees eps_r.
    const double epsR = 3.7;
    const double L[4] = {3.0, 0.6, 0.6, 2.0};
    const double det = L[0] * L[3] - L[1] * L[2];
    const double scale = epsR * 1e17 / 89875517873681760.0;
    const double C[4] = {scale * L[3] / det, -scale * L[1] / det, -scale * L[2] / det,
                         scale * L[0] / det};
    const double G[4] = {0, 0, 0, 0};
    GcDielectricFit fit;
    std::complex<double> eps;
    ASSERT_EQ(gcFitSeries(2, L, C, G, 3e9, record(1), &fit, &eps), 0);
    EXPECT_NEAR(fit.er, epsR, 1e-12);
    // A loss-free dielectric has no dispersion.
    EXPECT_EQ(eps.imag(), 0.0);
    EXPECT_NEAR(eps.real(), epsR, 1e-12);
}

TEST(GcDielectric, SingularInductanceIsRefused) {
    const double L[4] = {1, 1, 1, 1}, C[4] = {1, 0, 0, 1}, G[4] = {};
    GcDielectricFit fit;
    std::complex<double> eps;
    EXPECT_EQ(gcFitSeries(2, L, C, G, 1e9, record(1), &fit, &eps), -1075);
    EXPECT_FALSE(fit.ready);
}

struct LadderFree {
    void operator()(GcFrequencyLadder* l) const { gcFrequencyLadderFree(l); }
};
using LadderPtr = std::unique_ptr<GcFrequencyLadder, LadderFree>;

// Ladder 1 Hz, 10 MHz, 100 MHz, 1 GHz whose element (1, 0) follows a + b sqrt(f) and whose
// element (0, 1) is a constant.
LadderPtr rootLawLadder(double a, double b) {
    LadderPtr l(gcFrequencyLadder(1e9, 2, 10));
    for (int k = 0; k < l->count; ++k) {
        rmatSet(l->matrices[k], 1, 0, a + b * std::sqrt(l->points[k]));
        rmatSet(l->matrices[k], 0, 1, 99.0);
        rmatSet(l->matrices[k], 0, 0, 0.0);
        rmatSet(l->matrices[k], 1, 1, 0.0);
    }
    return l;
}

TEST(GcLadder, InterpolationFollowsTheRootLawThroughItsPoints) {
    LadderPtr l = rootLawLadder(0.3, 2e-4);
    ASSERT_EQ(l->count, 4);
    // Row 0, column 1 reads element (1, 0); outside the ladder the end intervals carry on.
    for (double f : {0.25, 1.0, 5e6, 1e7, 3e7, 1e9, 4e9}) {
        const double expected = 0.3 + 2e-4 * std::sqrt(f);
        EXPECT_NEAR(ladderInterpolate(*l, 0, 1, f), expected, 1e-12 * expected) << f;
        EXPECT_NEAR(ladderInterpolate(*l, 1, 0, f), 99.0, 1e-9) << f;
    }
}

class GcWriters : public LineModelFixture {
protected:
    void SetUp() override {
        LineModelFixture::SetUp();
        gcRecord_ = record(0);
        container_.count = 1;
        container_.items = &gcRecord_;
        gc_ = &container_;
        settings_.GCTLMODELA = 1;
        settings_.HILBERTOVERSAMPLE = 1;
    }
    // low at 1 Hz, high at F; tan delta 0.02 on C 1 pF/cm.
    HolderPtr low_ = uniformHolder(1, 0.5, 3.0, 0.02 * 2 * kPi * 1e-12, 1.0);
    HolderPtr high_ = uniformHolder(1, 20.0, 2.5, 0.02 * 2 * kPi * 1e-12, 1.0);
    GcModelRecord gcRecord_{};
    orlaGCDataContainer container_{};
};

TEST_F(GcWriters, UnusableModelsAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        bool container;
        double refFreq;
        int version;
        int code;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"NoGcModel", false, 1e9, 1, -2328, "",
         "ORLA error: GCTLMODELA requires a GCMODEL section.\n"},
        {"NoReferenceFrequency", true, 0.0, 1, -2328, "",
         "ORLA error: GCMODEL needs a REFFREQ above 0.\n"},
        {"NegativeReferenceFrequency", true, -1e9, 1, -2328, "",
         "ORLA error: GCMODEL needs a REFFREQ above 0.\n"},
        {"UnknownVersion", true, 1e9, 5, -1075, "GC-TL Model version unknown\n", ""},
    };
    settings_.FDFILEOUTPUT = 1;
    for (const Case& c : cases) {
        gc_ = c.container ? &container_ : nullptr;
        gcRecord_.REFFREQ = c.refFreq;
        gcRecord_.VER = c.version;
        for (int tabular : {0, 1}) {
            resetOut();
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const int rc =
                tabular
                    ? writeGcTabularModel(run(), out_, 1.0, low_.get(), 1e9, high_.get(), nullptr)
                    : writeGcTlineModel(run(), out_, 1.0, low_.get(), 1e9, high_.get(), nullptr);
            const std::string out = testing::internal::GetCapturedStdout();
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(rc, c.code) << c.name;
            EXPECT_EQ(out, c.out) << c.name;
            EXPECT_EQ(err, c.err) << c.name;
            EXPECT_EQ(written(), "") << c.name;
            EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << c.name;
        }
    }
}

TEST_F(GcWriters, LocationAwareKeepsTheSkinLawWhileTheDielectricMoves) {
    gcRecord_.VER = 0;
    gcRecord_.SRMS = 2.0;
    settings_.LOCATIONAWARESR = 1;
    settings_.numFreq = 4;
    ASSERT_EQ(writeGcTlineModel(run(), out_, 1.0, low_.get(), 1e9, high_.get(), nullptr), 0);
    const std::vector<LcfBlock> blocks = lcfBlocks(written());
    ASSERT_EQ(blocks.size(), 4u);
    const double rs = 20.0 / std::sqrt(1e9);  // ohm/cm/sqrt(Hz)
    double previousC = 1e300;
    for (const LcfBlock& b : blocks) {
        const double f = b.f;
        // SF = 1: R is the plain law, L its internal inductance omega Li = R.
        const double r = std::max(0.5, rs * std::sqrt(f));
        EXPECT_NEAR(b.values.at("R1,1"), r, 1e-8 * r) << f;
        const double l = 2.5 + rs * 1e9 / (std::sqrt(f) * 2 * kPi);
        EXPECT_NEAR(b.values.at("L1,1"), l, 1e-8 * l) << f;
        // C falls with frequency and equals the solved one at REFFREQ (1 GHz).
        EXPECT_LT(b.values.at("C1,1"), previousC) << f;
        previousC = b.values.at("C1,1");
    }
    EXPECT_NEAR(blocks.back().values.at("C1,1"), 1.0, 1e-8);
    // G at REFFREQ: G0 f (e'' / (td er) is 1 there).
    EXPECT_NEAR(blocks.back().values.at("G1,1"), 0.02 * 2 * kPi * 1e-12 * 1e9, 1e-6 * 1.3e-4);
}

TEST_F(GcWriters, LossFreeDielectricHasNoConductance) {
    low_->G[0][0] = high_->G[0][0] = 0;
    gcRecord_.VER = 11;
    settings_.numFreq = 5;
    ASSERT_EQ(writeGcTabularModel(run(), out_, 1.0, low_.get(), 1e9, high_.get(), nullptr), 0);
    const std::string tab = written();
    const size_t g = tab.find(".model gmod_ln");
    ASSERT_NE(g, std::string::npos);
    const std::string table = tab.substr(g);
    EXPECT_NE(table.find("+ data=4\n"), std::string::npos) << table;
    size_t values = 0, zeros = 0;
    for (size_t at = table.find("\n+    "); at != std::string::npos;
         at = table.find("\n+    ", at + 1)) {
        ++values;
        if (table.compare(at + 6, 14, "0.00000000e+00") == 0) ++zeros;
    }
    EXPECT_EQ(values, 5u);
    EXPECT_EQ(zeros, 5u) << table;
}

TEST_F(GcWriters, TransformedInductanceMatchesTheSkinLaw) {
    // Version 1 without roughness takes Li from the Hilbert transform of Rs sqrt(f); version 0
    // has it in closed form, Rs / (2 pi sqrt(f)). The transform's band ends at F = 1 THz; its
    // cut-off tail shifts Li by about 0.8 sqrt(f / F) of itself (0.8 % at 100 MHz, 2.5 % at
    // 1 GHz), and a grid of 16 x 32768 points resolves 100 MHz.
    settings_.numFreq = 13;  // 1 Hz, 10 Hz, ..., 1 THz
    settings_.HILBERTOVERSAMPLE = 16;
    std::vector<std::vector<LcfBlock>> runs;
    for (int version : {0, 1}) {
        gcRecord_.VER = version;
        resetOut();
        HolderPtr low = uniformHolder(1, 0.5, 3.0, 0.0, 1.0);
        ASSERT_EQ(writeGcTlineModel(run(), out_, 1.0, low.get(), 1e12, high_.get(), nullptr), 0);
        runs.push_back(lcfBlocks(written()));
        ASSERT_EQ(runs.back().size(), 13u);
    }
    const double tolerance[] = {0.01, 0.03};
    for (size_t k : {8u, 9u}) {
        const double closed = runs[0][k].values.at("L1,1") - 2.5;
        const double transformed = runs[1][k].values.at("L1,1") - 2.5;
        EXPECT_NEAR(transformed, closed, tolerance[k - 8] * closed) << runs[0][k].f;
    }
    // Below 55.2 MHz the transform is not resolved: those points take its value there.
    for (size_t k = 1; k < 8; ++k)
        EXPECT_EQ(runs[1][k].values.at("L1,1"), runs[1][0].values.at("L1,1")) << k;
}

TEST_F(GcWriters, ExcludedFrequencyGivesOneBlock) {
    gcRecord_.VER = 1;
    gcRecord_.SRMS = 1.0;
    settings_.QMLCFEXCLFREQ = 5e9;
    ASSERT_EQ(writeGcTlineModel(run(), out_, 1.0, low_.get(), 1e10, high_.get(), nullptr), 0);
    const std::vector<LcfBlock> blocks = lcfBlocks(written());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].f, 5e9);
    // The roughness factor at 5 GHz scales the skin resistance.
    const double sf = gcModelFactor(5e9, gcRecord_, settings_.freqEnd);
    EXPECT_GT(sf, 1.0);
    EXPECT_NEAR(blocks[0].values.at("R1,1"), sf * 20.0 / std::sqrt(1e10) * std::sqrt(5e9), 1e-7);
}

TEST_F(GcWriters, LadderResistanceIsFollowedAndOversamplingCapped) {
    LadderPtr ladder(gcFrequencyLadder(1e9, 1, 10));
    for (int k = 0; k < ladder->count; ++k)
        rmatSet(ladder->matrices[k], 0, 0, 0.4 + 3e-4 * std::sqrt(ladder->points[k]));
    gcRecord_.VER = 1;
    settings_.LOCATIONAWARESR = 1;
    settings_.numFreq = 4;
    settings_.HILBERTOVERSAMPLE = 1000;
    testing::internal::CaptureStderr();
    ASSERT_EQ(writeGcTlineModel(run(), out_, 1.0, low_.get(), 1e9, high_.get(), ladder.get()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ORLA warning: HILBERTOVERSAMPLE 1000 is above 32; 32 is used\n");
    const std::vector<LcfBlock> blocks = lcfBlocks(written());
    ASSERT_EQ(blocks.size(), 4u);
    for (const LcfBlock& b : blocks) {
        const double r = 0.4 + 3e-4 * std::sqrt(b.f);
        EXPECT_NEAR(b.values.at("R1,1"), r, 1e-8 * r) << b.f;
        EXPECT_TRUE(std::isfinite(b.values.at("L1,1"))) << b.f;
        EXPECT_GT(b.values.at("L1,1"), 2.5) << b.f;
    }
}

}  // namespace
