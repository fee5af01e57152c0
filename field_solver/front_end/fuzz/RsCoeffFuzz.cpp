// libFuzzer target for the R-scaling coefficient reader: the first byte picks the conductor
// count, the rest is the file; any input must end in a code, never a crash or an overrun.
#include "RsScaling.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int n = 1 + data[0] % 12;
    std::vector<char> text(data + 1, data + size);
    if (text.empty()) text.push_back('\n');
    FILE* f = fmemopen(text.data(), text.size(), "r");
    if (f == nullptr) return 0;
    // The refusal message goes to standard output; kept out of the fuzzer's own.
    static const bool silenced = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)silenced;
    RsScaling s;
    readRsCoefficients(f, n, &s);
    std::fclose(f);
    return 0;
}
