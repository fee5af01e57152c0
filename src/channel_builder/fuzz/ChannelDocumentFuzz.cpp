// libFuzzer target for the readers of outside channel files: a DOVEL channel document through
// the component model and back, and a transmission-line definition through the keyed output
// folder. Any input must end in a result, never a crash, hang or leak.
#include "channel_builder/ChannelComponents.h"
#include "channel_builder/PhysicalTLineComponent.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void ChannelDocument(const QByteArray& bytes) {
    QDomDocument document;
    if (!document.setContent(bytes)) return;
    auto logger = std::make_shared<harlo::DevNullLogger>();
    QDomElement dovel = document.documentElement();
    auto components = cb_data::ChannelComponents::Read(dovel, logger);
    if (!components) return;
    CbRunSettings settings;
    settings.projectFolder = QStringLiteral("/nonexistent-fuzz-project");
    // Line blocks rewrite their definition files: the input must not choose files to write.
    for (const auto& component : components->components())
        if (!dynamic_cast<cb_data::PhysicalTLineComponent*>(component.get()))
            component->Validate(settings, logger);
    components->ResolvePaths(settings);
    cb_data::WriteCascadeList(document, dovel, components.get());
    document.toString(1);
}

void LineDefinition(const QByteArray& bytes) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return;
    file.close();
    CbRunSettings settings;
    settings.projectFolder = dir.path();
    cb_data::AssignTlineOutputFolder(settings, path, std::make_shared<harlo::DevNullLogger>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "channel_document_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size == 0) return 0;
    // The first byte picks the reader.
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<int>(size - 1));
    if (data[0] & 1)
        LineDefinition(bytes);
    else
        ChannelDocument(bytes);
    return 0;
}
