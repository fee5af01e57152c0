// libFuzzer target for the HSPICE transient reader: any file ends in a read or a refusal.
#include "FuzzSupport.h"
#include "framework/StepResponceFileTr0.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    harlo::fuzz::SetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = harlo::fuzz::gFolder->filePath("wave.tr0");
    harlo::fuzz::WriteBytes(path, harlo::fuzz::Bytes(data, size));
    harlo::StepResponceFileTr0 header(harlo::fuzz::Quiet(), path);
    header.ParseHeader(false, nullptr);
    harlo::StepResponceFileTr0 reader(harlo::fuzz::Quiet(), path);
    if (reader.Parse(false, nullptr)) {
        reader.Times();
        for (int c = 0; c < reader.ColumnCount(); ++c) reader.Column(c);
    }
    return 0;
}
