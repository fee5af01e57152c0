/*
 * Opens a gateway library from the configured folder, runs single calls on it and unpacks the
 * results for the tests. A test loads a library once, passes it to each call, then reads the
 * outputs by zero-based index. The readers record failures without throwing, so a test goes on
 * after one.
 */
#include "GatewayHarness.h"

#include <gtest/gtest.h>

#include "zorvic/Host.h"

namespace gateway_test {

std::unique_ptr<zorvic::KernelLibrary> load(const std::string& name) {
    std::string error;
    auto library = zorvic::KernelLibrary::open(GATEWAY_FOLDER, name, &error);
    EXPECT_TRUE(library) << error;
    return library;
}

zorvic::CallResult call(const zorvic::KernelLibrary& library, int nlhs, std::vector<Arg> args) {
    zorvic::Host host;
    std::vector<const zorvic::Array*> inputs;
    // These are borrowed pointers: args owns the arrays and outlives the library call.
    for (const Arg& a : args) inputs.push_back(a.array.get());
    return library.call(host, nlhs, inputs);
}

double number(const zorvic::CallResult& result, size_t index) {
    EXPECT_TRUE(result.ok) << result.identifier << " " << result.message;
    if (index >= result.outputs.size() || !result.outputs[index]) {
        ADD_FAILURE() << "output " << index + 1 << " missing";
        // The failure is already recorded; this value just gives the caller something to return.
        return -12345.0;
    }
    return result.outputs[index]->scalar();
}

std::string text(const zorvic::CallResult& result, size_t index) {
    EXPECT_TRUE(result.ok) << result.identifier << " " << result.message;
    if (index >= result.outputs.size() || !result.outputs[index]) {
        ADD_FAILURE() << "output " << index + 1 << " missing";
        return "(missing)";
    }
    EXPECT_EQ(result.outputs[index]->classId(), zvCHAR_CLASS);
    return result.outputs[index]->text();
}

}  // namespace gateway_test
