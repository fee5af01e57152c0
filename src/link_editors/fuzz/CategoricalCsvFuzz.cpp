// libFuzzer target for the categorical-translation CSV reader: any file content must end in a
// document that still serialises and reads back, with a variable list whose count names every
// listed variable.
#include "link_editors/ColumnTranslation.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QDomDocument document;
    document.setContent(QStringLiteral(
        "<HARLO><variables><var_list count=\"2\" value1=\"a\" value2=\"HARLO_INSTALL_DIR\"/>"
        "<row no=\"1\" value1=\"1\" value2=\"x\"/></variables></HARLO>"));
    harlo::EnsureCategoricalTranslation(document, [](const QDomNode&) {});
    const QByteArray content(reinterpret_cast<const char*>(data), int(size));
    harlo::LoadCategoricalCsv(document, content, QStringLiteral("/opt/harlo"),
                              [](const QDomNode& node) {
                                  if (node.isNull()) std::abort();
                              });
    const QDomElement list = document.documentElement()
                                 .firstChildElement(QStringLiteral("categorical_translation"))
                                 .firstChildElement(QStringLiteral("var_list"));
    const int count = harlo::VariableCount(list);
    for (int i = 1; i <= count; ++i)
        if (!list.hasAttribute(QStringLiteral("value%1").arg(i))) std::abort();
    QDomDocument again;
    if (!again.setContent(document.toString())) std::abort();
    return 0;
}
