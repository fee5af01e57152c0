#pragma once

#include <cstdint>
#include <string>

#include "jnikit/SharedLibrary.h"

namespace harlo::i2c {

// The NI-845x calls the adaptor makes, resolved by name at first use. Every call returns the
// vendor's status (0 success, negative error, positive warning); a library or entry point that
// cannot be found fails the call with kLibraryMissing. Resource names come back as texts: the
// library writes them into buffers of 256 bytes that end here.
class Ni845xLibrary {
public:
    static constexpr std::int32_t kLibraryMissing = -1;

    explicit Ni845xLibrary(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    std::int32_t findDevice(std::string& first, std::uint32_t& findHandle,
                            std::uint32_t& found);
    std::int32_t findDeviceNext(std::uint32_t findHandle, std::string& next);
    std::int32_t closeFindDeviceHandle(std::uint32_t findHandle);
    std::int32_t open(const std::string& resource, std::uint32_t& device);
    std::int32_t close(std::uint32_t device);
    std::int32_t setTimeout(std::uint32_t device, std::uint32_t ms);
    std::int32_t setPullupEnable(std::uint32_t device, std::uint8_t enable);
    std::int32_t configurationOpen(std::uint32_t& config);
    std::int32_t configurationClose(std::uint32_t config);
    std::int32_t setAddress(std::uint32_t config, std::uint16_t address);
    std::int32_t getAddress(std::uint32_t config, std::uint16_t& address);
    std::int32_t setClockRate(std::uint32_t config, std::uint16_t kHz);
    std::int32_t getClockRate(std::uint32_t config, std::uint16_t& kHz);
    std::int32_t read(std::uint32_t device, std::uint32_t config, std::uint32_t count,
                      std::uint32_t& got, std::uint8_t* data);
    std::int32_t write(std::uint32_t device, std::uint32_t config, std::uint32_t count,
                       std::uint8_t* data);
    // The vendor's text of a status, as the bytes it wrote (at most 1024 with the zero).
    std::string statusText(std::int32_t status);

private:
    template <typename Fn>
    Fn fn(const char* name);

    std::string name_;
    jnikit::SharedLibrary library_;
};

}  // namespace harlo::i2c
