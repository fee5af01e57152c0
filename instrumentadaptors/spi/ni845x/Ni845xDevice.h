// The SPI device over an NI-845x adapter and configuration opened by the host.
#pragma once

#include "spi/common/SpiDevice.h"

namespace tqni845xspidev {

class Device : public spidev::SpiDevice {
public:
    explicit Device(quendel::interfaces::device::IDeviceHost* host);

    // Reads "DeviceHandle" and "ConfigurationHandle"; each handle of 0 is reported and kept.
    void open(const std::vector<quendel::interfaces::IPropertyInfo*>& properties) override;

    std::uint32_t deviceHandle() const { return deviceHandle_; }
    std::uint32_t configurationHandle() const { return configurationHandle_; }

protected:
    spidev::TransferResult transfer(std::uint8_t* out, std::uint8_t* in,
                                    std::uint64_t count) override;
    std::string statusText(int status) override;

private:
    std::uint32_t deviceHandle_ = 0;
    std::uint32_t configurationHandle_ = 0;
};

}  // namespace tqni845xspidev
