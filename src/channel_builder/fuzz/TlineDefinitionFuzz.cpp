// libFuzzer target for the transmission-line definition reader (older layout, upgrade, plating
// fix-up, roughness forms) and the sub-circuit parameter-name readers. Any input must give a
// result, never a crash or hang.
#include "channel_builder/SubcircuitParams.h"
#include "channel_builder/TlineDefinition.h"
#include "framework/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    harlo::fuzz::SetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = harlo::fuzz::gFolder->filePath(QStringLiteral("line.xml"));
    harlo::fuzz::WriteBytes(path, harlo::fuzz::Bytes(data, size));
    auto quiet = std::make_shared<harlo::DevNullLogger>();
    QDomDocument document;
    if (cb_data::LoadTlineDefinition(document, path, QStringLiteral("1"), quiet) ==
        cb_data::TlineLoadResult::Loaded) {
        QDomElement root = document.documentElement();
        const QStringList levels = cb_data::RoughnessLevels(root);
        if (levels.size() != cb_data::kRoughnessSurfaces) std::abort();
        cb_data::WriteRoughnessLevels(root, levels);
        for (const QString& level : levels) cb_data::SphereLabelText(level);
        QStringList names;
        QString bad;
        cb_data::SubChannelParamNames(root, &names, &bad);
    }
    const QString text = QString::fromUtf8(harlo::fuzz::Bytes(data, size));
    QStringList names;
    QString bad;
    cb_data::SpiceParamNames(text, &names, &bad);
    return 0;
}
