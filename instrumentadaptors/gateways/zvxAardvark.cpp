// Host gateway to Aardvark adapters as SPI masters: one command per call, vendor results back
// as doubles. The library and its entry points are resolved at first use and kept.
#include <algorithm>
#include <cstdint>

#include "GatewayIo.h"
#include "spi/common/AardvarkLibrary.h"

namespace {

constexpr const char* kGateway = "zvxAardvark";
// Serves both as the size of the local arrays and as the limit told to the vendor library, so the
// two cannot drift apart.
constexpr int kMostPorts = 16;

// A function-local static is built on the first call and then shared by all commands, so handles
// stay with the same loaded library.
spidev::AardvarkLibrary& library() {
    static spidev::AardvarkLibrary instance(spidev::AardvarkLibrary::defaultName());
    return instance;
}

using gateway::Command;

void findDevices(const gateway::Outputs& out, int, const ZvArray*[]) {
    std::uint16_t ports[kMostPorts] = {};
    std::uint32_t ids[kMostPorts] = {};
    int found = library().findDevicesExt(kMostPorts, ports, kMostPorts, ids);
    // This is the vendor's raw answer, a count or a negative error code, and it is not capped like
    // the lists.
    out.setDouble(0, found);
    // On an error the lists become double zeros, so all three outputs are still set.
    if (found < 0) {
        out.setDouble(1, 0);
        out.setDouble(2, 0);
        return;
    }
    // The count may exceed what the arrays hold: if 20 were reported, output 0 would be 20 and
    // each list would have 16 entries.
    size_t n = static_cast<size_t>(std::min(found, kMostPorts));
    ZvArray* portArray = zvCreateNumericMatrix(1, n, zvUINT16_CLASS, zvREAL);
    ZvArray* idArray = zvCreateNumericMatrix(1, n, zvUINT32_CLASS, zvREAL);
    // The matrix classes match the element types of the local arrays, so the values are copied
    // unconverted.
    std::copy(ports, ports + n, static_cast<std::uint16_t*>(zvGetData(portArray)));
    std::copy(ids, ids + n, static_cast<std::uint32_t*>(zvGetData(idArray)));
    out.set(1, portArray);
    out.set(2, idArray);
}

void open(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    // The required count includes the command name in in[0]; the first real argument is in[1].
    gateway::requireInputs(kGateway, "open", nrhs, 2);
    // One output carries both outcomes: a handle on success, a negative vendor code on failure.
    out.setDouble(0, library().open(gateway::toInt32(in[1])));
}

void close(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "close", nrhs, 2);
    out.setDouble(0, library().close(gateway::toInt32(in[1])));
}

void statusString(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "getStatusString", nrhs, 2);
    const char* text = library().statusString(gateway::toInt32(in[1]));
    // A code without a text answers an empty string, so no null pointer reaches zvCreateString.
    out.set(0, zvCreateString(text != nullptr ? text : ""));
}

void uniqueId(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "getUniqueId", nrhs, 2);
    out.setDouble(0, library().uniqueId(gateway::toInt32(in[1])));
}

void spiBitRate(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "spiBitRate", nrhs, 3);
    // The answer is the bit rate the adapter really set, which can differ from the one asked for.
    out.setDouble(0, library().spiBitrate(gateway::toInt32(in[1]), gateway::toInt32(in[2])));
}

void spiConfigure(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "spiConfigure", nrhs, 5);
    // Four arguments and the command name make five inputs; they go to the library in the order
    // the caller gave them.
    out.setDouble(0, library().spiConfigure(gateway::toInt32(in[1]), gateway::toInt32(in[2]),
                                            gateway::toInt32(in[3]), gateway::toInt32(in[4])));
}

void configure(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "configure", nrhs, 3);
    out.setDouble(0, library().configure(gateway::toInt32(in[1]), gateway::toInt32(in[2])));
}

// These spellings are the interface to the calling scripts, so renaming an entry breaks callers.
// "configure" and "spiConfigure" are separate commands with different input counts.
const Command kCommands[] = {
    {u"findDevices", findDevices},
    {u"open", open},
    {u"close", close},
    {u"getStatusString", statusString},
    {u"getUniqueId", uniqueId},
    {u"spiBitRate", spiBitRate},
    {u"spiConfigure", spiConfigure},
    {u"configure", configure},
};

}  // namespace

void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    gateway::dispatch(kGateway, kCommands, nlhs, plhs, nrhs, prhs);
}
