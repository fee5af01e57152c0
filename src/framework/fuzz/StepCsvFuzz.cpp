// libFuzzer target for the step-response CSV reader.
#include "FuzzSupport.h"
#include "framework/StepResponceFileCsv.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    harlo::fuzz::SetUp(argc, argv);
    return 0;
}

// The reader takes a path, so the input goes through a file that each run truncates.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = harlo::fuzz::gFolder->filePath("step.csv");
    harlo::fuzz::WriteBytes(path, harlo::fuzz::Bytes(data, size));
    harlo::StepResponceFileCsv reader(harlo::fuzz::Quiet(), path);
    // Times and columns are fetched only after a successful parse; a refused input ends the run
    // normally.
    if (reader.Parse(false, nullptr)) {
        reader.Times();
        for (int c = 0; c < reader.ColumnCount(); ++c) reader.Column(c);
    }
    return 0;
}
