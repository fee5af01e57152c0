/*
 * Forwards each NI-845x operation to a C function looked up by name in a library opened at run
 * time. Each method asks fn for a pointer of the right type and passes its arguments straight
 * through, so the status comes back unchanged. Names and status texts are written into zeroed
 * local buffers and copied out as strings. When no pointer is found, a method returns
 * kLibraryMissing, except statusText, which composes a sentence of its own.
 */
#include "i2c/Ni845xLibrary.h"

#include <array>
#include <cstring>

namespace harlo::i2c {

namespace {
constexpr std::size_t kStatusTextSize = 1024;
using Name = std::array<char, 256>;

// Stops at the first zero or at size, so a buffer filled without a terminator is not read past its
// end.
std::string textOf(const char* buffer, std::size_t size) {
    return std::string(buffer, strnlen(buffer, size));
}
}  // namespace

// Opens the library on demand and returns null when the library or the symbol is missing. The cast
// checks nothing: Fn must match the C prototype exactly, or the call passes wrong arguments.
template <typename Fn>
Fn Ni845xLibrary::fn(const char* name) {
    if (!library_.open(name_)) return nullptr;
    return reinterpret_cast<Fn>(library_.symbol(name));
}

// The macro returns from the method that uses it, so nothing after it runs. Calls that must copy a
// buffer afterwards are written out instead.
#define NI_CALL(type, name, ...)              \
    do {                                      \
        auto f = fn<type>(name);              \
        if (!f) return kLibraryMissing;       \
        return f(__VA_ARGS__);                \
    } while (0)

std::int32_t Ni845xLibrary::findDevice(std::string& first, std::uint32_t& findHandle,
                                       std::uint32_t& found) {
    auto f = fn<std::int32_t (*)(char*, std::uint32_t*, std::uint32_t*)>("ni845xFindDevice");
    if (!f) return kLibraryMissing;
    // Zeroed, so a call that fails without writing a name yields an empty text rather than stray
    // bytes.
    Name buffer{};
    const std::int32_t status = f(buffer.data(), &findHandle, &found);
    // Copied whatever the status; first keeps its old value only when the entry point is missing.
    first = textOf(buffer.data(), buffer.size());
    return status;
}

std::int32_t Ni845xLibrary::findDeviceNext(std::uint32_t findHandle, std::string& next) {
    auto f = fn<std::int32_t (*)(std::uint32_t, char*)>("ni845xFindDeviceNext");
    if (!f) return kLibraryMissing;
    Name buffer{};
    const std::int32_t status = f(findHandle, buffer.data());
    next = textOf(buffer.data(), buffer.size());
    return status;
}

std::int32_t Ni845xLibrary::closeFindDeviceHandle(std::uint32_t findHandle) {
    NI_CALL(std::int32_t(*)(std::uint32_t), "ni845xCloseFindDeviceHandle", findHandle);
}

std::int32_t Ni845xLibrary::open(const std::string& resource, std::uint32_t& device) {
    NI_CALL(std::int32_t(*)(const char*, std::uint32_t*), "ni845xOpen", resource.c_str(),
            &device);
}

std::int32_t Ni845xLibrary::close(std::uint32_t device) {
    NI_CALL(std::int32_t(*)(std::uint32_t), "ni845xClose", device);
}

std::int32_t Ni845xLibrary::setTimeout(std::uint32_t device, std::uint32_t ms) {
    NI_CALL(std::int32_t(*)(std::uint32_t, std::uint32_t), "ni845xSetTimeout", device, ms);
}

std::int32_t Ni845xLibrary::setPullupEnable(std::uint32_t device, std::uint8_t enable) {
    NI_CALL(std::int32_t(*)(std::uint32_t, std::uint8_t), "ni845xI2cSetPullupEnable", device,
            enable);
}

std::int32_t Ni845xLibrary::configurationOpen(std::uint32_t& config) {
    NI_CALL(std::int32_t(*)(std::uint32_t*), "ni845xI2cConfigurationOpen", &config);
}

std::int32_t Ni845xLibrary::configurationClose(std::uint32_t config) {
    NI_CALL(std::int32_t(*)(std::uint32_t), "ni845xI2cConfigurationClose", config);
}

std::int32_t Ni845xLibrary::setAddress(std::uint32_t config, std::uint16_t address) {
    NI_CALL(std::int32_t(*)(std::uint32_t, std::uint16_t), "ni845xI2cConfigurationSetAddress",
            config, address);
}

std::int32_t Ni845xLibrary::getAddress(std::uint32_t config, std::uint16_t& address) {
    NI_CALL(std::int32_t(*)(std::uint32_t, std::uint16_t*), "ni845xI2cConfigurationGetAddress",
            config, &address);
}

std::int32_t Ni845xLibrary::setClockRate(std::uint32_t config, std::uint16_t kHz) {
    NI_CALL(std::int32_t(*)(std::uint32_t, std::uint16_t), "ni845xI2cConfigurationSetClockRate",
            config, kHz);
}

std::int32_t Ni845xLibrary::getClockRate(std::uint32_t config, std::uint16_t& kHz) {
    NI_CALL(std::int32_t(*)(std::uint32_t, std::uint16_t*), "ni845xI2cConfigurationGetClockRate",
            config, &kHz);
}

std::int32_t Ni845xLibrary::read(std::uint32_t device, std::uint32_t config,
                                 std::uint32_t count, std::uint32_t& got, std::uint8_t* data) {
    // Set before the macro, which may return early, so the caller never sees a stale count when
    // the library is missing.
    got = 0;
    NI_CALL(std::int32_t(*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*,
                            std::uint8_t*),
            "ni845xI2cRead", device, config, count, &got, data);
}

std::int32_t Ni845xLibrary::write(std::uint32_t device, std::uint32_t config,
                                  std::uint32_t count, std::uint8_t* data) {
    NI_CALL(std::int32_t(*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t*),
            "ni845xI2cWrite", device, config, count, data);
}

std::string Ni845xLibrary::statusText(std::int32_t status) {
    auto f = fn<void (*)(std::int32_t, std::uint32_t, char*)>("ni845xStatusToString");
    // throwOnStatus asks for a text even for kLibraryMissing, so this path must give a message
    // without the library.
    if (!f) return "NI-845x library " + name_ + " could not be loaded.";
    std::array<char, kStatusTextSize> buffer{};
    f(status, static_cast<std::uint32_t>(buffer.size()), buffer.data());
    return textOf(buffer.data(), buffer.size());
}

}  // namespace harlo::i2c
