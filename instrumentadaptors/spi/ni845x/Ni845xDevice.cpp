/*
 * Supplies the NI-845x side of the shared write path. open() stores the two handles that
 * transfer() later passes to ni845xSpiWriteRead, and statusText() turns a negative status into the
 * library's own words for the base class to post.
 */
#include "spi/ni845x/Ni845xDevice.h"

#include <vector>

#include "Ni845xSpi.h"
#include "spi/common/HandleConversion.h"
#include "streamkit/PropertyLookup.h"

namespace tqni845xspidev {

namespace {

constexpr std::int32_t kStatusTextSize = 1000;

std::uint32_t readHandle(const std::vector<quendel::interfaces::IPropertyInfo*>& properties,
                         const char* name) {
    // An absent property falls back to -1, which becomes 4294967295 and so is not reported by
    // open(); 0.5, NaN and 4294967296 all give 0 and are.
    return spidev::toUint32Bits(quendel::kit::device::findScalar<double>(properties, name, -1.0));
}

}  // namespace

Device::Device(quendel::interfaces::device::IDeviceHost* host) : SpiDevice(host) {}

void Device::open(const std::vector<quendel::interfaces::IPropertyInfo*>& properties) {
    deviceHandle_ = 0;
    configurationHandle_ = 0;
    deviceHandle_ = readHandle(properties, "DeviceHandle");
    if (deviceHandle_ == 0) reportError(spidev::kInvalidHandleText);
    configurationHandle_ = readHandle(properties, "ConfigurationHandle");
    if (configurationHandle_ == 0) reportError(spidev::kInvalidHandleText);
}

spidev::TransferResult Device::transfer(std::uint8_t* out, std::uint8_t* in, std::uint64_t count) {
    // A read count the library leaves unset stays 0.
    std::uint32_t readCount = 0;
    // The count is narrowed to 32 bits; the base class compares readCount with the full one.
    std::int32_t status =
        ni845xSpiWriteRead(deviceHandle_, configurationHandle_, static_cast<std::uint32_t>(count),
                           out, &readCount, in);
    return {status, static_cast<std::int64_t>(readCount)};
}

std::string Device::statusText(int status) {
    // The extra zeroed byte keeps the text terminated even if the library fills all 1000.
    std::vector<char> text(kStatusTextSize + 1, '\0');
    ni845xStatusToString(status, kStatusTextSize, text.data());
    return std::string(text.data());
}

}  // namespace tqni845xspidev
