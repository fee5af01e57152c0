// libFuzzer target for project files, plain and encrypted: the reader in detect mode, then the
// project over the document (split table, parameter tree, environment look-ups); and the text
// readers, whose split table must be the tree's, and the text writer of the split table.
#include "FuzzSupport.h"
#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/SplitVariablesTable.h"
#include "framework/XmlHelpers.h"
#include "framework/XmlText.h"

#include <QDomDocument>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    harlo::fuzz::SetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = harlo::fuzz::gFolder->filePath("project.harloe");
    harlo::fuzz::WriteBytes(path, harlo::fuzz::Bytes(data, size));
    {
        QByteArray text;
        int textMode = harlo::kReadDetect;
        QDomDocument tree;
        int treeMode = harlo::kReadDetect;
        if (harlo::ReadWellFormedXmlText(path, {}, text, textMode) &&
            harlo::ReadXmlFile(path, harlo::fuzz::Quiet(), tree, treeMode)) {
            harlo::SplitVariablesTable fromText;
            harlo::SplitVariablesTable fromTree;
            const bool readText = fromText.ReadFromXmlText(text);
            const bool readTree = fromTree.ReadFromElement(tree.documentElement());
            if (readText != readTree || fromText.CsvText() != fromTree.CsvText() ||
                !harlo::SameXmlText(text, text))
                __builtin_trap();
            // The table written into the text reads back as it was, from a text still
            // well-formed.
            if (readTree && fromTree.DumpToXmlText(text)) {
                harlo::SplitVariablesTable reread;
                reread.ReadFromXmlText(text);
                if (!harlo::IsWellFormedXml(text) || reread.CsvText() != fromTree.CsvText())
                    __builtin_trap();
            }
        }
    }
    QDomDocument document;
    int mode = harlo::kReadDetect;
    if (!harlo::ReadEncryptedXmlFile(path, harlo::fuzz::Quiet(), document, mode)) return 0;
    try {
        harlo::HarloProjectXml project(document, path, harlo::fuzz::Quiet());
        project.splitVariablesTable();
    } catch (const std::exception&) {
        // A refused project ends by an exception after its FATAL line; that is a result.
    }
    return 0;
}
