// libFuzzer target for the preferences file: read at construction; a damaged one is set aside.
#include "FuzzSupport.h"
#include "framework/Preferences.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    harlo::fuzz::SetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString folder = harlo::fuzz::gFolder->filePath(".config/HARLO");
    QDir().mkpath(folder);
    // Set-aside copies of earlier inputs would pile up; start each run clean.
    for (const QString& name : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + "/" + name);
    harlo::fuzz::WriteBytes(folder + "/harlo.xml", harlo::fuzz::Bytes(data, size));
    harlo::Preferences preferences;
    preferences.isMultiColumnView();
    return 0;
}
