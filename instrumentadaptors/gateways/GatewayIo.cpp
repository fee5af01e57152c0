/*
 * Reads and checks the inputs of a gateway call, raising host errors under the gateway's name, and
 * narrows numeric inputs to 32-bit integers.
 */
#include "GatewayIo.h"

#include "spi/common/HandleConversion.h"

namespace gateway {

std::u16string readCommand(const char* gateway, int nrhs, const ZvArray* prhs[]) {
    std::string id = std::string(gateway) + ":command";
    if (nrhs < 1 || zvGetClassID(prhs[0]) != zvCHAR_CLASS) {
        zvxErrMsgIdAndTxt(id.c_str(), "The first input must be a command name.");
    }
    // The length comes from the element count; no terminator is looked for.
    const auto* units = static_cast<const char16_t*>(zvGetData(prhs[0]));
    return std::u16string(units, zvGetNumberOfElements(prhs[0]));
}

void requireInputs(const char* gateway, const char* command, int nrhs, int count) {
    if (nrhs >= count) return;
    std::string id = std::string(gateway) + ":nrhs";
    // The count includes the command name, so 5 is reported as 4 more inputs.
    std::string text =
        std::string("Command ") + command + " needs " + std::to_string(count - 1) + " more inputs.";
    zvxErrMsgIdAndTxt(id.c_str(), text.c_str());
}

std::int32_t toInt32(const ZvArray* array) {
    return spidev::toInt32(zvGetScalar(array));
}

std::uint32_t toUint32(const ZvArray* array) {
    return spidev::toUint32Bits(zvGetScalar(array));
}

}  // namespace gateway
