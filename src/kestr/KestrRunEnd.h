#pragma once

#include "framework/Logger.h"
#include "kestr/KestrEarlierResults.h"

#include <QString>

#include <memory>

namespace kestr {

// How a KESTR engine run ended, as its box tells it.
struct KestrRunEnd {
    enum class Way { Finished, Stopped, Crashed };
    Way way = Way::Finished;
    int exitCode = 0;
    bool ok() const { return way == Way::Finished && exitCode == 0; }
};

// The one box ("title::text") of a run that did not end well, or that ended well and wrote no
// results: how it ended, and what the results folder holds now (what it wrote, which earlier
// files it replaced, which are back in place). Empty for a run that ended well with results.
QString KestrRunEndBox(const KestrRunEnd& end, const QString& folder,
                       const KestrEarlierResults::Settled& settled);

// Shows the box ("title::text") and keeps it in the log as "title: text", at ERROR.
void ShowAndLogProblem(const std::shared_ptr<harlo::Logger>& logger, const QString& box);

}  // namespace kestr
