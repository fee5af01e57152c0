// A simulated Aardvark library: the adapters of SIM_AARDVARK_PORTS (2 when unset) on the
// shared simulated I2C bus. Port 1 is an adapter whose pull-ups and target power cannot be
// switched: it always reports both off. SIM_AARDVARK_VERSION (hex) overrides the version that
// aa_c_version reports.
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "SimI2cBus.h"

// The C linkage keeps each exported name unmangled, so a caller can find it by its plain name; the
// visibility attribute exports it even in a build that hides symbols by default.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Statuses of this library; the adaptor passes them on as they are.
constexpr int kUnableToOpen = -7;
constexpr int kInvalidHandle = -9;
constexpr int kAddressNack = -201;
constexpr int kBusError = -202;

// Set on top of the port number in the device list, so an open port 1 is listed as 0x8001.
constexpr std::uint16_t kPortInUse = 0x8000;
// A mask equal to this value reads a switch setting without changing it.
constexpr int kQuery = 0x80;
constexpr int kBoth = 3;
constexpr std::uint32_t kVersion = 0x0600;

struct Adapter {
    bool open = false;
    int config = 0;
    int bitrate = 100;
    int busTimeout = 200;
    int pullups = 0;
    int power = 0;
};

// The adapter list gets its size once, when sim() is first called, and keeps it, so a later change
// of the environment has no effect. Text that is not a number gives no adapters.
struct Sim {
    std::mutex mutex;
    std::vector<Adapter> adapters;

    Sim() {
        const char* ports = std::getenv("SIM_AARDVARK_PORTS");
        adapters.resize(ports ? static_cast<std::size_t>(std::atoi(ports)) : 2);
    }

    // Handles are port + 1. A closed adapter gives null just as an out-of-range handle does, so
    // callers need one check for both.
    Adapter* adapter(int handle) {
        if (handle < 1 || handle > static_cast<int>(adapters.size())) return nullptr;
        Adapter& a = adapters[static_cast<std::size_t>(handle - 1)];
        return a.open ? &a : nullptr;
    }
};

Sim& sim() {
    static Sim instance;
    return instance;
}

bool switchable(int handle) {
    return handle != 2;  // port 1
}

// Zero covers the remaining outcomes; the transfer's count then tells how many bytes moved.
int statusOf(const harlo::sim::I2cTransfer& transfer) {
    switch (transfer.outcome) {
        case harlo::sim::I2cOutcome::AddressNack:
            return kAddressNack;
        case harlo::sim::I2cOutcome::BusError:
            return kBusError;
        default:
            return 0;
    }
}

}  // namespace

// The variable is read on each call, unlike the port count. Base 16 takes the text with or without
// a prefix: both 600 and 0x0600 give 0x0600.
SIM_EXPORT std::uint32_t aa_c_version() {
    const char* text = std::getenv("SIM_AARDVARK_VERSION");
    return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16)) : kVersion;
}

// Fills at most room entries but returns the full count, so a caller can see that its array was
// too short and ask again.
SIM_EXPORT int c_aa_find_devices(int room, std::uint16_t* ports) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int count = static_cast<int>(s.adapters.size());
    for (int i = 0; i < count && i < room; ++i) {
        ports[i] = static_cast<std::uint16_t>(i | (s.adapters[static_cast<std::size_t>(i)].open
                                                       ? kPortInUse
                                                       : 0));
    }
    return count;
}

SIM_EXPORT int c_aa_open(int port) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (port < 0 || port >= static_cast<int>(s.adapters.size())) return kUnableToOpen;
    Adapter& a = s.adapters[static_cast<std::size_t>(port)];
    if (a.open) return kUnableToOpen;
    // Settings of an earlier session must not carry over: every open starts again at 100 kHz, a
    // 200 ms timeout and both switches off.
    a = Adapter{};
    a.open = true;
    return port + 1;
}

SIM_EXPORT int c_aa_close(int handle) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    Adapter* a = s.adapter(handle);
    if (!a) return 0;
    a->open = false;
    return 1;
}

SIM_EXPORT int c_aa_configure(int handle, int config) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    Adapter* a = s.adapter(handle);
    if (!a) return kInvalidHandle;
    // Only the two low bits are kept, so the reply can differ from the argument: 7 is stored and
    // returned as 3.
    a->config = config & 3;
    return a->config;
}

// Zero means that the handle is not open; handle 1 gives 3000000001.
SIM_EXPORT std::uint32_t c_aa_unique_id(int handle) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Above 2^31, as serial numbers of real adapters are.
    return s.adapter(handle) ? 3000000000u + static_cast<std::uint32_t>(handle) : 0;
}

// Returns the rate in force, not the one asked for: 1000 gives 800, while zero or less changes
// nothing and reads the current rate.
SIM_EXPORT int c_aa_i2c_bitrate(int handle, int kHz) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    Adapter* a = s.adapter(handle);
    if (!a) return kInvalidHandle;
    if (kHz > 0) a->bitrate = kHz > 800 ? 800 : kHz;  // the adapter's fastest clock
    return a->bitrate;
}

SIM_EXPORT int c_aa_i2c_bus_timeout(int handle, std::uint16_t ms) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    Adapter* a = s.adapter(handle);
    if (!a) return kInvalidHandle;
    if (ms > 0) a->busTimeout = ms;
    return a->busTimeout;
}

namespace {
// Shared by the pull-up and power calls, which pass the field to work on. The result is the state
// after the call: mask 2 returns 2 on handle 1, but on handle 2 the field keeps its initial 0 and
// no error is raised.
int switchMask(int handle, int mask, int Adapter::*field) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    Adapter* a = s.adapter(handle);
    if (!a) return kInvalidHandle;
    if (mask != kQuery && switchable(handle)) a->*field = mask & kBoth;
    return a->*field;
}
}  // namespace

SIM_EXPORT int c_aa_i2c_pullup(int handle, std::uint8_t mask) {
    return switchMask(handle, mask, &Adapter::pullups);
}

SIM_EXPORT int c_aa_target_power(int handle, std::uint8_t mask) {
    return switchMask(handle, mask, &Adapter::power);
}

// One int carries both results: a negative status on failure, otherwise the number of bytes read.
// The unnamed flags argument has no effect.
SIM_EXPORT int c_aa_i2c_read(int handle, std::uint16_t address, int, std::uint16_t count,
                             std::uint8_t* data) {
    if (!sim().adapter(handle)) return kInvalidHandle;
    const harlo::sim::I2cTransfer t = harlo::sim::SimI2cBus::instance().read(address, data, count);
    const int status = statusOf(t);
    return status ? status : static_cast<int>(t.count);
}

SIM_EXPORT int c_aa_i2c_write(int handle, std::uint16_t address, int, std::uint16_t count,
                              const std::uint8_t* data) {
    if (!sim().adapter(handle)) return kInvalidHandle;
    const harlo::sim::I2cTransfer t =
        harlo::sim::SimI2cBus::instance().write(address, data, count);
    const int status = statusOf(t);
    return status ? status : static_cast<int>(t.count);
}

// Status and count travel apart here, so the count of a write that ended in a NACK still reaches
// the caller, where c_aa_i2c_write returns only the status. The count is cleared first so that it
// is defined for an invalid handle too.
SIM_EXPORT int c_aa_i2c_write_ext(int handle, std::uint16_t address, int, std::uint16_t count,
                                  const std::uint8_t* data, std::uint16_t* written) {
    *written = 0;
    if (!sim().adapter(handle)) return kInvalidHandle;
    const harlo::sim::I2cTransfer t =
        harlo::sim::SimI2cBus::instance().write(address, data, count);
    *written = static_cast<std::uint16_t>(t.count);
    return statusOf(t);
}
