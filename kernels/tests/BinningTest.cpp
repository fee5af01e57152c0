/*
 * Runs the binning, cumulative step, value merging and interpolation kernels through a host and
 * compares the results with hand-worked cases or slow independent models. Inputs are literals or
 * seeded random vectors, packed in the order each kernel takes them. Results are read from the
 * returned outputs or, where a kernel writes into an input, from a second handle shared before the
 * call. The models state the same rule in another form, such as a search, an ordered map or a full
 * sum. The last test lists malformed arguments with the identifier and text each should produce.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>

#include "KernelHarness.h"

using namespace zvx_test;
using zorvic::Array;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The seed fixes the generator, but the standard leaves the distribution's algorithm to the
// library, so the drawn values may differ between toolchains. Tests therefore compute their
// expectations from the returned vector and hold no literal results for it.
std::vector<double> uniform(unsigned seed, size_t count, double lo, double hi) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(lo, hi);
    std::vector<double> v(count);
    for (double& x : v) x = dist(gen);
    return v;
}

// Nearest of the bins grid points of [lo, hi] by search; off the grid by more than half a
// step is dropped. Written as a search so that it does not share the kernel's arithmetic.
std::vector<double> nearestPointHistogram(const std::vector<double>& x,
                                          const std::vector<double>& w, double lo, double hi,
                                          size_t bins) {
    std::vector<double> pdf(bins, 0.0);
    double step = (hi - lo) / (bins - 1);
    for (size_t i = 0; i < x.size(); ++i) {
        size_t best = 0;
        for (size_t k = 1; k < bins; ++k) {
            // The strict comparison keeps the lower point on a tie, whereas floor(position + 0.5)
            // goes up, so this model suits random samples and not ones placed exactly halfway
            // between points.
            if (std::fabs(x[i] - (lo + k * step)) < std::fabs(x[i] - (lo + best * step))) best = k;
        }
        // A NaN sample fails every comparison, leaves best at 0 and fails here too, so it is
        // dropped without a test of its own.
        if (std::fabs(x[i] - (lo + best * step)) <= step / 2) pdf[best] += w[i];
    }
    return pdf;
}

// The host and the library handle are local and go away on return, while the tests read the
// outputs afterwards, so a result must not depend on either. A kernel that fails to load gives a
// default CallResult.
zorvic::CallResult call(const char* kernel, int nlhs, const Inputs& in) {
    zorvic::Host host;
    auto library = loadKernel(kernel);
    if (!library) return {};
    return library->call(host, nlhs, in.pointers());
}

}  // namespace

TEST(BinPdfMatrix, NearestGridPointInPlaceAndOnlyInTheFirstColumn) {
    // Grid 0, 0.5, 1, 1.5, 2 (step 0.5). 0.25 is half a step above lo -> bin 1; just below -> 0;
    // -0.26 and 2.26 lie more than half a step outside -> dropped; NaN dropped.
    std::vector<double> x{0.25, 0.2499999, 1.9, -0.26, 2.26, kNaN, 1e300};
    // Powers of two make every sum name the samples in it: bin 0 gets 2, bin 1 gets 1, and 1.9
    // lands in floor(3.8 + 0.5) = 4 with weight 4.
    std::vector<double> w{1, 2, 4, 8, 16, 32, 64};
    // The 0.5 already in bin 4 must become 4.5, which shows that weights are added and not stored.
    // The sevens in the second column must survive, as the samples fill only one column.
    auto pdf = Array::doubleMatrix(5, 2, std::vector<double>{0, 0, 0, 0, 0.5, 7, 7, 7, 7, 7});
    auto alias = pdf->share();
    Inputs in;
    // The high end of the grid goes in before the low end; swapping the scalars would turn the
    // grid around.
    in.add(matrix(7, 1, x)).add(matrix(7, 1, w)).add(scalar(2)).add(scalar(0));
    std::vector<const Array*> args = in.pointers();
    args.insert(args.end(), pdf.get());
    zorvic::Host host;
    zorvic::CallResult r = loadKernel("zvx_bin_pdf_matrix")->call(host, 0, args);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(alias->values(), (std::vector<double>{2, 1, 0, 0, 4.5, 7, 7, 7, 7, 7}));
}

TEST(BinPdfMatrixFinal, EveryColumnMatchesANearestPointSearch) {
    const size_t rows = 200, columns = 3, bins = 17;
    // The step is 3 / 16 = 0.1875 and the samples run up to 0.3 past either end, so some fall
    // outside the grid and exercise the dropping as well as the binning.
    const double lo = -1.0, hi = 2.0;  // samples reach half a step beyond both ends
    std::vector<double> x = uniform(1, rows * columns, -1.3, 2.3);
    std::vector<double> w = uniform(2, rows * columns, 0.0, 1.0);
    // Four PDF columns: the fourth has no samples and keeps its values.
    auto pdf = Array::doubleMatrix(bins, columns + 1);
    // Storage is column by column, so offset columns * bins is the start of the extra column.
    for (size_t k = 0; k < bins; ++k) pdf->pr()[columns * bins + k] = 3.0;
    auto alias = pdf->share();
    Inputs in;
    in.add(matrix(rows, columns, x)).add(matrix(rows, columns, w)).add(scalar(hi)).add(scalar(lo));
    std::vector<const Array*> args = in.pointers();
    args.push_back(pdf.get());
    zorvic::Host host;
    ASSERT_TRUE(loadKernel("zvx_bin_pdf_matrix_final")->call(host, 0, args).ok);
    for (size_t c = 0; c < columns; ++c) {
        SCOPED_TRACE(c);
        // Each column is cut out and modelled alone, so a weight that strayed into a neighbouring
        // column would show up as a difference in both.
        std::vector<double> xc(x.begin() + c * rows, x.begin() + (c + 1) * rows);
        std::vector<double> wc(w.begin() + c * rows, w.begin() + (c + 1) * rows);
        std::vector<double> expected = nearestPointHistogram(xc, wc, lo, hi, bins);
        for (size_t k = 0; k < bins; ++k)
            EXPECT_NEAR(alias->pr()[c * bins + k], expected[k], 1e-12);
    }
    // All 17 entries still hold 3, and a sum of small whole numbers is exact in double, so
    // equality is fair here.
    EXPECT_EQ(columnSum(*alias, columns), 3.0 * bins);
}

TEST(SegmentPdfExtract, GridRunsFromMaximumToMinimumAndWeightsAreKept) {
    // Column 0: max 3 -> bin 0, min -1 -> bin 4 (step -1); 0.4 -> nearest 0 (bin 3).
    // Column 1: all equal -> 1 in the first bin, grid constant.
    Inputs in;
    // The bin count 5.7 is truncated to 5, which makes column 0's step (-1 - 3) / 4 = -1. The
    // value 1.6 lies 1.4 steps from 3 and goes to floor(1.4 + 0.5) = 1.
    in.add(matrix(4, 2, {3, -1, 0.4, 1.6, 5, 5, 5, 5}))
        .add(matrix(4, 2, {0.1, 0.2, 0.3, 0.4, 9, 9, 9, 9}))
        .add(scalar(5.7));
    zorvic::CallResult r = call("zvx_segment_pdf_extract", 2, in);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.outputs.size(), 2u);
    EXPECT_EQ(r.outputs[0]->values(), (std::vector<double>{3, 2, 1, 0, -1, 5, 5, 5, 5, 5}));
    std::vector<double> pdf = r.outputs[1]->values();
    // The weights of 9 in the constant column leave no trace: with no spread there is no step to
    // divide by, and the column's whole mass is given as 1.
    std::vector<double> expected{0.1, 0.4, 0, 0.3, 0.2, 1, 0, 0, 0, 0};
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(pdf[k], expected[k], 1e-15) << k;
}

TEST(SegmentPdfExtract, RandomColumnsSumToTheirWeights) {
    const size_t rows = 300, bins = 64;
    std::vector<double> x = uniform(3, rows * 2, -5, 5);
    // The NaN sits in column 0 and must not become that column's maximum or minimum either, since
    // a NaN grid end would make every position NaN and drop all the weights.
    x[7] = kNaN;  // dropped, not written anywhere
    std::vector<double> w(rows * 2, 1.0 / rows);
    Inputs in;
    in.add(matrix(rows, 2, x)).add(matrix(rows, 2, w)).add(scalar(bins));
    zorvic::CallResult r = call("zvx_segment_pdf_extract", 2, in);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(columnSum(*r.outputs[1], 1), 1.0, 1e-12);
    // Only the one NaN sample is missing from the sum, a loss of 1 / 300. The grid spans the
    // column's own extremes, so no other sample can fall off it.
    EXPECT_NEAR(columnSum(*r.outputs[1], 0), 1.0 - 1.0 / rows, 1e-12);
}

TEST(BinCumulativePdf, StepValuesPerIntervalOnTheGrid) {
    // Breakpoints 1, 2; values 10, 20, 30; grid 0.5 .. 2.5 step 0.5 (range given high first).
    auto steps = Array::structArray({1, 1}, {"x", "y"});
    steps->setField(0, "x", Array::doubleMatrix(1, 2, {1, 2}));
    steps->setField(0, "y", Array::doubleMatrix(1, 3, {10, 20, 30}));
    Inputs in;
    // Grid points equal to a breakpoint belong to the interval below it: 1 gives 10 and 2 gives
    // 20, and only 2.5 reaches 30.
    in.add(std::move(steps)).add(scalar(5)).add(matrix(1, 2, {2.5, 0.5}));
    zorvic::CallResult r = call("zvx_bin_cumulative_pdf", 1, in);
    ASSERT_TRUE(r.ok) << r.message;
    Array* x = r.outputs[0]->field(0, "x");
    Array* y = r.outputs[0]->field(0, "y");
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->dims(), (std::vector<size_t>{5, 1}));
    EXPECT_EQ(x->values(), (std::vector<double>{0.5, 1, 1.5, 2, 2.5}));
    EXPECT_EQ(y->values(), (std::vector<double>{10, 10, 20, 20, 30}));
}

TEST(BinCumulativePdf, MatchesCountOfBreakpointsBelow) {
    std::vector<double> breaks = uniform(4, 40, -3, 3);
    std::sort(breaks.begin(), breaks.end());
    std::vector<double> levels = uniform(5, 41, 0, 1);
    auto steps = Array::structArray({1, 1}, {"x", "y"});
    steps->setField(0, "x", Array::doubleMatrix(40, 1, breaks));
    steps->setField(0, "y", Array::doubleMatrix(41, 1, levels));
    Inputs in;
    // The range reaches past the breakpoints, which lie within -3 to 3, so the first level and the
    // last are both used.
    in.add(std::move(steps)).add(scalar(101)).add(matrix(2, 1, {-4, 4}));
    zorvic::CallResult r = call("zvx_bin_cumulative_pdf", 1, in);
    ASSERT_TRUE(r.ok);
    std::vector<double> x = r.outputs[0]->field(0, "x")->values();
    std::vector<double> y = r.outputs[0]->field(0, "y")->values();
    for (size_t k = 0; k < x.size(); ++k) {
        // lower_bound counts the breakpoints strictly below the point, which is the index of its
        // interval; upper_bound would move a point lying on a breakpoint one level too far.
        auto below = std::lower_bound(breaks.begin(), breaks.end(), x[k]) - breaks.begin();
        EXPECT_EQ(y[k], levels[static_cast<size_t>(below)]) << k;
    }
}

// The defining sum over every interval, as a plain loop: the kernel must give its exact bits
// whether it walks or sums.
std::vector<double> stepSums(const std::vector<double>& x, const std::vector<double>& y,
                             const std::vector<double>& grid) {
    // Every level enters the sum, even with factor 0, and that matters: an infinite or NaN level
    // times 0 is NaN and spoils every point. With descending breakpoints 2, 1 and levels 10, 20,
    // 30, the point 1.5 gives 10 - 20 + 30 = 20, which a search for one interval would not
    // produce.
    std::vector<double> out;
    for (double g : grid) {
        double sum = 0.0;
        for (size_t i = 0; i <= x.size(); ++i) {
            double above = (i == 0 || g > x[i - 1]) ? 1.0 : 0.0;
            double beyond = (i < x.size() && g > x[i]) ? 1.0 : 0.0;
            sum += y[i] * (above - beyond);
        }
        out.push_back(sum);
    }
    return out;
}

TEST(BinCumulativePdf, GivesTheBitsOfTheDefiningSum) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<double> x, y;
        double lo, hi;
        double points;
    };
    // The negative zero case is there because the sum starts at +0.0, so a point on that level
    // gives +0.0, while copying the level out would give -0.0.
    const Case cases[] = {
        {"ascending, grid on the breakpoints", {1, 2}, {10, 20, 30}, 0, 3, 7},
        {"equal breakpoints", {1, 1, 2}, {1, 2, 3, 4}, 0, 3, 13},
        {"negative zero level", {1}, {-0.0, 5}, 0, 2, 5},
        {"descending breakpoints", {2, 1}, {10, 20, 30}, 0, 3, 13},
        {"infinite level", {1, 2}, {1, inf, 3}, 0, 3, 7},
        {"NaN level", {1, 2}, {1, 2, nan}, 0, 3, 7},
        {"NaN breakpoint", {1, nan, 2}, {1, 2, 3, 4}, 0, 3, 7},
        {"one point", {1}, {1, 2}, 0, 3, 1},
        {"no breakpoints", {}, {7}, -1, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto steps = Array::structArray({1, 1}, {"x", "y"});
        steps->setField(0, "x", Array::doubleMatrix(c.x.size(), 1, c.x));
        steps->setField(0, "y", Array::doubleMatrix(c.y.size(), 1, c.y));
        Inputs in;
        in.add(std::move(steps)).add(scalar(c.points)).add(matrix(1, 2, {c.lo, c.hi}));
        zorvic::CallResult r = call("zvx_bin_cumulative_pdf", 1, in);
        ASSERT_TRUE(r.ok) << r.message;
        // The grid is taken from the kernel's own x output, so this test judges the levels alone
        // and rounding in the grid cannot disturb it.
        const std::vector<double> grid = r.outputs[0]->field(0, "x")->values();
        const std::vector<double> y = r.outputs[0]->field(0, "y")->values();
        const std::vector<double> expected = stepSums(c.x, c.y, grid);
        ASSERT_EQ(y.size(), expected.size());
        for (size_t k = 0; k < y.size(); ++k) {
            // Bytes are compared because == treats -0.0 and 0.0 as equal and a NaN as unequal to
            // itself; here NaN results must agree in sign and payload too.
            EXPECT_EQ(std::memcmp(&y[k], &expected[k], sizeof(double)), 0)
                << k << ": " << y[k] << " vs " << expected[k];
        }
    }
}

TEST(ValueWeightShrink, QuantisesMergesAndWritesBinNumbersBack) {
    // With 11 bins over a span of 1 the bin is round(10 v + 1): 0.1 gives 2 and 0.12 gives
    // round(2.2) = 2. Both merge at grid value (2 - 1) / 10 = 0.1 with weight 1 + 2 = 3.
    auto values = Array::doubleMatrix(1, 3, {0.1, 0.12, 0.9});
    auto alias = values->share();
    Inputs in;
    in.add(std::move(values)).add(matrix(1, 3, {1, 2, 0})).add(scalar(0)).add(scalar(1));
    in.add(scalar(11.9));  // truncated to 11
    zorvic::CallResult r = call("zvx_value_weight_shrink", 3, in);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.outputs[0]->dims(), (std::vector<size_t>{1, 1}));
    EXPECT_NEAR(r.outputs[0]->scalar(), 0.1, 1e-15);
    EXPECT_EQ(r.outputs[1]->values(), std::vector<double>{3});
    EXPECT_EQ(r.outputs[2]->scalar(), 1.0);
    // The input now holds bin numbers counted from 1, except for the sample of weight 0, which is
    // skipped and keeps its 0.9.
    EXPECT_EQ(alias->values(), (std::vector<double>{2, 2, 0.9}));
}

TEST(ValueWeightShrink, RandomValuesMatchAnOrderedMapAndNaNsNeverMerge) {
    const size_t count = 2000;
    std::vector<double> v = uniform(6, count, 0, 1);
    std::vector<double> w = uniform(7, count, -1, 1);
    for (size_t i = 0; i < count; i += 5) w[i] = 0.0;
    for (size_t i = 1; i < count; i += 97) v[i] = kNaN;  // many NaNs through the sort
    std::map<long, double> bins;                         // bin number -> weight sum
    size_t nans = 0;
    for (size_t i = 0; i < count; ++i) {
        // The weight is tested before the NaN, because a NaN of weight 0 yields no output either.
        // Index 195 is one such sample.
        if (w[i] == 0.0) continue;
        if (std::isnan(v[i]))
            ++nans;
        else
            bins[std::lround(v[i] * 49 + 1)] += w[i];
    }
    Inputs in;
    in.add(matrix(count, 1, v)).add(matrix(count, 1, w)).add(scalar(0)).add(scalar(1));
    in.add(scalar(50));
    zorvic::CallResult r = call("zvx_value_weight_shrink", 3, in);
    ASSERT_TRUE(r.ok);
    std::vector<double> outV = r.outputs[0]->values();
    std::vector<double> outW = r.outputs[1]->values();
    // NaNs compare unequal even to each other, so each weighted one keeps an output entry of its
    // own.
    ASSERT_EQ(outV.size(), bins.size() + nans);
    EXPECT_EQ(r.outputs[2]->scalar(), static_cast<double>(outV.size()));
    size_t k = 0;
    for (const auto& [bin, weight] : bins) {
        EXPECT_NEAR(outV[k], (bin - 1) / 49.0, 1e-12);
        EXPECT_NEAR(outW[k], weight, 1e-9);
        ++k;
    }
    // The remaining entries must all be NaN, which also pins their place after the ordered values.
    for (; k < outV.size(); ++k) EXPECT_TRUE(std::isnan(outV[k]));
}

// Whatever road the kernel takes (by bin, or sorting when the bins spread far), the values come
// out ascending with the weights of equal values summed, as an ordered map of the grid values
// gives them.
TEST(ValueWeightShrink, AscendingOutputOnEveryRoad) {
    struct Case {
        const char* what;
        double lo, span, bins;
        double farValue;  // 0: none
    };
    const Case cases[] = {
        {"ascending grid", 0, 1, 50, 0},
        {"negative span: grid values fall with the bin number", 1, -1, 50, 0},
        {"values far outside the grid", 0, 1, 50, 1e12},
        {"fine grid", -2, 4, 100000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t count = 3000;
        // Values beyond the grid are not dropped by this kernel but go to points that continue it:
        // with 50 bins, -0.2 gives round(-8.8) = -9 and the grid value -10 / 49.
        std::vector<double> v = uniform(8, count, -0.2, 1.2);
        // No weight can be 0, so all 3000 samples take part and the model needs no skip.
        std::vector<double> w = uniform(9, count, 0.5, 1.5);
        if (c.farValue != 0) v[17] = c.farValue;
        std::map<double, double> expected;
        const double intervals = c.bins - 1;
        for (size_t i = 0; i < count; ++i) {
            // These expressions must keep their order of operations: the values are compared for
            // exact equality below, and a rearranged formula could round differently or split one
            // map key into two.
            const double d = std::round((v[i] - c.lo) / c.span * intervals + 1.0);
            expected[c.lo + (d - 1.0) / intervals * c.span] += w[i];
        }
        Inputs in;
        in.add(matrix(1, count, v)).add(matrix(1, count, w)).add(scalar(c.lo)).add(scalar(c.span));
        in.add(scalar(c.bins));
        zorvic::CallResult r = call("zvx_value_weight_shrink", 3, in);
        ASSERT_TRUE(r.ok) << r.message;
        const std::vector<double> outV = r.outputs[0]->values();
        const std::vector<double> outW = r.outputs[1]->values();
        ASSERT_EQ(outV.size(), expected.size());
        size_t k = 0;
        for (const auto& [value, weight] : expected) {
            EXPECT_EQ(outV[k], value) << k;
            EXPECT_NEAR(outW[k], weight, 1e-9) << k;
            ++k;
        }
    }
}

TEST(ValueWeightShrink, NoWeightGivesAnEmptyResult) {
    Inputs in;
    in.add(matrix(1, 2, {0.3, 0.4})).add(matrix(1, 2, {0, 0})).add(scalar(0)).add(scalar(1));
    in.add(scalar(5));
    zorvic::CallResult r = call("zvx_value_weight_shrink", 3, in);
    ASSERT_TRUE(r.ok);
    // No entries still means a defined shape, one row by zero columns, and a count of 0.
    EXPECT_EQ(r.outputs[0]->dims(), (std::vector<size_t>{1, 0}));
    EXPECT_EQ(r.outputs[2]->scalar(), 0.0);
}

TEST(ValueWeightShrink, FailedScratchIsReportedAndLeavesValuesAlone) {
    auto values = Array::doubleMatrix(1, 2, {0.3, 0.4});
    auto alias = values->share();
    Inputs in;
    in.add(std::move(values)).add(matrix(1, 2, {1, 1})).add(scalar(0)).add(scalar(1));
    in.add(scalar(5));
    zorvic::Host host;
    // With no scratch allowed the kernel has to give up at its first request.
    host.setScratchLimit(0);
    zorvic::CallResult r = loadKernel("zvx_value_weight_shrink")->call(host, 3, in.pointers());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Out of memory!\n");
    EXPECT_EQ(host.liveScratchBlocks(), 0u);
    // Both weights are nonzero, so a write-back would have turned 0.3 into bin 2. Unchanged values
    // show that scratch is obtained before the input is touched.
    EXPECT_EQ(alias->values(), (std::vector<double>{0.3, 0.4}));
}

TEST(InterpLinear, ConstantSlopeTableIsReproducedExactlyEnough) {
    // t[k] = 2 - 0.75 k h with h = 0.1: every interpolation lies on the line 2 - 0.75 q.
    std::vector<double> table(31);
    for (size_t k = 0; k < table.size(); ++k) table[k] = 2 - 0.75 * k * 0.1;
    // The table ends at 30 h = 3 and a query must lie below its last point, hence the limit of
    // 2.99.
    std::vector<double> q = uniform(8, 50, 0, 2.99);
    q.push_back(0.0);
    q.push_back(1.0);  // a multiple of h: the table value
    Inputs in;
    in.add(matrix(1, q.size(), q)).add(matrix(31, 1, table)).add(scalar(0.1));
    zorvic::CallResult r = call("zvx_interp_linear", 1, in);
    ASSERT_TRUE(r.ok) << r.message;
    // The queries go in as a row, yet the result is a column.
    EXPECT_EQ(r.outputs[0]->dims(), (std::vector<size_t>{q.size(), 1}));
    for (size_t i = 0; i < q.size(); ++i) {
        EXPECT_NEAR(r.outputs[0]->pr()[i], 2 - 0.75 * q[i], 1e-12) << q[i];
    }
    // 1.0 / 0.1 is 10 in double, so the result should be table[10] itself; the bound leaves room
    // for only a few roundings near 1.25.
    EXPECT_NEAR(r.outputs[0]->pr()[q.size() - 1], table[10], 1e-15);
}

TEST(BinningKernels, RefuseWhatWouldBeReadOrWrittenOutOfBounds) {
    // The two lengths are set apart because the rule under test is their relation: n breakpoints
    // bound n + 1 intervals and need n + 1 levels.
    auto steps = [](size_t xs, size_t ys) {
        auto s = Array::structArray({1, 1}, {"x", "y"});
        s->setField(0, "x", Array::doubleMatrix(xs, 1));
        s->setField(0, "y", Array::doubleMatrix(ys, 1));
        return s;
    };
    // The middle scalars mean different things to the kernels: high and low end for the PDF ones,
    // start and span for the shrink one. The cases using this helper fail on another argument.
    auto five = [](std::unique_ptr<Array> a, std::unique_ptr<Array> b, std::unique_ptr<Array> e) {
        Inputs in;
        in.add(std::move(a)).add(std::move(b)).add(scalar(1)).add(scalar(0)).add(std::move(e));
        return in;
    };
    auto three = [](std::unique_ptr<Array> a, std::unique_ptr<Array> b, double c) {
        Inputs in;
        in.add(std::move(a)).add(std::move(b)).add(scalar(c));
        return in;
    };
    // With step 1 these four points cover queries from 0 to just below 3. At 3 there is no
    // following entry to interpolate towards.
    auto table = [] { return Array::doubleMatrix(4, 1, std::vector<double>{0, 1, 2, 3}); };
    const char* const seg = "zvx_segment_pdf_extract";
    // Fewer than two bins leave no interval to divide the range by. The count is truncated first,
    // so 1.9 is one bin and is refused.
    const char* const fewBins = "Too few number of bins input to zvx_segment_pdf_extract.";
    const char* const range = "Query points must lie from 0 to below the last table point.";
    // Each row gives the kernel, a label, a builder for the inputs, the number of outputs asked
    // for, and the expected identifier and text.
    expectRefusals({
        {"zvx_bin_pdf_matrix", "four inputs", [] { return Inputs{}; }, 0,
         "ZORVIC:zvx_bin_pdf_matrix:nrhs", "Five inputs required."},
        {"zvx_bin_pdf_matrix", "short weights",
         [&] {
             return five(Array::doubleMatrix(3, 1), Array::doubleMatrix(2, 1),
                         Array::doubleMatrix(4, 1));
         },
         0, "ZORVIC:zvx_bin_pdf_matrix:weights",
         "Weights must hold one double for every row of values."},
        {"zvx_bin_pdf_matrix", "int16 PDF",
         [&] {
             // Four int16 values take 8 bytes where four doubles need 32, so the block is too
             // small for the type the kernel reads.
             return five(Array::doubleMatrix(3, 1), Array::doubleMatrix(3, 1),
                         Array::numeric(zvINT16_CLASS, {4, 1}));
         },
         0, "ZORVIC:zvx_bin_pdf_matrix:pdf", "PDF must be doubles."},
        {"zvx_bin_pdf_matrix_final", "PDF with fewer columns",
         [&] {
             // Two columns of weights need two PDF columns; with one, the second column's weights
             // would land past the end of the block.
             return five(Array::doubleMatrix(3, 2), Array::doubleMatrix(3, 2),
                         Array::doubleMatrix(4, 1));
         },
         0, "ZORVIC:zvx_bin_pdf_matrix_final:pdfMatrix",
         "PDF matrix must be doubles with a column for every column of weights."},
        {"zvx_bin_pdf_matrix_final", "short values",
         [&] {
             return five(Array::doubleMatrix(3, 1), Array::doubleMatrix(3, 2),
                         Array::doubleMatrix(4, 2));
         },
         0, "ZORVIC:zvx_bin_pdf_matrix_final:values", "Values must be as large as weights."},
        {seg, "one bin",
         [&] { return three(Array::doubleMatrix(3, 1), Array::doubleMatrix(3, 1), 1.9); }, 2, "",
         fewBins},
        {seg, "NaN bins",
         [&] { return three(Array::doubleMatrix(3, 1), Array::doubleMatrix(3, 1), NAN); }, 2, "",
         fewBins},
        {seg, "2^31 bins",
         [&] { return three(Array::doubleMatrix(3, 1), Array::doubleMatrix(3, 1), 2147483648.0); },
         2, "ZORVIC:zvx_segment_pdf_extract:binCount", "Bin count must be at most 2147483647."},
        {seg, "short weights",
         [&] { return three(Array::doubleMatrix(3, 2), Array::doubleMatrix(3, 1), 4); }, 2,
         "ZORVIC:zvx_segment_pdf_extract:weights", "Weights must be as large as values."},
        {"zvx_bin_cumulative_pdf", "y as long as x",
         [&] {
             Inputs in;
             // Three breakpoints need four levels; with three, the last interval would read past
             // the end of y.
             in.add(steps(3, 3)).add(scalar(4)).add(matrix(1, 2, {0, 1}));
             return in;
         },
         1, "ZORVIC:zvx_bin_cumulative_pdf:levels",
         "Field y must hold one value more than field x."},
        {"zvx_bin_cumulative_pdf", "not a struct",
         [&] {
             Inputs in;
             in.add(Array::doubleMatrix(3, 1)).add(scalar(4)).add(matrix(1, 2, {0, 1}));
             return in;
         },
         1, "ZORVIC:zvx_bin_cumulative_pdf:steps",
         "Steps must be a struct with double fields x and y."},
        {"zvx_bin_cumulative_pdf", "negative point count",
         [&] {
             Inputs in;
             in.add(steps(1, 2)).add(scalar(-1)).add(matrix(1, 2, {0, 1}));
             return in;
         },
         1, "ZORVIC:zvx_bin_cumulative_pdf:pointCount",
         "Point count must be an integer from 0 to 2^53."},
        {"zvx_bin_cumulative_pdf", "one-element range",
         [&] {
             Inputs in;
             in.add(steps(1, 2)).add(scalar(4)).add(scalar(1));
             return in;
         },
         1, "ZORVIC:zvx_bin_cumulative_pdf:range", "Range must hold two doubles."},
        {"zvx_value_weight_shrink", "four inputs", [] { return Inputs{}; }, 3,
         "MyToolbox:val_count_weight_zvx:nrhs", "Five inputs required."},
        {"zvx_value_weight_shrink", "two outputs",
         [&] { return five(Array::doubleMatrix(1, 3), Array::doubleMatrix(1, 3), scalar(5)); }, 2,
         "MyToolbox:val_count_weight_zvx:nlhs", "Three outputs required."},
        {"zvx_value_weight_shrink", "short weights",
         [&] { return five(Array::doubleMatrix(1, 3), Array::doubleMatrix(2, 1), scalar(5)); }, 3,
         "MyToolbox:val_count_weight_zvx:weights", "Weights must be as long as values."},
        {"zvx_interp_linear", "last table point",
         [&] { return three(matrix(1, 1, {3}), table(), 1); }, 1,
         "ZORVIC:zvx_interp_linear:queryRange", range},
        {"zvx_interp_linear", "below 0",
         [&] {
             // The first query is valid and the second is not, so a check of the first element
             // alone would miss it.
             return three(matrix(1, 2, {1, -0.01}), table(), 1);
         },
         1, "ZORVIC:zvx_interp_linear:queryRange", range},
        {"zvx_interp_linear", "NaN query", [&] { return three(matrix(1, 1, {NAN}), table(), 1); },
         1, "ZORVIC:zvx_interp_linear:queryRange", range},
        {"zvx_interp_linear", "zero step", [&] { return three(matrix(1, 1, {0}), table(), 0); }, 1,
         "ZORVIC:zvx_interp_linear:queryRange", range},
        {"zvx_interp_linear", "int16 table",
         [&] {
             return three(matrix(1, 1, {0}), Array::numeric(zvINT16_CLASS, {4, 1}), 1);
         },
         1, "ZORVIC:zvx_interp_linear:table", "Table must be doubles."},
    });
}
