/*
 * Forwards adapter calls to a vendor library loaded at run time. Each call goes through resolve(),
 * which has load() open the library and check its version, then looks up the entry point; the
 * vendor function runs only when all of that gave 0. A failure of the binding therefore comes back
 * in place of the vendor's result, except from statusString, which answers null. The version
 * verdict is kept in versionStatus_ for the life of the object.
 */
#include "spi/common/AardvarkLibrary.h"

namespace spidev {

namespace {

// The binding's own version and the oldest library it works with; the library states the same
// pair in c_version (high and low half).
constexpr std::uint32_t kBindingVersion = 0x0500;
constexpr std::uint32_t kOldestLibrary = 0x0500;

}  // namespace

AardvarkLibrary::AardvarkLibrary(std::string name) : name_(std::move(name)) {}

std::string AardvarkLibrary::defaultName() {
    return harlo::jnikit::librarySetting("TQAARDVARK_LIBRARY", "aardvark");
}

// A failed open leaves versionStatus_ at 1, so a later call tries again from the start. A version
// verdict, once reached, is final for this object, and c_version is not called again.
int AardvarkLibrary::load() {
    if (!library_.open(name_)) return kUnableToLoadLibrary;
    if (versionStatus_ == 1) {
        auto version = reinterpret_cast<std::uint32_t (*)()>(library_.symbol("c_version"));
        if (version == nullptr) {
            versionStatus_ = kIncompatibleLibrary;
        } else {
            std::uint32_t pair = version();
            // Both halves must pass. 0x05000500 fits, as each half equals 0x0500; 0x05000600 does
            // not, because its low half, 0x0600, is above kBindingVersion.
            bool fits = (pair >> 16) >= kOldestLibrary && kBindingVersion >= (pair & 0xffff);
            versionStatus_ = fits ? 0 : kIncompatibleLibrary;
        }
    }
    return versionStatus_;
}

// Function is deduced from the caller's pointer and the cast checks nothing, so the signature
// declared there must match the vendor's entry point exactly. The pointer is fit to call only when
// the status is 0.
template <typename Function>
int AardvarkLibrary::resolve(const char* name, Function*& function) {
    int status = load();
    if (status != 0) return status;
    function = reinterpret_cast<Function*>(library_.symbol(name));
    return function != nullptr ? 0 : kUnableToLoadFunction;
}

int AardvarkLibrary::findDevicesExt(int ports, std::uint16_t* devices, int ids,
                                    std::uint32_t* uniqueIds) {
    int (*call)(int, std::uint16_t*, int, std::uint32_t*) = nullptr;
    int status = resolve("c_aa_find_devices_ext", call);
    return status != 0 ? status : call(ports, devices, ids, uniqueIds);
}

int AardvarkLibrary::open(int port) {
    int (*call)(int) = nullptr;
    int status = resolve("c_aa_open", call);
    return status != 0 ? status : call(port);
}

int AardvarkLibrary::close(int handle) {
    int (*call)(int) = nullptr;
    int status = resolve("c_aa_close", call);
    return status != 0 ? status : call(handle);
}

const char* AardvarkLibrary::statusString(int code) {
    const char* (*call)(int) = nullptr;
    return resolve("c_aa_status_string", call) != 0 ? nullptr : call(code);
}

std::uint32_t AardvarkLibrary::uniqueId(int handle) {
    std::uint32_t (*call)(int) = nullptr;
    int status = resolve("c_aa_unique_id", call);
    // A missing entry point, -3, comes back as 4294967293, so a caller cannot detect failure by
    // testing for a value below zero.
    return status != 0 ? static_cast<std::uint32_t>(status) : call(handle);
}

int AardvarkLibrary::spiBitrate(int handle, int kHz) {
    int (*call)(int, int) = nullptr;
    int status = resolve("c_aa_spi_bitrate", call);
    return status != 0 ? status : call(handle, kHz);
}

int AardvarkLibrary::spiConfigure(int handle, int polarity, int phase, int bitOrder) {
    int (*call)(int, int, int, int) = nullptr;
    int status = resolve("c_aa_spi_configure", call);
    return status != 0 ? status : call(handle, polarity, phase, bitOrder);
}

int AardvarkLibrary::configure(int handle, int configuration) {
    int (*call)(int, int) = nullptr;
    int status = resolve("c_aa_configure", call);
    return status != 0 ? status : call(handle, configuration);
}

int AardvarkLibrary::spiWrite(int handle, std::uint16_t outCount, const std::uint8_t* out,
                              std::uint16_t inCount, std::uint8_t* in) {
    int (*call)(int, std::uint16_t, const std::uint8_t*, std::uint16_t, std::uint8_t*) = nullptr;
    int status = resolve("c_aa_spi_write", call);
    return status != 0 ? status : call(handle, outCount, out, inCount, in);
}

int AardvarkLibrary::targetPower(int handle, std::uint8_t mask) {
    int (*call)(int, std::uint8_t) = nullptr;
    int status = resolve("c_aa_target_power", call);
    return status != 0 ? status : call(handle, mask);
}

}  // namespace spidev
