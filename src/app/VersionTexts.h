#pragma once

#include <QString>

namespace harlo {

// Process-wide version texts, made once.
const QString& ProgramVersionText();  // "4.200.15"
const QString& LongProductName();     // "Harlo Link Workbench"
// "external build: <yyyy-MM-dd> <HH:mm> UTC <short revision>", fixed when the build is configured.
const QString& BuildText();

}  // namespace harlo
