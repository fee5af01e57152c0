// Loads kernels by file name from the build's library folder and calls them through the
// host's loader, as the host would.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zorvic/Array.h"
#include "zorvic/CallResult.h"
#include "zorvic/Host.h"
#include "zorvic/KernelLibrary.h"

namespace zvx_test {

std::string kernelFolder();
std::vector<std::string> kernelNames();
std::string kernelPath(const std::string& name);

// Fails the test (and returns null) when the kernel does not load.
std::unique_ptr<zorvic::KernelLibrary> loadKernel(const std::string& name);

std::unique_ptr<zorvic::Array> matrix(size_t rows, size_t cols, const std::vector<double>& v);
std::unique_ptr<zorvic::Array> scalar(double value);

// Owns the inputs of one call.
struct Inputs {
    std::vector<std::unique_ptr<zorvic::Array>> arrays;
    Inputs& add(std::unique_ptr<zorvic::Array> array);
    std::vector<const zorvic::Array*> pointers() const;
};

// One refused call: the kernel, what is wrong, its inputs and the expected identifier and text.
struct RefusalCase {
    const char* kernel;
    const char* what;
    std::function<Inputs()> inputs;
    int nlhs;
    const char* identifier;
    const char* text;
};

// Calls every case and expects the refusal, no outputs and no scratch left live.
void expectRefusals(const std::vector<RefusalCase>& cases);

// int16 arrays for the waveform kernels.
std::unique_ptr<zorvic::Array> int16Matrix(size_t rows, size_t cols,
                                           const std::vector<int>& values);
std::vector<int> int16Values(const zorvic::Array& a);

double columnSum(const zorvic::Array& a, size_t column);

}  // namespace zvx_test
