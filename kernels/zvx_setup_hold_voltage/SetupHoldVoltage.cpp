/*
 * Walks strobe and data together, one pair of neighbouring samples at a time, and fills one entry
 * of each output per strobe crossing. The hold entry starts as a default and is overwritten by
 * each data crossing up to the next strobe crossing.
 */
#include "zvx_setup_hold_voltage/SetupHoldVoltage.h"

#include "common/Crossing.h"

namespace zvx {

void setupHoldVoltage(const SetupHoldInputs& in, size_t most, const SetupHoldOutputs& out) {
    const double* d = in.data;
    const double* s = in.strobe;
    double half = in.defaultInterval * 0.5;
    size_t j = 0;
    bool dataSinceStrobe = false;
    double lastData = 0.0;
    double lastStrobe = 0.0;
    for (size_t i = 0; i + 1 < in.length; ++i) {
        // Strobe is tested before data, so a data crossing in the same sample interval counts
        // toward this strobe's hold and the next one's setup.
        if (crosses(s[i], s[i + 1], in.strobeTh)) {
            // Ends the data scan too, so the last hold time takes in no data crossing from this
            // interval on.
            if (j == most) break;
            double ts = crossingTime(i, s[i], s[i + 1], in.strobeTh, in.dt);
            out.values[j] = valueAt(ts, i, d, in.dt);
            out.setup[j] = dataSinceStrobe ? ts - lastData : half;
            out.hold[j] = half;
            dataSinceStrobe = false;
            lastStrobe = ts;
            ++j;
        }
        if (crosses(d[i], d[i + 1], in.dataTh)) {
            lastData = crossingTime(i, d[i], d[i + 1], in.dataTh, in.dt);
            // The last data crossing before the next strobe crossing sets the hold time.
            if (j > 0) out.hold[j - 1] = lastData - lastStrobe;
            dataSinceStrobe = true;
        }
    }
}

}  // namespace zvx
