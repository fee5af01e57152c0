#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "KernelHarness.h"
#include "PdfReference.h"
#include "zvx_pdf_convolve/IndexSumTile.h"
#include "zvx_pdf_convolve/PdfConvolve.h"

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

namespace {

// The defining order as a plain loop over one pair: rows of side 1 outer, rows of side 2
// inner, each product added to its bin (edge bins for positions outside, NaN dropped).
std::vector<double> definingOrder(const Pdf& p, const Pdf& q, size_t bins) {
    double min1 = 0, max1 = 0, sum1 = 0, min2 = 0, max2 = 0, sum2 = 0;
    std::vector<size_t> rows1, rows2;
    const auto scan = [](const Pdf& pdf, std::vector<size_t>& rows, double& lo, double& hi,
                         double& sum) {
        for (size_t r = 0; r < pdf.values.size(); ++r) {
            if (!(pdf.probabilities[r] > 0)) continue;
            if (rows.empty()) lo = hi = pdf.values[r];
            if (pdf.values[r] > hi) hi = pdf.values[r];
            if (pdf.values[r] < lo) lo = pdf.values[r];
            rows.push_back(r);
            sum += pdf.probabilities[r];
        }
    };
    scan(p, rows1, min1, max1, sum1);
    scan(q, rows2, min2, max2, sum2);
    const double lo = min1 + min2;
    const double width = (max1 + max2 - lo) / static_cast<double>(bins - 1);
    std::vector<double> column(bins, 0.0);
    const double norm = sum2 * sum1;
    for (size_t j : rows1) {
        const double weight = p.probabilities[j] / norm;
        for (size_t l : rows2) {
            const double position = (q.values[l] - lo + p.values[j]) / width + 0.5;
            long k = -1;
            if (position >= 0 && position < static_cast<double>(bins)) {
                k = static_cast<long>(position);
            } else if (position < 0) {
                k = 0;
            } else if (position >= static_cast<double>(bins)) {
                k = static_cast<long>(bins) - 1;
            }
            if (k >= 0) column[k] += weight * q.probabilities[l];
        }
    }
    return column;
}

// n points on an ascending grid over [lo, hi], every stride-th probability zero.
Pdf gridPdf(size_t n, double lo, double hi, size_t zeroStride, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.01, 1.0);
    Pdf pdf;
    for (size_t i = 0; i < n; ++i) {
        pdf.values.push_back(lo + (hi - lo) * static_cast<double>(i) / static_cast<double>(n - 1));
        pdf.probabilities.push_back(zeroStride && i % zeroStride == 0 ? 0.0 : unit(random));
    }
    return pdf;
}

}  // namespace

// Large pairs on ascending grids take the threaded road; every bin must still hold the exact
// bits of the defining order, over bin counts that give long runs, short runs and empty bins.
TEST_F(PdfConvolve, LargePairsGiveTheDefiningOrdersBits) {
    struct Case {
        const char* what;
        Pdf first, second;
        size_t bins;
    };
    const Case cases[] = {
        {"long runs", gridPdf(1200, -1, 1, 0, 1), gridPdf(1100, -0.3, 0.7, 5, 2), 64},
        {"runs of a few rows", gridPdf(1100, 0, 3, 7, 3), gridPdf(1200, -2, 2, 0, 4), 1000},
        {"more bins than rows", gridPdf(1500, -1, 1, 0, 5), gridPdf(1500, 5, 5.001, 3, 6), 5000},
        {"side 2 unsorted: plain road", gridPdf(1100, -1, 1, 0, 7), randomPdf(8, 1100, -1, 1), 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zorvic::CallResult r = run({c.first}, {c.second}, static_cast<double>(c.bins));
        ASSERT_TRUE(r.ok) << r.message;
        const std::vector<double> expected = definingOrder(c.first, c.second, c.bins);
        const std::vector<double> got = r.outputs[1]->values();
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(double)), 0);
        size_t differing = 0;
        for (size_t k = 0; k < got.size(); ++k) differing += got[k] != expected[k];
        EXPECT_EQ(differing, 0u);
    }
}

namespace {

// One pair through the convolution loop itself, by the chosen road; `latticePairs` counts the
// pairs that took the lattice.
std::vector<double> convolveBy(const Pdf& first, const Pdf& second, size_t bins, zvx::Road road,
                               size_t& latticePairs) {
    const size_t rows1 = first.values.size(), rows2 = second.values.size();
    std::vector<std::uint32_t> list1(rows1), list2(rows2);
    std::vector<double> grid(bins), pdf(bins);
    latticePairs =
        zvx::convolvePdfs({first.values.data(), first.probabilities.data(), rows1},
                          {second.values.data(), second.probabilities.data(), rows2}, 1, bins,
                          {list1.data(), list2.data()}, grid.data(), pdf.data(), road);
    return pdf;
}

// n points origin + (stride i) step of one lattice, each computed as a caller would, every
// zeroStride-th inner probability zero (the extremes always count).
Pdf latticePdf(std::mt19937& random, size_t n, double origin, double step, long stride,
               size_t zeroStride) {
    std::uniform_real_distribution<double> unit(0.01, 1.0);
    Pdf pdf;
    for (size_t i = 0; i < n; ++i) {
        pdf.values.push_back(origin + static_cast<double>(stride * static_cast<long>(i)) * step);
        const bool zero = zeroStride && i % zeroStride == 1 && i + 1 < n;
        pdf.probabilities.push_back(zero ? 0.0 : unit(random));
    }
    return pdf;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace

// Random pairs on one lattice (steps that are multiples of one step, gaps of zero probability,
// bin counts from a few to more than the index sums): the lattice road gives the bits of the
// searching road and of the defining order. With an odd index span no pair position lies half
// way between bins, so the lattice must hold for every pair.
TEST(PdfConvolveRoads, LatticeRoadGivesTheSearchingRoadsBits) {
    std::mt19937 random(62);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int tried = 0;
    while (tried < 12) {
        const long stride1 = 1 + random() % 3, stride2 = 1 + random() % 3;
        // Enough pairs for the threaded roads.
        const size_t n1 = 1300 + random() % 400, n2 = 1100 + random() % 400;
        const long span = stride1 * long(n1 - 1) + stride2 * long(n2 - 1);
        if (span % 2 == 0) continue;
        ++tried;
        const double step = std::pow(10.0, -3.0 + 4.0 * unit(random));
        const Pdf first = latticePdf(random, n1, -7.3 * unit(random), step, stride1, 5);
        const Pdf second = latticePdf(random, n2, 3.1 * unit(random), step, stride2, 0);
        const size_t bins = 2 + random() % (tried % 3 == 0 ? 2 * size_t(span) : 2000);
        SCOPED_TRACE(::testing::Message() << "strides " << stride1 << ", " << stride2 << "; rows "
                                          << n1 << ", " << n2 << "; bins " << bins);
        size_t lattice = 0, searched = 0;
        const std::vector<double> byLattice =
            convolveBy(first, second, bins, zvx::Road::LatticeWhereItHolds, lattice);
        const std::vector<double> bySearch =
            convolveBy(first, second, bins, zvx::Road::Searched, searched);
        EXPECT_EQ(lattice, 1u);
        EXPECT_EQ(searched, 0u);
        EXPECT_TRUE(sameBits(byLattice, bySearch));
        EXPECT_TRUE(sameBits(byLattice, definingOrder(first, second, bins)));
    }
}

// Where positions fall half way between two bins, pairs of one index sum may round to either
// bin: whichever road the check lets through, the bits are the defining order's. With a step
// of a power of two every sum is exact, the pairs of one sum all land on the same side of the
// boundary, and the lattice holds.
TEST(PdfConvolveRoads, PositionsHalfWayBetweenBinsKeepTheDefiningOrdersBits) {
    std::mt19937 random(7);
    for (double step : {0.1, 0.003, 1.0 / 3, 0.25}) {
        SCOPED_TRACE(step);
        const Pdf first = latticePdf(random, 1200, -1.75, step, 1, 0);
        const Pdf second = latticePdf(random, 1002, 0.5, step, 1, 0);
        // Index span 2200: a bin is two index sums wide and every odd sum lies on a boundary.
        size_t taken = 0;
        const std::vector<double> got =
            convolveBy(first, second, 1101, zvx::Road::LatticeWhereItHolds, taken);
        EXPECT_TRUE(sameBits(got, definingOrder(first, second, 1101)));
        if (step == 0.25) {
            EXPECT_EQ(taken, 1u);
        }
    }
}

// Off the lattice (random values, or steps with no common multiple) the check refuses and the
// searching road runs, with the defining order's bits.
TEST(PdfConvolveRoads, OffLatticePairsTakeTheSearchingRoad) {
    std::mt19937 random(11);
    Pdf sorted = randomPdf(3, 2000, -1, 1);
    std::vector<size_t> order(sorted.values.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return sorted.values[a] < sorted.values[b]; });
    Pdf ascending;
    for (size_t i : order) {
        ascending.values.push_back(sorted.values[i]);
        ascending.probabilities.push_back(sorted.probabilities[i]);
    }
    struct Case {
        const char* what;
        Pdf first, second;
        size_t bins;
    };
    const Case cases[] = {
        {"random values", randomPdf(4, 2000, -2, 2), ascending, 700},
        {"ascending random values", ascending, ascending, 300},
        {"steps 1 and 1/sqrt 2", latticePdf(random, 1100, 0, 1.0, 1, 0),
         latticePdf(random, 1100, 0, std::sqrt(0.5), 1, 0), 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t lattice = 0;
        const std::vector<double> got =
            convolveBy(c.first, c.second, c.bins, zvx::Road::LatticeWhereItHolds, lattice);
        EXPECT_EQ(lattice, 0u);
        EXPECT_TRUE(sameBits(got, definingOrder(c.first, c.second, c.bins)));
    }
}

// Random pairs on one lattice with bin counts about the number of index sums: one bin per index
// sum (bins = R1 + R2 - 1 on stride 1), a few bins of two sums among them, bins of one sum or
// none, with zero-probability gaps on either side. The lattice road goes by index sum wherever
// a bin holds one sum, and must keep the bits of the defining order and of the searching road.
TEST(PdfConvolveRoads, IndexSumRoadGivesTheDefiningOrdersBits) {
    std::mt19937 random(72);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Case {
        const char* what;
        long stride1, stride2;
        size_t zeros1, zeros2;  // every n-th inner probability zero (0: none)
        double binsPerSum;      // 0: bins = R1 + R2 - 1
    };
    const Case cases[] = {
        {"R1 + R2 - 1 bins", 1, 1, 0, 0, 0},
        {"R1 + R2 - 1 bins, gaps on both sides", 1, 1, 5, 7, 0},
        {"R1 + R2 - 1 bins, side 1 on every other index", 2, 1, 0, 3, 0},
        {"R1 + R2 - 1 bins, side 2 on every third index", 1, 3, 4, 0, 0},
        {"a bin of two sums now and then", 1, 1, 6, 0, 0.97},
        {"bins of one or two sums", 1, 1, 0, 5, 0.7},
        {"bins of one sum or none", 1, 1, 9, 0, 1.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Enough taking-part pairs for the threaded roads; an odd index span, so that no pair
        // position lies half way between two bins and the lattice holds.
        size_t n1 = 0, n2 = 0;
        long span = 0;
        do {
            n1 = 1250 + random() % 300;
            n2 = 1250 + random() % 300;
            span = c.stride1 * long(n1 - 1) + c.stride2 * long(n2 - 1);
        } while (span % 2 == 0);
        const double step = std::pow(10.0, -4.0 + 5.0 * unit(random));
        const Pdf first = latticePdf(random, n1, -3.7 * unit(random), step, c.stride1, c.zeros1);
        const Pdf second = latticePdf(random, n2, 250 * step, step, c.stride2, c.zeros2);
        const size_t bins =
            c.binsPerSum > 0 ? size_t(c.binsPerSum * double(span + 1)) : n1 + n2 - 1;
        SCOPED_TRACE(::testing::Message() << "rows " << n1 << ", " << n2 << "; bins " << bins);
        size_t lattice = 0, searched = 0;
        const std::vector<double> byLattice =
            convolveBy(first, second, bins, zvx::Road::LatticeWhereItHolds, lattice);
        EXPECT_EQ(lattice, 1u);
        EXPECT_TRUE(sameBits(byLattice, definingOrder(first, second, bins)));
        EXPECT_TRUE(
            sameBits(byLattice, convolveBy(first, second, bins, zvx::Road::Searched, searched)));
    }
}

namespace {

// The tile's loop as the definition says, one lane and one row at a time.
void sumTileByLane(const zvx::SumTile& tile, double* sum, double* least, double* most) {
    for (long u = 0; u < zvx::kSumLanes; ++u) {
        for (size_t j = tile.firstRow; j < tile.endRow; ++j) {
            const long t = tile.firstSum + u - tile.index[j];
            sum[u] += tile.weight[j] * tile.probability[t];
            const double x = tile.offset[t] + tile.value[j];
            if (x < least[u]) least[u] = x;
            if (x > most[u]) most[u] = x;
        }
    }
}

}  // namespace

// Both forms of the index-sum tile (the vector one where the processor has it) against a lane
// by lane loop: same sums and extremes to the bit, NaN offsets (no row there) skipped.
TEST(PdfConvolveRoads, SumTileFormsMatchTheLaneByLaneLoop) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const long last2 = 300;
    std::vector<double> probability(last2 + 1 + 2 * zvx::kSumLanes, 0.0);
    std::vector<double> offset(probability.size(), std::numeric_limits<double>::quiet_NaN());
    for (long t = 0; t <= last2; ++t) {
        if (t % 7 == 3) continue;  // no row at this index
        probability[t + zvx::kSumLanes] = unit(random);
        offset[t + zvx::kSumLanes] = 1e-3 * t + unit(random) * 1e-5;
    }
    std::vector<double> weight, value;
    std::vector<long> index;
    for (long p = 0; p < 400; p += 1 + random() % 2) {
        index.push_back(p);
        weight.push_back(unit(random) * 1e-4);
        value.push_back(-2 + 1e-3 * p);
    }
    for (long firstSum : {0L, 137L, last2 + 399 - zvx::kSumLanes + 1, 350L}) {
        SCOPED_TRACE(firstSum);
        // Rows of side 1 that reach one of the tile's sums, as the lattice road picks them.
        size_t firstRow = 0, endRow = 0;
        while (firstRow < index.size() && index[firstRow] < firstSum - last2) ++firstRow;
        while (endRow < index.size() && index[endRow] < firstSum + zvx::kSumLanes) ++endRow;
        const zvx::SumTile tile{weight.data(),
                                value.data(),
                                index.data(),
                                firstRow,
                                endRow,
                                probability.data() + zvx::kSumLanes,
                                offset.data() + zvx::kSumLanes,
                                firstSum};
        std::vector<double> sum(zvx::kSumLanes), least(zvx::kSumLanes, INFINITY),
            most(zvx::kSumLanes, -INFINITY);
        for (long u = 0; u < zvx::kSumLanes; ++u) sum[u] = 0.25 * unit(random);
        std::vector<double> s0 = sum, l0 = least, m0 = most;
        sumTileByLane(tile, s0.data(), l0.data(), m0.data());
        for (zvx::SumTileForm form :
             {zvx::SumTileForm::Portable, zvx::SumTileForm::Avx, zvx::SumTileForm::Avx512}) {
            SCOPED_TRACE(static_cast<int>(form));
            std::vector<double> s = sum, l = least, m = most;
            if (!zvx::addSumTileAs(form, tile, s.data(), l.data(), m.data())) continue;
            EXPECT_TRUE(sameBits(s, s0));
            EXPECT_TRUE(sameBits(l, l0));
            EXPECT_TRUE(sameBits(m, m0));
            // Without the extremes, the same sums.
            s = sum;
            ASSERT_TRUE(zvx::addSumTileAs(form, tile, s.data(), nullptr, nullptr));
            EXPECT_TRUE(sameBits(s, s0));
        }
    }
}

// One row of side 1 half a step off the lattice, inside the rows: its pairs of one index sum
// round to two bins, or to another bin than the other rows' pairs of that sum, so the lattice
// does not hold, though every other row keeps to it. With one bin per index sum and with many,
// whichever road takes the pair must give the defining order's bits.
TEST(PdfConvolveRoads, ARowHalfAStepOffTheLatticeKeepsTheDefiningOrdersBits) {
    std::mt19937 random(3);
    const double step = 1e-3;
    for (size_t off : {690u, 1100u}) {
        for (size_t bins : {1301u + 1201u - 1u, 600u}) {
            SCOPED_TRACE(::testing::Message() << "row " << off << ", bins " << bins);
            Pdf first = latticePdf(random, 1301, 0.0, step, 1, 0);
            first.values[off] += 0.5 * step;
            first.probabilities[off + 1] = 0.0;  // keeps the rows' lattice indices ascending
            const Pdf second = latticePdf(random, 1201, 0.25, step, 1, 0);
            size_t lattice = 0;
            const std::vector<double> got =
                convolveBy(first, second, bins, zvx::Road::LatticeWhereItHolds, lattice);
            EXPECT_TRUE(sameBits(got, definingOrder(first, second, bins)));
        }
    }
}
