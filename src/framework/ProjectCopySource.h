#pragma once

#include "framework/Logger.h"

#include <QDomDocument>
#include <QString>

#include <memory>

namespace harlo {

// What a copy of a project file (the command line's copy and save-as) may take as its source,
// judged from the file's bytes, whatever its name.
enum class CopySource {
    kProject,            // reads here: plain or enciphered under this key, root HARLO or VELDRA
    kLegacySpreadsheet,  // an engine spreadsheet in the legacy compound-document format
    kOtherKey,           // whole cipher blocks that do not decipher under this key
    kRefused,            // anything else; the reader's messages, with the reason, are logged
};

CopySource CheckCopySource(const QString& path, const std::shared_ptr<Logger>& logger);

// True when the file begins with the signature and byte-order mark of a compound document
// (the legacy spreadsheet format).
bool IsLegacySpreadsheet(const QString& path);

// Reads the file (plain or enciphered) into `document` and checks that its root is a project's
// or a legacy engine document's; the reasons of a refusal go to `logger`.
bool ReadProjectDocument(const QString& path, const std::shared_ptr<Logger>& logger,
                         QDomDocument& document);

}  // namespace harlo
