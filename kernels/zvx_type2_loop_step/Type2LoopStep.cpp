#include "zvx_type2_loop_step/Type2LoopStep.h"

namespace zvx {
namespace {

struct Gains {
    double ki;  // integral
    double kp;  // proportional
    double kv;  // oscillator
};

Gains gainsOf(const Type2Inputs& in) {
    double n = static_cast<double>(in.decimation);
    return {(in.k7 / 2) * n * in.k5 * in.k5 / (in.k1 * in.k2),
            2 * in.k4 * n * in.k5 / (in.k1 * in.k2), (in.k7 / 2) * in.k2};
}

bool closedForm(const Type2Inputs& in) {
    return in.mode == 0.0 && in.decimation == 1;
}

// Update solved for the new error in one step, every sample a detector sample.
void stepClosedForm(const Type2Inputs& in, const Gains& g, double* out) {
    double a = g.ki * in.k1;
    double gain = (g.ki + g.kp) * in.k1;
    double q = 1.0 / (g.kv * gain + 1.0);
    double e = 0.0, integral = 0.0, s = 0.0, r = 0.0;
    for (size_t i = 0; i < in.length; ++i) {
        double sNew = a * e + integral;
        double eNew = q * (in.reference[i] - (g.kv * (gain * e + s) + g.kv * sNew + r + in.k9[i]));
        out[i] = in.reference[i] - eNew;
        integral += a * (eNew + e);
        r = out[i] - in.k9[i];
        s = sNew;
        e = eNew;
    }
}

// Decimated detector: a measured error drives the loop for the one step after its detector
// step.
void stepGeneral(const Type2Inputs& in, const Gains& g, double* out) {
    if (in.length == 0) return;
    long long n = in.decimation;
    size_t next = 1;  // next reference element a detector step reads
    long long c = 1;
    double h = 0.0;
    if (c == n) {
        h = in.reference[next++];
        c = 0;
    }
    double x = h > 0 ? in.k1 * h : in.k1 * h * (in.k12 + 1);
    double integral = g.ki * x;
    double s = g.kp * x + integral + in.k10[0];
    out[0] = g.kv * s + in.k9[0] + in.k11[0] + in.k13;
    double r = 0.0;
    for (size_t i = 1; i < in.length; ++i) {
        float w = in.k11[i] + in.k9[i] + static_cast<float>(in.k13);
        ++c;
        double sNew;
        if (c == n) {
            c = 0;
            integral += 2 * g.ki * x;
            sNew = g.kp * x + integral + in.k10[i];
            out[i] = g.kv * (s + sNew) + r + w;
            h = in.reference[next++] - out[i];
        } else {
            double xOld = x;
            x = in.k1 * h;
            h = 0.0;
            integral += g.ki * (xOld + x);
            sNew = g.kp * x + integral + in.k10[i];
            out[i] = g.kv * (s + sNew) + r + w;
        }
        r = out[i] - w;
        s = sNew;
    }
}

}  // namespace

size_t type2ReferenceNeeded(const Type2Inputs& in) {
    if (closedForm(in)) return in.length;
    // Detector steps come at steps n - 1, 2n - 1, ... below length (step 0 too when n = 1):
    // length / n of them, reading elements 1 .. length / n.
    if (in.decimation < 1) return 0;
    size_t reads = in.length / static_cast<size_t>(in.decimation);
    return reads == 0 ? 0 : reads + 1;
}

void type2LoopStep(const Type2Inputs& in, double* out) {
    Gains g = gainsOf(in);
    if (closedForm(in)) {
        stepClosedForm(in, g, out);
    } else {
        stepGeneral(in, g, out);
    }
}

}  // namespace zvx
