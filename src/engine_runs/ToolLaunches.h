#pragma once

#include "engine_runs/ConfigurationToolLaunchProject.h"
#include "engine_runs/ExternalProcess.h"
#include "engine_runs/ToolLaunchProject.h"
#include "framework/Logger.h"

#include <memory>

namespace harlo {

// Each launch reads the open project (Configuration) unless it is given another view.

// Starts the channel-synthesis engine named by the project's `environment` attribute `dovel`
// on before + input + output + after, in the given folder or the project's work directory.
// The process is parentless and deletes itself after its end; null when nothing was started.
ExternalProcess* startDovelProcess(
    const QString& inputFile, const QString& outputFile, const QStringList& argumentsBefore,
    const QStringList& argumentsAfter, const QString& runName,
    const std::shared_ptr<Logger>& logger, const QString& workingFolder,
    const ToolLaunchProject& project = ConfigurationToolLaunchProject());

// Sets up, without starting, the transmission-line tool on the definition file. Throws
// std::invalid_argument for a null process and std::logic_error "TAB file synthesis failed."
// when the process cannot be set up.
void PrepareORLA(ExternalProcess* process, const QString& definitionFile,
                 const QString& outputTableFile, const std::shared_ptr<Logger>& logger,
                 const QString& toolPathOverride,
                 const ToolLaunchProject& project = ConfigurationToolLaunchProject());

// "<definition folder>/ORLA_Output/<model name>.tab", the model name read from the definition
// file or the fallback. Empty (and logged) when the name is not one plain file name.
QString prepareOrlaOutputFile(const QString& definitionFile, const QString& fallbackModelName,
                              bool recordOutputFolder, const std::shared_ptr<Logger>& logger,
                              const ToolLaunchProject& project = ConfigurationToolLaunchProject());

}  // namespace harlo
