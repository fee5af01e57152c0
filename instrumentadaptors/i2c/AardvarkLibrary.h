#pragma once

#include <cstdint>
#include <string>

#include "jnikit/SharedLibrary.h"

namespace harlo::i2c {

// The binding layer of the Aardvark library: the library is opened by name at the first call,
// its version checked through aa_c_version, and each entry point resolved at first use. When
// that fails a call returns the vendor's status for it instead of reaching the adapter.
class AardvarkLibrary {
public:
    static constexpr int kUnableToLoadLibrary = -1;
    static constexpr int kUnableToLoadFunction = -3;
    static constexpr int kIncompatibleLibrary = -4;
    // Oldest library version (major << 8 | minor) whose calls this binding knows.
    static constexpr std::uint32_t kOldestVersion = 0x0500;

    explicit AardvarkLibrary(std::string name) : name_(std::move(name)) {}

    int findDevices(int room, std::uint16_t* ports);
    int open(int port);
    int close(int handle);
    int configure(int handle, int config);
    // The identifier, or a negative status widened to 64 bits.
    std::int64_t uniqueId(int handle);
    int i2cBitrate(int handle, int kHz);
    int i2cBusTimeout(int handle, std::uint16_t ms);
    int i2cPullup(int handle, std::uint8_t mask);
    int targetPower(int handle, std::uint8_t mask);
    int i2cRead(int handle, std::uint16_t address, int flags, std::uint16_t count,
                std::uint8_t* data);
    int i2cWrite(int handle, std::uint16_t address, int flags, std::uint16_t count,
                 const std::uint8_t* data);
    int i2cWriteExt(int handle, std::uint16_t address, int flags, std::uint16_t count,
                    const std::uint8_t* data, std::uint16_t& written);

private:
    // The entry point, or null with status set to why it cannot be had.
    void* entry(const char* name, int& status);

    std::string name_;
    jnikit::SharedLibrary library_;
};

}  // namespace harlo::i2c
