// libFuzzer target for the per-split rewrite of an outside channel file: any file must end in
// a result, never a crash, hang or leak, in each synthesis mode.
#include "channel_builder/CbSplitFiles.h"
#include "framework/SplitVariablesTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "split_file_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    if (size == 0) return 0;
    const QString path = dir.filePath(QStringLiteral("channel.xml"));
    QFile file(path);
    // The first byte picks the mode; the rest is the file.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(data) + 1, static_cast<qint64>(size - 1)) !=
            static_cast<qint64>(size - 1))
        return 0;
    file.close();
    static const auto table = []() {
        auto made = std::make_shared<harlo::SplitVariablesTable>();
        made->AddVariable(QStringLiteral("CASE"));
        made->AddVarSplit();
        made->Set(QStringLiteral("a"), QStringLiteral("CASE"), 1);
        return made;
    }();
    cb_data::SplitFileInputs inputs;
    inputs.synthesisMode = data[0] % 3;
    inputs.table = table;
    inputs.linuxWorkDirectory = QStringLiteral("/farm/work");
    inputs.toLinuxPath = [](const QString& p) { return QStringLiteral("/linux") + p; };
    cb_data::ReplaceSplitVariablesInFile(path, 1, inputs, std::make_shared<harlo::DevNullLogger>());
    return 0;
}
