// The SPI device over an Aardvark adapter opened by the host.
#pragma once

#include "spi/common/AardvarkLibrary.h"
#include "spi/common/SpiDevice.h"

namespace tqaardvarkspidev {

class Device : public spidev::SpiDevice {
public:
    Device(quendel::interfaces::device::IDeviceHost* host, spidev::AardvarkLibrary& library);

    // Reads "DeviceHandle"; a handle not greater than 0 is reported and kept.
    void open(const std::vector<quendel::interfaces::IPropertyInfo*>& properties) override;
    void powerOn() override;
    void powerOff() override;

    std::int32_t handle() const { return handle_; }

protected:
    spidev::TransferResult transfer(std::uint8_t* out, std::uint8_t* in,
                                    std::uint64_t count) override;
    std::string statusText(int status) override;

private:
    spidev::AardvarkLibrary& library_;
    std::int32_t handle_ = 0;
};

}  // namespace tqaardvarkspidev
