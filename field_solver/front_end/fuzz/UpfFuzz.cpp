// libFuzzer target for the UPF reader and what is built on it (coefficient records, the
// techtable, the layer names): the first line of an input is the skew, the rest the file.
#include "ProcessCoefficients.h"
#include "ProcessTables.h"
#include "QuilletCoefficients.h"
#include "Techtable.h"
#include "Upf.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One file per process, rewritten for every input.
const std::string& scratchFile() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/upf_fuzz_XXXXXX.upf";
        const int fd = mkstemps(&pattern[0], 4);
        if (fd >= 0) close(fd);
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string skew = input.substr(0, newline);
    const std::string text =
        newline == std::string::npos ? std::string() : input.substr(newline + 1);
    FILE* f = std::fopen(scratchFile().c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);

    UpfPtr upf;
    if (upfCreate(scratchFile().c_str(), skew.c_str(), &upf) != 0) return 0;
    std::string message;
    modelcoeffcollect coefficients;
    if (quillet_GetIntModelCoefficients(upf.get(), &coefficients, &message) == 0)
        quillet_FreeIntModelCoefficients(&coefficients, &message);
    if (readUpfLayers(scratchFile().c_str(), skew.c_str(), upf.get(), 1) == 0) {
        LayerCoeffTable table;
        readLayerCoefficients(&table, upf.get(), true);
        DlrDlcTable* metals = static_cast<DlrDlcTable*>(std::calloc(1, sizeof(DlrDlcTable)));
        readLayerCoefficientsAlt(metals, upf.get(), 25, false);
        dlrDlcTableFree(metals);
    }
    layerNamesFree();
    return 0;
}
