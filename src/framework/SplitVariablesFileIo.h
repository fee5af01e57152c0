#pragma once

#include "framework/Logger.h"

#include <QString>

#include <memory>

namespace harlo {

// Plain-text file reading and writing for the split-variable CSV file, with the framework's
// "File Read Error::" / "File Write Error::" texts. Kept apart so that the table can move to the
// shared file helpers (same names, plus the read mode) without other changes.
namespace split_file_io {

// True when the text holds at least one TAB, LF, CR, printable ASCII character or one of the
// multi-byte sequences of the shared check; an empty text fails.
bool IsPrintableText(const QString& text);

// Whole file as UTF-8 text; empty with a FATAL message when it is missing, unreadable or
// unprintable. Never decrypts.
QString ReadTextFile(const QString& path, const std::shared_ptr<Logger>& logger);

// Writes the text through a temporary file that replaces the target only when complete.
bool SaveStringToFile(const QString& text, const QString& path,
                      const std::shared_ptr<Logger>& logger);

}  // namespace split_file_io
}  // namespace harlo
