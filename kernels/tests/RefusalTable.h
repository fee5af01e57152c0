// A table of refused calls: each case names a kernel, its inputs and the identifier and text
// the call must end with.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "KernelHarness.h"

namespace zvx_test {

struct RefusalCase {
    const char* kernel;
    const char* what;
    std::function<Inputs()> inputs;
    int nlhs;
    const char* identifier;  // "" for an error without identifier
    const char* text;
};

// Runs every case and checks the error, that no output came back and that the host holds no
// scratch afterwards.
void expectRefusals(const std::vector<RefusalCase>& cases);

// The inputs with input `which` (0-based) replaced; a null replacement drops the inputs from
// `which` on.
Inputs replaced(Inputs in, size_t which, std::unique_ptr<zorvic::Array> replacement);

std::unique_ptr<zorvic::Array> zeros(size_t rows, size_t cols);
std::unique_ptr<zorvic::Array> int16s(size_t rows, size_t cols, const std::vector<short>& v);

}  // namespace zvx_test
