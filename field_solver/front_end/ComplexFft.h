#pragma once

// In-place double-precision complex FFT of one length; owns its FFTW plans and buffer.
// Forward: X[k] = sum x[n] e^{-2 pi i k n / N}; backward is unscaled (FFTW's convention).

#include "DenseMatrix.h"

struct fftw_plan_s;

class ComplexFft {
public:
    explicit ComplexFft(int length);
    ~ComplexFft();
    ComplexFft(const ComplexFft&) = delete;
    ComplexFft& operator=(const ComplexFft&) = delete;

    bool valid() const { return forward_ != nullptr && backward_ != nullptr; }
    int length() const { return length_; }
    // Transforms data (length values) in place; false when the plan could not be made.
    bool forward(ComplexScalar* data);
    bool backward(ComplexScalar* data);

private:
    bool run(fftw_plan_s* plan, ComplexScalar* data);

    int length_;
    void* buffer_ = nullptr;
    fftw_plan_s* forward_ = nullptr;
    fftw_plan_s* backward_ = nullptr;
};
