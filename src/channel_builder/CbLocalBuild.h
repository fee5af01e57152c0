#pragma once

#include "channel_builder/CbRunSettings.h"
#include "channel_builder/CbSplitResult.h"
#include "framework/Logger.h"

#include <QDomDocument>
#include <QString>

#include <memory>
#include <vector>

namespace cb_data {

// Indexed by split (entry 0 unused), then by the builder's position among the active ones.
using CbResultsTable = std::vector<std::vector<CbSplitResult>>;

// The two passes of the local synthesis of a project's active channel builders over a split
// range. An empty filter takes every active builder, else only that channel component's. Both
// work on per-split copies and write the results into the given document; the preparation
// fills the table that the synthesis reads.
bool CbLocalBuildPrepare(const QString& componentFilter, QDomDocument* project, int firstSplit,
                         int lastSplit, const CbRunSettings& settings,
                         const std::shared_ptr<harlo::Logger>& logger, bool* abortFlag,
                         CbResultsTable& results, const QString& splitVariableFile);

bool CbLocalBuildSynthesise(const QString& componentFilter, QDomDocument* project, int firstSplit,
                            int lastSplit, const CbRunSettings& settings,
                            const std::shared_ptr<harlo::Logger>& logger,
                            bool copyToResultDirectory, bool* abortFlag,
                            const CbResultsTable& results, const QString& splitVariableFile);

}  // namespace cb_data
