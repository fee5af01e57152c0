#pragma once

#include "framework/Logger.h"

#include <memory>

namespace harlo {

// The one console logger of all batch code (verbosity 3), made on first use.
std::shared_ptr<Logger> batchLogger();

}  // namespace harlo
