/*
 * Tests zvx_lock_loop_filter_step, which turns a pump pulse into a signal x and runs it through
 * two filters and an FIR for a number of steps. Loop holds one parameter set with defaults, its
 * inputs() lays out the fifteen arguments, and run() calls the kernel and returns the result. The
 * filters are simple enough for the expected outputs to be powers of 0.9. Filter states go in and
 * come out of each call, so a run can be split and continued. The refusal cases replace inputs by
 * position and depend on the order in inputs().
 */
#include <gtest/gtest.h>

#include <cmath>

#include "KernelHarness.h"
#include "RefusalTable.h"

using namespace zvx_test;
using zorvic::Array;

namespace {

std::unique_ptr<Array> settings(double mode, double icp, double mismatch) {
    auto s = Array::structArray({1, 1}, {"xll_mode", "icp", "icp_mismatch"});
    s->setField(0, "xll_mode", scalar(mode));
    s->setField(0, "icp", scalar(icp));
    s->setField(0, "icp_mismatch", scalar(mismatch));
    return s;
}

std::unique_ptr<Array> rowOf(const std::vector<double>& v) {
    return matrix(1, v.size(), v);
}

// Filter 1 is the one-pole lag y[n] = x[n] + 0.9 y[n-1] (B1 = [1 0], A1 = [1 -0.9]), filter 2
// the gain 2 (B2 = [4], A2 = [2], no state), the FIR y2[n] + 0.5 y2[n-1].
struct Loop {
    // The defaults describe a working call: five steps with an array of exactly five elements, and
    // u / v = 1.5, which with icp = 1e-3 makes a pulse of 1.5e-3. Tests change single fields and
    // keep the rest.
    double steps = 5;
    double u = 3;
    double v = 2;
    double mode = 0;
    double icp = 1e-3;
    double mismatch = 1;
    double flag = 1;
    double enable = 0;
    std::vector<double> state1{0};
    std::vector<double> firState{0};
    size_t arrayLength = 5;

    // Positions count from 0: steps, u, v, settings, flag, enable, B1 (6), A1 (7), state 1 (8), B2
    // (9), A2 (10), state 2 (11), FIR taps (12), FIR state (13), array (14). Changing this order
    // breaks the numbers used in RefusesBadArguments.
    Inputs inputs() const {
        Inputs in;
        in.add(scalar(steps)).add(scalar(u)).add(scalar(v)).add(settings(mode, icp, mismatch));
        in.add(scalar(flag)).add(scalar(enable));
        in.add(rowOf({1, 0})).add(rowOf({1, -0.9})).add(matrix(state1.size(), 1, state1));
        // The gain is written as 4 over 2, so the result is right only if the kernel divides by
        // the leading A2 coefficient. One coefficient leaves no state, hence the empty state 2.
        in.add(rowOf({4})).add(rowOf({2})).add(zeros(0, 0));
        in.add(rowOf({1, 0.5})).add(matrix(firState.size(), 1, firState));
        // Filled with 7 so that an element the kernel writes stands out from those it leaves
        // alone.
        in.add(matrix(arrayLength, 1, std::vector<double>(arrayLength, 7.0)));
        return in;
    }
};

// Returns an empty result if the kernel does not load. nlhs defaults to the seven outputs: y1,
// state 1, y2, state 2, y3, FIR state and the array.
zorvic::CallResult run(const Loop& loop, int nlhs = 7) {
    zorvic::Host host;
    auto kernel = loadKernel("zvx_lock_loop_filter_step");
    if (!kernel) return {};
    Inputs in = loop.inputs();
    zorvic::CallResult r = kernel->call(host, nlhs, in.pointers());
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(host.liveScratchBlocks(), 0u);
    return r;
}

}  // namespace

TEST(LockLoopFilterStep, OnePulseRingsDownTheExponential) {
    // Mode 0, flag 1, enable >= 0: one pulse at step 1, P = icp u / v = 1.5e-3. Mismatch 1
    // gives x = -P exactly, mismatch 0 gives -P - |P| = -2P. After N steps the lag holds
    // y1 = x 0.9^(N-1), y2 = 2 y1, y3 = y2 + 0.5 * 2 x 0.9^(N-2); state 1 = 0.9 y1.
    struct Case {
        double mismatch;
        double x;
    } cases[] = {{1, -1.5e-3}, {0, -3e-3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mismatch);
        Loop loop;
        loop.steps = 12;
        loop.arrayLength = 14;
        loop.mismatch = c.mismatch;
        zorvic::CallResult r = run(loop);
        ASSERT_EQ(r.outputs.size(), 7u);
        // The pulse enters at step 1 and decays in the 11 steps that follow: for x = -1.5e-3 this
        // is -1.5e-3 * 0.3138 = -4.71e-4.
        double y1 = c.x * std::pow(0.9, 11);
        // The second term is the previous y2, one decay step younger (0.9^10), weighted by the FIR
        // tap 0.5.
        double y3 = 2 * y1 + 0.5 * 2 * c.x * std::pow(0.9, 10);
        EXPECT_NEAR(r.outputs[0]->scalar(), y1, 1e-18);
        // The state is what the next step would add to its input, 0.9 y1, and not y1 itself.
        EXPECT_NEAR(r.outputs[1]->scalar(), 0.9 * y1, 1e-18);
        EXPECT_NEAR(r.outputs[2]->scalar(), 2 * y1, 1e-18);
        EXPECT_EQ(r.outputs[3]->numberOfElements(), 0u);
        EXPECT_NEAR(r.outputs[4]->scalar(), y3, 1e-18);
        // In the same way the FIR state is the share of the next output already known: tap 0.5
        // times the last y2.
        EXPECT_NEAR(r.outputs[5]->scalar(), 0.5 * 2 * y1, 1e-18);
        // Output 7: the array with element N - 1 = 11 set to y3, the rest untouched.
        std::vector<double> array = r.outputs[6]->values();
        // Two elements lie beyond the twelve steps, so a write past N would show as well.
        ASSERT_EQ(array.size(), 14u);
        EXPECT_NEAR(array[11], y3, 1e-18);
        // Puts the filler back, so that one comparison covers all the other elements.
        array[11] = 7.0;
        EXPECT_EQ(array, std::vector<double>(14, 7.0));
    }
}

TEST(LockLoopFilterStep, ContinuousPumpFollowsTheStepResponseAndChainsThroughItsState) {
    // Mode 3 with u > 0 pumps x = -icp on every step: y1 after N steps is
    // -icp (1 - 0.9^N) / (1 - 0.9). Two calls of 6 steps, the second fed the returned
    // states, equal one call of 12.
    Loop loop;
    loop.mode = 3;
    loop.steps = 6;
    loop.arrayLength = 6;
    zorvic::CallResult first = run(loop);
    ASSERT_EQ(first.outputs.size(), 7u);
    // The geometric sum of six equal pumps: 1 - 0.9^6 = 0.468559, divided by 1 - 0.9, gives y1 =
    // -4.68559e-3.
    EXPECT_NEAR(first.outputs[0]->scalar(), -1e-3 * (1 - std::pow(0.9, 6)) / 0.1, 1e-15);
    // State 1 and the FIR state have to be carried over for the second call to continue the first.
    // Filter 2 has no state to carry.
    loop.state1 = first.outputs[1]->values();
    loop.firState = first.outputs[5]->values();
    zorvic::CallResult second = run(loop);
    ASSERT_EQ(second.outputs.size(), 7u);
    double y1 = -1e-3 * (1 - std::pow(0.9, 12)) / 0.1;
    // y1 one step earlier, needed because the FIR adds half of the preceding y2.
    double previous = -1e-3 * (1 - std::pow(0.9, 11)) / 0.1;
    EXPECT_NEAR(second.outputs[0]->scalar(), y1, 1e-15);
    EXPECT_NEAR(second.outputs[4]->scalar(), 2 * y1 + 0.5 * 2 * previous, 1e-15);

    // u <= 0 pumps the other way; enable < 0 and unknown modes give no pulse at all.
    loop = Loop();
    loop.mode = 3;
    // Zero is the edge case: it belongs to the side that pumps with +icp.
    loop.u = 0;
    EXPECT_NEAR(run(loop).outputs[0]->scalar(), 1e-3 * (1 - std::pow(0.9, 5)) / 0.1, 1e-15);
    for (double mode : {3.0, 0.0}) {
        loop.mode = mode;
        loop.enable = -1;
        EXPECT_EQ(run(loop).outputs[0]->scalar(), 0.0);
    }
    loop = Loop();
    loop.mode = 7;
    // Exact equality is right here: with no pulse and zero starting states the filter only ever
    // handles zeros.
    EXPECT_EQ(run(loop).outputs[0]->scalar(), 0.0);
}

TEST(LockLoopFilterStep, NoStepsLeavesEverythingAsGiven) {
    // N = 0 must not write element -1 of the array copy.
    Loop loop;
    loop.steps = 0;
    // A nonzero state makes it visible that it comes back as given and was not cleared.
    loop.state1 = {0.25};
    loop.arrayLength = 2;
    zorvic::CallResult r = run(loop, 7);
    // y1 is 0 although the state is 0.25, as no step ran to bring the state into the output.
    EXPECT_EQ(r.outputs[0]->scalar(), 0.0);
    EXPECT_EQ(r.outputs[1]->values(), std::vector<double>{0.25});
    EXPECT_EQ(r.outputs[6]->values(), (std::vector<double>{7, 7}));
}

TEST(LockLoopFilterStep, OneOutputAskedFillsOnlyTheFirstSlot) {
    zorvic::CallResult r = run(Loop(), 1);
    ASSERT_EQ(r.outputs.size(), 1u);
    // Five default steps leave four decays: -1.5e-3 * 0.6561 = -9.84e-4.
    EXPECT_NEAR(r.outputs[0]->scalar(), -1.5e-3 * std::pow(0.9, 4), 1e-18);
}

TEST(LockLoopFilterStep, RefusesBadArguments) {
    // Swaps one input of the default set by its position in Loop::inputs().
    auto with = [](size_t which, std::unique_ptr<Array> a) {
        return replaced(Loop().inputs(), which, std::move(a));
    };
    const char* k = "zvx_lock_loop_filter_step";
    const char* settingsText =
        "Settings must be a struct with fields xll_mode, icp and icp_mismatch.";
    Loop shortArray;
    // One element fewer than the five default steps, the nearest length that must be refused.
    shortArray.arrayLength = 4;
    Loop shortState;
    // Filter 1 has two coefficients and so needs one state value; this gives none.
    shortState.state1 = {};
    expectRefusals({
        {k, "fourteen inputs", [&] { return with(14, {}); }, 7,
         "ZORVIC:zvx_lock_loop_filter_step:nrhs", "Fifteen inputs required."},
        {k, "eight outputs", [] { return Loop().inputs(); }, 8,
         "ZORVIC:zvx_lock_loop_filter_step:nlhs", "At most seven outputs."},
        {k, "A1 longer than B1",
         [&] {
             // Three A1 coefficients against two in B1. This refusal and the other shape refusals
             // of the filters carry a text but an empty identifier.
             return with(7, rowOf({1, 0, 0}));
         },
         7, "", "Filtering expects A and B to be of the same size"},
        {k, "B2 longer than A2",
         [&] {
             // The mismatch the other way round: B2 gets two coefficients while A2 keeps one.
             return with(9, rowOf({1, 0}));
         },
         7, "", "Filtering expects A and B to be of the same size"},
        {k, "A1 of two rows", [&] { return with(7, zeros(2, 2)); }, 7, "",
         "Filtering expects SISO LTI systems"},
        {k, "empty A2 and B2", [&] { return replaced(with(9, zeros(1, 0)), 10, zeros(1, 0)); }, 7,
         "ZORVIC:zvx_lock_loop_filter_step:filter2",
         "Filter 2 needs at least one double coefficient in B2 and A2."},
        {k, "B1 0 x 2", [&] { return with(6, zeros(0, 2)); }, 7,
         "ZORVIC:zvx_lock_loop_filter_step:filter1",
         "Filter 1 needs at least one double coefficient in B1 and A1."},
        {k, "negative steps", [&] { return with(0, scalar(-2)); }, 7,
         "ZORVIC:zvx_lock_loop_filter_step:steps",
         "Step count must be an integer from 0 to 2147483647."},
        {k, "settings not a struct", [&] { return with(3, scalar(0)); }, 7,
         "ZORVIC:zvx_lock_loop_filter_step:settings", settingsText},
        {k, "settings without icp_mismatch",
         [&] {
             // The struct is otherwise complete, so the refusal depends on the one absent field.
             auto s = Array::structArray({1, 1}, {"xll_mode", "icp"});
             s->setField(0, "xll_mode", scalar(0));
             s->setField(0, "icp", scalar(1));
             return with(3, std::move(s));
         },
         7, "ZORVIC:zvx_lock_loop_filter_step:settings", settingsText},
        {k, "state 1 empty", [&] { return shortState.inputs(); }, 7,
         "ZORVIC:zvx_lock_loop_filter_step:state1",
         "State 1 must hold one double fewer than the filter 1 coefficients."},
        {k, "state 2 short",
         [&] {
             // B2 and A2 both grow to two coefficients, so they pass the size comparison and state
             // 2 now needs one value. The empty state is then the only thing wrong.
             return replaced(replaced(with(9, rowOf({1, 1})), 10, rowOf({1, 1})), 11, zeros(0, 0));
         },
         7, "ZORVIC:zvx_lock_loop_filter_step:state2",
         "State 2 must hold one double fewer than the filter 2 coefficients."},
        {k, "no FIR taps", [&] { return with(12, zeros(0, 0)); }, 7,
         "ZORVIC:zvx_lock_loop_filter_step:firTaps", "FIR taps must hold at least one double."},
        {k, "int16 FIR state", [&] { return with(13, int16s(1, 1, {0})); }, 7,
         "ZORVIC:zvx_lock_loop_filter_step:firState",
         "FIR state must hold one double fewer than the FIR taps."},
        {k, "array shorter than N", [&] { return shortArray.inputs(); }, 7,
         "ZORVIC:zvx_lock_loop_filter_step:array", "Array must hold at least N doubles."},
    });
}

TEST(LockLoopFilterStep, FailedStateCopyEndsWithOutOfMemoryAndIsReclaimed) {
    // Three state copies of 2, 1 and 2 doubles: a budget of 24 bytes lets the first two through.
    auto kernel = loadKernel("zvx_lock_loop_filter_step");
    ASSERT_TRUE(kernel);
    zorvic::Host host;
    // 16 + 8 bytes use up the budget exactly, so the third request, 16 bytes, fails with two
    // blocks live for the host to reclaim.
    host.setScratchLimit(24);
    Inputs in = Loop().inputs();
    zorvic::CallResult r = kernel->call(host, 7, in.pointers());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.identifier, "");
    EXPECT_EQ(r.message, "Out of memory!\n");
    EXPECT_EQ(r.reclaimedBlocks, 2u);
    EXPECT_EQ(host.liveScratchBlocks(), 0u);
}
