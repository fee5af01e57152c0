/*
 * Scans both waveforms together, one pair of neighbouring samples at a time, and records clock and
 * data crossings in separate lists. Each list stops at its own limit while the scan goes on.
 */
#include "zvx_jitter_voltage/JitterVoltage.h"

#include "common/Crossing.h"

namespace zvx {

void jitterVoltage(const double* data, const double* clock, size_t length, double dataTh,
                   double clockTh, size_t most, double dt, const JitterOutputs& out) {
    size_t clocks = 0;
    size_t datas = 0;
    // Written as i + 1 because length - 1 would wrap for an empty waveform.
    for (size_t i = 0; i + 1 < length; ++i) {
        if (clocks < most && crosses(clock[i], clock[i + 1], clockTh)) {
            double tc = crossingTime(i, clock[i], clock[i + 1], clockTh, dt);
            out.clockTimes[clocks] = tc;
            out.dataValues[clocks] = valueAt(tc, i, data, dt);
            ++clocks;
        }
        if (datas < most && crosses(data[i], data[i + 1], dataTh)) {
            out.dataTimes[datas++] = crossingTime(i, data[i], data[i + 1], dataTh, dt);
        }
    }
}

}  // namespace zvx
