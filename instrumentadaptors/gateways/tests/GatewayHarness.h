// Calls the instrument gateways through the host's loader.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zorvic/Array.h"
#include "zorvic/CallResult.h"
#include "zorvic/KernelLibrary.h"

namespace gateway_test {

std::unique_ptr<zorvic::KernelLibrary> load(const std::string& name);

// One call with nlhs outputs; a text argument becomes a host string, a number a double.
struct Arg {
    Arg(const char* text) : array(zorvic::Array::string(text)) {}
    Arg(double value) : array(zorvic::Array::doubleScalar(value)) {}
    Arg(std::unique_ptr<zorvic::Array> a) : array(std::move(a)) {}
    std::shared_ptr<zorvic::Array> array;
};
zorvic::CallResult call(const zorvic::KernelLibrary& library, int nlhs, std::vector<Arg> args);

// Output index as a double; fails the test when it is missing.
double number(const zorvic::CallResult& result, size_t index);
std::string text(const zorvic::CallResult& result, size_t index);

}  // namespace gateway_test
