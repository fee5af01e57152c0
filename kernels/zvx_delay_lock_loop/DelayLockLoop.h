// A delay-locked loop with a delay line of nph stages, advanced over a sequence of reference
// edges.
#pragma once

#include <cstddef>

namespace zvx {

enum class DllMode { Master, Slave, Other };

struct DllParameters {
    double period;  // T
    DllMode mode;
    size_t stages;       // nph, at least 1
    double delayGain;    // Kvcdl, delay per volt
    double pumpCurrent;  // Icp
    double capacitance;  // C
};

// Carried from call to call: pump current and control voltage of the previous edge and the
// feedback edge time.
struct DllCarry {
    double current;
    double voltage;
    double feedback;
};

struct DllTraces {
    double* stageTimes;  // edges x stages, column-major: stage k of edge i at i + k * edges
    double* control;     // per edge; written in master mode, read in slave mode
    double* phaseError;  // per edge
};

void delayLockLoop(const DllParameters& p, const double* reference, const double* added,
                   size_t edges, DllCarry& carry, const DllTraces& traces);

}  // namespace zvx
