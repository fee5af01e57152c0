#pragma once

#include "app/BatchRunRequest.h"

#include <QString>

namespace harlo {

// Headless KESTR runs: one run on the project (upgraded in place first), or one run per split
// on split copies of it.
int runKestrOnce(const BatchRunRequest& request, int split);
int runKestrSplits(const BatchRunRequest& request);
// A new encrypted project beside the given one with the cfg file's KESTR settings applied;
// empty on failure.
QString applyKestrCfg(const QString& cfgFile, const QString& projectFile);
// The folder of the first OUT_FILE line of the project's KESTR section; empty without one.
QString kestrResultsFolder(const QString& projectFile);

}  // namespace harlo
