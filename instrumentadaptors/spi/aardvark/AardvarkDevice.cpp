#include "spi/aardvark/AardvarkDevice.h"

#include "spi/common/HandleConversion.h"
#include "streamkit/PropertyLookup.h"

namespace tqaardvarkspidev {

namespace {

// Target power masks of the adapter.
constexpr std::uint8_t kPowerBoth = 3;
constexpr std::uint8_t kPowerNone = 0;

}  // namespace

Device::Device(quendel::interfaces::device::IDeviceHost* host, spidev::AardvarkLibrary& library)
    : SpiDevice(host), library_(library) {}

void Device::open(const std::vector<quendel::interfaces::IPropertyInfo*>& properties) {
    handle_ = 0;
    handle_ =
        spidev::toInt32(quendel::kit::device::findScalar<double>(properties, "DeviceHandle", -1.0));
    if (handle_ <= 0) reportError(spidev::kInvalidHandleText);
}

void Device::powerOn() {
    library_.targetPower(handle_, kPowerBoth);
}

void Device::powerOff() {
    library_.targetPower(handle_, kPowerNone);
}

spidev::TransferResult Device::transfer(std::uint8_t* out, std::uint8_t* in, std::uint64_t count) {
    // The adapter's length fields are 16 bits wide: longer buffers go out cut short, and the
    // count check reports it.
    auto length = static_cast<std::uint16_t>(count);
    int status = library_.spiWrite(handle_, length, out, length, in);
    return {status, status};
}

std::string Device::statusText(int status) {
    const char* text = library_.statusString(status);
    if (text != nullptr) return text;
    return "Aardvark library status " + std::to_string(status) + " has no text.";
}

}  // namespace tqaardvarkspidev
