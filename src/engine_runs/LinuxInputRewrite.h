#pragma once

#include "framework/Logger.h"

#include <QString>

#include <memory>

namespace harlo {

// Rewrites an engine input file in place for a run on the Linux farm host: file paths as that
// host sees them, the engine's work directory and CSV output. An empty Linux work directory
// takes the open project's `linux_work_directory`. False when the file could not be read, a
// path could not be mapped (the file is then left untouched) or the write failed.
bool RewriteWithLinuxSpecifics(const QString& inputFile, const std::shared_ptr<Logger>& logger,
                               const QString& linuxWorkDirectory);

}  // namespace harlo
