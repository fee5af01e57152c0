// A bank of simulated Aardvark adapters acting as SPI masters. The bus loops back: each byte
// read is the complement of the byte sent. Test controls (sim…) set the adapter count and make
// the next transfer fail.
#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

// Unmangled, visible names let callers look up the library calls and the test controls alike.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kOk = 0;
constexpr int kInvalidHandle = -5;
constexpr int kUnableToOpen = -7;
constexpr int kSpiNotEnabled = -100;

// Library version in the high half, oldest binding accepted in the low half.
constexpr std::uint32_t kVersion = (0x0600u << 16) | 0x0500u;

struct Adapter {
    std::uint8_t power = 0;
    int bitrate = 1000;
};

// State shared by the library calls and the test controls, guarded by mutex. An adapter is open
// exactly while its handle has an entry in the map.
struct Bank {
    std::mutex mutex;
    int adapters = 2;
    std::map<int, Adapter> open;  // by handle (port + 1)
    // Status that the next transfer returns; 0 means that no failure is pending.
    int failNext = 0;
    // Byte count offered by the latest transfer, -1 before the first.
    int lastOut = -1;
};

Bank& bank() {
    static Bank instance;
    return instance;
}

// Call with the mutex held. The pointer stays good until the entry is erased by a close or a
// reset.
Adapter* find(Bank& b, int handle) {
    auto it = b.open.find(handle);
    return it == b.open.end() ? nullptr : &it->second;
}

}  // namespace

SIM_EXPORT std::uint32_t c_version() {
    return kVersion;
}

// Either array may be null, and each has its own capacity. The return value counts all adapters,
// even those that did not fit.
SIM_EXPORT int c_aa_find_devices_ext(int nelem, std::uint16_t* devices, int nelemIds,
                                     std::uint32_t* uniqueIds) {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    for (int i = 0; i < b.adapters; ++i) {
        if (devices && i < nelem) devices[i] = static_cast<std::uint16_t>(i);
        // The id is built from the port, so it equals what c_aa_unique_id later returns for handle
        // port + 1.
        if (uniqueIds && i < nelemIds) uniqueIds[i] = 2237000000u + static_cast<std::uint32_t>(i);
    }
    return b.adapters;
}

SIM_EXPORT int c_aa_open(int port) {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (port < 0 || port >= b.adapters || find(b, port + 1)) return kUnableToOpen;
    b.open[port + 1] = Adapter{};
    return port + 1;
}

SIM_EXPORT int c_aa_close(int handle) {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    // Erasing the entry also drops its settings, so a reopened port starts from the defaults; a
    // second close returns 0.
    return b.open.erase(handle) ? 1 : 0;
}

SIM_EXPORT const char* c_aa_status_string(int status) {
    switch (status) {
        case kOk:
            return "ok";
        case kInvalidHandle:
            return "invalid handle";
        case kUnableToOpen:
            return "unable to open";
        case kSpiNotEnabled:
            return "spi not enabled";
        default:
            // Callers must be ready for null, which stands for a code without a text.
            return nullptr;
    }
}

SIM_EXPORT std::uint32_t c_aa_unique_id(int handle) {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    return find(b, handle) ? 2237000000u + static_cast<std::uint32_t>(handle - 1) : 0;
}

SIM_EXPORT int c_aa_spi_bitrate(int handle, int kHz) {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    Adapter* a = find(b, handle);
    if (!a) return kInvalidHandle;
    // Zero or less only reads the rate; 12000 is cut to 8000.
    if (kHz > 0) a->bitrate = std::min(kHz, 8000);
    return a->bitrate;
}

SIM_EXPORT int c_aa_spi_configure(int handle, int polarity, int phase, int bitorder) {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (!find(b, handle)) return kInvalidHandle;
    // Each setting must be 0 or 1. Joining them lets one test find a stray bit: 0, 1 and 2 join to
    // 3, which leaves 2 after the mask and gives -6. The settings are checked but not stored.
    return (polarity | phase | bitorder) & ~1 ? -6 : kOk;
}

SIM_EXPORT int c_aa_configure(int handle, int config) {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    return find(b, handle) ? config : kInvalidHandle;
}

SIM_EXPORT int c_aa_target_power(int handle, std::uint8_t mask) {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    Adapter* a = find(b, handle);
    if (!a) return kInvalidHandle;
    // Kept as given, for simAardvarkTargetPower to read back.
    a->power = mask;
    return mask;
}

SIM_EXPORT int c_aa_spi_write(int handle, std::uint16_t outCount, const std::uint8_t* out,
                              std::uint16_t inCount, std::uint8_t* in) {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    // Recorded before any check, so a test sees the size of a transfer that then fails.
    b.lastOut = outCount;
    // The injected failure comes before the handle check and is used up by one transfer, whatever
    // handle it names.
    if (b.failNext != 0) {
        int status = b.failNext;
        b.failNext = 0;
        return status;
    }
    if (!find(b, handle)) return kInvalidHandle;
    // The shorter side limits the transfer: 4 bytes out and 2 in fill 2 bytes and return 2.
    int n = std::min(outCount, inCount);
    // The complement is computed as an int, so the cast cuts it back to a byte: 0x0F reads back as
    // 0xF0.
    for (int i = 0; i < n; ++i) in[i] = static_cast<std::uint8_t>(~out[i]);
    return n;
}

// Test controls.
SIM_EXPORT void simAardvarkReset(int adapters) {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.adapters = adapters;
    // Handles from before the reset become invalid, so a test has to open its adapters again.
    b.open.clear();
    b.failNext = 0;
    b.lastOut = -1;
}

SIM_EXPORT void simAardvarkFailNextTransfer(int status) {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    // A status of 0 cancels a failure that is still pending.
    b.failNext = status;
}

SIM_EXPORT int simAardvarkLastTransferOut() {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    return b.lastOut;
}

SIM_EXPORT int simAardvarkTargetPower(int handle) {
    Bank& b = bank();
    std::lock_guard<std::mutex> lock(b.mutex);
    Adapter* a = find(b, handle);
    // The -1 tells a closed handle from an open one whose power mask is 0.
    return a ? a->power : -1;
}
