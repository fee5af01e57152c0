#include "RefusalTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zvx_test {

void expectRefusals(const std::vector<RefusalCase>& cases) {
    zorvic::Host host;
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(std::string(c.kernel) + ": " + c.what);
        auto kernel = loadKernel(c.kernel);
        ASSERT_TRUE(kernel);
        Inputs in = c.inputs();
        zorvic::CallResult r = kernel->call(host, c.nlhs, in.pointers());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.identifier, c.identifier);
        EXPECT_EQ(r.message, c.text);
        EXPECT_TRUE(r.outputs.empty());
        EXPECT_EQ(host.liveScratchBlocks(), 0u);
        EXPECT_EQ(host.liveScratchBytes(), 0u);
    }
}

Inputs replaced(Inputs in, size_t which, std::unique_ptr<zorvic::Array> replacement) {
    if (replacement) {
        in.arrays[which] = std::move(replacement);
    } else {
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
    std::memcpy(a->realData(), v.data(), v.size() * sizeof(short));
    return a;
}

}  // namespace zvx_test
