// zvx_delay_lock_loop(state, reference edges, added delays) -> state
#include <cstring>
#include <initializer_list>

#include "common/Gateway.h"
#include "zvx_delay_lock_loop/DelayLockLoop.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_delay_lock_loop:nrhs", "Three inputs required."};
const zvx::Refusal kOutputs{"ZORVIC:zvx_delay_lock_loop:nlhs", "At most one output."};
const zvx::Refusal kState{"ZORVIC:zvx_delay_lock_loop:state",
                          "State must be a struct with fields T, mode, nph, Kvcdl, Icp, C, "
                          "I_old, Vc_old, tfb, out, vctrl and te_arr."};
const zvx::Refusal kStages{"ZORVIC:zvx_delay_lock_loop:nph",
                           "State field nph must be an integer from 1 to 2147483647."};
const zvx::Refusal kCarry{"ZORVIC:zvx_delay_lock_loop:carry",
                          "State fields I_old, Vc_old and tfb must each hold a double."};
const zvx::Refusal kReference{"ZORVIC:zvx_delay_lock_loop:referenceEdges",
                              "Reference edges must be doubles."};
const zvx::Refusal kAdded{"ZORVIC:zvx_delay_lock_loop:addedDelays",
                          "Added delays must hold a value for every edge."};
const zvx::Refusal kOut{"ZORVIC:zvx_delay_lock_loop:out",
                        "State field out must hold edges x nph doubles."};
const zvx::Refusal kVctrl{"ZORVIC:zvx_delay_lock_loop:vctrl",
                          "State field vctrl must hold a double for every edge."};
const zvx::Refusal kTeArr{"ZORVIC:zvx_delay_lock_loop:te_arr",
                          "State field te_arr must hold a double for every edge."};

// Every field the gateway looks up by name must be listed here, so that a missing one is refused
// before any other work.
const char* const kFields[] = {"T",     "mode",   "nph", "Kvcdl", "Icp",   "C",
                               "I_old", "Vc_old", "tfb", "out",   "vctrl", "te_arr"};

// Looks in the first struct element and refuses the whole state if the field is absent, so callers
// can use the result without a null test.
ZvArray* field(const ZvArray* state, const char* name) {
    ZvArray* value = zvGetField(state, 0, name);
    if (value == nullptr) zvx::refuse(kState);
    return value;
}

// An unknown mode is not refused: it becomes Other, for which delayLockLoop keeps the error,
// current and voltage at 0. The comparison is case-sensitive, so "Master" also ends up as Other.
zvx::DllMode modeOf(const ZvArray* mode) {
    // The longest accepted word, "master", needs 7 characters with its terminator. A longer mode
    // word added later needs a larger buffer.
    char text[8];
    if (zvGetString(mode, text, sizeof text) != 0) return zvx::DllMode::Other;
    if (std::strcmp(text, "master") == 0) return zvx::DllMode::Master;
    if (std::strcmp(text, "slave") == 0) return zvx::DllMode::Slave;
    return zvx::DllMode::Other;
}

}  // namespace

// Validates the state and both edge inputs, copies the state, runs the loop on the copy's storage
// and returns it. Passing the returned struct to the next call continues the loop where this one
// stopped.
ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 3, kInputs);
    zvx::requireOutputsAtMost(nlhs, 1, kOutputs);

    const ZvArray* state = prhs[0];
    if (zvGetClassID(state) != zvSTRUCT_CLASS || zvGetNumberOfElements(state) == 0) {
        zvx::refuse(kState);
    }
    for (const char* name : kFields) field(state, name);
    // At least one stage is required because delayLockLoop divides by the stage count.
    size_t stages = zvx::readCount(field(state, "nph"), 1.0, 2147483647.0, kStages);
    // These three are written back through their data pointers at the end, so each must really
    // have room for a double.
    for (const char* name : {"I_old", "Vc_old", "tfb"}) {
        zvx::requireDoubles(field(state, name), 1, kCarry);
    }
    // Edges are counted in columns, so the reference is expected as a row: a 1 x 200 input gives
    // 200 edges.
    size_t edges = zvGetN(prhs[1]);
    zvx::requireDoubles(prhs[1], edges, kReference);
    zvx::requireDoubles(prhs[2], edges, kAdded);
    // There is one time per stage and edge: 200 edges with 4 stages need 800 doubles, and stage k
    // of edge i lands at i + k * 200.
    zvx::requireDoubles(field(state, "out"), zvx::checkedProduct(edges, stages, kOut), kOut);
    // Needed in every mode, since slave mode reads this trace and master mode fills it.
    zvx::requireDoubles(field(state, "vctrl"), edges, kVctrl);
    zvx::requireDoubles(field(state, "te_arr"), edges, kTeArr);

    zvx::DllParameters p{zvGetScalar(field(state, "T")),
                         modeOf(field(state, "mode")),
                         stages,
                         zvGetScalar(field(state, "Kvcdl")),
                         zvGetScalar(field(state, "Icp")),
                         zvGetScalar(field(state, "C"))};
    // The caller's struct stays as it was; the loop writes into the copy it returns.
    ZvArray* out = zvDuplicateArray(state);
    // The loop updates this local carry, not the struct, so its final values have to be stored
    // afterwards.
    zvx::DllCarry carry{zvGetScalar(field(out, "I_old")), zvGetScalar(field(out, "Vc_old")),
                        zvGetScalar(field(out, "tfb"))};
    // The traces point straight into the copy's fields. In slave mode the control voltages read
    // there are still the caller's, because the duplicate was made with its contents.
    zvx::delayLockLoop(
        p, zvGetPr(prhs[1]), zvGetPr(prhs[2]), edges, carry,
        {zvGetPr(field(out, "out")), zvGetPr(field(out, "vctrl")), zvGetPr(field(out, "te_arr"))});
    // With no edges the carry is unchanged and these lines put back the values that were read.
    zvGetPr(field(out, "I_old"))[0] = carry.current;
    zvGetPr(field(out, "Vc_old"))[0] = carry.voltage;
    zvGetPr(field(out, "tfb"))[0] = carry.feedback;
    plhs[0] = out;
}
