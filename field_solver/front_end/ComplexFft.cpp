/*
 * Computes forward and backward transforms of one fixed length through a single buffer that both
 * plans share. Each run copies the caller's values in, executes a plan and copies the result out,
 * so one object must not run in two threads at once.
 */
#include "ComplexFft.h"

#include <fftw3.h>

#include <cstring>

ComplexFft::ComplexFft(int length) : length_(length) {
    // An early return leaves both plans null, which makes valid() false and run() refuse.
    if (length <= 0) return;
    auto* buf = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<size_t>(length)));
    if (buf == nullptr) return;
    buffer_ = buf;
    forward_ = fftw_plan_dft_1d(length, buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
    backward_ = fftw_plan_dft_1d(length, buf, buf, FFTW_BACKWARD, FFTW_ESTIMATE);
}

ComplexFft::~ComplexFft() {
    // Plans are destroyed before the buffer they were made for.
    if (forward_ != nullptr) fftw_destroy_plan(forward_);
    if (backward_ != nullptr) fftw_destroy_plan(backward_);
    if (buffer_ != nullptr) fftw_free(buffer_);
}

bool ComplexFft::run(fftw_plan_s* plan, ComplexScalar* data) {
    if (!valid() || data == nullptr) return false;
    const size_t bytes = sizeof(fftw_complex) * static_cast<size_t>(length_);
    // The plan is bound to our aligned buffer; copying keeps any caller array usable.
    std::memcpy(buffer_, data, bytes);
    fftw_execute(plan);
    std::memcpy(data, buffer_, bytes);
    return true;
}

bool ComplexFft::forward(ComplexScalar* data) { return run(forward_, data); }
// Forward then backward multiplies by the length: with length 4 a value of 1 comes back as 4.
bool ComplexFft::backward(ComplexScalar* data) { return run(backward_, data); }
