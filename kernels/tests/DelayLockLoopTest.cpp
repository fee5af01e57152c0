/*
 * Runs the delay-lock-loop kernel on small synthetic edge trains and checks the struct it returns.
 * Dll holds the loop parameters and turns them into the three arguments, and run() loads the
 * kernel, calls it for one output and reports a failed call. The mode tests compare the result
 * with a loop recomputed here or with hand-worked delays, while the refusal test bypasses run(),
 * which expects success, and hands broken argument lists to expectRefusals.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "KernelHarness.h"
#include "RefusalTable.h"

using namespace zvx_test;
using zorvic::Array;

namespace {

// With these defaults the undisturbed stage delay is T / nph = 0.25, so four stages span exactly
// one period. Tests override only the members they care about.
struct Dll {
    double T = 1.0;
    std::string mode = "master";
    double nph = 4;
    double kvcdl = 0.5;
    double icp = 0.2;
    double c = 1.0;
    double iOld = 0, vcOld = 0.1, tfb = 0;
    size_t edges = 8;
    // When set, it must hold exactly edges values, because state() shapes it as an edges x 1
    // column.
    std::vector<double> vctrl;  // empty: zeros

    // The arrays are sized from edges and nph: out is edges x nph, vctrl a column and te_arr a
    // row. Changing edges or nph before the call is therefore enough to keep the struct
    // consistent.
    std::unique_ptr<Array> state() const {
        auto s = Array::structArray({1, 1}, {"T", "mode", "nph", "Kvcdl", "Icp", "C", "I_old",
                                             "Vc_old", "tfb", "out", "vctrl", "te_arr"});
        s->setField(0, "T", scalar(T));
        s->setField(0, "mode", Array::string(mode));
        s->setField(0, "nph", scalar(nph));
        s->setField(0, "Kvcdl", scalar(kvcdl));
        s->setField(0, "Icp", scalar(icp));
        s->setField(0, "C", scalar(c));
        s->setField(0, "I_old", scalar(iOld));
        s->setField(0, "Vc_old", scalar(vcOld));
        s->setField(0, "tfb", scalar(tfb));
        s->setField(0, "out", zeros(edges, size_t(nph)));
        s->setField(0, "vctrl", vctrl.empty() ? zeros(edges, 1) : matrix(edges, 1, vctrl));
        s->setField(0, "te_arr", zeros(1, edges));
        return s;
    }

    // Reference edges every period, starting at 1, and an added delay per edge.
    Inputs inputs() const {
        std::vector<double> ref(edges), add(edges);
        for (size_t i = 0; i < edges; ++i) {
            ref[i] = T * double(i + 1);
            // Cycles through 0, 0.01 and 0.02, so consecutive edges differ and no added delay
            // exceeds 0.02 per stage.
            add[i] = 0.01 * double(i % 3);
        }
        Inputs in;
        in.add(state()).add(matrix(1, edges, ref)).add(matrix(1, edges, add));
        return in;
    }
};

double fieldScalar(const Array& s, const char* name) {
    return s.field(0, name)->scalar();
}

std::vector<double> fieldValues(const Array& s, const char* name) {
    return s.field(0, name)->values();
}

zorvic::CallResult run(const Inputs& in) {
    zorvic::Host host;
    auto kernel = loadKernel("zvx_delay_lock_loop");
    if (!kernel) return {};
    zorvic::CallResult r = kernel->call(host, 1, in.pointers());
    EXPECT_TRUE(r.ok) << r.identifier << " " << r.message;
    return r;
}

}  // namespace

TEST(DelayLockLoop, MasterModeFollowsTheChargePumpAndLocks) {
    Dll dll;
    // Long enough for the start-up error, which is a whole period at edge 0, to die out before the
    // lock check at the end.
    dll.edges = 200;
    Inputs in = dll.inputs();
    zorvic::CallResult r = run(in);
    ASSERT_TRUE(r.ok);
    const Array& out = *r.outputs[0];
    // Plain loop over the edges.
    const double* ref = in.arrays[1]->pr();
    const double* add = in.arrays[2]->pr();
    double iOld = dll.iOld, vcOld = dll.vcOld, tfb = dll.tfb;
    std::vector<double> stages = fieldValues(out, "out");
    std::vector<double> vctrl = fieldValues(out, "vctrl");
    std::vector<double> te = fieldValues(out, "te_arr");
    for (size_t i = 0; i < dll.edges; ++i) {
        // The first edge by hand: e = 1 - 0 = 1, current = 0.2, vc = 0.5 * (0 + 0.2) + 0.1 = 0.2,
        // delay = 0.2 * 0.5 / 4 + 0.25 = 0.275 and tfb = 1 + 4 * 0.275 = 2.1. The next edge then
        // sees e = 2 - 2.1 = -0.1, which pulls the loop back.
        double e = ref[i] - tfb;
        double current = e * dll.icp / dll.T;
        // The charge is integrated with the trapezoidal rule, averaging the previous and present
        // currents over one period, which is why iOld has to be carried along with vcOld.
        double vc = dll.T * 0.5 / dll.c * (iOld + current) + vcOld;
        // Every edge depends on the one before it, so the test stops at the first mismatch instead
        // of reporting all later edges too.
        ASSERT_NEAR(vctrl[i], vc, 1e-12) << i;
        ASSERT_NEAR(te[i], e, 1e-12) << i;
        double delay = vc * dll.kvcdl / dll.nph + dll.T / dll.nph + add[i];
        for (size_t k = 0; k < 4; ++k) {
            // Arrays are stored by column: edge i of stage k sits at i + k * edges. Stage k adds k
            // + 1 delays to the reference edge.
            ASSERT_NEAR(stages[i + k * dll.edges], ref[i] + (k + 1) * delay, 1e-12) << i;
        }
        // The last stage's output is the feedback edge that the next reference edge is compared
        // with. These three updates must come after the checks, since the formulas above need the
        // previous edge's values.
        tfb = ref[i] + 4 * delay;
        iOld = current;
        vcOld = vc;
    }
    // The returned carry fields must equal the values left after the last edge.
    EXPECT_NEAR(fieldScalar(out, "tfb"), tfb, 1e-12);
    EXPECT_NEAR(fieldScalar(out, "I_old"), iOld, 1e-12);
    EXPECT_NEAR(fieldScalar(out, "Vc_old"), vcOld, 1e-12);
    // Locked: the feedback edge lands a period after its reference edge give or take the
    // added delays (at most 4 * 0.02), so the phase error stays within them.
    EXPECT_LT(std::fabs(te.back()), 0.1);
    // The caller's struct is untouched.
    EXPECT_EQ(in.arrays[0]->field(0, "vctrl")->values(), std::vector<double>(dll.edges, 0.0));
    // The kernel has to work on its own copy: the returned tfb has moved on, yet the input still
    // holds its initial 0.
    EXPECT_EQ(fieldScalar(*in.arrays[0], "tfb"), 0.0);
}

TEST(DelayLockLoop, SlaveModeReplaysControlVoltages) {
    // Stage delay (Vc Kvcdl + T) / nph: with Vc = 0.4, 0.5 * 0.4 / 4 + 0.25 = 0.3.
    Dll dll;
    dll.mode = "slave";
    dll.edges = 3;
    // A nonzero start current, together with the default vcOld of 0.1, shows that slave mode
    // returns both carry fields as 0 rather than passing them through.
    dll.iOld = 7;
    dll.vctrl = {0.4, -0.4, 0.0};
    Inputs in = dll.inputs();
    zorvic::CallResult r = run(in);
    ASSERT_TRUE(r.ok);
    const Array& out = *r.outputs[0];
    EXPECT_EQ(fieldValues(out, "vctrl"), dll.vctrl);
    EXPECT_EQ(fieldScalar(out, "I_old"), 0.0);
    EXPECT_EQ(fieldScalar(out, "Vc_old"), 0.0);
    EXPECT_EQ(fieldValues(out, "te_arr"), std::vector<double>(3, 0.0));
    // The second entry is 0.5 * -0.4 / 4 + 0.25 = 0.2: a negative control voltage shortens the
    // stage. Zero leaves the plain 0.25.
    const double delay[] = {0.3, 0.2, 0.25};
    std::vector<double> stages = fieldValues(out, "out");
    for (size_t i = 0; i < 3; ++i) {
        double add = 0.01 * double(i);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(stages[i + k * 3], double(i + 1) + (k + 1) * (delay[i] + add), 1e-12);
        }
    }
    // The last reference edge is at 3, with stage delay 0.25 and added delay 0.02, so the feedback
    // edge falls at 4.08.
    EXPECT_NEAR(fieldScalar(out, "tfb"), 3 + 4 * (0.25 + 0.02), 1e-12);
}

TEST(DelayLockLoop, OtherModesKeepTheControlVoltageAtZero) {
    // Mode names match only in full and in exact case, so a capital letter, an extra letter or an
    // empty string selects neither master nor slave.
    for (const char* mode : {"Master", "slaves", ""}) {
        SCOPED_TRACE(mode);
        Dll dll;
        dll.mode = mode;
        dll.edges = 2;
        zorvic::CallResult r = run(dll.inputs());
        ASSERT_TRUE(r.ok);
        std::vector<double> stages = fieldValues(*r.outputs[0], "out");
        // T / nph = 0.25 per stage; edge 1 adds 0.01 per stage.
        EXPECT_NEAR(stages[0 + 3 * 2], 1 + 4 * 0.25, 1e-12);
        // Index 1 + 3 * 2 is edge 1 of the fourth stage, as there are two edges per column.
        EXPECT_NEAR(stages[1 + 3 * 2], 2 + 4 * 0.26, 1e-12);
        EXPECT_EQ(fieldScalar(*r.outputs[0], "Vc_old"), 0.0);
    }
}

TEST(DelayLockLoop, RefusesBadArguments) {
    const char* k = "zvx_delay_lock_loop";
    const char* stateText =
        "State must be a struct with fields T, mode, nph, Kvcdl, Icp, C, I_old, Vc_old, tfb, "
        "out, vctrl and te_arr.";
    // Swaps one field of an otherwise valid state, so the expected refusal can only come from that
    // field.
    auto withField = [](const char* name, std::unique_ptr<Array> value) {
        Inputs in = Dll().inputs();
        in.arrays[0]->setField(0, name, std::move(value));
        return in;
    };
    // The valid inputs have 8 edges and 4 stages, so arrays of 7 values are one short and an 8 x 3
    // out lacks a stage.
    expectRefusals({
        {k, "two inputs", [] { return replaced(Dll().inputs(), 2, {}); }, 1,
         "ZORVIC:zvx_delay_lock_loop:nrhs", "Three inputs required."},
        {k, "two outputs", [] { return Dll().inputs(); }, 2, "ZORVIC:zvx_delay_lock_loop:nlhs",
         "At most one output."},
        {k, "state not a struct", [] { return replaced(Dll().inputs(), 0, scalar(1)); }, 1,
         "ZORVIC:zvx_delay_lock_loop:state", stateText},
        {k, "state without te_arr",
         [] {
             auto s = Array::structArray({1, 1}, {"T", "mode", "nph", "Kvcdl", "Icp", "C", "I_old",
                                                  "Vc_old", "tfb", "out", "vctrl"});
             return replaced(Dll().inputs(), 0, std::move(s));
         },
         1, "ZORVIC:zvx_delay_lock_loop:state", stateText},
        {k, "nph 0", [&] { return withField("nph", scalar(0.5)); }, 1,
         "ZORVIC:zvx_delay_lock_loop:nph",
         "State field nph must be an integer from 1 to 2147483647."},
        {k, "empty tfb", [&] { return withField("tfb", zeros(0, 0)); }, 1,
         "ZORVIC:zvx_delay_lock_loop:carry",
         "State fields I_old, Vc_old and tfb must each hold a double."},
        {k, "reference edges 0 x 8", [] { return replaced(Dll().inputs(), 1, zeros(0, 8)); }, 1,
         "ZORVIC:zvx_delay_lock_loop:referenceEdges", "Reference edges must be doubles."},
        {k, "seven added delays", [] { return replaced(Dll().inputs(), 2, zeros(1, 7)); }, 1,
         "ZORVIC:zvx_delay_lock_loop:addedDelays",
         "Added delays must hold a value for every edge."},
        {k, "out for three stages", [&] { return withField("out", zeros(8, 3)); }, 1,
         "ZORVIC:zvx_delay_lock_loop:out", "State field out must hold edges x nph doubles."},
        {k, "short vctrl", [&] { return withField("vctrl", zeros(7, 1)); }, 1,
         "ZORVIC:zvx_delay_lock_loop:vctrl",
         "State field vctrl must hold a double for every edge."},
        {k, "int16 te_arr",
         [&] { return withField("te_arr", int16s(1, 8, std::vector<short>(8))); }, 1,
         "ZORVIC:zvx_delay_lock_loop:te_arr",
         "State field te_arr must hold a double for every edge."},
    });
}
