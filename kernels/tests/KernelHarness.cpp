/*
 * Implements the helpers the kernel tests share: finding and loading kernels, building input
 * arrays, and running tables of refused calls. A test fills an Inputs, passes its pointers() to a
 * loaded kernel and reads the CallResult. The folder and the list of kernel names come from macros
 * that the build must define.
 */
#include "KernelHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace zvx_test {

std::string kernelFolder() {
    return ZVX_KERNEL_DIR;
}

std::vector<std::string> kernelNames() {
    std::vector<std::string> names;
    // The names are separated by commas without trimming, so a space after a comma would become
    // part of the next name.
    std::stringstream list(ZVX_KERNEL_NAMES);
    std::string name;
    while (std::getline(list, name, ',')) names.push_back(name);
    return names;
}

std::string kernelPath(const std::string& name) {
    return kernelFolder() + "/" + name + ".so";
}

// The failure is recorded without stopping the test, so callers have to check for null before they
// use the library.
std::unique_ptr<zorvic::KernelLibrary> loadKernel(const std::string& name) {
    std::string error;
    auto library = zorvic::KernelLibrary::open(kernelFolder(), name, &error);
    if (!library) ADD_FAILURE() << "cannot load " << name << ": " << error;
    return library;
}

std::unique_ptr<zorvic::Array> matrix(size_t rows, size_t cols, const std::vector<double>& v) {
    EXPECT_EQ(v.size(), rows * cols) << "fixture size";
    return zorvic::Array::doubleMatrix(rows, cols, v);
}

std::unique_ptr<zorvic::Array> scalar(double value) {
    return zorvic::Array::doubleScalar(value);
}

Inputs& Inputs::add(std::unique_ptr<zorvic::Array> array) {
    arrays.push_back(std::move(array));
    return *this;
}

// The pointers are borrowed: the Inputs must outlive the call that uses them.
std::vector<const zorvic::Array*> Inputs::pointers() const {
    std::vector<const zorvic::Array*> out;
    for (const auto& a : arrays) out.push_back(a.get());
    return out;
}

void expectRefusals(const std::vector<RefusalCase>& cases) {
    // One host serves all cases, so scratch left live by one case also shows in the next.
    zorvic::Host host;
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(std::string(c.kernel) + ": " + c.what);
        auto kernel = loadKernel(c.kernel);
        // Leaves the whole function, so the cases after a kernel that fails to load are not run.
        ASSERT_TRUE(kernel);
        Inputs in = c.inputs();
        zorvic::CallResult r = kernel->call(host, c.nlhs, in.pointers());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.identifier, c.identifier);
        EXPECT_EQ(r.message, c.text);
        EXPECT_TRUE(r.outputs.empty());
        EXPECT_EQ(host.liveScratchBlocks(), 0u);
    }
}

std::unique_ptr<zorvic::Array> int16Matrix(size_t rows, size_t cols,
                                           const std::vector<int>& values) {
    EXPECT_EQ(values.size(), rows * cols) << "fixture size";
    auto a = zorvic::Array::numeric(zvINT16_CLASS, {rows, cols});
    auto* data = static_cast<std::int16_t*>(a->realData());
    // EXPECT_EQ does not stop on a wrong fixture size, so the second bound keeps the writes inside
    // the array.
    for (size_t i = 0; i < values.size() && i < rows * cols; ++i) {
        data[i] = static_cast<std::int16_t>(values[i]);
    }
    return a;
}

std::vector<int> int16Values(const zorvic::Array& a) {
    const auto* data = static_cast<const std::int16_t*>(a.realData());
    return std::vector<int>(data, data + a.numberOfElements());
}

double columnSum(const zorvic::Array& a, size_t column) {
    double sum = 0.0;
    // Storage is column by column: with 3 rows, column 1 covers elements 3 to 5.
    for (size_t r = 0; r < a.rows(); ++r) sum += a.pr()[column * a.rows() + r];
    return sum;
}

}  // namespace zvx_test
