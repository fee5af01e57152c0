#pragma once

#include "engine_runs/ExternalProcess.h"
#include "framework/Logger.h"

#include <QString>

#include <functional>
#include <memory>

namespace kestr {

// The engine program: the project's `environment` attribute `kestr` (split variables resolved
// for split 1; a launcher, or a launcher and its runtime folder), else the default engine
// location. A program named by the project is used only when it may run without asking
// (framework/ProgramTrust.h: the installation's own, allowed, or confirmed) and is an existing
// executable. A refused one gives an empty program (and `refusal`, when given, says what the
// project named and why it was refused): the installed engine never stands in for it unasked.
// The runtime folder of a two-word setting follows the launcher's rule. The program comes back
// canonical. Empty when nothing is found.
QString resolveKestrProgram(const std::shared_ptr<harlo::Logger>& logger,
                            QString* refusal = nullptr);

// The installed engine (the default engine location); empty when there is none.
QString kestrInstalledProgram();

// "Title::text" of a run with no engine: what is missing (or what was refused and why), where
// it was looked for, where to set it.
QString kestrEngineMissingText(const QString& refusal = QString());

// The default engine location; the window installs the cached installation lookup.
void setKestrDefaultProgram(std::function<QString()> lookup);

// Starts the engine on one input file (after the runtime folder of a two-word program); the
// process deletes itself once it ends. Null (and
// "Kestr appliction failed to start.\n") when it cannot be started.
harlo::ExternalProcess* startKestrEngine(const QString& program, const QString& inputFile,
                                         const QString& workingFolder,
                                         const std::shared_ptr<harlo::Logger>& logger);

// Starts this very program in batch mode over a split range ("2:5") in the project's folder.
harlo::ExternalProcess* startKestrSplitRun(const QString& projectFile, const QString& splitRange,
                                           const std::shared_ptr<harlo::Logger>& logger);

// The program a split run starts; the running executable unless a test replaces it.
void setKestrSplitRunProgram(const QString& program);

}  // namespace kestr
