/*
 * Checks four kernels that build a sampled waveform out of pieces: two copy segments from tables,
 * two place edge responses at given positions. Expected samples are either worked by hand or
 * computed in the test by a reference loop. Phases, group starts and edge positions are 1-based on
 * input, while offsets into the arrays here are 0-based. zvx_rf_wave_accumulate changes its
 * arguments in place, so its tests read the arguments after the call; the others return their
 * waveform. The refusal cases are backed by runs of similar fixtures with valid values, and the
 * last test denies the segment kernels scratch memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KernelHarness.h"

using namespace zvx_test;
using zorvic::Array;

namespace {

// Phase table A x L whose entry (row r, sample k) is 100 r + k.
std::unique_ptr<Array> phaseTable(size_t phases, size_t samples) {
    std::vector<int> v(phases * samples);
    for (size_t k = 0; k < samples; ++k) {
        // Storage is column by column, so a sample's phases lie side by side: with 3 phases, row 2
        // of sample 1 is element 1 * 3 + 2 = 5 and holds 201.
        for (size_t r = 0; r < phases; ++r) v[k * phases + r] = static_cast<int>(100 * r + k);
    }
    return int16Matrix(phases, samples, v);
}

// Runs one kernel in a host of its own, which is gone when the result reaches the caller. Tests
// that need to set up or inspect the host create one themselves instead.
zorvic::CallResult call(const char* kernel, int nlhs, const std::vector<const Array*>& args) {
    zorvic::Host host;
    auto library = loadKernel(kernel);
    if (!library) return {};
    return library->call(host, nlhs, args);
}

// One zvx_wave_compose call. Ends are in input units and are divided by the whole part of step to
// give sample positions; phases are 1-based rows of the table, one for each end. The output is as
// long as the table has samples.
struct ComposeCase {
    const char* what;
    std::vector<double> ends;
    std::vector<double> phases;
    double step;
    size_t tablePhases;
    size_t tableSamples;
    std::vector<int> expected;
};

// Step response of one edge d samples after its window opened: r inside, r[R - 1] after.
double stepAt(const std::vector<double>& r, long long d) {
    if (d < 0) return 0.0;
    // The response must not be empty, since back() has no element to return then. With {0.25, 0.5,
    // 0.75, 1.0}, d = 1 gives 0.5 and d = 9 gives the settled 1.0.
    return d < static_cast<long long>(r.size()) ? r[static_cast<size_t>(d)] : r.back();
}

}  // namespace

// A copied sample keeps its own column and only the row changes, so the table's 100 r + k values
// show both choices. In the first case phase 3 fills samples 0 and 1, phase 1 fills 2 to 4, and
// phase 2 fills 5 and then runs on to the end. Dividing by 2.7 itself would put the first end at 1
// instead of 2.
TEST(WaveCompose, SegmentsCopyTheirPhaseRow) {
    const ComposeCase cases[] = {
        // H = floor(2.7) = 2: ends 2, 5, 6; the continuation keeps phase 2.
        {"three segments",
         {4.9, 11, 12.5},
         {3, 1, 2},
         2.7,
         3,
         8,
         {200, 201, 2, 3, 4, 105, 106, 107}},
        {"one segment", {3}, {2}, 1, 3, 5, {100, 101, 102, 103, 104}},
        {"no segments", {}, {}, 1, 2, 3, {0, 0, 0}},
    };
    for (const ComposeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in;
        // No segments: 0 x 0, since the length of a 1 x 0 matrix is 1.
        size_t rows = c.ends.empty() ? 0 : 1;
        // Ends go in as a row and phases as a column, so the kernel has to go by element count and
        // not by orientation.
        in.add(matrix(rows, c.ends.size(), c.ends)).add(matrix(c.phases.size(), rows, c.phases));
        in.add(phaseTable(c.tablePhases, c.tableSamples)).add(scalar(c.step));
        zorvic::CallResult r = call("zvx_wave_compose", 1, in.pointers());
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.outputs[0]->classId(), zvINT16_CLASS);
        EXPECT_EQ(r.outputs[0]->dims(), (std::vector<size_t>{1, c.expected.size()}));
        EXPECT_EQ(int16Values(*r.outputs[0]), c.expected);
        // On success the kernel has released its own scratch blocks, which leaves nothing for the
        // host to reclaim.
        EXPECT_EQ(r.reclaimedBlocks, 0u);
    }
}

// Waveform B holds the negated samples of A, so the sign of an output sample tells its source.
// Selector i governs the segment that starts at end i; the first segment comes from A whatever the
// selectors say. Only the value 1 picks B: the "none B" case has a 2, and that still gives A.
TEST(WaveDdjCompose, SelectorChoosesTheSegmentAfterItsOwn) {
    struct Case {
        const char* what;
        size_t m, n;
        std::vector<int> selectors;
        std::vector<int> expected;
    } cases[] = {
        // Ends 2, 4: segment 0 from A, segment 1 by selector 0 (B), the rest by selector 1 (A).
        {"mixed", 2, 3, {1, 0}, {1, 2, -3, -4, 5, 6}},
        {"all B", 3, 2, {1, 1}, {1, 2, -3, -4, -5, -6}},
        {"none B", 2, 3, {0, 2}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in;
        // The step 1.5 counts as 1, so the ends 2.5 and 4 fall at samples 2 and 4. With 1.5 itself
        // they would fall at 1 and 2.
        in.add(matrix(2, 1, {2.5, 4})).add(int16Matrix(c.m, c.n, {1, 2, 3, 4, 5, 6}));
        in.add(int16Matrix(c.m, c.n, {-1, -2, -3, -4, -5, -6}));
        in.add(int16Matrix(1, 2, c.selectors)).add(scalar(1.5));
        zorvic::CallResult r = call("zvx_wave_ddj_compose", 1, in.pointers());
        ASSERT_TRUE(r.ok) << r.message;
        // The output is 2 x 3 even for the 3 x 2 inputs; samples keep their linear order, not
        // their row and column.
        EXPECT_EQ(r.outputs[0]->dims(), (std::vector<size_t>{2, 3}));
        EXPECT_EQ(int16Values(*r.outputs[0]), c.expected);
    }
}

// A rise adds only its own window. The level it reached is added when the next fall is handled,
// from the end of the rise's window to the end of the fall's. A last rise with no fall after it
// therefore drops back: in the fractional case position 8 gets 3 and position 9 gets 0.
TEST(RfWaveAccumulate, EdgesAndHeldRiseValueInPlace) {
    // Rise 10, 11, 12, 13 -> 0, 1, 2, 3; fall 7, 6, 5, 4 -> 0, -1, -2, -3.
    struct Case {
        const char* what;
        std::vector<double> pattern;
        double samplesPerBit;
        std::vector<double> expected;  // added to a waveform of 0.5 everywhere
    } cases[] = {
        // Rise window 0..3, fall window 6..9 with the rise's 3 held from 4: back at 0 after.
        {"rise then fall", {0, 1, 0}, 6, {0, 1, 2, 3, 3, 3, 3, 2, 1, 0, 0, 0}},
        // First edge falls: the held value is added from position 0.
        {"first edge falls", {1, 0}, 6, {3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Starts trunc(0 + 1) - 1 = 0, trunc(2.5 + 1) - 1 = 2, trunc(5 + 1) - 1 = 5.
        {"fractional spacing", {0, 1, 0, 1}, 2.5, {0, 1, 2, 2, 1, 0, 1, 2, 3, 0, 0, 0}},
        {"no transition", {1, 1, 1}, 6, std::vector<double>(12, 0.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rise = Array::doubleMatrix(1, 4, std::vector<double>{10, 11, 12, 13});
        auto fall = Array::doubleMatrix(4, 1, std::vector<double>{7, 6, 5, 4});
        auto wave = Array::doubleMatrix(1, 12, std::vector<double>(12, 0.5));
        // The aliases are taken before the call and read after it, so the checks see whether the
        // kernel wrote into the shared data or into a detached copy.
        auto riseAlias = rise->share();
        auto fallAlias = fall->share();
        auto waveAlias = wave->share();
        auto pattern = matrix(1, c.pattern.size(), c.pattern);
        auto spb = scalar(c.samplesPerBit);
        zorvic::CallResult r = call("zvx_rf_wave_accumulate", 0,
                                    {pattern.get(), rise.get(), fall.get(), spb.get(), wave.get()});
        ASSERT_TRUE(r.ok) << r.message;
        // Exact comparison works because 0.5 plus a small integer has no rounding error in a
        // double.
        for (size_t j = 0; j < 12; ++j) EXPECT_EQ(waveAlias->pr()[j], 0.5 + c.expected[j]) << j;
        // Both responses are shifted in place to start at 0, even when the pattern has no
        // transition. A caller that reuses them gets the shifted values.
        EXPECT_EQ(riseAlias->values(), (std::vector<double>{0, 1, 2, 3}));
        EXPECT_EQ(fallAlias->values(), (std::vector<double>{0, -1, -2, -3}));
    }
}

// A spacing of 7.3 against a response of 16 samples makes neighbouring windows overlap, which the
// hand-worked cases barely do. The fixed seed gives the same pattern on every run.
TEST(RfWaveAccumulate, RandomPatternMatchesPerSampleSuperposition) {
    const size_t bits = 60, length = 16;
    const double spb = 7.3;
    std::mt19937 gen(9);
    std::vector<double> pattern(bits), rise(length), fall(length);
    for (double& b : pattern) b = static_cast<double>(gen() % 2);
    for (size_t k = 0; k < length; ++k) {
        rise[k] = 4.0 + std::sin(0.2 * k);
        fall[k] = -1.0 - std::cos(0.3 * k);
    }
    // The last possible window starts at floor(58 * 7.3) = 423 and ends before 439; the 3 samples
    // beyond it must stay 0.
    const size_t samples = static_cast<size_t>((bits - 2) * spb) + length + 3;
    // Per sample: every window covering j, plus the rise's final value where j lies between
    // the end of the window before a fall and the end of that fall's window.
    std::vector<long long> starts(bits, 0);
    for (size_t i = 1; i < bits; ++i) {
        // Bit 1 starts at 0, bit 2 at floor(8.3) - 1 = 7 and bit 3 at floor(15.6) - 1 = 14. Entry
        // 0 stays unused, as a transition needs a bit before it.
        starts[i] = static_cast<long long>(std::floor((i - 1) * spb + 1)) - 1;
    }
    std::vector<double> reference(samples, 0.0);
    for (size_t j = 0; j < samples; ++j) {
        // Starting from 0 makes a pattern whose first transition is a fall hold the rise's final
        // value from the first sample on.
        long long previousEnd = 0;
        for (size_t i = 1; i < bits; ++i) {
            if (pattern[i] == pattern[i - 1]) continue;
            long long d = static_cast<long long>(j) - starts[i];
            bool inside = d >= 0 && d < static_cast<long long>(length);
            long long end = starts[i] + static_cast<long long>(length);
            if (pattern[i] > pattern[i - 1]) {
                if (inside) reference[j] += rise[d] - rise[0];
            } else {
                if (inside) reference[j] += fall[d] - fall[0];
                // For a rise at 7 and a fall at 14 the hold covers samples 23 to 29: the rise's
                // own window has ended by then and the fall's has not.
                if (static_cast<long long>(j) >= previousEnd && static_cast<long long>(j) < end) {
                    reference[j] += rise[length - 1] - rise[0];
                }
            }
            // Bits without a transition skip this through the continue above, so the value belongs
            // to the last real edge, however many bits ago that was.
            previousEnd = end;
        }
    }
    auto p = matrix(bits, 1, pattern);
    auto r = matrix(length, 1, rise);
    auto f = matrix(length, 1, fall);
    auto s = scalar(spb);
    auto wave = Array::doubleMatrix(samples, 1);
    ASSERT_TRUE(
        call("zvx_rf_wave_accumulate", 0, {p.get(), r.get(), f.get(), s.get(), wave.get()}).ok);
    // The reference adds its terms sample by sample, so a different order of additions may round
    // differently; hence a tolerance.
    for (size_t j = 0; j < samples; ++j) EXPECT_NEAR(wave->pr()[j], reference[j], 1e-12) << j;
}

// Two rules meet here. Inside the group every edge adds a lasting step to one common base, while a
// tail edge overwrites only its own window, starting from the level at the end of the window
// before it.
TEST(EdgeAccumulate, GroupIsASumOfStepsAndTheTailChainsFromThePreviousWindow) {
    // 14 edges at 1-based positions 3 + 6 (e - 1); one group from edge 2 (edges 2..11 added,
    // edge 1 gives the base); the tail starts at 0-based edge 12, edge 0-based 11 is skipped.
    const size_t edges = 14, samples = 100;
    const std::vector<double> response{0.25, 0.5, 0.75, 1.0};
    const long long r = 4;
    std::vector<double> positions(edges), weights(edges), initial(samples);
    for (size_t u = 0; u < edges; ++u) {
        positions[u] = 3.0 + 6.0 * u;
        // Signs alternate and sizes grow, 1.0, -1.1, 1.2 and so on, so that a swapped or missing
        // edge changes the result.
        weights[u] = (u % 2 ? -1.0 : 1.0) * (1.0 + 0.1 * u);
    }
    for (size_t j = 0; j < samples; ++j) initial[j] = 0.01 * j;
    auto pos = [&](size_t e) { return static_cast<long long>(positions[e - 1]); };  // 1-based

    std::vector<double> reference = initial;
    // Edge 1 is at position 3, so its window covers samples 2 to 5 and the base is sample 3 + 4 -
    // 2 = 5, the last of them.
    const double base = initial[static_cast<size_t>(pos(1) + r - 2)];
    // The hold begins at sample 6. Edge 11 is at position 63 and covers samples 62 to 65, so the
    // group ends before 66.
    const long long holdStart = pos(1) + r - 1, groupEnd = pos(11) + r - 1;
    for (long long j = 0; j < groupEnd; ++j) {
        double v = j >= holdStart ? base : initial[static_cast<size_t>(j)];
        for (size_t e = 2; e <= 11; ++e) v += weights[e - 1] * stepAt(response, j - (pos(e) - 1));
        reference[static_cast<size_t>(j)] = v;
    }
    for (size_t u = 12; u < edges; ++u) {
        auto p = static_cast<size_t>(positions[u]);
        // The order matters, because edge 13 reads what edge 12 has just written. Edge 12 takes
        // its level from 69 + 3 = 72, still an initial value, and fills 75 to 78; edge 13 then
        // starts from sample 78. Positions serve as 0-based indices here, one sample later than in
        // the group.
        double level = reference[static_cast<size_t>(positions[u - 1]) + 3];
        for (size_t k = 0; k < 4; ++k) reference[p + k] = weights[u] * response[k] + level;
    }

    auto initialArray = matrix(samples, 1, initial);
    auto starts = matrix(1, 1, {2});
    auto w = matrix(edges, 1, weights);
    auto p = matrix(edges, 1, positions);
    auto resp = matrix(4, 1, response);
    zorvic::CallResult result = call(
        "zvx_edge_accumulate", 1, {starts.get(), w.get(), p.get(), resp.get(), initialArray.get()});
    ASSERT_TRUE(result.ok) << result.message;
    for (size_t j = 0; j < samples; ++j) {
        EXPECT_NEAR(result.outputs[0]->pr()[j], reference[j], 1e-12) << j;
    }
    EXPECT_EQ(initialArray->values(), initial);  // a copy is returned
}

TEST(CompositionKernels, RefuseIndicesOutsideTheirArrays) {
    // The table has 3 phases and 8 samples, so phases 1 to 3 are valid and an end of 9 is too far.
    auto compose = [](std::vector<double> ends, std::vector<double> phases, double step) {
        Inputs in;
        in.add(matrix(1, ends.size(), ends)).add(matrix(1, phases.size(), phases));
        in.add(phaseTable(3, 8)).add(scalar(step));
        return in;
    };
    // Waveform A is fixed at 2 x 3, or 6 samples, which puts an end of 7 outside; bRows and
    // selectors vary the sizes that must match.
    auto ddj = [](std::vector<double> ends, size_t bRows, size_t selectors) {
        Inputs in;
        in.add(matrix(1, ends.size(), ends)).add(Array::numeric(zvINT16_CLASS, {2, 3}));
        in.add(Array::numeric(zvINT16_CLASS, {bRows, 3}));
        in.add(Array::numeric(zvINT16_CLASS, {1, selectors})).add(scalar(1));
        return in;
    };
    auto rf = [](std::vector<double> pattern, double spb, size_t riseLength, size_t fallLength) {
        Inputs in;
        in.add(matrix(1, pattern.size(), pattern));
        in.add(Array::doubleMatrix(riseLength ? 1 : 0, riseLength));
        in.add(Array::doubleMatrix(fallLength ? 1 : 0, fallLength)).add(scalar(spb));
        in.add(Array::doubleMatrix(1, 20));
        return in;
    };
    // 13 edges at 1, 3, 5, ...; a response of 2; a waveform of 30. With a group at 2, edge 0
    // gives the base and 0-based edge 12 is the tail.
    auto edge = [](std::vector<double> starts, double edge0, double tail, size_t responseLength) {
        std::vector<double> positions(13);
        for (size_t u = 0; u < 13; ++u) positions[u] = 1.0 + 2.0 * u;
        // This edge matters only for the base, read at edge0 + responseLength - 2. Position 0 with
        // a response of 1 gives index -1, before the waveform.
        positions[0] = edge0;
        // The tail fills responseLength samples from this index: 25 with 2 uses 25 and 26, while
        // 29 with 2 would need sample 30 of a waveform that ends at 29.
        positions[12] = tail;
        Inputs in;
        in.add(matrix(1, starts.size(), starts)).add(Array::doubleMatrix(13, 1));
        in.add(matrix(13, 1, positions)).add(Array::doubleMatrix(responseLength, 1));
        in.add(Array::doubleMatrix(30, 1));
        return in;
    };
    const char* const phaseRange = "Phases must name rows of the phase table.";
    const char* const endRange = "Segment ends must lie within the waveform.";
    const char* const window = "Every transition's response must lie within the waveform.";
    // A group spans ten edges, so with 13 edges the last valid start is 3, covering 3 to 12; a
    // start of 5 would need edge 14.
    const char* const groups = "Group starts must name edges 2 to the tenth edge before the last.";
    const char* const spans = "Every edge's response must lie within the waveform.";
    // Each row lists the kernel, a label, a builder for the inputs, the number of outputs asked
    // for, and the expected identifier and message. The in-place kernel is asked for 0 outputs.
    expectRefusals({
        {"zvx_wave_compose", "three inputs", [] { return Inputs{}; }, 1,
         "ZORVIC:zvx_wave_compose:nrhs", "Four inputs required."},
        {"zvx_wave_compose", "phase 0",
         [&] {
             return compose({2, 4}, {1, 0}, 1);
         },
         1, "ZORVIC:zvx_wave_compose:phaseRange", phaseRange},
        {"zvx_wave_compose", "phase past the rows", [&] { return compose({2}, {4}, 1); }, 1,
         "ZORVIC:zvx_wave_compose:phaseRange", phaseRange},
        {"zvx_wave_compose", "NaN phase", [&] { return compose({2}, {NAN}, 1); }, 1,
         "ZORVIC:zvx_wave_compose:phaseRange", phaseRange},
        {"zvx_wave_compose", "end past the output",
         [&] {
             return compose({2, 9}, {1, 1}, 1);
         },
         1, "ZORVIC:zvx_wave_compose:endRange", endRange},
        {"zvx_wave_compose", "negative end", [&] { return compose({-1}, {1}, 1); }, 1,
         "ZORVIC:zvx_wave_compose:endRange", endRange},
        {"zvx_wave_compose", "step below one", [&] { return compose({2}, {1}, 0.9); }, 1,
         "ZORVIC:zvx_wave_compose:step", "Step must be at least one sample."},
        {"zvx_wave_compose", "one phase for two ends",
         [&] {
             return compose({2, 4}, {1}, 1);
         },
         1, "ZORVIC:zvx_wave_compose:phases", "Phases must hold one double for every segment."},
        {"zvx_wave_ddj_compose", "end past the output", [&] { return ddj({7}, 2, 1); }, 1,
         "ZORVIC:zvx_wave_ddj_compose:endRange", endRange},
        {"zvx_wave_ddj_compose", "short B", [&] { return ddj({2}, 1, 1); }, 1,
         "ZORVIC:zvx_wave_ddj_compose:waveB", "Waveform B must be as large as waveform A."},
        {"zvx_wave_ddj_compose", "one selector for two ends",
         [&] {
             return ddj({2, 4}, 2, 1);
         },
         1, "ZORVIC:zvx_wave_ddj_compose:selectors",
         "Selectors must hold one 16-bit integer for every segment."},
        {"zvx_rf_wave_accumulate", "window past the end",
         [&] {
             // The two leading zeros put the transition at bit 2, where the spacing counts. It
             // starts at 17 and needs samples 17 to 20, one more than the 20 samples hold.
             return rf({0, 0, 1}, 17, 4, 4);
         },
         0, "ZORVIC:zvx_rf_wave_accumulate:windowRange", window},
        {"zvx_rf_wave_accumulate", "negative spacing",
         [&] {
             // The start is trunc(-2 + 1) - 1 = -2. A transition at bit 1 would start at 0 for any
             // spacing and miss this case.
             return rf({0, 0, 1}, -2, 4, 4);
         },
         0, "ZORVIC:zvx_rf_wave_accumulate:windowRange", window},
        {"zvx_rf_wave_accumulate", "empty response",
         [&] {
             return rf({1, 0}, 2, 0, 0);
         },
         0, "ZORVIC:zvx_rf_wave_accumulate:windowRange", window},
        {"zvx_rf_wave_accumulate", "short fall",
         [&] {
             // The window 0 to 3 fits, so the unequal lengths are the only reason to refuse.
             return rf({1, 0}, 2, 4, 3);
         },
         0, "ZORVIC:zvx_rf_wave_accumulate:fall",
         "Fall response must be as long as the rise response."},
        {"zvx_edge_accumulate", "group start 1", [&] { return edge({1}, 1, 25, 2); }, 1,
         "ZORVIC:zvx_edge_accumulate:groupRange", groups},
        {"zvx_edge_accumulate", "group past the edges", [&] { return edge({5}, 1, 25, 2); }, 1,
         "ZORVIC:zvx_edge_accumulate:groupRange", groups},
        {"zvx_edge_accumulate", "NaN group start", [&] { return edge({NAN}, 1, 25, 2); }, 1,
         "ZORVIC:zvx_edge_accumulate:groupRange", groups},
        {"zvx_edge_accumulate", "base before the waveform", [&] { return edge({2}, 0, 25, 1); }, 1,
         "ZORVIC:zvx_edge_accumulate:edgeRange", spans},
        {"zvx_edge_accumulate", "tail past the end", [&] { return edge({2}, 1, 29, 2); }, 1,
         "ZORVIC:zvx_edge_accumulate:edgeRange", spans},
        {"zvx_edge_accumulate", "negative tail position", [&] { return edge({2}, 1, -5, 2); }, 1,
         "ZORVIC:zvx_edge_accumulate:edgeRange", spans},
        {"zvx_edge_accumulate", "empty response", [&] { return edge({2}, 1, 25, 0); }, 1,
         "ZORVIC:zvx_edge_accumulate:edgeRange", spans},
    });
}

// Without this control, a fixture that was wrong in some other way could make a refusal test pass
// for the wrong reason.
TEST(CompositionKernels, RefusalFixturesPassWhenValid) {
    // The fixtures of the refusals above with every index in range.
    zorvic::Host host;
    std::vector<double> positions(13);
    for (size_t u = 0; u < 13; ++u) positions[u] = 1.0 + 2.0 * u;
    Inputs in;
    in.add(matrix(1, 1, {2})).add(Array::doubleMatrix(13, 1)).add(matrix(13, 1, positions));
    in.add(Array::doubleMatrix(2, 1)).add(Array::doubleMatrix(30, 1));
    EXPECT_TRUE(loadKernel("zvx_edge_accumulate")->call(host, 1, in.pointers()).ok);
    Inputs rf;
    rf.add(matrix(1, 3, {0, 0, 1})).add(Array::doubleMatrix(1, 4)).add(Array::doubleMatrix(1, 4));
    // Spacing 8 puts the window at samples 8 to 11, well inside the 20.
    rf.add(scalar(8)).add(Array::doubleMatrix(1, 20));
    EXPECT_TRUE(loadKernel("zvx_rf_wave_accumulate")->call(host, 0, rf.pointers()).ok);
}

// The inputs are valid for both kernels, so the argument checks pass and the call gets as far as
// its scratch allocation.
TEST(CompositionKernels, FailedSegmentTableEndsWithOutOfMemoryAndIsReclaimed) {
    for (const char* kernel : {"zvx_wave_compose", "zvx_wave_ddj_compose"}) {
        SCOPED_TRACE(kernel);
        Inputs in;
        in.add(matrix(1, 2, {2, 4}));
        if (std::string(kernel) == "zvx_wave_compose") {
            in.add(matrix(1, 2, {1, 2})).add(phaseTable(3, 8)).add(scalar(1));
        } else {
            in.add(Array::numeric(zvINT16_CLASS, {2, 3}))
                .add(Array::numeric(zvINT16_CLASS, {2, 3}));
            in.add(Array::numeric(zvINT16_CLASS, {1, 2})).add(scalar(1));
        }
        zorvic::Host host;
        // With a limit of 0 the first scratch request already fails. The limit belongs to this
        // host alone, so other tests are not affected.
        host.setScratchLimit(0);
        zorvic::CallResult r = loadKernel(kernel)->call(host, 1, in.pointers());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.identifier, "");
        EXPECT_EQ(r.message, "Out of memory!\n");
        EXPECT_TRUE(r.outputs.empty());
        // The failed call must leave no scratch block behind in the host, even though it ended
        // early.
        EXPECT_EQ(host.liveScratchBlocks(), 0u);
    }
}
