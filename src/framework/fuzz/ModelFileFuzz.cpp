// libFuzzer target for the model-file port-count reader and the numeric CSV reader.
#include "FuzzSupport.h"
#include "framework/NumericHelpers.h"

#include <QStringList>
#include <QVector>

// libFuzzer calls this once before the first input; SetUp creates the gFolder that each later run
// dereferences.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    harlo::fuzz::SetUp(argc, argv);
    return 0;
}

// Both readers parse the same bytes from one file, rewritten for each input. Their results are
// ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = harlo::fuzz::gFolder->filePath("model.tab");
    harlo::fuzz::WriteBytes(path, harlo::fuzz::Bytes(data, size));
    harlo::ModelFilePortCount(path, harlo::fuzz::Quiet());
    QStringList names;
    QVector<QVector<double>> rows;
    harlo::ReadNumericCsv(path, harlo::fuzz::Quiet(), names, rows);
    return 0;
}
