#pragma once

// Shared by the two simulated GPIB libraries: the export attribute and the hook through which
// every call reports its status, error and count.

#include "SimGpibBus.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace harlo::sim {
// Records the result as the library's "last call" state and returns its status word.
int publishLast(const SimResult& r);
}  // namespace harlo::sim
