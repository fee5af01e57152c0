// A simulated NI-845x library: SIM_NI845X_DEVICES adapters (2 when unset) named
// "SIM845X::<n>::INSTR", all on the shared simulated I2C bus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "SimI2cBus.h"

// C linkage keeps the exported names unmangled, so a program can look them up by their plain
// names. Default visibility exports them even when the build hides symbols.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::int32_t kInvalidHandle = -301701;
constexpr std::int32_t kNotFound = -301702;
constexpr std::int32_t kNoMoreDevices = -301704;
constexpr std::int32_t kAddressNack = -301742;
constexpr std::int32_t kBusError = -301743;
constexpr std::int32_t kClockCoerced = 301711;  // a warning: positive
constexpr int kFastestKHz = 400;

// One transfer setup, kept apart from the adapter so that it works with any open device. A new one
// holds address 0, which the shared bus does not acknowledge, so set an address before
// transferring.
struct Config {
    std::uint16_t address = 0;
    std::uint16_t kHz = 100;
};

struct Device {
    std::uint32_t timeoutMs = 30000;
    std::uint8_t pullups = 0;
};

// The library's state, guarded by one mutex. A single counter numbers find, device and
// configuration handles, so until it wraps, a handle of one kind is not found in the table of
// another.
struct Sim {
    std::mutex mutex;
    int devices = 2;
    std::uint32_t nextHandle = 1;
    std::map<std::uint32_t, int> finds;  // find handle -> index of the next name
    std::map<std::uint32_t, Device> open;
    std::map<std::uint32_t, Config> configs;

    Sim() {
        // Read once, when the first call creates the object; later changes to the variable have no
        // effect. Text that is not a number gives 0, and then no adapter is found.
        if (const char* n = std::getenv("SIM_NI845X_DEVICES")) devices = std::atoi(n);
    }
};

Sim& sim() {
    static Sim instance;
    return instance;
}

// Runs change on the open device or configuration behind a handle, under the lock; an unknown
// handle is refused.
template <typename Entry, typename Change>
std::int32_t withEntry(std::map<std::uint32_t, Entry> Sim::*table, std::uint32_t handle,
                       Change change) {
    // The member pointer selects the table and fixes the entry type that change receives. change
    // runs with the lock held, so it must not call back into the library: the mutex is not
    // recursive.
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = (s.*table).find(handle);
    if (it == (s.*table).end()) return kInvalidHandle;
    return change(it->second);
}

std::string resourceName(int index) {
    return "SIM845X::" + std::to_string(index) + "::INSTR";
}

// The vendor writes names into the caller's buffer of 256 bytes.
void putName(char* out, int index) {
    std::snprintf(out, 256, "%s", resourceName(index).c_str());
}

std::int32_t statusOf(harlo::sim::I2cOutcome outcome) {
    switch (outcome) {
        case harlo::sim::I2cOutcome::AddressNack:
            return kAddressNack;
        case harlo::sim::I2cOutcome::BusError:
            return kBusError;
        // An outcome added to the enum without its own case here would be reported as success.
        default:
            return 0;
    }
}

}  // namespace

// Starts an enumeration by returning the name of adapter 0. found and findHandle may be null;
// without findHandle nothing is registered, so there is nothing to close.
SIM_EXPORT std::int32_t ni845xFindDevice(char* first, std::uint32_t* findHandle,
                                         std::uint32_t* found) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Cleared before the device check, so the count is also valid when kNotFound is returned.
    if (found) *found = 0;
    if (s.devices <= 0) return kNotFound;
    putName(first, 0);
    if (found) *found = static_cast<std::uint32_t>(s.devices);
    if (findHandle) {
        *findHandle = s.nextHandle++;
        // Name 0 has just been handed out, so the next one is 1.
        s.finds[*findHandle] = 1;
    }
    return 0;
}

SIM_EXPORT std::int32_t ni845xFindDeviceNext(std::uint32_t findHandle, char* next) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.finds.find(findHandle);
    if (it == s.finds.end()) return kInvalidHandle;
    // With two adapters the stored index goes from 1 to 2 on the first call, and the second call
    // finds 2 >= 2. The handle stays registered at the end and still has to be closed.
    if (it->second >= s.devices) return kNoMoreDevices;
    putName(next, it->second++);
    return 0;
}

SIM_EXPORT std::int32_t ni845xCloseFindDeviceHandle(std::uint32_t findHandle) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    // erase returns the number of entries removed, so a second close of the same handle yields
    // kInvalidHandle.
    return s.finds.erase(findHandle) ? 0 : kInvalidHandle;
}

SIM_EXPORT std::int32_t ni845xOpen(const char* name, std::uint32_t* device) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (int i = 0; i < s.devices; ++i) {
        // The whole name must match. Opening the same name again gives a second handle with its
        // own settings, and each handle needs its own close.
        if (resourceName(i) == name) {
            *device = s.nextHandle++;
            s.open[*device] = Device{};
            return 0;
        }
    }
    return kNotFound;
}

SIM_EXPORT std::int32_t ni845xClose(std::uint32_t device) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.open.erase(device) ? 0 : kInvalidHandle;
}

SIM_EXPORT std::int32_t ni845xSetTimeout(std::uint32_t device, std::uint32_t ms) {
    return withEntry(&Sim::open, device, [ms](Device& d) {
        d.timeoutMs = ms;
        return 0;
    });
}

SIM_EXPORT std::int32_t ni845xI2cSetPullupEnable(std::uint32_t device, std::uint8_t enable) {
    return withEntry(&Sim::open, device, [enable](Device& d) {
        d.pullups = enable;
        return 0;
    });
}

SIM_EXPORT std::int32_t ni845xI2cConfigurationOpen(std::uint32_t* config) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    *config = s.nextHandle++;
    s.configs[*config] = Config{};
    return 0;
}

SIM_EXPORT std::int32_t ni845xI2cConfigurationClose(std::uint32_t config) {
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.configs.erase(config) ? 0 : kInvalidHandle;
}

SIM_EXPORT std::int32_t ni845xI2cConfigurationSetAddress(std::uint32_t config,
                                                         std::uint16_t address) {
    return withEntry(&Sim::configs, config, [address](Config& c) {
        c.address = address;
        return 0;
    });
}

SIM_EXPORT std::int32_t ni845xI2cConfigurationGetAddress(std::uint32_t config,
                                                         std::uint16_t* address) {
    return withEntry(&Sim::configs, config, [address](Config& c) {
        *address = c.address;
        return 0;
    });
}

SIM_EXPORT std::int32_t ni845xI2cConfigurationSetClockRate(std::uint32_t config,
                                                           std::uint16_t kHz) {
    return withEntry(&Sim::configs, config, [kHz](Config& c) {
        // A request for 500 is stored as 400 and answered with the positive warning, while 400
        // itself returns 0. Callers must therefore test the sign of the status to tell a warning
        // from an error.
        c.kHz = kHz > kFastestKHz ? kFastestKHz : kHz;
        return kHz > kFastestKHz ? kClockCoerced : 0;
    });
}

SIM_EXPORT std::int32_t ni845xI2cConfigurationGetClockRate(std::uint32_t config,
                                                           std::uint16_t* kHz) {
    return withEntry(&Sim::configs, config, [kHz](Config& c) {
        *kHz = c.kHz;
        return 0;
    });
}

namespace {
// The address of a configuration on an open device, or a status.
std::int32_t target(std::uint32_t device, std::uint32_t config, std::uint16_t& address) {
    // The address is copied out under the lock, which is released before the transfer starts; the
    // bus has its own mutex. Closing the configuration from another thread then cannot disturb a
    // transfer already under way.
    Sim& s = sim();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.configs.find(config);
    if (!s.open.count(device) || it == s.configs.end()) return kInvalidHandle;
    address = it->second.address;
    return 0;
}
}  // namespace

SIM_EXPORT std::int32_t ni845xI2cRead(std::uint32_t device, std::uint32_t config,
                                      std::uint32_t count, std::uint32_t* readSize,
                                      std::uint8_t* data) {
    *readSize = 0;
    std::uint16_t address = 0;
    if (const std::int32_t status = target(device, config, address)) return status;
    // A failed transfer has a count of zero, so readSize stays 0 and data is left as it was.
    const harlo::sim::I2cTransfer t = harlo::sim::SimI2cBus::instance().read(address, data, count);
    *readSize = static_cast<std::uint32_t>(t.count);
    return statusOf(t.outcome);
}

SIM_EXPORT std::int32_t ni845xI2cWrite(std::uint32_t device, std::uint32_t config,
                                       std::uint32_t count, std::uint8_t* data) {
    std::uint16_t address = 0;
    if (const std::int32_t status = target(device, config, address)) return status;
    // With the configuration set to the bus's control address, this write steers the simulation,
    // which is how a test injects failures through the library.
    return statusOf(harlo::sim::SimI2cBus::instance().write(address, data, count).outcome);
}

SIM_EXPORT void ni845xStatusToString(std::int32_t status, std::uint32_t size, char* text) {
    const char* message = nullptr;
    // Declared outside the switch because message may still point to it at the final copy.
    char unknown[64];
    switch (status) {
        case 0:
            message = "Success.";
            break;
        case kInvalidHandle:
            message = "Invalid device or configuration handle.";
            break;
        case kNotFound:
            message = "No NI-845x device with that resource name was found.";
            break;
        case kNoMoreDevices:
            message = "No further NI-845x devices were found.";
            break;
        case kAddressNack:
            message = "The I2C slave did not acknowledge its address.";
            break;
        // The hex escape below ends at the 's' because that is not a hex digit; a letter from a to
        // f in its place would be read as part of the number.
        case kBusError:
            // Windows-1252 text, as the vendor's are: 0xB5 is the micro sign.
            message = "I2C bus error: SDA held low for more than 25 \xB5s.";
            break;
        case kClockCoerced:
            message = "Warning: the I2C clock rate was coerced to 400 kHz.";
            break;
        default:
            std::snprintf(unknown, sizeof unknown, "Unknown NI-845x status %d.", status);
            message = unknown;
            break;
    }
    // A size of zero has no room even for the terminator. Otherwise a longer message is cut to
    // size - 1 characters and terminated.
    if (size == 0) return;
    std::snprintf(text, size, "%s", message);
}
