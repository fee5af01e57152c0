// Sampled transient model of a CTLE: a first-order section feeding an output stage whose
// conductance is a ninth-degree polynomial of the input sample.
#pragma once

#include <cstddef>

namespace zvx {

// The scalar inputs 2 .. 7, named after their input numbers.
struct CtleCoefficients {
    double a2, a3, a4, a5, a6, a7;
};

// x holds length samples, p ten coefficients (highest power first); y receives length values.
void ctleTransient(const double* x, const CtleCoefficients& a, const double* p, size_t length,
                   double* y);

}  // namespace zvx
