/*
 * Drives the zvxAardvark gateway through host calls, against a simulated adapter library. The
 * fixture points TQAARDVARK_LIBRARY at the simulator before it loads the gateway, and sets the
 * number of adapters through its own handle to the same library. A separate run with the variable
 * set to a missing library skips the fixture's tests and runs only the last one, which checks the
 * answers given without a library.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "GatewayHarness.h"

using namespace gateway_test;

namespace {

bool libraryHidden() {
    const char* setting = getenv("TQAARDVARK_LIBRARY");
    return setting != nullptr && std::strcmp(setting, "no-such-aardvark") == 0;
}

class AardvarkGateway : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip must come before setenv, which would overwrite the setting that the last test
        // looks for.
        if (libraryHidden()) GTEST_SKIP() << "run without the library";
        setenv("TQAARDVARK_LIBRARY", SIM_AARDVARK_PATH, 1);
        sim_.reset(dlopen(SIM_AARDVARK_PATH, RTLD_NOW | RTLD_LOCAL));
        ASSERT_TRUE(sim_) << dlerror();
        resetSim(2);
        gateway_ = load("zvxAardvark");
        ASSERT_TRUE(gateway_);
    }

    void resetSim(int adapters) {
        reinterpret_cast<void (*)(int)>(dlsym(sim_.get(), "simAardvarkReset"))(adapters);
    }

    struct Closer {
        void operator()(void* h) const { dlclose(h); }
    };
    std::unique_ptr<void, Closer> sim_;
    std::unique_ptr<zorvic::KernelLibrary> gateway_;
};

}  // namespace

TEST_F(AardvarkGateway, FindDevicesListsAtMostSixteen) {
    // Twenty adapters exceed the sixteen list slots: the count still says 20, while both lists
    // stop at 16 entries.
    resetSim(20);
    zorvic::CallResult found = call(*gateway_, 3, {"findDevices"});
    EXPECT_EQ(number(found, 0), 20.0);
    ASSERT_TRUE(found.outputs[1] && found.outputs[2]);
    EXPECT_EQ(found.outputs[1]->classId(), zvUINT16_CLASS);
    EXPECT_EQ(found.outputs[1]->dims(), (std::vector<size_t>{1, 16}));
    EXPECT_EQ(static_cast<std::uint16_t*>(found.outputs[1]->realData())[15], 15);
    EXPECT_EQ(found.outputs[2]->classId(), zvUINT32_CLASS);
    EXPECT_EQ(found.outputs[2]->dims(), (std::vector<size_t>{1, 16}));
    EXPECT_EQ(static_cast<std::uint32_t*>(found.outputs[2]->realData())[1], 2237000001u);

    // One output asked for: the others are not written past the host's slots.
    zorvic::CallResult countOnly = call(*gateway_, 1, {"findDevices"});
    EXPECT_EQ(number(countOnly, 0), 20.0);
    EXPECT_EQ(countOnly.outputs.size(), 1u);
}

// The steps build on each other: opening port 1 gives handle 2, which the later calls use until
// close. Handle 9 was never opened, so it gives -5, the code whose text is asked for next.
TEST_F(AardvarkGateway, CommandsReachTheAdapter) {
    EXPECT_EQ(number(call(*gateway_, 1, {"open", 1.0}), 0), 2.0);
    EXPECT_EQ(number(call(*gateway_, 1, {"open", 1.0}), 0), -7.0);  // already open
    EXPECT_EQ(number(call(*gateway_, 1, {"getUniqueId", 2.0}), 0), 2237000001.0);
    EXPECT_EQ(number(call(*gateway_, 1, {"spiBitRate", 2.0, 500.0}), 0), 500.0);
    EXPECT_EQ(number(call(*gateway_, 1, {"spiConfigure", 2.0, 0.0, 1.0, 0.0}), 0), 0.0);
    EXPECT_EQ(number(call(*gateway_, 1, {"configure", 2.0, 3.0}), 0), 3.0);
    EXPECT_EQ(number(call(*gateway_, 1, {"configure", 9.0, 3.0}), 0), -5.0);
    EXPECT_EQ(text(call(*gateway_, 1, {"getStatusString", -5.0}), 0), "invalid handle");
    EXPECT_EQ(text(call(*gateway_, 1, {"getStatusString", 12.0}), 0), "");
    EXPECT_EQ(number(call(*gateway_, 1, {"close", 2.0}), 0), 1.0);
}

// Names are compared exactly, so another case, a trailing space or an empty name finds no handler.
// The call still succeeds and leaves its output slot empty.
TEST_F(AardvarkGateway, NameOfAnotherCaseMakesNoOutput) {
    for (const char* name : {"Open", "findDevices ", "spibitrate", ""}) {
        zorvic::CallResult result = call(*gateway_, 1, {name, 0.0});
        EXPECT_TRUE(result.ok) << name;
        EXPECT_FALSE(result.outputs[0]) << name;
    }
}

TEST_F(AardvarkGateway, MissingInputsAndNonTextCommandAreRefused) {
    zorvic::CallResult missing = call(*gateway_, 1, {"spiConfigure", 1.0, 0.0});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.identifier, "zvxAardvark:nrhs");
    // No input at all and a number in place of the name end in the same error, since both fail the
    // check of input 1.
    for (auto& result : {call(*gateway_, 1, {}), call(*gateway_, 1, {3.0})}) {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.identifier, "zvxAardvark:command");
    }
}

TEST(AardvarkGatewayWithoutLibrary, AnswersTheLoaderStatus) {
    if (!libraryHidden()) GTEST_SKIP() << "run with TQAARDVARK_LIBRARY=no-such-aardvark";
    auto gateway = load("zvxAardvark");
    ASSERT_TRUE(gateway);
    zorvic::CallResult found = call(*gateway, 3, {"findDevices"});
    EXPECT_EQ(number(found, 0), -1.0);
    EXPECT_EQ(number(found, 1), 0.0);
    EXPECT_EQ(number(found, 2), 0.0);
    EXPECT_EQ(number(call(*gateway, 1, {"open", 0.0}), 0), -1.0);
    // 4294967295 is -1 read as an unsigned 32-bit number, so the failure status looks like a large
    // id here.
    EXPECT_EQ(number(call(*gateway, 1, {"getUniqueId", 1.0}), 0), 4294967295.0);
    EXPECT_EQ(text(call(*gateway, 1, {"getStatusString", 0.0}), 0), "");
}
