/*
 * Holds the rules of the SICL adaptor that need neither the driver nor Java: error texts, parallel
 * poll values, bus line bits and timeout conversion. The functions keep no state and depend on
 * their arguments and two constant tables alone, so they can be tested without hardware.
 */
#include <array>
#include <cmath>

#include "gpib/SiclAdaptor.h"

namespace harlo::gpib {

namespace {
struct ErrorText {
    int code;
    const char* text;
};

// Codes are negated SICL error numbers, apart from 0 and -100. The entry for -24 is the negated
// kSiclNoInterface and shares its text with 0.
constexpr std::array<ErrorText, 10> kTexts = {{
    {0, "AGILENT: The specified board is not installed or configured properly."},
    {-24, "AGILENT: The specified board is not installed or configured properly."},
    {-3, "AGILENT: Address specified does not exist."},
    {-7, "AGILENT: Permission denied.  Access rights violated."},
    {-9, "AGILENT: No more system resources available."},
    {-11, "AGILENT: Resource is locked by another session."},
    {-15, "AGILENT: A timeout occurred.  Error could be due to bad device address or state."},
    {-17, "AGILENT: An I/O error occurred."},
    {-21, "AGILENT: Invalid address specified."},
    {-100, "AGILENT: The maximum Timeout is 1000 seconds."},
}};

// Bits of lines 1-8 (DAV, NDAC, NRFD, IFC, REN, SRQ, ATN, EOI) in the bus-lines word.
constexpr std::array<int, 8> kLineBits = {0x08, 0x02, 0x10, 0x40, 0x80, 0x01, 0x04, 0x20};
}  // namespace

std::string siclErrorText(int code) {
    for (const ErrorText& entry : kTexts) {
        if (entry.code == code) return entry.text;
    }
    // Codes without an entry end here, among them kSiclBadArgument (-4).
    return "AGILENT: A gpib error occurred.";
}

std::optional<int> siclPollValue(int line, int sense) {
    if (line < 0 || line > 8 || sense < 0 || sense > 1) return std::nullopt;
    if (line == 0) return -1;
    return 0x60 + sense * 8 + line - 1;
}

bool siclLineAsserted(int linesWord, int line) {
    if (line < 1 || line > 8) return false;
    return (linesWord & kLineBits[static_cast<std::size_t>(line - 1)]) != 0;
}

std::optional<long> siclTimeoutMs(double seconds) {
    // A value the millisecond count cannot hold is no timeout.
    if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
    return static_cast<long>(seconds * 1000.0);
}

}  // namespace harlo::gpib
