#include "KernelHarness.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zvx_test {

std::string kernelFolder() {
    return ZVX_KERNEL_DIR;
}

std::vector<std::string> kernelNames() {
    std::vector<std::string> names;
    std::stringstream list(ZVX_KERNEL_NAMES);
    std::string name;
    while (std::getline(list, name, ',')) names.push_back(name);
    return names;
}

std::string kernelPath(const std::string& name) {
    return kernelFolder() + "/" + name + ".so";
}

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

std::vector<const zorvic::Array*> Inputs::pointers() const {
    std::vector<const zorvic::Array*> out;
    for (const auto& a : arrays) out.push_back(a.get());
    return out;
}

double columnSum(const zorvic::Array& a, size_t column) {
    double sum = 0.0;
    for (size_t r = 0; r < a.rows(); ++r) sum += a.pr()[column * a.rows() + r];
    return sum;
}

}  // namespace zvx_test
