// libFuzzer target for the split-variables CSV reader and its variable-file load.
#include "FuzzSupport.h"
#include "framework/SplitVariablesTable.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    harlo::fuzz::SetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = harlo::fuzz::gFolder->filePath("splits.csv");
    harlo::fuzz::WriteBytes(path, harlo::fuzz::Bytes(data, size));
    harlo::SplitVariablesTable table;
    table.LoadFromVariableFile(path, false);
    // This table loads the same file twice, the second time with true, so that load starts from
    // whatever the first one left in the table.
    harlo::SplitVariablesTable appended;
    appended.LoadFromVariableFile(path, false);
    appended.LoadFromVariableFile(path, true);
    // The dump overwrites one file per run and is not read back.
    table.DumpToCSV(harlo::fuzz::gFolder->filePath("out.csv"));
    return 0;
}
