#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "KernelHarness.h"
#include "PdfReference.h"

using namespace zvx_test;

namespace {

class PdfConvolve : public ::testing::Test {
protected:
    void SetUp() override {
        kernel_ = loadKernel("zvx_pdf_convolve");
        ASSERT_TRUE(kernel_);
    }

    // Pairs first[i] with second[i]; second may hold more PDFs than first.
    zorvic::CallResult run(const std::vector<Pdf>& first, const std::vector<Pdf>& second,
                           double bins, int nlhs = 2) {
        size_t rows1 = first.front().values.size();
        size_t rows2 = second.front().values.size();
        Inputs in;
        in.add(matrix(rows1, first.size(), valueColumns(first)))
            .add(matrix(rows1, first.size(), probabilityColumns(first)))
            .add(matrix(rows2, second.size(), valueColumns(second)))
            .add(matrix(rows2, second.size(), probabilityColumns(second)))
            .add(scalar(bins));
        return kernel_->call(host_, nlhs, in.pointers());
    }

    std::unique_ptr<zorvic::KernelLibrary> kernel_;
    zorvic::Host host_;
};

double minPositive(const Pdf& p, bool largest) {
    double best = largest ? -INFINITY : INFINITY;
    for (size_t i = 0; i < p.values.size(); ++i) {
        if (p.probabilities[i] > 0) {
            best = largest ? std::max(best, p.values[i]) : std::min(best, p.values[i]);
        }
    }
    return best;
}

}  // namespace

TEST_F(PdfConvolve, MatchesPairwiseSumsBinnedByAPlainLoop) {
    const size_t bins = 64;
    std::vector<Pdf> first{randomPdf(1, 7, -2, 3), randomPdf(2, 7, 0, 1), randomPdf(3, 7, 5, 9)};
    std::vector<Pdf> second{randomPdf(4, 5, -1, 1), randomPdf(5, 5, 2, 4), randomPdf(6, 5, -9, -8),
                            randomPdf(7, 5, 0, 100)};  // a spare column is allowed
    first[0].values[1] = 1e6;  // zero probability: must not stretch the grid
    zorvic::CallResult r = run(first, second, bins);
    ASSERT_TRUE(r.ok) << r.identifier << " " << r.message;
    const zorvic::Array& grid = *r.outputs[0];
    const zorvic::Array& pdf = *r.outputs[1];
    ASSERT_EQ(grid.rows(), bins);
    ASSERT_EQ(grid.cols(), 3u);
    ASSERT_EQ(pdf.rows(), bins);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        double lo = minPositive(first[i], false) + minPositive(second[i], false);
        double hi = minPositive(first[i], true) + minPositive(second[i], true);
        double width = (hi - lo) / (bins - 1);
        std::vector<double> expected = binnedPairSums(first[i], second[i], lo, width, bins);
        for (size_t k = 0; k < bins; ++k) {
            EXPECT_NEAR(pdf.pr()[i * bins + k], expected[k], 1e-12) << "bin " << k;
            EXPECT_NEAR(grid.pr()[i * bins + k], lo + k * width, 1e-12) << "bin " << k;
        }
        EXPECT_NEAR(columnSum(pdf, i), 1.0, 1e-12);
    }
}

TEST_F(PdfConvolve, GaussianVariancesAdd) {
    // N(1, 0.3^2) + N(-0.5, 0.4^2) = N(0.5, 0.25); unnormalised inputs still give sum 1.
    const size_t bins = 1001;
    zorvic::CallResult r =
        run({gaussian(1.0, 0.3, 401, 3.7)}, {gaussian(-0.5, 0.4, 301, 0.2)}, bins);
    ASSERT_TRUE(r.ok);
    double mean = 0;
    double variance = 0;
    moments(r.outputs[0]->pr(), r.outputs[1]->pr(), bins, &mean, &variance);
    EXPECT_NEAR(columnSum(*r.outputs[1], 0), 1.0, 1e-12);
    EXPECT_NEAR(mean, 0.5, 1e-4);  // a bin is 8.4e-3 wide
    EXPECT_NEAR(variance, 0.25, 0.25 * 1e-3);
}

TEST_F(PdfConvolve, TwoSinglePointsGiveOneInTheFirstBin) {
    zorvic::CallResult r = run({{{2.0, 7.0}, {0.5, 0.0}}}, {{{3.0, 4.0}, {0.0, 1.0}}}, 4);
    ASSERT_TRUE(r.ok);
    // 2 + 4: width 0, every grid entry is the sum of the two points.
    EXPECT_EQ(r.outputs[0]->values(), std::vector<double>(4, 6.0));
    EXPECT_EQ(r.outputs[1]->values(), (std::vector<double>{1, 0, 0, 0}));
}

TEST_F(PdfConvolve, AllZeroPairKeepsZeroColumnAndPreviousExtremes) {
    const size_t bins = 5;
    zorvic::CallResult r = run({{{0, 1}, {0.5, 0.5}}, {{8, 9}, {0, 0}}},
                               {{{0, 2}, {0.5, 0.5}}, {{5, 6}, {0.5, 0.5}}}, bins);
    ASSERT_TRUE(r.ok);
    const zorvic::Array& grid = *r.outputs[0];
    // Pair 1: list 1 empty, so minimum 1 and maximum 1 stay 0 and 1 from pair 0;
    // lo = 0 + 5, width = (1 + 6 - 5) / 4 = 0.5.
    for (size_t k = 0; k < bins; ++k) {
        EXPECT_DOUBLE_EQ(grid.pr()[bins + k], 5.0 + 0.5 * k);
        EXPECT_EQ(r.outputs[1]->pr()[bins + k], 0.0);
    }
    EXPECT_NEAR(columnSum(*r.outputs[1], 0), 1.0, 1e-15);
}

TEST_F(PdfConvolve, NaNValueStaysOutOfOtherColumns) {
    // Pair 1 has a NaN value of probability 0.25; its bin is no number and must not land in
    // pair 0's column (nor anywhere): column 0 sums to 1, column 1 keeps 0.75.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    zorvic::CallResult r = run({{{0, 1, 2}, {1, 1, 1}}, {{0, nan, 1}, {0.5, 0.25, 0.25}}},
                               {{{0, 1, 2}, {1, 1, 1}}, {{0, 1, 2}, {1, 1, 1}}}, 8);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(columnSum(*r.outputs[1], 0), 1.0, 1e-15);
    EXPECT_NEAR(columnSum(*r.outputs[1], 1), 0.75, 1e-15);
    for (double v : r.outputs[1]->values()) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(PdfConvolve, GridOnlyWhenOneOutputIsAsked) {
    zorvic::CallResult r = run({{{0, 1}, {1, 1}}}, {{{0, 1}, {1, 1}}}, 3.9, 1);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.outputs.size(), 1u);
    // Bin count 3.9 truncates to 3: grid 0, 1, 2.
    EXPECT_EQ(r.outputs[0]->values(), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(host_.liveScratchBlocks(), 0u);
}
