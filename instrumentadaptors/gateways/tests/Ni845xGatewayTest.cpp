/*
 * Drives the NI-845x gateway against a simulated vendor library, from device search through open
 * and SPI configuration to close, and checks the handles, statuses and error identifiers that come
 * back. The fixture resets the simulation to two devices before it loads the gateway, so each test
 * starts from the same state. Vendor failures arrive as nonzero statuses inside a successful call,
 * while wrong arguments make the call itself fail.
 */
#include <gtest/gtest.h>

#include "GatewayHarness.h"
#include "Ni845xSpi.h"

using namespace gateway_test;

namespace {

// The gateway is bound to the simulated library, which this test links too.
class Ni845xGateway : public ::testing::Test {
protected:
    void SetUp() override {
        simNi845xReset(2);
        gateway_ = load("zvxNI845x");
        ASSERT_TRUE(gateway_);
    }
    std::unique_ptr<zorvic::KernelLibrary> gateway_;
};

const char* kFirst = "USB0::0x3923::0x7166::01A2B3C0::RAW";
const char* kSecond = "USB0::0x3923::0x7166::01A2B3C1::RAW";

}  // namespace

TEST_F(Ni845xGateway, FindDevicesListsIndicesAndNames) {
    zorvic::CallResult found = call(*gateway_, 3, {"findDevices"});
    EXPECT_EQ(number(found, 0), 2.0);
    // Both lists are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(found.outputs[1] && found.outputs[2]);
    EXPECT_EQ(found.outputs[1]->classId(), zvUINT32_CLASS);
    auto* indices = static_cast<std::uint32_t*>(found.outputs[1]->realData());
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[1], 1u);
    ASSERT_EQ(found.outputs[2]->classId(), zvCELL_CLASS);
    EXPECT_EQ(found.outputs[2]->dims(), (std::vector<size_t>{1, 2}));
    EXPECT_EQ(found.outputs[2]->cell(0)->text(), kFirst);
    EXPECT_EQ(found.outputs[2]->cell(1)->text(), kSecond);
    // The search handle was given back.
    EXPECT_EQ(simNi845xOpenFindHandles(), 0);
}

TEST_F(Ni845xGateway, NoDeviceGivesZerosForTheLists) {
    // Replaces the two devices from SetUp; the loaded gateway sees the change because it shares
    // the simulation with this test.
    simNi845xReset(0);
    zorvic::CallResult found = call(*gateway_, 3, {"findDevices"});
    EXPECT_EQ(number(found, 0), 0.0);
    // Without devices the lists are plain double zeros, not an empty uint32 row and cell, so a
    // caller can tell by class.
    EXPECT_EQ(found.outputs[1]->classId(), zvDOUBLE_CLASS);
    EXPECT_EQ(number(found, 1), 0.0);
    EXPECT_EQ(number(found, 2), 0.0);
}

TEST_F(Ni845xGateway, OpenConfigureAndCloseReturnHandlesAndStatuses) {
    zorvic::CallResult opened = call(*gateway_, 2, {"open", kSecond});
    double device = number(opened, 0);
    EXPECT_NE(device, 0.0);
    EXPECT_EQ(number(opened, 1), 0.0);
    zorvic::CallResult refused = call(*gateway_, 2, {"open", "USB9::nothing"});
    // The refused open is still a successful gateway call; the refusal shows in the second output
    // alone.
    EXPECT_EQ(number(refused, 1), -301701.0);

    zorvic::CallResult configuration = call(*gateway_, 2, {"configurationOpen"});
    double cfg = number(configuration, 0);
    EXPECT_EQ(number(configuration, 1), 0.0);
    for (const char* setter :
         {"spiSetChipSelect", "spiSetClockPhase", "spiSetClockPolarity", "spiSetPort"}) {
        EXPECT_EQ(number(call(*gateway_, 1, {setter, cfg, 1.0}), 0), 0.0) << setter;
        // cfg + 1000 stands for a handle that was not given out, and each setter has to pass the
        // vendor's status through.
        EXPECT_EQ(number(call(*gateway_, 1, {setter, cfg + 1000, 1.0}), 0), -301702.0) << setter;
    }
    EXPECT_EQ(number(call(*gateway_, 1, {"spiSetClockRate", cfg, 500.0}), 0), 0.0);
    zorvic::CallResult rate = call(*gateway_, 2, {"spiGetClockRate", cfg});
    EXPECT_EQ(number(rate, 0), 500.0);
    EXPECT_EQ(number(rate, 1), 0.0);
    EXPECT_EQ(text(call(*gateway_, 1, {"getStatusString", -301702.0}), 0),
              "The handle is not valid.");
    EXPECT_EQ(number(call(*gateway_, 1, {"configurationClose", cfg}), 0), 0.0);
    EXPECT_EQ(number(call(*gateway_, 1, {"close", device}), 0), 0.0);
    // The first close ended the handle, so a second one gets the invalid-handle status.
    EXPECT_EQ(number(call(*gateway_, 1, {"close", device}), 0), -301702.0);
}

TEST_F(Ni845xGateway, UnknownNamesMakeNoOutputAndBadInputsAreRefused) {
    // Command names are case-sensitive: the capital F matches no command, and the call succeeds
    // with its output left unset.
    zorvic::CallResult other = call(*gateway_, 1, {"FindDevices"});
    EXPECT_TRUE(other.ok);
    EXPECT_FALSE(other.outputs[0]);
    // The setter needs three inputs counting its own name; this call gives two.
    zorvic::CallResult missing = call(*gateway_, 1, {"spiSetPort", 1.0});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.identifier, "zvxNI845x:nrhs");
    zorvic::CallResult notText = call(*gateway_, 2, {"open", 5.0});
    EXPECT_FALSE(notText.ok);
    EXPECT_EQ(notText.identifier, "zvxNI845x:resource");
}
