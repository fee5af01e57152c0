#include <gtest/gtest.h>

#include <cmath>

#include "KernelHarness.h"
#include "RefusalTable.h"

using namespace zvx_test;
using zorvic::Array;

namespace {

struct Eye {
    std::vector<double> positions;
    std::vector<short> x;
    double reduce = 2;
    double nsp = 8;
    double dt = 4;
    std::vector<short> offsets;
    double bins = 64;  // < 0: leave input 7 out

    Inputs inputs() const {
        Inputs in;
        in.add(matrix(1, positions.size(), positions)).add(int16s(1, x.size(), x));
        in.add(scalar(reduce)).add(scalar(nsp)).add(scalar(dt));
        in.add(int16s(offsets.size(), 1, offsets));
        if (bins >= 0) in.add(scalar(bins));
        return in;
    }
};

struct Images {
    zorvic::CallResult result;
    std::string console;
};

Images run(const Eye& eye) {
    Images out;
    zorvic::Host host;
    host.setConsole([&out](const std::string& text) { out.console += text; });
    auto kernel = loadKernel("zvx_eye_density_rxnoise");
    if (!kernel) return out;
    Inputs in = eye.inputs();
    out.result = kernel->call(host, 2, in.pointers());
    EXPECT_TRUE(out.result.ok) << out.result.identifier << " " << out.result.message;
    return out;
}

// Independent of the kernel's walk: the level at each fine time straight from the line
// through the two coarse samples around it, within the first 2 n_reduce + 1 intervals.
void reference(const Eye& e, std::vector<double>& above, std::vector<double>& below) {
    long bins = long(e.bins);
    long nsp = long(e.nsp);
    long dt = long(e.dt);
    long reduce = long(e.reduce);
    above.assign(size_t(bins * 2 * nsp), 0.0);
    below = above;
    for (size_t i = 0; i < e.positions.size(); ++i) {
        double s = e.positions[i] - double(nsp);
        long u = long(std::floor(s / double(dt)));
        std::vector<double>& image = e.offsets[0] < e.x[size_t(u + reduce)] ? above : below;
        for (long c = 0; c < 2 * nsp; ++c) {
            double t = s + double(c);
            long k = long(std::floor(t / double(dt))) - 1;  // sample k at (k + 1) dt <= t
            if (k > u - 1 + 2 * reduce) break;
            double level = e.x[size_t(k)] + (t - double((k + 1) * dt)) *
                                                (e.x[size_t(k + 1)] - e.x[size_t(k)]) / double(dt);
            // Off the column's rows: dropped.
            long row = long(std::trunc(double(bins / 2 - e.offsets[i]) + level));
            if (row >= 0 && row < bins) image[size_t(c * bins + row)] += 1;
        }
    }
}

}  // namespace

TEST(EyeDensityRxnoise, MatchesTheLineThroughTheCoarseSamples) {
    // Code steps that are whole multiples of 1 over dt = 4 keep every level exact, so the
    // incremental walk and the direct formula agree cell for cell.
    Eye eye;
    eye.x = {0, 12, -7, 20, 3, 30, -25, 8, 8, -30, 17, 5, -2, 28, 0, 9, -11, 4, 6, 1};
    eye.positions = {17, 21, 26, 30, 33, 40, 44, 50};  // starts 9 .. 42 fine steps
    eye.offsets = {2, -3, 0, 5, -6, 1, 40, -45};       // the last two push levels off the image
    Images r = run(eye);
    ASSERT_TRUE(r.result.ok);
    std::vector<double> above, below;
    reference(eye, above, below);
    EXPECT_EQ(r.result.outputs[0]->rows(), 64u);
    EXPECT_EQ(r.result.outputs[0]->cols(), 16u);
    EXPECT_EQ(r.result.outputs[0]->values(), above);
    EXPECT_EQ(r.result.outputs[1]->values(), below);
    double total = 0;
    for (double v : above) total += v;
    for (double v : below) total += v;
    EXPECT_GT(total, 0);
    EXPECT_TRUE(r.console.empty());
}

TEST(EyeDensityRxnoise, GaussianReceiverNoiseGivesADensityThatIntegratesToOne) {
    // A flat waveform at 0 with Gaussian offsets of sigma 6 codes: every column of the two
    // images together, divided by the number of traces, is that Gaussian around row
    // floor(bins / 2) - it sums to 1 and has the offsets' variance.
    const size_t traces = 4000;
    const double sigma = 6.0;
    Eye eye;
    eye.x.assign(40, 0);
    eye.bins = 101;  // half = 50
    unsigned state = 12345;
    auto uniform = [&state] {
        state = state * 1103515245u + 12345u;
        return (double((state >> 8) & 0xFFFF) + 0.5) / 65536.0;
    };
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < traces; ++i) {
        double g = sigma * std::sqrt(-2 * std::log(uniform())) * std::cos(2 * pi * uniform());
        eye.offsets.push_back(short(std::lround(g)));
        eye.positions.push_back(40);
    }
    eye.offsets[0] = -1;  // 0 > -1: every trace goes to the first image
    double sum = 0, sumSquares = 0;
    for (short offset : eye.offsets) {
        sum += offset;
        sumSquares += double(offset) * offset;
    }
    Images r = run(eye);
    ASSERT_TRUE(r.result.ok);
    const Array& above = *r.result.outputs[0];
    EXPECT_EQ(columnSum(*r.result.outputs[1], 0), 0.0);
    double mean = sum / traces;
    double variance = sumSquares / traces - mean * mean;
    EXPECT_NEAR(variance, sigma * sigma, 0.1 * sigma * sigma);  // the sample itself
    for (size_t c = 0; c < above.cols(); ++c) {
        double mass = 0, rowMean = 0, rowVariance = 0;
        for (size_t row = 0; row < 101; ++row) {
            double p = above.pr()[c * 101 + row] / traces;
            mass += p;
            rowMean += p * row;
            rowVariance += p * row * row;
        }
        rowVariance -= rowMean * rowMean;
        EXPECT_NEAR(mass, 1.0, 1e-12) << c;
        EXPECT_NEAR(rowMean, 50 - mean, 1e-9) << c;  // level 0, row half - offset
        EXPECT_NEAR(rowVariance, variance, 1e-9) << c;
    }
}

TEST(EyeDensityRxnoise, EdgeCases) {
    // Six inputs: the note, 256 rows; flat 0 with offsets 0 counts in row 128 only, and
    // 0 is not above offset[0] = 0, so the second image takes it.
    Eye flat;
    flat.x.assign(30, 0);
    flat.positions = {20};
    flat.offsets = {0};
    flat.bins = -1;
    Images r = run(flat);
    ASSERT_TRUE(r.result.ok);
    EXPECT_EQ(r.console, "EYE PDF BIN SIZE NOT SET, ASSUMING .008V and 256BINS\n");
    const Array& below = *r.result.outputs[1];
    ASSERT_EQ(below.rows(), 256u);
    ASSERT_EQ(below.cols(), 16u);
    for (size_t c = 0; c < 16; ++c) {
        EXPECT_EQ(below.pr()[c * 256 + 128], 1.0) << c;
        EXPECT_EQ(columnSum(below, c), 1.0) << c;
    }
    EXPECT_EQ(columnSum(*r.result.outputs[0], 3), 0.0);

    // Levels off a column's rows are dropped, never carried into a neighbouring column: an
    // offset of bins / 2 + 1 puts level 0 at row -1, one of -(bins / 2) at row bins.
    for (int offset : {5, -4}) {
        SCOPED_TRACE(offset);
        Eye off = flat;
        off.bins = 8;
        off.offsets = {static_cast<short>(offset)};
        Images shifted = run(off);
        ASSERT_TRUE(shifted.result.ok);
        double total = 0;
        for (const auto& image : shifted.result.outputs) {
            for (double v : image->values()) total += v;
        }
        EXPECT_EQ(total, 0.0);
    }
    // One row inside either edge still counts in its own column.
    for (int offset : {4, -3}) {
        SCOPED_TRACE(offset);
        Eye edge = flat;
        edge.bins = 8;
        edge.offsets = {static_cast<short>(offset)};
        Images shifted = run(edge);
        ASSERT_TRUE(shifted.result.ok);
        const Array& image = *shifted.result.outputs[offset > 0 ? 1 : 0];
        const size_t row = offset > 0 ? 0 : 7;
        for (size_t c = 0; c < 16; ++c) EXPECT_EQ(image.pr()[c * 8 + row], 1.0) << c;
    }
}

TEST(EyeDensityRxnoise, RefusesBadArguments) {
    auto valid = [] {
        Eye eye;
        eye.x.assign(30, 0);
        eye.positions = {20, 24};
        eye.offsets = {0, 1};
        return eye;
    };
    auto with = [&](size_t which, std::unique_ptr<Array> a) {
        return replaced(valid().inputs(), which, std::move(a));
    };
    // nsp 8, dt 4, n_reduce 2: position p starts at u = floor((p - 8) / 4) and needs samples
    // u - 1 .. u + 5 of 30: p = 12 (u = 1) and p = 107 (u = 24) are the extremes.
    auto walking = [&](double position) {
        Eye eye = valid();
        eye.positions = {20, position};
        return eye.inputs();
    };
    EXPECT_TRUE(run([&] {
                    Eye e = valid();
                    e.positions = {12, 107};
                    return e;
                }())
                    .result.ok);
    const char* k = "zvx_eye_density_rxnoise";
    const char* walkText = "Every position must keep its walk inside the waveform.";
    expectRefusals({
        {k, "five inputs", [&] { return replaced(valid().inputs(), 5, {}); }, 2,
         "ZORVIC:eye_vv_zvx:nrhs", "At least six inputs required."},
        {k, "three outputs", [&] { return valid().inputs(); }, 3, "ZORVIC:eye_vv_zvx:nlhs",
         "At most two outputs."},
        {k, "n_reduce 1 x 2", [&] { return with(2, zeros(1, 2)); }, 2,
         "ZORVIC:eye_vv_zvx:xNotScalar", "n_reduce must be a scalar."},
        {k, "nsp 1 x 2 with n_reduce valid", [&] { return with(3, zeros(1, 2)); }, 2,
         "ZORVIC:eye_vv_zvx:xNotScalar", "nsp must be a scalar."},
        {k, "nsp complex", [&] { return with(3, Array::doubleMatrix(1, 1, zvCOMPLEX)); }, 2,
         "ZORVIC:eye_vv_zvx:xNotScalar", "nsp must be a scalar."},
        {k, "int16 dt", [&] { return with(4, int16s(1, 1, {4})); }, 2,
         "ZORVIC:eye_vv_zvx:xNotScalar", "dt must be a scalar."},
        {k, "dt 0.5 (floors to 0)", [&] { return with(4, scalar(0.5)); }, 2, "ZORVIC:eye_vv_zvx:dt",
         "dt must be an integer from 1 to 2147483647."},
        {k, "nsp 0", [&] { return with(3, scalar(0)); }, 2, "ZORVIC:eye_vv_zvx:nsp",
         "nsp must be an integer from 1 to 2147483647."},
        {k, "n_reduce -0.5 (floors to -1)", [&] { return with(2, scalar(-0.5)); }, 2,
         "ZORVIC:eye_vv_zvx:n_reduce", "n_reduce must be an integer from 0 to 2147483647."},
        {k, "NaN bins", [&] { return with(6, scalar(NAN)); }, 2, "ZORVIC:eye_vv_zvx:bins",
         "Bin count must be an integer from 0 to 2147483647."},
        {k, "int16 positions",
         [&] {
             return with(0, int16s(1, 2, {20, 24}));
         },
         2, "ZORVIC:eye_vv_zvx:positions", "Positions must be doubles."},
        {k, "one offset for two positions", [&] { return with(5, int16s(1, 1, {0})); }, 2,
         "ZORVIC:eye_vv_zvx:offsets", "Offsets must hold an int16 for every position."},
        {k, "walk from sample -1", [&] { return walking(11.9); }, 2, "ZORVIC:eye_vv_zvx:walk",
         walkText},
        {k, "walk past the end", [&] { return walking(108); }, 2, "ZORVIC:eye_vv_zvx:walk",
         walkText},
        {k, "NaN position", [&] { return walking(NAN); }, 2, "ZORVIC:eye_vv_zvx:walk", walkText},
        {k, "huge position", [&] { return walking(1e300); }, 2, "ZORVIC:eye_vv_zvx:walk", walkText},
    });
}
