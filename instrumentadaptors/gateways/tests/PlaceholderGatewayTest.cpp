/*
 * Checks the built gateway libraries from outside: which symbols they export, and what the
 * placeholders answer. The symbol test reads the library files, while the other loads them through
 * the harness and calls them.
 */
#include <gtest/gtest.h>

#include "ElfSymbols.h"
#include "GatewayHarness.h"

using namespace gateway_test;

TEST(InstrumentGateways, EachExportsOnlyItsGateway) {
    for (const char* name : {"zvxAardvark", "zvxNI845x", "tqComErrorInfo", "tqLoadIviClass",
                             "tqGpib32Vendor", "tqSerialLoopLock"}) {
        std::string error;
        auto symbols = zvx_test::exportedDefinedSymbols(
            std::string(GATEWAY_FOLDER) + "/" + name + ".so", &error);
        EXPECT_TRUE(error.empty()) << name << ": " << error;
        // An exact match, so a helper symbol that leaks out of a library fails the test as surely
        // as a missing entry point.
        EXPECT_EQ(symbols, std::vector<std::string>{"zvxFunction"}) << name;
    }
}

TEST(InstrumentGateways, PlaceholdersAnswerEmptyValuesWhateverTheInputs) {
    for (const char* name : {"tqComErrorInfo", "tqLoadIviClass"}) {
        auto library = load(name);
        ASSERT_TRUE(library);
        // One call without inputs and one with mixed inputs must give the same answer.
        for (auto& result : {call(*library, 1, {}), call(*library, 1, {"x", 3.0})}) {
            ASSERT_TRUE(result.ok) << name;
            ASSERT_TRUE(result.outputs[0]) << name;
            EXPECT_EQ(result.outputs[0]->classId(), zvDOUBLE_CLASS) << name;
            // One row and no columns: empty, but not 0 x 0.
            EXPECT_EQ(result.outputs[0]->dims(), (std::vector<size_t>{1, 0})) << name;
        }
    }
    auto vendor = load("tqGpib32Vendor");
    ASSERT_TRUE(vendor);
    EXPECT_EQ(text(call(*vendor, 1, {7.0}), 0), "");
}
