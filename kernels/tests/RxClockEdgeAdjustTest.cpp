/*
 * Tests the zvx_rx_clock_edge_adjust kernel, which shifts clock edges that fall shortly before a
 * receiver edge. A slow reference function states the rule; hand-worked cases check both it and
 * the kernel, and a larger generated input then compares the kernel with the reference alone. The
 * inputs go in as clock edges, receiver edges, corrections, offsets and window, in that order. The
 * last two tests cover an empty clock and the refusals.
 */
#include <gtest/gtest.h>

#include "KernelHarness.h"
#include "RefusalTable.h"

using namespace zvx_test;
using zorvic::Array;

namespace {

// The rule by linear search over ascending edges: the last edge strictly below r (else the
// first) moves to correction - offset + its time when it lies within the window before r.
std::vector<double> reference(std::vector<double> clock, const std::vector<double>& receiver,
                              const std::vector<double>& corrections,
                              const std::vector<double>& offsets, double window) {
    for (size_t i = 0; i < receiver.size(); ++i) {
        size_t p = 0;
        for (size_t k = 0; k < clock.size(); ++k) {
            if (clock[k] < receiver[i]) p = k;
        }
        // With no edge below the receiver edge p is still 0 and the first edge is read, so clock
        // must not be empty unless receiver is.
        double g = clock[p];
        // The first condition guards that fallback: with r = -1 and a first edge at 0, r - g is
        // -1, which a window of 0.5 exceeds, and an edge after r would move. The window comparison
        // is strict, so an edge exactly one window away stays.
        if (g < receiver[i] && window > receiver[i] - g) {
            clock[p] = corrections[p] - offsets[i] + g;
        }
    }
    return clock;
}

// Corrections run parallel to clock and offsets to receiver, so each pair needs equal lengths.
struct EdgeCase {
    const char* what;
    std::vector<double> clock, receiver, corrections, offsets;
    double window;
    std::vector<double> expected;  // by hand
};

}  // namespace

TEST(RxClockEdgeAdjust, MovesEdgesJustBeforeReceiverEdgesInPlace) {
    const EdgeCase cases[] = {
        // r = 1.3: edge 1 (1.0) lies 0.3 before, within 0.5: 0.05 - 0.01 + 1 = 1.04.
        // r = 2.0: edge 2 equals r and is not below it; edge 1 (now 1.04) lies 0.96 away.
        // r = 3.45: edge 3 (3.0) is 0.45 away: 0.2 - 0.1 + 3 = 3.1.
        {"three receiver edges",
         {0, 1, 2, 3, 4},
         {1.3, 2.0, 3.45},
         {0, 0.05, 0.5, 0.2, 0},
         {0.01, 0.02, 0.1},
         0.5,
         {0, 1.04, 2, 3.1, 4}},
        // A full window away changes nothing; so does a receiver edge before every clock edge.
        {"window exactly reached", {0, 1}, {1.5, -1}, {9, 9}, {0, 0}, 0.5, {0, 1}},
        // r = 1.2 moves edge 0 (1.0) to 1.5, past r = 1.3: the later search sees the new time
        // (first edge, not below), so edge 0 stays at 1.5.
        {"later edges see moved times", {1, 2}, {1.2, 1.3}, {0.5, 0}, {0, 0}, 1, {1.5, 2}},
    };
    auto kernel = loadKernel("zvx_rx_clock_edge_adjust");
    ASSERT_TRUE(kernel);
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference must match the hand values too, because the larger test has nothing else
        // to compare with.
        EXPECT_EQ(reference(c.clock, c.receiver, c.corrections, c.offsets, c.window), c.expected);
        auto clock = matrix(1, c.clock.size(), c.clock);
        // Taken before clock is moved into the inputs, which leaves that pointer null; afterwards
        // this is the test's view of the input data.
        std::unique_ptr<Array> sharer = clock->share();
        Inputs in;
        in.add(std::move(clock)).add(matrix(c.receiver.size(), 1, c.receiver));
        in.add(matrix(1, c.corrections.size(), c.corrections));
        in.add(matrix(1, c.offsets.size(), c.offsets)).add(scalar(c.window));
        zorvic::Host host;
        zorvic::CallResult r = kernel->call(host, 1, in.pointers());
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.outputs[0]->rows(), c.clock.size());
        EXPECT_EQ(r.outputs[0]->values(), c.expected);
        EXPECT_EQ(sharer->values(), c.expected);  // the input's own block changed
        EXPECT_FALSE(r.outputs[0]->sharesDataWith(*sharer));
    }
}

TEST(RxClockEdgeAdjust, MatchesLinearSearchOnManyEdges) {
    std::vector<double> clock, corrections, receiver, offsets;
    for (size_t k = 0; k < 200; ++k) {
        clock.push_back(k * 1.0);
        corrections.push_back(0.001 * double(k % 7));
    }
    for (size_t i = 0; i < 150; ++i) {
        // Steps of 1.31 over a clock spacing of 1 give distances on both sides of the 0.4 window:
        // r = 1.36 lies 0.36 past edge 1, which moves to 0.001 - 0.002 + 1 = 0.999, while r = 2.67
        // lies 0.67 past edge 2 and moves nothing.
        receiver.push_back(i * 1.31 + 0.05);
        offsets.push_back(0.002 * double(i % 5));
    }
    std::vector<double> expected = reference(clock, receiver, corrections, offsets, 0.4);
    // If no edge moved, a kernel that did nothing would pass.
    ASSERT_NE(expected, clock);
    Inputs in;
    in.add(matrix(200, 1, clock)).add(matrix(1, 150, receiver)).add(matrix(200, 1, corrections));
    in.add(matrix(150, 1, offsets)).add(scalar(0.4));
    zorvic::Host host;
    zorvic::CallResult r = loadKernel("zvx_rx_clock_edge_adjust")->call(host, 1, in.pointers());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.outputs[0]->values(), expected);
}

TEST(RxClockEdgeAdjust, NoClockEdgesGivesAnEmptyColumn) {
    Inputs in;
    in.add(zeros(0, 0)).add(matrix(1, 2, {1, 2})).add(zeros(0, 0)).add(matrix(1, 2, {0, 0}));
    in.add(scalar(1));
    zorvic::Host host;
    zorvic::CallResult r = loadKernel("zvx_rx_clock_edge_adjust")->call(host, 1, in.pointers());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.outputs[0]->rows(), 0u);
}

TEST(RxClockEdgeAdjust, RefusesBadArguments) {
    // Three clock edges with three corrections, two receiver edges with two offsets. Each row
    // below departs from this in one respect, so its refusal has a single cause.
    auto valid = [] {
        Inputs in;
        in.add(zeros(1, 3)).add(zeros(2, 1)).add(zeros(3, 1)).add(zeros(1, 2)).add(scalar(1));
        return in;
    };
    const char* k = "zvx_rx_clock_edge_adjust";
    expectRefusals({
        {k, "four inputs", [&] { return replaced(valid(), 4, {}); }, 1, "", "Incorrect usage"},
        {k, "no inputs", [] { return Inputs{}; }, 1, "", "Incorrect usage"},
        {k, "no output", valid, 0, "", "Incorrect usage"},
        {k, "two outputs", valid, 2, "", "Incorrect usage"},
        {k, "int16 clock edges",
         [&] {
             // Three values keep the count right, leaving the class as the only thing wrong.
             return replaced(valid(), 0, int16s(1, 3, {0, 1, 2}));
         },
         1, "ZORVIC:zvx_rx_clock_edge_adjust:clockEdges", "Clock edges must be doubles."},
        {k, "receiver edges 0 x 2", [&] { return replaced(valid(), 1, zeros(0, 2)); }, 1,
         "ZORVIC:zvx_rx_clock_edge_adjust:receiverEdges", "Receiver edges must be doubles."},
        {k, "two corrections for three edges", [&] { return replaced(valid(), 2, zeros(2, 1)); }, 1,
         "ZORVIC:zvx_rx_clock_edge_adjust:corrections",
         "Clock corrections must hold a value for every clock edge."},
        {k, "one offset for two edges", [&] { return replaced(valid(), 3, zeros(1, 1)); }, 1,
         "ZORVIC:zvx_rx_clock_edge_adjust:offsets",
         "Receiver offsets must hold a value for every receiver edge."},
    });
}
