/*
 * Carries the chosen split and column ranges between a plain record and the engine command it
 * divides. SetEngineCommand copies the command's bounds in, and SplitIntoJobs writes the chosen
 * values back before the command splits itself.
 */
#include "engine_runs/CommandParamsAndSplit.h"

namespace harlo {

std::shared_ptr<CommandParamsAndSplit> CommandParamsAndSplit::create() {
    return std::make_shared<CommandParamsAndSplit>();
}

void CommandParamsAndSplit::SetEngineCommand(
    const std::shared_ptr<ExternalCommand>& engineCommand) {
    command = engineCommand;
    // A null command is stored too, but the earlier bounds stay; SplitIntoJobs then returns an
    // empty list.
    if (!command) return;
    columnStart.value = command->ColumnStart();
    columnEnd.value = command->ColumnEnd();
    splitStart.value = command->SplitStart();
    splitEnd.value = command->SplitEnd();
}

ExternalCommand::CommandList CommandParamsAndSplit::SplitIntoJobs() {
    if (!command) return {};
    command->SetColumnStart(columnStart.value);
    command->SetColumnEnd(columnEnd.value);
    command->SetSplitStart(splitStart.value);
    command->SetSplitEnd(splitEnd.value);
    // Modes are found by label, so their order in the list may change. A missing label gives -1,
    // which the checks below keep from matching a splitMode of -1.
    const int byRuns = splitModes.indexOf(QStringLiteral("Split by N runs in one job"));
    const int toJobs = splitModes.indexOf(QStringLiteral("Split to N jobs"));
    if (byRuns >= 0 && splitMode == byRuns) return command->SplitByRunsPerJob(n);
    if (toJobs >= 0 && splitMode == toJobs) return command->SplitToJobs(n);
    logger_->error()->Write(QStringLiteral("Unknown split by choice.\n"));
    return {};
}

}  // namespace harlo
