// libFuzzer target for the content of a component file: any deciphered text must end in a
// component or a refusal, never a crash; an accepted component writes and reads back the same.
#include "mainwindow/ComponentFile.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), int(size)))) return 0;
    for (const char* type : {"TX", "DATA_CHANNEL", "PKG"}) {
        QString error;
        const QDomElement component = ComponentFromFile(document, QLatin1String(type), &error);
        if (component.isNull()) {
            if (error.isEmpty()) std::abort();
            continue;
        }
        QDomDocument again;
        if (!again.setContent(ComponentFileText(component))) std::abort();
        if (ComponentFromFile(again, QLatin1String(type), nullptr).isNull()) std::abort();
    }
    return 0;
}
