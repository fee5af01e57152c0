#pragma once

#include <QString>

namespace harlo {

// What the command line asks of the main window; the window implements it, tests record it.
class MainWindowHooks {
public:
    virtual ~MainWindowHooks() = default;
    // Copies the project under a new name and opens the copy; gives the copy's path, empty
    // when no copy was made.
    virtual QString copyProjectWithExtension(const QString& destination, const QString& source) = 0;
    virtual void openChannelBuilderFromCommandLine() = 0;
    virtual void runChannelBuilderFromCommandLine(const QString& splitRange) = 0;
    virtual void openProjectFile(const QString& path) = 0;
    // As the help text has it: the -c value is the column range, arg1 the split range.
    virtual void runSimulationFromCommandLine(const QString& columnRange,
                                              const QString& splitRange) = 0;
};

}  // namespace harlo
