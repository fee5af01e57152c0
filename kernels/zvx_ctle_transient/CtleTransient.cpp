/*
 * Computes each output from the current input, the section state h and the previous output, so
 * samples must be handled in order. The first sample sets both starting values, and the loop
 * carries them forward. Lengths 0 and 1 return early, before anything absent is touched.
 */
#include "zvx_ctle_transient/CtleTransient.h"

namespace zvx {

void ctleTransient(const double* x, const CtleCoefficients& a, const double* p, size_t length,
                   double* y) {
    if (length == 0) return;
    double s = 1.0 / (a.a4 * 2.0) + a.a3;
    // This is where the loop's recursion settles for a constant input x[0]: 1 - f equals q * s, so
    // q * a3 * x / (1 - f) reduces to a3 * x / s. The y[0] below is likewise the output stage's
    // resting value, in which the conductance cancels out.
    double h = a.a3 * x[0] / s;  // first-order section state
    y[0] = (x[0] - h) * a.a2 * a.a6;
    if (length == 1) return;
    double q = 1.0 / (a.a5 * 0.5 / a.a7 + s);
    double r = 1.0 / a.a7;
    double f = q * (a.a5 * 0.5) * r;
    for (size_t i = 1; i < length; ++i) {
        h = q * a.a3 * x[i] + f * h;
        double conductance = p[0];  // Horner from the highest power
        for (size_t k = 1; k < 10; ++k) conductance = conductance * x[i] + p[k];
        y[i] = (conductance * y[i - 1] / a.a7 + (x[i] - h) * a.a2) / (conductance * r + 1.0 / a.a6);
    }
}

}  // namespace zvx
