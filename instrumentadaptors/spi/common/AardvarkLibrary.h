// Binding to the Aardvark library: the library is opened by name at the first call, its version
// checked once, and each entry point (c_aa_…) resolved at first use. A call that cannot reach
// the adapter answers the binding's status instead.
#pragma once

#include <cstdint>
#include <string>

#include "jnikit/SharedLibrary.h"

namespace spidev {

class AardvarkLibrary {
public:
    static constexpr int kUnableToLoadLibrary = -1;
    static constexpr int kUnableToLoadFunction = -3;
    static constexpr int kIncompatibleLibrary = -4;

    // The library name (x for libx.so, or a path); the default is the TQAARDVARK_LIBRARY setting.
    explicit AardvarkLibrary(std::string name);
    AardvarkLibrary(const AardvarkLibrary&) = delete;
    AardvarkLibrary& operator=(const AardvarkLibrary&) = delete;

    int findDevicesExt(int ports, std::uint16_t* devices, int ids, std::uint32_t* uniqueIds);
    int open(int port);
    int close(int handle);
    // The vendor's text, or null when the library or the entry point is missing.
    const char* statusString(int status);
    // A binding status comes back as the unsigned number of the same bits.
    std::uint32_t uniqueId(int handle);
    int spiBitrate(int handle, int kHz);
    int spiConfigure(int handle, int polarity, int phase, int bitOrder);
    int configure(int handle, int configuration);
    int spiWrite(int handle, std::uint16_t outCount, const std::uint8_t* out, std::uint16_t inCount,
                 std::uint8_t* in);
    int targetPower(int handle, std::uint8_t mask);

    static std::string defaultName();

private:
    // 0 with the entry point in *function, or the binding's negative status.
    template <typename Function>
    int resolve(const char* name, Function*& function);
    int load();

    std::string name_;
    harlo::jnikit::SharedLibrary library_;
    int versionStatus_ = 1;  // 1 until checked, then 0 or kIncompatibleLibrary
};

}  // namespace spidev
