#pragma once

#include "channel_builder/CbRunSettings.h"
#include "channel_builder/CbSplitResult.h"
#include "framework/Logger.h"

#include <QString>

#include <memory>

namespace harlo {
class SplitVariablesTable;
class VeldraProjectAccessor;
struct ChannelBuilderEntry;
}  // namespace harlo

namespace cb_data {

// "3" for the first builder of split 3, "3_1" for the second.
QString SplitId(int split, int position);
// "_cascadedSParameter" / "_stepResponse", followed by the position above 0.
QString SParameterVariable(int position);
QString StepResponseVariable(int position);

// Points the channel component's parameters and the split table at the outputs of one
// builder for one split.
void WriteResultsToProject(const std::shared_ptr<harlo::Logger>& logger,
                           harlo::VeldraProjectAccessor& project, harlo::SplitVariablesTable& table,
                           int split, int position, const QString& componentName,
                           const harlo::ChannelBuilderEntry& entry, const CbSplitResult& result);

// Copies every file of the result's output folder into the builder's Result Directory, named
// after the project and the split id; true when at least one file was copied.
bool CopyResultsToResultDirectory(const CbRunSettings& settings, const QString& splitId,
                                  const CbSplitResult& result,
                                  const harlo::ChannelBuilderEntry& entry,
                                  const std::shared_ptr<harlo::Logger>& logger);

// Each "cb_split_<digits>__" of the path's file name becomes "<base>__dovel_<split id>_",
// and the path is put in the folder; false for a path without a file name.
bool RenameSplitOutput(QString& path, const QString& splitId, const QString& folder,
                       const QString& projectBaseName);

// The port count of a block with S starting, R reduced and E expanded ports.
int CalculatePortNumber(int starting, int reduced, int expanded,
                        const std::shared_ptr<harlo::Logger>& logger);

}  // namespace cb_data
