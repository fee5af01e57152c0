// Fixtures for the refusal tables of the timing, loop, CTLE and eye-density kernels.
#pragma once

#include <memory>
#include <vector>

#include "KernelHarness.h"

namespace zvx_test {

// The inputs with input `which` (0-based) replaced; a null replacement drops the inputs from
// `which` on.
Inputs replaced(Inputs in, size_t which, std::unique_ptr<zorvic::Array> replacement);

std::unique_ptr<zorvic::Array> zeros(size_t rows, size_t cols);
std::unique_ptr<zorvic::Array> int16s(size_t rows, size_t cols, const std::vector<short>& v);

}  // namespace zvx_test
