/*
 * Tests zvx_pdf_convolve_matrix, which adds the products of two sampled densities into bins at the
 * sum of their values, one column per pair, and scales the columns to sum 1. The kernel returns
 * nothing: it writes into the PDF and grid arrays the caller passes in, so the tests read those
 * after the call. The fixture loads the kernel before each test, and run() builds the first six
 * inputs from lists of Pdf. The tests compare with a plain loop and with the Gaussian sum rule,
 * then cover bins off the grid, repeated calls, equal bounds and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KernelHarness.h"
#include "PdfReference.h"

using namespace zvx_test;

namespace {

// Holds the kernel and the host for one test. GoogleTest creates a new fixture object per test, so
// no state passes from one test to another.
class PdfConvolveMatrix : public ::testing::Test {
protected:
    void SetUp() override {
        kernel_ = loadKernel("zvx_pdf_convolve_matrix");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use kernel_
        // without checking it.
        ASSERT_TRUE(kernel_);
    }

    // Builds inputs 1-6 for the pairs and calls with the given PDF and grid matrices.
    zorvic::CallResult run(const std::vector<Pdf>& first, const std::vector<Pdf>& second,
                           const std::vector<double>& upper, const std::vector<double>& lower,
                           zorvic::Array& pdf, zorvic::Array& grid) {
        // Row counts come from the first pair, so all pairs on one side need the same number of
        // points; matrix() reports a wrong total.
        size_t rows1 = first.front().values.size();
        size_t rows2 = second.front().values.size();
        size_t pairs = first.size();
        Inputs in;
        in.add(matrix(rows1, pairs, valueColumns(first)))
            .add(matrix(rows1, pairs, probabilityColumns(first)))
            .add(matrix(rows2, pairs, valueColumns(second)))
            .add(matrix(rows2, pairs, probabilityColumns(second)))
            .add(matrix(pairs, 1, upper))
            .add(matrix(pairs, 1, lower));
        std::vector<const zorvic::Array*> args = in.pointers();
        // The two result arrays stay owned by the test and are passed by address, so the kernel's
        // writes land in the caller's own arrays and not in copies.
        args.push_back(&pdf);
        args.push_back(&grid);
        return kernel_->call(host_, 0, args);
    }

    std::unique_ptr<zorvic::KernelLibrary> kernel_;
    zorvic::Host host_;
};

// Scales to sum 1. The sum must not be zero, as the division is not guarded here.
std::vector<double> normalised(std::vector<double> v) {
    double sum = 0;
    for (double x : v) sum += x;
    for (double& x : v) x /= sum;
    return v;
}

}  // namespace

TEST_F(PdfConvolveMatrix, MatchesPlainLoopAndUpdatesCallerArraysInPlace) {
    const size_t bins = 50;
    std::vector<Pdf> first{randomPdf(11, 9, -1, 1), randomPdf(12, 9, 2, 3)};
    std::vector<Pdf> second{randomPdf(13, 6, 0, 1), randomPdf(14, 6, -3, -2)};
    std::vector<double> lower{-1.2, -1.1}, upper{2.1, 1.3};
    auto pdf = zorvic::Array::doubleMatrix(bins, 2);
    auto grid = zorvic::Array::doubleMatrix(bins, 2);
    auto pdfAlias = pdf->share();  // another host variable on the same block
    zorvic::CallResult r = run(first, second, upper, lower, *pdf, *grid);
    ASSERT_TRUE(r.ok) << r.identifier << " " << r.message;
    // With no outputs asked for, the result still has one slot, and that slot stays null.
    EXPECT_EQ(r.outputs.size(), 1u);
    EXPECT_FALSE(r.outputs[0]);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::vector<double> expected =
            normalised(binnedProducts(first[i], second[i], lower[i], upper[i], bins));
        // The first bin centre is the lower bound and the last the upper one, so 50 bins span 49
        // steps: 3.3 / 49 for pair 0.
        double step = (upper[i] - lower[i]) / (bins - 1);
        for (size_t j = 0; j < bins; ++j) {
            EXPECT_NEAR(pdfAlias->pr()[i * bins + j], expected[j], 1e-12) << j;
            EXPECT_NEAR(grid->pr()[i * bins + j], lower[i] + j * step, 1e-12) << j;
        }
        EXPECT_NEAR(columnSum(*pdf, i), 1.0, 1e-12);
    }
}

TEST_F(PdfConvolveMatrix, GaussianVariancesAdd) {
    // N(0.2, 0.05^2) + N(-0.1, 0.12^2) = N(0.1, 0.0169); grid over +-6 sigma of the sum.
    const size_t bins = 801;
    // The square root of 0.05^2 + 0.12^2 = 0.0025 + 0.0144 = 0.0169.
    const double sigma = 0.13;
    auto pdf = zorvic::Array::doubleMatrix(bins, 1);
    auto grid = zorvic::Array::doubleMatrix(bins, 1);
    zorvic::CallResult r = run({gaussian(0.2, 0.05, 301, 1.0)}, {gaussian(-0.1, 0.12, 301, 5.0)},
                               {0.1 + 6 * sigma}, {0.1 - 6 * sigma}, *pdf, *grid);
    ASSERT_TRUE(r.ok);
    double mean = 0;
    double variance = 0;
    moments(grid->pr(), pdf->pr(), bins, &mean, &variance);
    EXPECT_NEAR(columnSum(*pdf, 0), 1.0, 1e-12);
    EXPECT_NEAR(mean, 0.1, 1e-5);  // a bin is 1.95e-3 wide
    EXPECT_NEAR(variance, 0.0169, 0.0169 * 1e-3);
}

TEST_F(PdfConvolveMatrix, SumsOffTheGridStayOutOfTheNeighbouringColumn) {
    // B = 4 over [0, 3]. Pair 0: sums 0 and 5 (bin 5 lies in column 1's rows);
    // pair 1: sums 0 and -3 (bin -3 lies in column 0's rows). Both off-grid sums are dropped.
    auto pdf = zorvic::Array::doubleMatrix(4, 2);
    // Columns lie one after the other, so without a range check bin 5 of column 0 would be element
    // 5, row 1 of column 1, and bin -3 of column 1 would be element 4 - 3 = 1, row 1 of column 0.
    auto grid = zorvic::Array::doubleMatrix(4, 2);
    zorvic::CallResult r =
        run({{{0}, {1}}, {{0}, {1}}}, {{{0, 5}, {0.5, 0.5}}, {{0, -3}, {0.5, 0.5}}}, {3, 3}, {0, 0},
            *pdf, *grid);
    ASSERT_TRUE(r.ok);
    // Each column keeps a raw 0.5 in bin 0, which the scaling turns into 1. Mass lost off the grid
    // is spread over what is left.
    EXPECT_EQ(pdf->values(), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(PdfConvolveMatrix, AccumulatesOntoThePreviousResultAndNormalisesEveryColumn) {
    // Pair 0 raw products: sums 0 (0.25 * 0.5) and 1 (0.25 * 0.5) on the grid 0, 1, 2.
    // Column 1 starts at sum 0.5, column 2 at 0 (no pair reaches either).
    auto pdf = zorvic::Array::doubleMatrix(3, 3, {0, 0, 0, 0.1, 0.4, 0, 0, 0, 0});
    // The grid needs a column only for the one pair, while the PDF matrix may have more columns
    // than there are pairs.
    auto grid = zorvic::Array::doubleMatrix(3, 1);
    std::vector<Pdf> first{{{0}, {0.25}}};
    std::vector<Pdf> second{{{0, 1}, {0.5, 0.5}}};
    ASSERT_TRUE(run(first, second, {2}, {0}, *pdf, *grid).ok);
    // Column 0 holds 0.125 twice and is divided by 0.25. Column 1 is scaled from 0.1 and 0.4
    // although no pair belongs to it. Column 2 sums to zero and has to stay zero, where a plain
    // division would give NaN.
    EXPECT_EQ(pdf->values(), (std::vector<double>{0.5, 0.5, 0, 0.2, 0.8, 0, 0, 0, 0}));
    // The array is not cleared between calls, so the new products are added to values already
    // scaled to sum 1, and the older result weighs more than the new 0.25.
    ASSERT_TRUE(run(first, {{{0, 2}, {0.5, 0.5}}}, {2}, {0}, *pdf, *grid).ok);
    // Second call, sums 0 and 2: (0.5 + 0.125, 0.5, 0.125) / 1.25; column 1 already sums to 1.
    std::vector<double> expected{0.5, 0.4, 0.1, 0.2, 0.8, 0, 0, 0, 0};
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(pdf->pr()[k], expected[k], 1e-15);
    EXPECT_EQ(grid->values(), (std::vector<double>{0, 1, 2}));
}

TEST_F(PdfConvolveMatrix, EqualBoundsKeepOnlyExactSumsInBinZero) {
    auto pdf = zorvic::Array::doubleMatrix(3, 1);
    auto grid = zorvic::Array::doubleMatrix(3, 1);
    // Sums 1.5 (exact), 1.5 + 1e-12 and 2.5: only the first lands.
    zorvic::CallResult r = run({{{0.5}, {1}}}, {{{1.0, 1.0 + 1e-12, 2.0}, {0.2, 0.3, 0.5}}}, {1.5},
                               {1.5}, *pdf, *grid);
    ASSERT_TRUE(r.ok);
    // Equal bounds make the step zero, so every grid row repeats the bound.
    EXPECT_EQ(grid->values(), (std::vector<double>{1.5, 1.5, 1.5}));
    // Only the weight 0.2 is kept, and scaling turns it into 1.
    EXPECT_EQ(pdf->values(), (std::vector<double>{1, 0, 0}));
}

TEST_F(PdfConvolveMatrix, NaNBoundAndValuesAreDropped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto pdf = zorvic::Array::doubleMatrix(3, 2);
    auto grid = zorvic::Array::doubleMatrix(3, 2);
    // Pair 0 has a NaN upper bound and pair 1 a NaN value, so each column tests one way for NaN to
    // reach the bin number.
    zorvic::CallResult r =
        run({{{0}, {1}}, {{nan}, {1}}}, {{{0}, {1}}, {{0}, {1}}}, {nan, 2}, {0, 0}, *pdf, *grid);
    ASSERT_TRUE(r.ok);
    // Nothing lands in either column, so both sums are zero and the columns must come back as
    // zeros and not as NaN.
    EXPECT_EQ(pdf->values(), (std::vector<double>(6, 0.0)));
}
