#include "zvx_lock_loop_filter_step/LockLoopFilterStep.h"

#include <cmath>

namespace zvx {
namespace {

// One sample through a section; the trailing 0 of the state stands for z[length - 1].
double filterSample(const FilterSection& f, double x) {
    double a0 = f.a ? f.a[0] : 1.0;
    double y = f.b[0] * x / a0 + f.state[0];
    for (size_t k = 1; k < f.length; ++k) {
        double feedback = f.a ? f.a[k] * y / a0 : 0.0;
        f.state[k - 1] = f.b[k] * x / a0 - feedback + f.state[k];
    }
    return y;
}

// The pump pulse with its up/down mismatch: -P - |((mm - 1) / (mm + 1)) (-P)|.
double pulse(double p, double mismatch) {
    return -p - std::fabs((mismatch - 1.0) / (mismatch + 1.0) * -p);
}

}  // namespace

FilterOutputs lockLoopFilterStep(size_t steps, const PumpSettings& pump, const FilterSection& f1,
                                 const FilterSection& f2, const FilterSection& fir) {
    FilterOutputs out;
    double mode = std::trunc(pump.mode);
    double x = 0.0;
    for (size_t i = 1; i <= steps; ++i) {
        if (mode == 0.0 || mode == 1.0 || mode == 2.0) {
            bool apply = i == 1 && std::trunc(pump.firstStepFlag) == 1.0 && pump.enable >= 0.0;
            x = apply ? pulse(pump.icp * pump.u / pump.v, pump.mismatch) : 0.0;
        } else if (mode == 3.0) {
            x = pump.enable >= 0.0 ? pulse(pump.u > 0.0 ? pump.icp : -pump.icp, pump.mismatch)
                                   : 0.0;
        }  // any other mode keeps x
        out.y1 = filterSample(f1, x);
        out.y2 = filterSample(f2, out.y1);
        out.y3 = filterSample(fir, out.y2);
    }
    return out;
}

}  // namespace zvx
