#pragma once

#include "channel_builder/CbRunSettings.h"
#include "channel_builder/CbSplitResult.h"
#include "framework/LoggableObject.h"
#include "framework/VeldraProjectAccessor.h"

#include <QString>

#include <memory>

namespace cb_data {

// Synthesises one channel builder for one split on this host. Outputs go to a folder keyed by
// everything that decides them, so an unchanged channel is not synthesised again.
class CBLocalBuilder : public harlo::LoggableObject {
public:
    // Throws std::invalid_argument when a tool or the engine is missing or the results folder
    // cannot be made. The entry is not owned and must outlive the builder.
    CBLocalBuilder(const harlo::ChannelBuilderEntry& entry, const QString& componentName,
                   const QString& splitPath, bool* abortFlag, const CbRunSettings& settings,
                   std::shared_ptr<harlo::Logger> logger);

    // Validates, writes the engine input and predicts the outputs.
    CbSplitResult Prepare();
    // Runs the engine unless every wanted output exists already.
    CbSplitResult Synthesise(const CbSplitResult& prepared);

    const QString& splitBaseName() const { return splitBaseName_; }

private:
    // "~" and the split variables of split 1 resolved: every split of a builder shares one
    // folder, told apart by the split base name.
    QString ResolveForSplitOne(const QString& path) const;
    QString Option(const QString& label) const;
    bool AbortRequested() const;

    CbRunSettings settings_;
    QString componentName_;
    QString splitBaseName_;
    bool* abortFlag_;
    harlo::ChannelBuilderEntry entry_;
};

// The 7-character key of an engine input: every option but the six path options, the cascade
// and the bytes of the model files; empty on failure.
QString ComputeChannelKey(const CbRunSettings& settings, const QString& inputPath,
                          const std::shared_ptr<harlo::Logger>& logger);

}  // namespace cb_data
