#pragma once

#include "framework/Logger.h"

#include <memory>

namespace harlo {

// The one console logger of all batch code (verbosity 3), made on first use.
std::shared_ptr<Logger> batchLogger();

// After a failure that an installation setting decides (an engine not found or not allowed):
// logs at ERROR why the settings file could not be used, when it could not.
void reportSettingsFileProblem();

}  // namespace harlo
