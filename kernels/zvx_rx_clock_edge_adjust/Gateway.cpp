// zvx_rx_clock_edge_adjust(clock edges, receiver edges, clock corrections, receiver offsets,
//   window) -> clock edges; input 1 is updated in place as well.
#include <cstring>

#include "common/Gateway.h"
#include "zvx_rx_clock_edge_adjust/RxClockEdgeAdjust.h"

namespace {

const zvx::Refusal kClock{"ZORVIC:zvx_rx_clock_edge_adjust:clockEdges",
                          "Clock edges must be doubles."};
const zvx::Refusal kReceiver{"ZORVIC:zvx_rx_clock_edge_adjust:receiverEdges",
                             "Receiver edges must be doubles."};
const zvx::Refusal kCorrections{"ZORVIC:zvx_rx_clock_edge_adjust:corrections",
                                "Clock corrections must hold a value for every clock edge."};
const zvx::Refusal kOffsets{"ZORVIC:zvx_rx_clock_edge_adjust:offsets",
                            "Receiver offsets must hold a value for every receiver edge."};

}  // namespace

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    if (nrhs != 5 || nlhs != 1) zvxErrMsgTxt("Incorrect usage");

    size_t clockCount = zvx::lengthOf(prhs[0]);
    size_t receiverCount = zvx::lengthOf(prhs[1]);
    zvx::requireDoubles(prhs[0], clockCount, kClock);
    zvx::requireDoubles(prhs[1], receiverCount, kReceiver);
    zvx::requireDoubles(prhs[2], clockCount, kCorrections);
    zvx::requireDoubles(prhs[3], receiverCount, kOffsets);

    // The host's own block of input 1, so every variable sharing it sees the new edges.
    double* clock = zvGetPr(prhs[0]);
    zvx::rxClockEdgeAdjust({clock, zvGetPr(prhs[2]), clockCount},
                           {zvGetPr(prhs[1]), zvGetPr(prhs[3]), receiverCount},
                           zvGetScalar(prhs[4]));

    ZvArray* out = zvCreateDoubleMatrix(clockCount, 1, zvREAL);
    if (clockCount > 0) std::memcpy(zvGetPr(out), clock, clockCount * sizeof(double));
    plhs[0] = out;
}
