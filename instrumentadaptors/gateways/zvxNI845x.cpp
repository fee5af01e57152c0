// Host gateway to NI USB-845x adapters as SPI masters: one command per call, vendor results
// back as doubles, statuses included.
#include <cstdint>
#include <string>
#include <vector>

#include "GatewayIo.h"
#include "Ni845xSpi.h"

namespace {

constexpr const char* kGateway = "zvxNI845x";
// The length told to the vendor library; the buffer itself has one byte more.
constexpr std::int32_t kStatusTextSize = 1000;

using gateway::Command;

// Answers the device count, a row of indices and a cell row of resource names. The search call
// itself yields the first name, and the others are fetched one by one through the find handle.
void findDevices(const gateway::Outputs& out, int, const ZvArray*[]) {
    char first[kNi845xResourceSize] = {};
    NiHandle find = 0;
    std::uint32_t found = 0;
    std::int32_t status = ni845xFindDevice(first, &find, &found);
    out.setDouble(0, found);
    // When the search fails, as it does with no device attached, the lists become double zeros and
    // no handle is closed.
    if (status != 0) {
        out.setDouble(1, 0);
        out.setDouble(2, 0);
        return;
    }
    ZvArray* indices = zvCreateNumericMatrix(1, found, zvUINT32_CLASS, zvREAL);
    ZvArray* names = zvCreateCellMatrix(1, found);
    auto* index = static_cast<std::uint32_t*>(zvGetData(indices));
    for (std::uint32_t i = 0; i < found; ++i) {
        index[i] = i;
        char next[kNi845xResourceSize] = {};
        // The first name is already in hand, so a count of 2 leads to a single fetch, at i = 1. A
        // failed fetch leaves an empty name, which keeps names and indices the same length.
        if (i > 0 && ni845xFindDeviceNext(find, next) != 0) next[0] = '\0';
        // Ends the text inside the buffer even if the vendor filled it to the last byte.
        next[kNi845xResourceSize - 1] = '\0';
        zvSetCell(names, i, zvCreateString(i == 0 ? first : next));
    }
    // The find handle is given back, not left open for the life of the process.
    ni845xCloseFindDeviceHandle(find);
    out.set(1, indices);
    out.set(2, names);
}

void open(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "open", nrhs, 2);
    char* resource = zvArrayToString(in[1]);
    // A null result means the input was not text, for example 5.0. The error ends the call here,
    // before the vendor library is reached.
    if (resource == nullptr) {
        zvxErrMsgIdAndTxt("zvxNI845x:resource", "The resource name must be a string.");
    }
    NiHandle device = 0;
    std::int32_t status = ni845xOpen(resource, &device);
    // The converted text belongs to this function and is freed at once, on success and failure
    // alike.
    zvFree(resource);
    // Both outputs are set whatever the status, so the caller must look at output 1 before using
    // the handle.
    out.setDouble(0, device);
    out.setDouble(1, status);
}

void close(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "close", nrhs, 2);
    out.setDouble(0, ni845xClose(gateway::toUint32(in[1])));
}

void configurationOpen(const gateway::Outputs& out, int, const ZvArray*[]) {
    NiHandle configuration = 0;
    // Creates a configuration, separate from any device handle; the setters below take this
    // handle, not the one from open.
    std::int32_t status = ni845xSpiConfigurationOpen(&configuration);
    out.setDouble(0, configuration);
    out.setDouble(1, status);
}

void configurationClose(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "configurationClose", nrhs, 2);
    out.setDouble(0, ni845xSpiConfigurationClose(gateway::toUint32(in[1])));
}

void statusString(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "getStatusString", nrhs, 2);
    // The extra zero byte lies beyond the size told to the vendor, so the text stays terminated
    // even if all 1000 bytes are written.
    std::vector<char> text(kStatusTextSize + 1, '\0');
    ni845xStatusToString(gateway::toInt32(in[1]), kStatusTextSize, text.data());
    out.set(0, zvCreateString(text.data()));
}

void setChipSelect(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "spiSetChipSelect", nrhs, 3);
    out.setDouble(
        0, ni845xSpiConfigurationSetChipSelect(gateway::toUint32(in[1]), gateway::toUint32(in[2])));
}

void getClockRate(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "spiGetClockRate", nrhs, 2);
    std::uint16_t kHz = 0;
    std::int32_t status = ni845xSpiConfigurationGetClockRate(gateway::toUint32(in[1]), &kHz);
    // The rate comes first and the status second; kHz starts at 0, so the output has a defined
    // value even when the vendor writes nothing.
    out.setDouble(0, kHz);
    out.setDouble(1, status);
}

void setClockRate(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "spiSetClockRate", nrhs, 3);
    // The rate is in kHz, the same unit spiGetClockRate answers: after setting 500, reading gives
    // 500.
    out.setDouble(
        0, ni845xSpiConfigurationSetClockRate(
               gateway::toUint32(in[1]), static_cast<std::uint16_t>(gateway::toUint32(in[2]))));
}

void setClockPhase(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "spiSetClockPhase", nrhs, 3);
    // Phase goes over as a signed integer, unlike the unsigned chip select, to match the vendor's
    // parameter type.
    out.setDouble(
        0, ni845xSpiConfigurationSetClockPhase(gateway::toUint32(in[1]), gateway::toInt32(in[2])));
}

void setClockPolarity(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "spiSetClockPolarity", nrhs, 3);
    out.setDouble(0, ni845xSpiConfigurationSetClockPolarity(gateway::toUint32(in[1]),
                                                            gateway::toInt32(in[2])));
}

void setPort(const gateway::Outputs& out, int nrhs, const ZvArray* in[]) {
    gateway::requireInputs(kGateway, "spiSetPort", nrhs, 3);
    // The vendor takes the port as a single byte, hence the narrowing after the conversion.
    out.setDouble(
        0, ni845xSpiConfigurationSetPort(gateway::toUint32(in[1]),
                                         static_cast<std::uint8_t>(gateway::toUint32(in[2]))));
}

// Matching is exact, including case; a name that is not listed here makes no output and raises no
// error.
const Command kCommands[] = {
    {u"findDevices", findDevices},
    {u"open", open},
    {u"close", close},
    {u"configurationOpen", configurationOpen},
    {u"configurationClose", configurationClose},
    {u"getStatusString", statusString},
    {u"spiSetChipSelect", setChipSelect},
    {u"spiGetClockRate", getClockRate},
    {u"spiSetClockRate", setClockRate},
    {u"spiSetClockPhase", setClockPhase},
    {u"spiSetClockPolarity", setClockPolarity},
    {u"spiSetPort", setPort},
};

}  // namespace

// The single entry point for the host: dispatch finds the command in the table and runs its
// handler with the same inputs.
void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    gateway::dispatch(kGateway, kCommands, nlhs, plhs, nrhs, prhs);
}
