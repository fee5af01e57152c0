/*
 * Binds the Aardvark adapter's C functions at run time and passes calls straight through to them.
 * Each method asks entry for its function, and entry first makes sure that the library opens and
 * is recent enough. If any of that fails, the method returns entry's negative status in place of
 * the function's own result. Callers therefore handle a missing library like any other failed
 * call.
 */
#include "i2c/AardvarkLibrary.h"

namespace harlo::i2c {

// The checks run in this order on every call: library, version, function. status is written only
// on failure, so callers start it at 0 and rely on it only when the result is null.
void* AardvarkLibrary::entry(const char* name, int& status) {
    if (!library_.open(name_)) {
        status = kUnableToLoadLibrary;
        return nullptr;
    }
    auto version = reinterpret_cast<std::uint32_t (*)()>(library_.symbol("aa_c_version"));
    if (!version) {
        status = kUnableToLoadFunction;
        return nullptr;
    }
    // 0x0500 itself passes, while 0x040B is below it and ends as kIncompatibleLibrary before the
    // wanted function is even looked up.
    if (version() < kOldestVersion) {
        status = kIncompatibleLibrary;
        return nullptr;
    }
    void* address = library_.symbol(name);
    if (!address) status = kUnableToLoadFunction;
    return address;
}

// The macro returns from the enclosing method, and its conditional makes an int of either branch,
// so it suits only functions with an int result.
#define AA_CALL(type, name, ...)                                  \
    do {                                                          \
        int status = 0;                                           \
        auto f = reinterpret_cast<type>(entry(name, status));     \
        return f ? f(__VA_ARGS__) : status;                       \
    } while (0)

int AardvarkLibrary::findDevices(int room, std::uint16_t* ports) {
    AA_CALL(int (*)(int, std::uint16_t*), "c_aa_find_devices", room, ports);
}

int AardvarkLibrary::open(int port) {
    AA_CALL(int (*)(int), "c_aa_open", port);
}

int AardvarkLibrary::close(int handle) {
    AA_CALL(int (*)(int), "c_aa_close", handle);
}

int AardvarkLibrary::configure(int handle, int config) {
    AA_CALL(int (*)(int, int), "c_aa_configure", handle, config);
}

std::int64_t AardvarkLibrary::uniqueId(int handle) {
    int status = 0;
    auto f = reinterpret_cast<std::uint32_t (*)(int)>(entry("c_aa_unique_id", status));
    // Written out because the identifier uses all 32 unsigned bits: 0x90000000 would turn negative
    // as an int and look like a status, but stays 2415919104 in 64 bits.
    return f ? static_cast<std::int64_t>(f(handle)) : status;
}

int AardvarkLibrary::i2cBitrate(int handle, int kHz) {
    AA_CALL(int (*)(int, int), "c_aa_i2c_bitrate", handle, kHz);
}

// ms holds at most 65535. A caller's larger int would wrap on the way in, 65536 becoming 0, so the
// range has to be checked before this call.
int AardvarkLibrary::i2cBusTimeout(int handle, std::uint16_t ms) {
    AA_CALL(int (*)(int, std::uint16_t), "c_aa_i2c_bus_timeout", handle, ms);
}

int AardvarkLibrary::i2cPullup(int handle, std::uint8_t mask) {
    AA_CALL(int (*)(int, std::uint8_t), "c_aa_i2c_pullup", handle, mask);
}

int AardvarkLibrary::targetPower(int handle, std::uint8_t mask) {
    AA_CALL(int (*)(int, std::uint8_t), "c_aa_target_power", handle, mask);
}

// data belongs to the caller and must have room for count bytes; nothing here checks it. The
// 16-bit count limits one transfer to 65535 bytes.
int AardvarkLibrary::i2cRead(int handle, std::uint16_t address, int flags, std::uint16_t count,
                             std::uint8_t* data) {
    AA_CALL(int (*)(int, std::uint16_t, int, std::uint16_t, std::uint8_t*), "c_aa_i2c_read",
            handle, address, flags, count, data);
}

int AardvarkLibrary::i2cWrite(int handle, std::uint16_t address, int flags, std::uint16_t count,
                              const std::uint8_t* data) {
    AA_CALL(int (*)(int, std::uint16_t, int, std::uint16_t, const std::uint8_t*),
            "c_aa_i2c_write", handle, address, flags, count, data);
}

int AardvarkLibrary::i2cWriteExt(int handle, std::uint16_t address, int flags,
                                 std::uint16_t count, const std::uint8_t* data,
                                 std::uint16_t& written) {
    // Cleared first, so that a call which never reaches the library reports no bytes written.
    written = 0;
    AA_CALL(int (*)(int, std::uint16_t, int, std::uint16_t, const std::uint8_t*, std::uint16_t*),
            "c_aa_i2c_write_ext", handle, address, flags, count, data, &written);
}

}  // namespace harlo::i2c
