#pragma once

#include "engine_runs/ExternalCommand.h"

namespace harlo {

// What the user chose in the split and range panel, with the command it divides. A plain
// record: the panel's item model binds its columns to these fields by address.
class CommandParamsAndSplit : public LoggableObject {
public:
    // Spin-box limits and the chosen value.
    struct Bounded {
        int minimum = 1;
        int maximum = 1;
        int value = 1;
    };

    static std::shared_ptr<CommandParamsAndSplit> create();

    // Stores the command and takes its four bounds as the chosen values.
    void SetEngineCommand(const std::shared_ptr<ExternalCommand>& command);
    // Pushes the chosen values into the command and divides it the chosen way.
    ExternalCommand::CommandList SplitIntoJobs();

    QStringList splitModes{QStringLiteral("Split by N runs in one job"),
                           QStringLiteral("Split to N jobs")};
    Bounded splitStart;
    Bounded splitEnd;
    Bounded columnStart;
    Bounded columnEnd;
    bool columnStartEditable = false;
    bool columnEndEditable = false;
    int splitMode = 0;
    int n = 1;
    std::shared_ptr<ExternalCommand> command;
};

}  // namespace harlo
