/*
 * Drives the built Aardvark plug-in through its exported createDevice against a simulated adapter
 * library. The fixture loads both as shared libraries, and the tests use the simulator's own
 * functions to open ports, force failures and inspect what arrived. This works because the plug-in
 * is pointed at the same library path, so both sides see the same adapter state. Messages and
 * received buffers are collected by the recording host, where the tests check them.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <cmath>

#include <cstring>

#include "DeviceHarness.h"
#include "quendel/interfaces/converter/IConverter.h"
#include "streamkit/Properties.h"
#include "zorvic/Array.h"
#include "zorvic/CallFrame.h"

using namespace spidev_test;

namespace {

const std::string kCountText =
    "Number of bytes transmitted is not equal to number of bytes received.";

class AardvarkDevice : public ::testing::Test {
protected:
    // Must run before the first createDevice, because the plug-in reads the setting there, when it
    // builds its one binding for the process.
    static void SetUpTestSuite() {
        // The plug-in opens the Aardvark library by this setting at its first vendor call.
        setenv("TQAARDVARK_LIBRARY", SIM_AARDVARK_PATH, 1);
    }

    void SetUp() override {
        sim_ = openLibrary(SIM_AARDVARK_PATH);
        plugin_ = openLibrary(TQAARDVARKSPIDEV_PATH);
        ASSERT_TRUE(sim_ && plugin_);
        reinterpret_cast<void (*)(int)>(dlsym(sim_.get(), "simAardvarkReset"))(2);
        device_ = createDevice(plugin_.get(), &host_);
        ASSERT_TRUE(device_);
    }

    template <typename Function>
    Function* sim(const char* name) {
        auto* function = reinterpret_cast<Function*>(dlsym(sim_.get(), name));
        // EXPECT rather than ASSERT, since the fatal form cannot be used in a function that
        // returns a value.
        EXPECT_NE(function, nullptr) << name;
        return function;
    }

    // Opens port 0 on the simulated bank and the device on its handle.
    void openAdapter() {
        // The handle is opened through the simulator directly, as the host would do it; the device
        // never opens a port itself. A failed ASSERT leaves only this helper, with handle_ still
        // 0.
        int handle = sim<int(int)>("c_aa_open")(0);
        ASSERT_GT(handle, 0);
        openWith(*device_, {{"DeviceHandle", handle}});
        ASSERT_TRUE(host_.messages.empty());
        handle_ = handle;
    }

    int lastTransferOut() { return sim<int()>("simAardvarkLastTransferOut")(); }

    // Declaration order matters: members are destroyed in reverse, so device_ goes before the host
    // it posts to and before the plug-in that holds its code.
    Library sim_;
    Library plugin_;
    RecordingHost host_;
    Device device_;
    int handle_ = 0;
};

}  // namespace

TEST_F(AardvarkDevice, ExportsOnlyItsEntryTheBufferAndItsData) {
    EXPECT_EQ(unexpectedExports(TQAARDVARKSPIDEV_PATH, "createDevice", "tqaardvarkspidev"),
              std::vector<std::string>{});
    EXPECT_NE(dlsym(plugin_.get(), "tqaardvarkspidev_version"), nullptr);
    EXPECT_NE(dlsym(plugin_.get(), "tqaardvarkspidev_build_date"), nullptr);
}

// Handles are truncated toward zero before the check: 0.5 becomes 0 and is reported, 1.9 becomes 1
// and passes. NaN and 3000000000 do not fit and turn into the smallest 32-bit value. The lookup is
// case-sensitive, so "devicehandle" counts as absent and gives -1.
TEST_F(AardvarkDevice, OpenReportsEveryHandleNotGreaterThanZero) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, double>> list;
        size_t messages;
    };
    const std::vector<Case> cases{
        {"empty list", {}, 1},
        {"half", {{"DeviceHandle", 0.5}}, 1},
        {"negative", {{"DeviceHandle", -3.0}}, 1},
        {"beyond 32 bits", {{"DeviceHandle", 3000000000.0}}, 1},
        {"not a number", {{"DeviceHandle", std::nan("")}}, 1},
        {"valid", {{"DeviceHandle", 1.9}}, 0},
        {"other name only", {{"devicehandle", 1.0}}, 1},
    };
    for (const Case& c : cases) {
        host_.messages.clear();
        openWith(*device_, c.list);
        EXPECT_EQ(host_.texts(), std::vector<std::string>(c.messages, "Invalid Handle")) << c.what;
    }
}

// The device asks for a double scalar, so an int32 property of the right name is passed over and
// the -1 fallback is reported. The list stays with the caller, which destroys the property itself.
TEST_F(AardvarkDevice, IntegerHandlePropertyIsNotRead) {
    std::vector<quendel::interfaces::IPropertyInfo*> list{
        new quendel::kit::device::TScalarProperty<std::int32_t>("DeviceHandle", 1)};
    device_->open(list);
    list[0]->destroy();
    EXPECT_EQ(host_.texts(), std::vector<std::string>{"Invalid Handle"});
}

TEST_F(AardvarkDevice, TransferHandsTheReadBytesToTheInputStream) {
    openAdapter();
    EXPECT_TRUE(writeBytes(*device_, {0x00, 0x0f, 0xa5}));
    EXPECT_TRUE(host_.messages.empty());
    ASSERT_EQ(host_.stream.received.size(), 1u);
    // The simulated bus answers each byte with its complement.
    EXPECT_EQ(host_.stream.received[0], (std::vector<std::uint8_t>{0xff, 0xf0, 0x5a}));
}

// A zero count is a normal transfer: 0 bytes received equals 0 sent, so no mismatch is posted and
// an empty buffer still reaches the stream.
TEST_F(AardvarkDevice, EmptyBufferMakesAnEmptyTransfer) {
    openAdapter();
    EXPECT_TRUE(writeBytes(*device_, {}));
    EXPECT_EQ(lastTransferOut(), 0);
    EXPECT_TRUE(host_.messages.empty());
    ASSERT_EQ(host_.stream.received.size(), 1u);
    EXPECT_TRUE(host_.stream.received[0].empty());
}

// 70000 cut to 16 bits is 4464, so indices 0 to 4463 hold the complement 0xfe and the rest stay
// zero. The status, 4464, is not negative, which leaves the count message as the only one.
TEST_F(AardvarkDevice, LongBufferIsCutToSixteenBitsAndReported) {
    openAdapter();
    std::vector<std::uint8_t> bytes(70000, 0x01);
    EXPECT_TRUE(writeBytes(*device_, bytes));
    EXPECT_EQ(lastTransferOut(), 70000 - 65536);
    EXPECT_EQ(host_.texts(), std::vector<std::string>{kCountText});
    ASSERT_EQ(host_.stream.received.size(), 1u);
    ASSERT_EQ(host_.stream.received[0].size(), 70000u);
    EXPECT_EQ(host_.stream.received[0][4463], 0xfe);
    // What the adapter did not fill is zero, not stale memory.
    EXPECT_EQ(host_.stream.received[0][4464], 0x00);
}

// The Aardvark call returns one number for both status and count, so -100 sets off both messages,
// the vendor's text first. The stream still gets a buffer of the full four bytes.
TEST_F(AardvarkDevice, FailedTransferReportsVendorTextThenCountAndStillDelivers) {
    openAdapter();
    sim<void(int)>("simAardvarkFailNextTransfer")(-100);
    EXPECT_TRUE(writeBytes(*device_, {1, 2, 3, 4}));
    EXPECT_EQ(host_.texts(), (std::vector<std::string>{"spi not enabled", kCountText}));
    ASSERT_EQ(host_.stream.received.size(), 1u);
    EXPECT_EQ(host_.stream.received[0].size(), 4u);
}

TEST_F(AardvarkDevice, InvalidHandleIsKeptAndPassedToTheAdapter) {
    openWith(*device_, {});
    // Drops the "Invalid Handle" posted by open, so that the lower-case text below can only come
    // from the transfer, made with the kept handle -1.
    host_.messages.clear();
    EXPECT_TRUE(writeBytes(*device_, {9}));
    EXPECT_EQ(host_.texts(), (std::vector<std::string>{"invalid handle", kCountText}));
}

// The transfer itself succeeds, so the stream's refusal is the only message, and write still
// returns true.
TEST_F(AardvarkDevice, RefusedBufferIsReported) {
    openAdapter();
    host_.stream.accept = false;
    EXPECT_TRUE(writeBytes(*device_, {1}));
    EXPECT_EQ(host_.texts(),
              std::vector<std::string>{"Data not received. Input stream buffer write error."});
}

// The type check comes before any transfer or message, so a refusal has no side effects and the
// test must destroy the buffer itself.
TEST_F(AardvarkDevice, ForeignBufferIsRefusedAndLeftToTheCaller) {
    openAdapter();
    bool destroyed = false;
    auto* foreign = new ForeignBuffer(&destroyed);
    EXPECT_FALSE(device_->getDataSink()->getPollingSink()->write(foreign));
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(host_.messages.empty());
    EXPECT_TRUE(host_.stream.received.empty());
    foreign->destroy();
}

TEST_F(AardvarkDevice, PowerSwitchesTheTargetAndReportsNothing) {
    openAdapter();
    auto power = sim<int(int)>("simAardvarkTargetPower");
    device_->powerOn();
    EXPECT_EQ(power(handle_), 3);
    device_->powerOff();
    EXPECT_EQ(power(handle_), 0);
    // The library's status for an unknown handle is ignored by powerOn, so no message appears even
    // though the call cannot succeed.
    openWith(*device_, {{"DeviceHandle", 7.0}});  // not open on the bank
    device_->powerOn();
    EXPECT_TRUE(host_.messages.empty());
}

TEST_F(AardvarkDevice, FacesAnswerAsTheFrameworkExpects) {
    auto* sink = device_->getDataSink();
    EXPECT_FALSE(sink->isStreaming());
    EXPECT_EQ(sink->getPollingSink()->getPollingInterval(), 0.0);
    EXPECT_TRUE(sink->getPollingSink()->isReady());
    EXPECT_FALSE(device_->getDataSource()->isStreaming());
    EXPECT_EQ(device_->getDataSource()->read(), nullptr);
}

// The buffer is created in one shared library and written in another, so the dynamic_cast in
// write() has to recognise ByteBuffer across that border.
TEST_F(AardvarkDevice, BufferMadeByTheConverterIsWritten) {
    Library converterPlugin = openLibrary(TQSPICONVERTER_PATH);
    ASSERT_TRUE(converterPlugin);
    auto create = reinterpret_cast<quendel::interfaces::converter::CreateConverterFunction>(
        dlsym(converterPlugin.get(), "createConverter"));
    ASSERT_NE(create, nullptr);
    quendel::interfaces::converter::IConverter* converter = nullptr;
    ASSERT_TRUE(create(&converter));
    zorvic::Host host;
    zorvic::CallFrame frame(host);

    // Handle and bytes both arrive from host values through the converter.
    int handle = sim<int(int)>("c_aa_open")(1);
    auto handleValue = zorvic::Array::doubleScalar(handle);
    quendel::interfaces::IPropertyInfo* property =
        converter->toProperty("DeviceHandle", handleValue.get());
    device_->open({property});
    property->destroy();
    auto bytes = zorvic::Array::numeric(zvUINT8_CLASS, {1, 2});
    // Only the second byte is set; the first stays 0. The complements expected below are therefore
    // 0xff and 0x7f.
    static_cast<std::uint8_t*>(bytes->realData())[1] = 0x80;
    EXPECT_TRUE(device_->getDataSink()->getPollingSink()->write(converter->fromHost(bytes.get())));
    // The converter's code lives in converterPlugin, so it has to be destroyed before that library
    // goes out of scope.
    converter->destroy();
    EXPECT_TRUE(host_.messages.empty());
    ASSERT_EQ(host_.stream.received.size(), 1u);
    EXPECT_EQ(host_.stream.received[0], (std::vector<std::uint8_t>{0xff, 0x7f}));
}
