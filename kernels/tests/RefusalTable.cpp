/*
 * Makes argument lists and matrices for kernel calls, with one argument swapped or the list cut
 * short.
 */
#include "RefusalTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zvx_test {

Inputs replaced(Inputs in, size_t which, std::unique_ptr<zorvic::Array> replacement) {
    if (replacement) {
        in.arrays[which] = std::move(replacement);
    } else {
        // With which = 2, inputs 0 and 1 remain.
        in.arrays.resize(which);
    }
    return in;
}

std::unique_ptr<zorvic::Array> zeros(size_t rows, size_t cols) {
    return zorvic::Array::doubleMatrix(rows, cols);
}

std::unique_ptr<zorvic::Array> int16s(size_t rows, size_t cols, const std::vector<short>& v) {
    EXPECT_EQ(v.size(), rows * cols) << "fixture size";
    auto a = zorvic::Array::numeric(zvINT16_CLASS, {rows, cols});
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!v.empty()) std::memcpy(a->realData(), v.data(), v.size() * sizeof(short));
    return a;
}

}  // namespace zvx_test
