#pragma once

#include "engine_runs/ExternalProcess.h"
#include "framework/Logger.h"

#include <memory>

namespace harlo {

// A conversion that outlives this limit is killed and counts as not run.
constexpr int kConverterTimeLimitMs = 120000;
// The limit in force: the installation setting `converter/time_limit_ms` when it holds a
// positive number, else kConverterTimeLimitMs.
int ConverterTimeLimitMs();

// Starts the project converter on input -> output with the extra arguments in front; the
// process is parentless and deletes itself after its end. Null when nothing was started.
ExternalProcess* startProjectConverter(const QString& inputFile, const QString& outputFile,
                                       const QStringList& extraArguments, const QString& runName,
                                       const std::shared_ptr<Logger>& logger,
                                       const QString& workingFolder);

// The same, waiting for the end: 0 success, 1 the converter failed, 2 it could not be run,
// ended abnormally or ran past the limit, kConverterWroteNothing it ended without an error
// but its output file is not there.
constexpr int kConverterWroteNothing = 3;
int runProjectConverter(const QString& inputFile, const QString& outputFile,
                        const QStringList& extraArguments, const QString& runName,
                        const std::shared_ptr<Logger>& logger, const QString& workingFolder,
                        int timeLimitMs = ConverterTimeLimitMs());

// The converter's environment: its folder's parent and its folder in front of PATH.
QProcessEnvironment ConverterEnvironment(const QString& converterPath);

}  // namespace harlo
