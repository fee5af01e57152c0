// zvx_edge_accumulate(groupStarts, weights, positions, response, initial) -> waveform
#include "common/Gateway.h"
#include "zvx_edge_accumulate/EdgeAccumulate.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_edge_accumulate:nrhs", "Five inputs required."};
const zvx::Refusal kGroupStarts{"ZORVIC:zvx_edge_accumulate:groupStarts",
                                "Group starts must be doubles."};
const zvx::Refusal kNoGroup{"ZORVIC:zvx_edge_accumulate:noGroup",
                            "At least one group start required: the tail follows the last group."};
const zvx::Refusal kPositions{"ZORVIC:zvx_edge_accumulate:positions",
                              "Edge positions must be doubles."};
const zvx::Refusal kWeights{"ZORVIC:zvx_edge_accumulate:weights",
                            "Weights must hold one double for every edge."};
const zvx::Refusal kResponse{"ZORVIC:zvx_edge_accumulate:response", "Response must be doubles."};
const zvx::Refusal kInitial{"ZORVIC:zvx_edge_accumulate:initial",
                            "Initial waveform must be doubles."};
// A group starting at edge b uses edges b - 1 to b + 9, counted from 1. With 12 edges b may
// therefore be 2 or 3, and b = 3 uses edges 2 to 12.
const zvx::Refusal kGroupRange{"ZORVIC:zvx_edge_accumulate:groupRange",
                               "Group starts must name edges 2 to the tenth edge before the last."};
// With a response of 4 values, a tail edge at position 10 writes samples 10 to 13, counted from 0,
// while a group edge at the same position starts at sample 9.
const zvx::Refusal kSpan{"ZORVIC:zvx_edge_accumulate:edgeRange",
                         "Every edge's response must lie within the waveform."};

}  // namespace

// Measures the inputs, checks every index they lead to, then accumulates into a copy of the
// initial waveform.
ZVX_EXPORT void zvxFunction(int, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 5, kInputs);

    size_t groups = zvGetNumberOfElements(prhs[0]);
    // The tail begins after the last group start, so without a group there is no place for it to
    // begin. checkEdges and accumulateEdges simply return in that case, which would hand back the
    // initial waveform unchanged.
    if (groups == 0) zvx::refuse(kNoGroup);
    // The number of positions defines the number of edges, and weights must match it.
    size_t edges = zvGetNumberOfElements(prhs[2]);
    size_t length = zvGetNumberOfElements(prhs[3]);
    size_t samples = zvGetNumberOfElements(prhs[4]);
    zvx::requireDoubles(prhs[0], groups, kGroupStarts);
    zvx::requireDoubles(prhs[2], edges, kPositions);
    zvx::requireDoubles(prhs[1], edges, kWeights);
    zvx::requireDoubles(prhs[3], length, kResponse);
    zvx::requireDoubles(prhs[4], samples, kInitial);
    zvx::EdgeInputs in{zvGetPr(prhs[0]), groups, zvGetPr(prhs[1]), zvGetPr(prhs[2]), edges,
                       zvGetPr(prhs[3]), length};
    // Must run before accumulateEdges, which turns positions into indices without any range check.
    zvx::checkEdges(in, samples, kGroupRange, kSpan);

    // The copy supplies the starting values that the responses are added to, and it keeps the
    // caller's waveform unchanged. Making it after the checks means a refused call copies nothing.
    ZvArray* result = zvDuplicateArray(prhs[4]);
    zvx::accumulateEdges(in, zvGetPr(result));
    plhs[0] = result;
}
