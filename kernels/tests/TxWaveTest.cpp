#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>

#include "KernelHarness.h"

using namespace zvx_test;
using zorvic::Array;

namespace {

// os 4, sub 2 (d = 2), S = 15, e = 1: W = trunc((15 - 8 - 1) / 2) + 1 = 4, rows 4 + jit + 2j.
const double kOs = 4, kSub = 2;

std::unique_ptr<Array> bytes(const std::vector<int>& values, size_t lanes = 1) {
    auto a = Array::numeric(zvUINT8_CLASS, {values.size() / lanes, lanes});
    auto* data = static_cast<std::uint8_t*>(a->realData());
    for (size_t i = 0; i < values.size(); ++i) data[i] = static_cast<std::uint8_t>(values[i]);
    return a;
}

// Column c, row r: offset + slope[c] r; made relative in place to slope[c] r.
std::unique_ptr<Array> table(size_t rows, std::vector<int> slopes, int offset) {
    std::vector<int> v;
    for (int slope : slopes) {
        for (size_t r = 0; r < rows; ++r) v.push_back(offset + slope * static_cast<int>(r));
    }
    return int16Matrix(rows, slopes.size(), v);
}

// Symbols (int16 or bytes), zero jitter but for `jitter`, rise and fall tables of S rows.
Inputs txInputs(std::unique_ptr<Array> symbols, std::vector<int> jitter,
                std::unique_ptr<Array> rise, std::unique_ptr<Array> fall, double length) {
    size_t rows = symbols->rows(), lanes = symbols->cols();
    Inputs in;
    in.add(std::move(symbols)).add(int16Matrix(rows, lanes, jitter));
    in.add(std::move(rise)).add(std::move(fall));
    in.add(scalar(kOs)).add(scalar(kSub)).add(scalar(length));
    return in;
}

std::vector<int> run(const char* kernel, const Inputs& in) {
    zorvic::Host host;
    zorvic::CallResult r = loadKernel(kernel)->call(host, 1, in.pointers());
    EXPECT_TRUE(r.ok) << r.identifier << " " << r.message;
    if (!r.ok) return {};
    EXPECT_EQ(r.outputs[0]->classId(), zvINT16_CLASS);
    return int16Values(*r.outputs[0]);
}

}  // namespace

TEST(NrzTxWaveJitter, SingleLaneEdgesHoldAndMargin) {
    // Rise 10 r and fall -10 r (mirror images, after the relative step); rise[S - 1] = 140.
    struct Case {
        const char* what;
        std::vector<int> bits;
        std::vector<int> jitter;
        double margin;  // 0: seven inputs (e = 1)
        size_t rows;
        std::vector<int> expected;
    } cases[] = {
        // Rise window 0..3 (rows 4, 6, 8, 10); fall at k = 4 starts at 6; 140 held 4..9.
        {"rise then fall",
         {0, 1, 1, 1, 0},
         {0, 0, 0, 0, 0},
         0,
         15,
         {40, 60, 80, 100, 140, 140, 100, 80, 60, 40, 0, 0}},
        // Jitter 1 on the rise reads rows 5, 7, 9, 11.
        {"jittered rise",
         {0, 1, 1, 1, 0},
         {0, 1, 0, 0, 0},
         0,
         15,
         {50, 70, 90, 110, 140, 140, 100, 80, 60, 40, 0, 0}},
        // The first edge falls: the held value fills from position 0.
        {"first edge falls", {1, 0}, {0, 0}, 0, 15, {100, 80, 60, 40, 0, 0, 0, 0, 0, 0, 0, 0}},
        // e = 2, S = 23: W = 4, rows 8.., windows start one UI earlier: the first at -2.
        {"margin 2",
         {0, 1, 1, 0},
         {0, 0, 0, 0},
         2,
         23,
         {120, 140, 140, 120, 100, 80, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rise = table(c.rows, {10}, 100);
        auto fall = table(c.rows, {-10}, 7);
        auto riseAlias = rise->share();
        auto fallAlias = fall->share();
        Inputs in = txInputs(bytes(c.bits), c.jitter, std::move(rise), std::move(fall), 12);
        if (c.margin > 0) in.add(scalar(c.margin));
        EXPECT_EQ(run("zvx_nrz_tx_wave_jitter", in), c.expected);
        // The caller's tables were made relative to their first row.
        EXPECT_EQ(int16Values(*riseAlias)[0], 0);
        EXPECT_EQ(int16Values(*riseAlias)[3], 30);
        EXPECT_EQ(int16Values(*fallAlias)[3], -30);
    }
}

TEST(NrzTxWaveJitter, LanesUseTheirOwnColumnsAndClampRows) {
    // Lane 0 rises (10 r); lane 1 falls (-r) with jitter -6: rows -2, 0, 2, 4 clamp to 0, 0, 2, 4,
    // and holds its own rise end (r = 14) from 0 to 4.
    Inputs in = txInputs(bytes({0, 1, 1, 0}, 2), {0, 0, 0, -6}, table(15, {10, 1}, 1000),
                         table(15, {-10, -1}, 3), 8);
    EXPECT_EQ(run("zvx_nrz_tx_wave_jitter", in),
              (std::vector<int>{40 + 14, 60 + 14, 80 + 12, 100 + 10, 0, 0, 0, 0}));
}

TEST(PamTxWaveJitter, LevelStepsScaleTheResponse) {
    const std::vector<double> levels{0, 1.0 / 3, 2.0 / 3, 1};
    // Symbols 0 and 3 only: the binary waveform, scaled by 1.
    Inputs nrz = txInputs(bytes({0, 1, 1, 1, 0}), {0, 1, 0, 0, 2}, table(15, {10}, 100),
                          table(15, {-10}, 7), 12);
    Inputs pam = txInputs(int16Matrix(5, 1, {0, 3, 3, 3, 0}), {0, 1, 0, 0, 2}, table(15, {10}, 100),
                          table(15, {-10}, 7), 12);
    pam.add(matrix(1, 4, levels));
    EXPECT_EQ(run("zvx_pam_tx_wave_jitter", pam), run("zvx_nrz_tx_wave_jitter", nrz));

    // 0 -> 1: trunc(10 r / 3) at 0..3; 1 -> 3 at k = 4: trunc(10 r * 2 / 3 + v), then the
    // level reached (1/3 > 0) holds from 4 to 9: trunc(140 / 3 + v).
    Inputs steps = txInputs(int16Matrix(5, 1, {0, 1, 1, 1, 3}), {0, 0, 0, 0, 0},
                            table(15, {10}, 100), table(15, {-10}, 7), 12);
    steps.add(matrix(1, 4, levels));
    EXPECT_EQ(run("zvx_pam_tx_wave_jitter", steps),
              (std::vector<int>{13, 20, 26, 33, 46, 46, 72, 86, 99, 112, 0, 0}));
}

// Restricted to symbols 0 and 3 of levels 0, 1/3, 2/3, 1, the PAM wave is the NRZ wave,
// whichever edge comes first: a line that starts high and falls holds from position 0.
TEST(PamTxWaveJitter, TwoLevelsReproduceNrzWhateverTheFirstEdge) {
    const std::vector<double> levels{0, 1.0 / 3, 2.0 / 3, 1};
    const std::vector<std::vector<int>> sequences{
        {1, 0, 0, 1, 1, 0}, {1, 1, 0, 1, 0, 0}, {0, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1}};
    for (const std::vector<int>& bits : sequences) {
        std::vector<int> symbols;
        for (int bit : bits) symbols.push_back(3 * bit);
        const std::vector<int> jitter{0, 1, -1, 0, 2, 0};
        Inputs nrz = txInputs(bytes(bits), jitter, table(15, {10}, 100), table(15, {-10}, 7), 14);
        Inputs pam = txInputs(int16Matrix(6, 1, symbols), jitter, table(15, {10}, 100),
                              table(15, {-10}, 7), 14);
        pam.add(matrix(1, 4, levels));
        EXPECT_EQ(run("zvx_pam_tx_wave_jitter", pam), run("zvx_nrz_tx_wave_jitter", nrz))
            << "bits " << ::testing::PrintToString(bits);
    }
}

namespace {

// A response that rises by `slope` per row and settles at `cap` from row cap / slope on; made
// relative in place, it reads sign min(slope r, cap).
std::unique_ptr<Array> settling(int sign, int slope, int cap, int offset) {
    std::vector<int> v;
    for (int r = 0; r < 15; ++r) v.push_back(offset + sign * std::min(slope * r, cap));
    return int16Matrix(15, 1, v);
}

// The NRZ wave of `bits` seen through a two-level table: every window scaled by the level step
// high - low, and the line standing at `low` times the held rise value (80) from position 0 to
// the end of the last edge's window, as far as any hold reaches. Integer levels keep every
// product exact.
std::vector<int> twoLevelImage(const std::vector<int>& nrz, const std::vector<int>& bits, int low,
                               int high) {
    long long spanEnd = 0;
    for (size_t k = 1; k < bits.size(); ++k) {
        if (bits[k] != bits[k - 1]) spanEnd = (static_cast<long long>(k) - 1) * 2 + 4;  // sub, W
    }
    std::vector<int> image(nrz.size());
    for (size_t i = 0; i < nrz.size(); ++i) {
        image[i] = (high - low) * nrz[i] + (static_cast<long long>(i) < spanEnd ? 80 * low : 0);
    }
    return image;
}

std::vector<int> pamWave(const std::vector<int>& bits, const std::vector<int>& jitter, int low,
                         int high, double length) {
    Inputs pam = txInputs(int16Matrix(bits.size(), 1, bits), jitter, settling(1, 10, 80, 100),
                          settling(-1, 10, 80, 7), length);
    pam.add(matrix(1, 2, {double(low), double(high)}));
    return run("zvx_pam_tx_wave_jitter", pam);
}

std::vector<int> nrzWave(const std::vector<int>& bits, const std::vector<int>& jitter,
                         double length) {
    return run("zvx_nrz_tx_wave_jitter", txInputs(bytes(bits), jitter, settling(1, 10, 80, 100),
                                                  settling(-1, 10, 80, 7), length));
}

}  // namespace

// Levels -1 and 1, symbols 1 0 1: the line starts high, falls towards the low level and rises
// back to the high one, where the NRZ wave ends too (80), not to twice the high level.
TEST(PamTxWaveJitter, RiseFromANegativeLevelEndsAtTheHighLevel) {
    const std::vector<int> bits{1, 0, 1}, jitter{0, 0, 0};
    const std::vector<int> pam = pamWave(bits, jitter, -1, 1, 8);
    // Fall window 0..3 (rows 4, 6, 8, 10): 80 - 2 (40, 60, 80, 80); the rise window 2..5 adds
    // 2 (40, 60, 80, 80), and the line stands at -80 from the end of the fall window on.
    EXPECT_EQ(pam, (std::vector<int>{0, -40, 0, 40, 80, 80, 0, 0}));
    const std::vector<int> nrz = nrzWave(bits, jitter, 8);
    EXPECT_EQ(nrz, (std::vector<int>{40, 20, 40, 60, 80, 80, 0, 0}));
    EXPECT_EQ(pam, twoLevelImage(nrz, bits, -1, 1));
}

// Random two-level streams, starting low or high, with jittered edges: levels 0 and 1 give the
// NRZ wave itself, any other integer pair its image through the level table.
TEST(PamTxWaveJitter, RandomTwoLevelStreamsMatchTheNrzWave) {
    std::mt19937 random(62);
    const std::pair<int, int> levelPairs[] = {{0, 1}, {-1, 1}, {-2, 1}, {1, 3}, {-3, -1}, {1, -1}};
    for (int stream = 0; stream < 48; ++stream) {
        const auto [low, high] = levelPairs[stream % 6];
        const size_t count = 2 + random() % 30;
        std::vector<int> bits(count), jitter(count);
        for (size_t k = 0; k < count; ++k) {
            bits[k] = static_cast<int>(random() % 2);
            jitter[k] = static_cast<int>(random() % 9) - 4;  // rows 0 .. 14 of each window
        }
        const double length = 2.0 * double(count) + 4;
        const std::vector<int> nrz = nrzWave(bits, jitter, length);
        const std::vector<int> pam = pamWave(bits, jitter, low, high, length);
        SCOPED_TRACE(::testing::Message() << "levels " << low << ", " << high << "; bits "
                                          << ::testing::PrintToString(bits));
        EXPECT_EQ(pam, twoLevelImage(nrz, bits, low, high));
        if (low == 0 && high == 1) {
            EXPECT_EQ(pam, nrz);
        }
    }
}

TEST(TxWaveJitterMerge, WindowPerSymbolWithHoldsMatchesPerSampleSum) {
    // Three columns: 20000 + 100 r, -r, 7 r (relative to nothing: the table is used as given).
    const size_t rows = 15, count = 9;
    const long long window = 4, d = 2, sub = 2, r0 = 4;
    std::vector<int> symbols{0, 2, 0, 0, 1, 2, 2, 0, 1};
    std::vector<int> jitter{0, 1, -1, 0, 2, 0, -2, 1, 0};
    for (bool flagged : {false, true}) {
        SCOPED_TRACE(flagged);
        std::vector<int> columns;
        for (int c = 0; c < 3; ++c) {
            for (size_t r = 0; r < rows; ++r) {
                int ri = static_cast<int>(r);
                columns.push_back(c == 0 ? 20000 + 100 * ri : (c == 1 ? -ri : 7 * ri));
            }
        }
        std::vector<int> flags{0, 0, flagged ? 1 : 0};
        const long long length = 20;
        // Per output sample: every symbol's window covering it, and the held -14 (column 1,
        // last row) from the end of the previous window to the end of each flagged one.
        std::vector<int> expected(length);
        for (long long pos = 0; pos < length; ++pos) {
            long long sum = 0;
            for (size_t k = 1; k < count; ++k) {
                long long start = (static_cast<long long>(k) - 1) * sub;
                long long j = pos - start;
                auto column = static_cast<size_t>(symbols[k]);
                if (j >= 0 && j < window) sum += columns[column * rows + r0 + jitter[k] + j * d];
                long long previousEnd = k == 1 ? 0 : start - sub + window;
                if (flags[column] && pos >= previousEnd && pos < start + window) sum += -14;
            }
            expected[static_cast<size_t>(pos)] = static_cast<std::int16_t>(sum & 0xffff);
        }
        Inputs in;
        in.add(int16Matrix(count, 1, symbols)).add(int16Matrix(count, 1, jitter));
        in.add(int16Matrix(rows, 3, columns)).add(bytes(flags));
        in.add(scalar(kOs)).add(scalar(kSub)).add(scalar(static_cast<double>(length)));
        std::string console;
        zorvic::Host host;
        host.setConsole([&](const std::string& text) { console += text; });
        zorvic::CallResult r = loadKernel("zvx_tx_wave_jitter_merge")->call(host, 1, in.pointers());
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(int16Values(*r.outputs[0]), expected);
        EXPECT_EQ(console, "nbits 9, samples 15, nsig 3\n");
    }
}

TEST(TxWaveKernels, RefuseParametersAndIndicesOutsideTheirTables) {
    // One-lane binary fixture with `change` applied; S = 15 (rows 4 + jit + 2j up to 10 + jit).
    auto nrz = [](std::function<void(Inputs&)> change) {
        return [change] {
            Inputs in = txInputs(bytes({0, 1, 0}), {0, 0, 0}, table(15, {10}, 100),
                                 table(15, {-10}, 7), 12);
            change(in);
            return in;
        };
    };
    auto pam = [](std::vector<int> symbols, size_t lanes, std::vector<int> jitter) {
        return [=] {
            Inputs in = txInputs(int16Matrix(symbols.size() / lanes, lanes, symbols), jitter,
                                 table(15, {10, 10}, 0), table(15, {-10, -10}, 0), 12);
            in.add(matrix(1, 2, {0, 1}));
            return in;
        };
    };
    auto merge = [](std::vector<int> symbols, std::vector<int> flags, size_t columns, int jitter) {
        return [=] {
            Inputs in;
            in.add(int16Matrix(symbols.size(), 1, symbols));
            in.add(int16Matrix(symbols.size(), 1, std::vector<int>(symbols.size(), jitter)));
            in.add(Array::numeric(zvINT16_CLASS, {15, columns})).add(bytes(flags));
            in.add(scalar(kOs)).add(scalar(kSub)).add(scalar(12));
            return in;
        };
    };
    auto set = [](size_t which, double value) {
        return [=](Inputs& in) { in.arrays[which] = scalar(value); };
    };
    const char* const nrzK = "zvx_nrz_tx_wave_jitter";
    const char* const edge = "Jitter offsets must keep every edge inside its response table.";
    const char* const sub = "Sub-sampling must be an integer from 1 to the oversampling.";
    expectRefusals({
        {nrzK, "six inputs", nrz([](Inputs& in) { in.arrays.resize(6); }), 1,
         "ZORVIC:zvx_nrz_tx_wave_jitter:nrhs", "Seven or eight inputs required."},
        {nrzK, "sub-sampling 0", nrz(set(5, 0)), 1, "ZORVIC:zvx_nrz_tx_wave_jitter:subSampling",
         sub},
        {nrzK, "sub-sampling above oversampling", nrz(set(5, 5)), 1,
         "ZORVIC:zvx_nrz_tx_wave_jitter:subSampling", sub},
        {nrzK, "NaN oversampling", nrz(set(4, NAN)), 1,
         "ZORVIC:zvx_nrz_tx_wave_jitter:oversampling", "Oversampling must be a positive integer."},
        {nrzK, "negative length", nrz(set(6, -1)), 1, "ZORVIC:zvx_nrz_tx_wave_jitter:length",
         "Length must be a non-negative integer."},
        {nrzK, "negative margin", nrz([](Inputs& in) { in.add(scalar(-1)); }), 1,
         "ZORVIC:zvx_nrz_tx_wave_jitter:margin", "Margin must be a non-negative integer."},
        {nrzK, "jitter past the last row", nrz([](Inputs& in) {
             in.arrays[1] = int16Matrix(3, 1, {0, 5, 0});
         }),
         1, "ZORVIC:zvx_nrz_tx_wave_jitter:edgeRange", edge},
        {nrzK, "jitter before row 0", nrz([](Inputs& in) {
             in.arrays[1] = int16Matrix(3, 1, {0, 0, -5});
         }),
         1, "ZORVIC:zvx_nrz_tx_wave_jitter:edgeRange", edge},
        {nrzK, "two lanes, one column", nrz([](Inputs& in) {
             in.arrays[0] = bytes({0, 1, 1, 0}, 2);
             in.arrays[1] = int16Matrix(2, 2, {0, 0, 0, 0});
         }),
         1, "ZORVIC:zvx_nrz_tx_wave_jitter:fall",
         "Fall table must be 16-bit integers with a column for every lane."},
        {nrzK, "short rise table", nrz([](Inputs& in) { in.arrays[2] = table(14, {10}, 0); }), 1,
         "ZORVIC:zvx_nrz_tx_wave_jitter:rise", "Rise table must be as large as the fall table."},
        {"zvx_pam_tx_wave_jitter", "symbol beyond the levels", pam({0, 2, 0}, 1, {0, 0, 0}), 1,
         "ZORVIC:zvx_pam_tx_wave_jitter:symbolRange", "Symbols must index the level table."},
        {"zvx_pam_tx_wave_jitter", "negative symbol", pam({0, -1, 0}, 1, {0, 0, 0}), 1,
         "ZORVIC:zvx_pam_tx_wave_jitter:symbolRange", "Symbols must index the level table."},
        {"zvx_pam_tx_wave_jitter", "lane jitter past the rows", pam({0, 1, 1, 0}, 2, {0, 0, 0, 5}),
         1, "ZORVIC:zvx_pam_tx_wave_jitter:edgeRange", edge},
        {"zvx_tx_wave_jitter_merge", "symbol beyond the columns", merge({0, 2}, {0, 0}, 2, 0), 1,
         "ZORVIC:zvx_tx_wave_jitter_merge:symbolRange", "Symbols must index the table columns."},
        {"zvx_tx_wave_jitter_merge", "held symbol, one column", merge({0, 0}, {1}, 1, 0), 1,
         "ZORVIC:zvx_tx_wave_jitter_merge:holdColumn",
         "A held symbol needs a table of at least two columns."},
        {"zvx_tx_wave_jitter_merge", "one flag for two columns", merge({0, 1}, {0}, 2, 0), 1,
         "ZORVIC:zvx_tx_wave_jitter_merge:holdFlags",
         "Hold flags must hold one byte for every table column."},
        {"zvx_tx_wave_jitter_merge", "jitter before row 0", merge({0, 1}, {0, 0}, 2, -5), 1,
         "ZORVIC:zvx_tx_wave_jitter_merge:edgeRange", edge},
    });
}

TEST(TxWaveKernels, RefusalFixturesPassWhenValid) {
    zorvic::Host host;
    Inputs nrz =
        txInputs(bytes({0, 1, 0}), {0, 4, -4}, table(15, {10}, 100), table(15, {-10}, 7), 12);
    EXPECT_TRUE(loadKernel("zvx_nrz_tx_wave_jitter")->call(host, 1, nrz.pointers()).ok);
    Inputs pam = txInputs(int16Matrix(2, 2, {0, 1, 1, 0}), {0, 4, 0, -4}, table(15, {10, 10}, 0),
                          table(15, {-10, -10}, 0), 12);
    pam.add(matrix(1, 2, {0, 1}));
    EXPECT_TRUE(loadKernel("zvx_pam_tx_wave_jitter")->call(host, 1, pam.pointers()).ok);
}
