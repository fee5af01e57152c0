// libFuzzer target for the manual process-file reader: any input ends in a code, never a crash,
// hang or leak.
#include "ProcessFile.h"
#include "ProcessTables.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The static is initialised on the first call, so a process creates one file and each input
// rewrites it.
const std::string& scratchFile() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr ? base : "/tmp") + "/process_fuzz_XXXXXX.stack";
        // The 6 is the length of ".stack": mkstemps replaces the six X before that suffix. Only
        // the name is needed, so the descriptor is closed at once.
        const int fd = mkstemps(&pattern[0], 6);
        if (fd >= 0) close(fd);
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(scratchFile().c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto* table = static_cast<DielectricTable*>(std::calloc(1, sizeof(DielectricTable)));
    auto* metals = static_cast<DlrDlcTable*>(std::calloc(1, sizeof(DlrDlcTable)));
    readProcessFile(table, metals, scratchFile().c_str(), 1);
    // Looks up each name the reader registered, so the lookup is also exercised with names taken
    // from the input.
    for (const std::string& name : layerNameTable().names) stackLayerIndex(name.c_str());
    dielectricTableFree(table);
    dlrDlcTableFree(metals);
    // The layer names and coefficients are shared by the process; without these calls one input's
    // data would carry over into the next.
    layerNamesFree();
    layerCoeffTableFree();
    return 0;
}
