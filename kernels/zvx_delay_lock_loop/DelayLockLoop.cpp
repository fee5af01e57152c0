/*
 * Advances the loop one reference edge at a time, feeding the time at which an edge leaves the
 * last stage back for comparison with the next reference edge. In master mode that error drives
 * the pump current and the control voltage. In slave mode the voltage comes from the control
 * trace, and in the remaining mode it stays 0. The carry links consecutive edges and also
 * consecutive calls.
 */
#include "zvx_delay_lock_loop/DelayLockLoop.h"

namespace zvx {

void delayLockLoop(const DllParameters& p, const double* reference, const double* added,
                   size_t edges, DllCarry& carry, const DllTraces& traces) {
    double te = 0.0;
    double current = 0.0;
    double voltage = 0.0;
    double stages = static_cast<double>(p.stages);
    for (size_t i = 0; i < edges; ++i) {
        if (p.mode == DllMode::Master) {
            // Charge pump into the loop capacitor, trapezoidal over one period.
            te = reference[i] - carry.feedback;
            current = te * p.pumpCurrent / p.period;
            voltage = (p.period * 0.5 / p.capacitance) * (carry.current + current) + carry.voltage;
            traces.control[i] = voltage;
        } else if (p.mode == DllMode::Slave) {
            voltage = traces.control[i];
        }
        double stageDelay = voltage * p.delayGain / stages + p.period / stages;
        double t = reference[i];
        for (size_t k = 0; k < p.stages; ++k) {
            t += stageDelay + added[i];
            traces.stageTimes[i + k * edges] = t;
        }
        // After the stage loop t is the last stage's output. The next edge's error is 0 when that
        // edge arrives exactly then.
        carry.feedback = t;
        traces.phaseError[i] = te;
        carry.current = current;
        carry.voltage = voltage;
    }
}

}  // namespace zvx
