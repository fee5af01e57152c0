// libFuzzer target for the model-file port-count readers (CITI, Touchstone 2, LCF, W-element
// table), through the file reader that deciphers encrypted files. Any input must give a count
// within the cap, never a crash or hang.
#include "channel_builder/ComponentPortRules.h"
#include "framework/NumericHelpers.h"
#include "framework/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    harlo::fuzz::SetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = harlo::fuzz::gFolder->filePath(QStringLiteral("model.cit"));
    harlo::fuzz::WriteBytes(path, harlo::fuzz::Bytes(data, size));
    QString text;
    if (!cb_data::ReadModelFileText(path, text)) return 0;
    const int counts[] = {cb_data::CitiPortCount(text, 0), cb_data::Touchstone2PortCount(text, 0),
                          cb_data::LcfPortCount(text, 0)};
    for (int count : counts)
        if (count < 0 || count > cb_data::kMaxComponentPorts) std::abort();
    // Two ports per conductor, conductors capped at 500000.
    const int welement = harlo::ModelFilePortCount(path, nullptr);
    if (welement < 0 || welement > 1000000) std::abort();
    int largest = 0;
    cb_data::ReducePortEntryCount(text, largest);
    return 0;
}
