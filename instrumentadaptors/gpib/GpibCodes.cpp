/*
 * Pure conversions between adaptor settings and driver codes, with no state and no driver calls.
 * The EOS functions rebuild the whole word from the current EosState, so changing one part keeps
 * the others, except where the ICS rules or an unknown mode drop them.
 */
#include "gpib/GpibCodes.h"

#include <cmath>

namespace harlo::gpib {

int timeoutCode(double seconds) {
    if (std::isnan(seconds) || seconds > kTimeoutSeconds.back()) return -1;
    if (seconds <= 0) return 0;
    // The table ascends, so the first match is the shortest sufficient timeout: 0.5 s passes 0.3
    // and gives code 11, 1 s.
    for (std::size_t code = 0; code < kTimeoutSeconds.size(); ++code) {
        if (kTimeoutSeconds[code] >= seconds) return static_cast<int>(code);
    }
    return -1;
}

double timeoutSeconds(int code) {
    if (code < 0 || code >= static_cast<int>(kTimeoutSeconds.size())) return -1;
    return kTimeoutSeconds[static_cast<std::size_t>(code)];
}

namespace {
int flags(const EosState& s) {
    return (s.terminateRead ? kEosReadBit : 0) | (s.eoiOnWrite ? kEosWriteBit : 0);
}
}  // namespace

int eosWordForMode(const EosState& now, int mode, EosRules rules) {
    const int base = (now.character & 0xFF) | (now.compare8 ? kEosCompare8Bit : 0);
    switch (mode) {
        case 0:
            return rules == EosRules::Ics ? 0 : base;
        case 1:
            return base | kEosReadBit;
        case 2:
            return base | kEosWriteBit;
        case 3:
            return base | kEosReadBit | kEosWriteBit;
        default:
            return 0;
    }
}

int eosWordForCharacter(const EosState& now, int character, EosRules rules) {
    if (rules == EosRules::Ics && flags(now) == 0) return character & 0xFF;
    // Character 10 with only terminateRead set gives 0x0A | 0x400 = 0x40A.
    return (character & 0xFF) | flags(now) | (now.compare8 ? kEosCompare8Bit : 0);
}

int eosWordForWidth(const EosState& now, int width, EosRules rules) {
    if (rules == EosRules::Ics && flags(now) == 0) return 0;
    return (now.character & 0xFF) | flags(now) | (width == 7 ? 0 : kEosCompare8Bit);
}

int parallelPollByte(int line, int sense) {
    if (line == 0) return 0;
    if (line < 1 || line > 8 || (sense != 0 && sense != 1)) return -1;
    return 0x60 + sense * 8 + line - 1;
}

bool lineAsserted(int linesWord, int line) {
    if (line < 1 || line > 8) return false;
    const int monitored = 1 << (line - 1);
    const int asserted = 1 << (line + 7);
    return (linesWord & monitored) && (linesWord & asserted);
}

}  // namespace harlo::gpib
