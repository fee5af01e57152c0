#pragma once

#include "app/BatchRunRequest.h"

#include <QString>

#include <functional>
#include <memory>

struct CbRunSettings;

namespace harlo {
class HarloProjectXml;
class Logger;
}  // namespace harlo

namespace harlo {

// "start:end" of two positive whole numbers with start not above end; otherwise an ERROR
// naming the option and false.
bool parseRangeOption(const QString& optionName, const QString& value, int& start, int& end);

// The message callback of the pre-run checks in batch mode: FATAL "<title>::<text>", and go on.
bool reportCheckMessage(const QString& title, const QString& text);

// The engine input written beside the project: "veldraxml_<base>.xmle" for a ".harloe"
// project, else ".xml"; in the base "harlo" becomes "veldra" and "__" goes.
QString VeldraEngineInputName(const QString& projectFile);
// Makes this run's own engine input: VeldraEngineInputName with "_run_XXXXXX" before the
// suffix, created exclusively and noted as a run file; empty when it cannot be made.
QString MakeRunEngineInput(const QString& projectFile);

// Converts the request's project (or `converterInput`, a copy of it, when given) into engine
// input named after the request's project with the converter ("-b") and runs the Veldra
// engine once over the request's column and split ranges. The engine's exit status, or
// -1 / 0xBADF00D / the converter's status when it did not get that far.
int convertAndRunVeldra(const BatchRunRequest& request, const QString& converterInput = QString());

// The steps of a headless run that other subsystems provide: the pre-run checks over the
// ranges (local, one step; failures shown through the message callback) and the local
// preparation and synthesis of the channel-builder channels of the splits. Each answers false
// after logging its own messages.
struct VeldraRunServices {
    std::function<bool(HarloProjectXml& project, int colStart, int colEnd, int splitStart,
                       int splitEnd, const std::shared_ptr<Logger>& logger)>
        checkRange;
    std::function<bool(HarloProjectXml& project, int splitStart, int splitEnd,
                       const CbRunSettings& settings, const QString& splitTableFile)>
        prepareChannels;
    std::function<bool(HarloProjectXml& project, int splitStart, int splitEnd,
                       const CbRunSettings& settings, const QString& splitTableFile)>
        synthesiseChannels;

    bool complete() const { return checkRange && prepareChannels && synthesiseChannels; }
};

// The services of this build: the pre-run checks, then the local channel synthesis, whose
// results are saved into the project file that the converter reads. A run given incomplete
// services refuses before it touches anything.
VeldraRunServices defaultVeldraRunServices();

// The whole headless run: engine look-up, in-place upgrade, optional split-table merge into a
// temporary copy, range checks, HARLO_INSTALL_DIR, pre-run checks, channel synthesis, then
// convertAndRunVeldra on a local run copy (veldra::WriteLocalRunCopy). The temporary files are
// removed on every path that returns.
int runVeldraBatch(BatchRunRequest& request, const VeldraRunServices& services);

}  // namespace harlo
