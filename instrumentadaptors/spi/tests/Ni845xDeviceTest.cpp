/*
 * Drives the SPI plug-in through its public interface against the simulated adapter library and
 * checks what reaches the recording host. The fixture loads the plug-in and creates a device;
 * tests that transfer data open it, write bytes and then compare the posted messages and the
 * received buffers. Errors of a transfer are expected as messages, while write itself still
 * answers true.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "DeviceHarness.h"
#include "Ni845xSpi.h"
#include "streamkit/Properties.h"

using namespace spidev_test;

namespace {

const std::string kCountText =
    "Number of bytes transmitted is not equal to number of bytes received.";

// The plug-in is bound to the simulated library, which this test links too: both see one bank.
class Ni845xDevice : public ::testing::Test {
protected:
    void SetUp() override {
        simNi845xReset(2);
        plugin_ = openLibrary(TQNI845XSPIDEV_PATH);
        ASSERT_TRUE(plugin_);
        device_ = createDevice(plugin_.get(), &host_);
        ASSERT_TRUE(device_);
    }

    // A failing ASSERT leaves only this helper, so the calling test goes on after it.
    void openAdapter() {
        NiHandle device = 0;
        NiHandle configuration = 0;
        ASSERT_EQ(ni845xOpen("USB0::0x3923::0x7166::01A2B3C1::RAW", &device), 0);
        ASSERT_EQ(ni845xSpiConfigurationOpen(&configuration), 0);
        openWith(*device_, {{"DeviceHandle", device}, {"ConfigurationHandle", configuration}});
        ASSERT_TRUE(host_.messages.empty());
    }

    // Members are destroyed in reverse order: the device first, then the host it was given, and
    // the library last, because the device's code lives in it.
    Library plugin_;
    RecordingHost host_;
    Device device_;
};

}  // namespace

TEST_F(Ni845xDevice, ExportsOnlyItsEntryTheBufferAndItsData) {
    EXPECT_EQ(unexpectedExports(TQNI845XSPIDEV_PATH, "createDevice", "tqni845xspidev"),
              std::vector<std::string>{});
    EXPECT_NE(dlsym(plugin_.get(), "tqni845xspidev_version"), nullptr);
    EXPECT_NE(dlsym(plugin_.get(), "tqni845xspidev_build_date"), nullptr);
}

TEST_F(Ni845xDevice, OpenReportsEachHandleOfZero) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, double>> list;
        size_t messages;
    };
    // 0.5 loses its fraction and becomes 0, so it is reported. 3000000000 is above the signed
    // limit of 2147483647 but below 2^32, so it stays non-zero and passes.
    const std::vector<Case> cases{
        // Missing handles default to -1, which keeps 4294967295 and is not reported.
        {"empty list", {}, 0},
        {"half", {{"DeviceHandle", 0.5}}, 1},
        {"beyond 32 bits", {{"DeviceHandle", 3000000000.0}}, 0},
        {"configuration zero", {{"DeviceHandle", 5.0}, {"ConfigurationHandle", 0.0}}, 1},
        {"both zero", {{"DeviceHandle", 0.0}, {"ConfigurationHandle", 0.0}}, 2},
        // 2^32 keeps its low 32 bits, which are 0.
        {"wraps to zero", {{"DeviceHandle", 4294967296.0}}, 1},
        {"not a number", {{"DeviceHandle", std::nan("")}}, 1},
    };
    for (const Case& c : cases) {
        // One device is reopened for every case, so messages of the previous case have to go
        // first.
        host_.messages.clear();
        openWith(*device_, c.list);
        EXPECT_EQ(host_.texts(), std::vector<std::string>(c.messages, "Invalid Handle")) << c.what;
    }
}

// An int32 zero is not a TScalarProperty<double>, so the default of -1 is used and the zero is
// never seen as a handle.
TEST_F(Ni845xDevice, IntegerHandlePropertyFallsBackWithoutAMessage) {
    std::vector<quendel::interfaces::IPropertyInfo*> list{
        new quendel::kit::device::TScalarProperty<std::int32_t>("DeviceHandle", 0)};
    device_->open(list);
    list[0]->destroy();
    EXPECT_TRUE(host_.messages.empty());
}

TEST_F(Ni845xDevice, TransferHandsTheReadBytesToTheInputStream) {
    openAdapter();
    EXPECT_TRUE(writeBytes(*device_, {1, 2, 0xff}));
    EXPECT_TRUE(host_.messages.empty());
    // The third byte shows the wrap: 0xff plus one is 256, which leaves 0 in a byte.
    ASSERT_EQ(host_.stream.received.size(), 1u);
    // The simulated bus answers each byte plus one.
    EXPECT_EQ(host_.stream.received[0], (std::vector<std::uint8_t>{2, 3, 0}));
    EXPECT_EQ(simNi845xLastWriteSize(), 3u);
}

TEST_F(Ni845xDevice, EmptyBufferMakesAnEmptyTransfer) {
    openAdapter();
    EXPECT_TRUE(writeBytes(*device_, {}));
    EXPECT_TRUE(host_.messages.empty());
    // Zero bytes still produce one buffer on the stream, and no count message, as 0 sent equals 0
    // received.
    ASSERT_EQ(host_.stream.received.size(), 1u);
    EXPECT_TRUE(host_.stream.received[0].empty());
}

TEST_F(Ni845xDevice, FailedTransferWithoutReadCountReportsStatusThenCount) {
    openAdapter();
    simNi845xFailNextTransfer(-301702, -1);
    EXPECT_TRUE(writeBytes(*device_, {1, 2}));
    EXPECT_EQ(host_.texts(), (std::vector<std::string>{"The handle is not valid.", kCountText}));
    ASSERT_EQ(host_.stream.received.size(), 1u);
    // The input stream gets a buffer even after a failure, as long as the two bytes written and
    // filled with zeros.
    EXPECT_EQ(host_.stream.received[0], (std::vector<std::uint8_t>{0, 0}));
}

TEST_F(Ni845xDevice, ShortReadWithSuccessReportsOnlyTheCount) {
    openAdapter();
    // Status 0 with one byte read for two written: only the count differs, so no status text is
    // posted.
    simNi845xFailNextTransfer(0, 1);
    EXPECT_TRUE(writeBytes(*device_, {1, 2}));
    EXPECT_EQ(host_.texts(), std::vector<std::string>{kCountText});
}

TEST_F(Ni845xDevice, DefaultHandlesReachTheAdapterAndFailThere) {
    // Opening with the defaults posts nothing; the bad handles show up only when the transfer uses
    // them.
    openWith(*device_, {});
    EXPECT_TRUE(writeBytes(*device_, {7}));
    EXPECT_EQ(host_.texts(), (std::vector<std::string>{"The handle is not valid.", kCountText}));
}

TEST_F(Ni845xDevice, RefusedBufferIsReportedAndForeignBufferIsLeft) {
    openAdapter();
    // The stream still records and destroys the buffer; its false answer becomes a message, not
    // the result of write.
    host_.stream.accept = false;
    EXPECT_TRUE(writeBytes(*device_, {1}));
    EXPECT_EQ(host_.texts(),
              std::vector<std::string>{"Data not received. Input stream buffer write error."});
    bool destroyed = false;
    auto* foreign = new ForeignBuffer(&destroyed);
    EXPECT_FALSE(device_->getDataSink()->getPollingSink()->write(foreign));
    EXPECT_FALSE(destroyed);
    // The sink refused this buffer without destroying it, so it still belongs to the test.
    foreign->destroy();
}
