// Simulated NI USB-845x adapters acting as SPI masters. The bus loops back: each byte read is
// the byte sent plus one.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "Ni845xSpi.h"

namespace {

// The numbers are specific to this library: -301701 is a bad resource name here but a bad handle
// in SimNi845x.cpp. Turn a status into text with the library that returned it.
constexpr std::int32_t kSuccess = 0;
constexpr std::int32_t kNoDevice = -301700;
constexpr std::int32_t kInvalidResource = -301701;
constexpr std::int32_t kInvalidHandle = -301702;
constexpr std::int32_t kNoMoreDevices = -301703;

struct Configuration {
    std::uint16_t clockKHz = 1000;
    std::uint32_t chipSelect = 0;
    std::int32_t phase = 0;
    std::int32_t polarity = 0;
    std::uint8_t port = 0;
};

// State shared by the calls below, each of which holds the mutex throughout. Find and
// configuration handles come from nextHandle, the first being 0x101, while device handles are
// computed from the adapter's index.
struct Adapters {
    std::mutex mutex;
    int devices = 2;
    std::set<NiHandle> openDevices;
    std::map<NiHandle, Configuration> configurations;
    std::map<NiHandle, int> findHandles;  // next device index per find handle
    NiHandle nextHandle = 0x100;
    // Set by simNi845xFailNextTransfer and used by one transfer while failNext is true. A negative
    // failReadCount means that the caller's readSize is not written.
    std::int32_t failStatus = 0;
    std::int64_t failReadCount = -1;
    bool failNext = false;
    std::uint32_t lastWrite = 0;
};

Adapters& adapters() {
    static Adapters instance;
    return instance;
}

std::string resourceName(int index) {
    return "USB0::0x3923::0x7166::01A2B3C" + std::to_string(index) + "::RAW";
}

void copyName(char* out, const std::string& name) {
    std::snprintf(out, kNi845xResourceSize, "%s", name.c_str());
}

// The caller must hold the mutex for as long as it uses the pointer, since a close on another
// thread would erase the entry. Null means an unknown handle.
Configuration* configuration(Adapters& a, NiHandle handle) {
    auto it = a.configurations.find(handle);
    return it == a.configurations.end() ? nullptr : &it->second;
}

}  // namespace

std::int32_t ni845xFindDevice(char* firstDevice, NiHandle* findHandle, std::uint32_t* numberFound) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    // On this path the output arguments are not written, so callers must check the status before
    // using them.
    if (a.devices == 0) return kNoDevice;
    copyName(firstDevice, resourceName(0));
    *findHandle = ++a.nextHandle;
    a.findHandles[*findHandle] = 1;
    *numberFound = static_cast<std::uint32_t>(a.devices);
    return kSuccess;
}

std::int32_t ni845xFindDeviceNext(NiHandle findHandle, char* nextDevice) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    auto it = a.findHandles.find(findHandle);
    if (it == a.findHandles.end()) return kInvalidHandle;
    // The stored index is the next name to return. With two adapters it starts at 1, so one call
    // succeeds and the following one reports the end without moving the index.
    if (it->second >= a.devices) return kNoMoreDevices;
    copyName(nextDevice, resourceName(it->second++));
    return kSuccess;
}

std::int32_t ni845xCloseFindDeviceHandle(NiHandle findHandle) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    return a.findHandles.erase(findHandle) ? kSuccess : kInvalidHandle;
}

std::int32_t ni845xOpen(const char* resource, NiHandle* deviceHandle) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    for (int i = 0; i < a.devices; ++i) {
        // The handle follows from the index, so the adapter at index 1 gets 0x1001. Opening it
        // twice gives the same handle and one set entry, and the first close ends both.
        if (resourceName(i) == resource) {
            *deviceHandle = 0x1000u + static_cast<NiHandle>(i);
            a.openDevices.insert(*deviceHandle);
            return kSuccess;
        }
    }
    return kInvalidResource;
}

std::int32_t ni845xClose(NiHandle deviceHandle) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    return a.openDevices.erase(deviceHandle) ? kSuccess : kInvalidHandle;
}

void ni845xStatusToString(std::int32_t status, std::int32_t size, char* text) {
    if (text == nullptr || size <= 0) return;
    const char* message = "Unknown status.";
    switch (status) {
        case kSuccess:
            message = "The operation completed successfully.";
            break;
        case kNoDevice:
            message = "No NI-845x device was found.";
            break;
        case kInvalidResource:
            message = "The resource name is not valid.";
            break;
        case kInvalidHandle:
            message = "The handle is not valid.";
            break;
        case kNoMoreDevices:
            message = "No more devices.";
            break;
        default:
            break;
    }
    // snprintf terminates the text and cuts it to size - 1 characters when the buffer is short.
    std::snprintf(text, static_cast<size_t>(size), "%s", message);
}

std::int32_t ni845xSpiConfigurationOpen(NiHandle* handle) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    *handle = ++a.nextHandle;
    a.configurations[*handle] = Configuration{};
    return kSuccess;
}

std::int32_t ni845xSpiConfigurationClose(NiHandle handle) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    return a.configurations.erase(handle) ? kSuccess : kInvalidHandle;
}

// Generates a setter that looks up the handle and stores the value under the lock. Values are kept
// as given, so the clock getter returns exactly what was set, or 1000 for a new configuration. The
// type argument must match the header's declaration, because a different one would define a
// separate overload without C linkage.
#define SIM_CONFIGURATION_SETTER(function, type, field)  \
    std::int32_t function(NiHandle handle, type value) { \
        Adapters& a = adapters();                        \
        std::lock_guard<std::mutex> lock(a.mutex);       \
        Configuration* c = configuration(a, handle);     \
        if (!c) return kInvalidHandle;                   \
        c->field = value;                                \
        return kSuccess;                                 \
    }
SIM_CONFIGURATION_SETTER(ni845xSpiConfigurationSetChipSelect, std::uint32_t, chipSelect)
SIM_CONFIGURATION_SETTER(ni845xSpiConfigurationSetClockRate, std::uint16_t, clockKHz)
SIM_CONFIGURATION_SETTER(ni845xSpiConfigurationSetClockPhase, std::int32_t, phase)
SIM_CONFIGURATION_SETTER(ni845xSpiConfigurationSetClockPolarity, std::int32_t, polarity)
SIM_CONFIGURATION_SETTER(ni845xSpiConfigurationSetPort, std::uint8_t, port)
#undef SIM_CONFIGURATION_SETTER

std::int32_t ni845xSpiConfigurationGetClockRate(NiHandle handle, std::uint16_t* kHz) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    Configuration* c = configuration(a, handle);
    if (!c) return kInvalidHandle;
    *kHz = c->clockKHz;
    return kSuccess;
}

std::int32_t ni845xSpiWriteRead(NiHandle deviceHandle, NiHandle handle, std::uint32_t writeSize,
                                std::uint8_t* writeData, std::uint32_t* readSize,
                                std::uint8_t* readData) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    // Recorded before the checks, so a test can also see the size of a transfer that was refused
    // or made to fail.
    a.lastWrite = writeSize;
    // An injected failure comes before the handle check, so a call with unknown handles uses it up
    // too. With a count of 3, readSize becomes 3 although readData is not filled.
    if (a.failNext) {
        a.failNext = false;
        if (a.failReadCount >= 0) *readSize = static_cast<std::uint32_t>(a.failReadCount);
        return a.failStatus;
    }
    if (!a.openDevices.count(deviceHandle) || !configuration(a, handle)) return kInvalidHandle;
    for (std::uint32_t i = 0; i < writeSize; ++i) {
        // 0x41 comes back as 0x42, and the cast wraps 0xFF to 0x00. Each result depends only on
        // the byte at its own index, so both pointers may name the same buffer.
        readData[i] = static_cast<std::uint8_t>(writeData[i] + 1);
    }
    *readSize = writeSize;
    return kSuccess;
}

void simNi845xReset(int devices) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    // The handle counter is not rewound, so find and configuration handles from before the reset
    // are not soon reissued and stay invalid. Device handles do recur, and become valid again once
    // their adapter is reopened.
    a.devices = devices;
    a.openDevices.clear();
    a.configurations.clear();
    a.findHandles.clear();
    a.failNext = false;
    a.lastWrite = 0;
}

void simNi845xFailNextTransfer(std::int32_t status, std::int64_t readCount) {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.failNext = true;
    a.failStatus = status;
    a.failReadCount = readCount;
}

std::uint32_t simNi845xLastWriteSize() {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    return a.lastWrite;
}

int simNi845xOpenFindHandles() {
    Adapters& a = adapters();
    std::lock_guard<std::mutex> lock(a.mutex);
    // Entries leave the map only on close or reset, so a nonzero result after an enumeration means
    // that its handle was not closed.
    return static_cast<int>(a.findHandles.size());
}
