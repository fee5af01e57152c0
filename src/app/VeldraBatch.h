#pragma once

#include "app/BatchRunRequest.h"

#include <QString>

namespace harlo {

// "start:end" of two positive whole numbers with start not above end; otherwise an ERROR
// naming the option and false.
bool parseRangeOption(const QString& optionName, const QString& value, int& start, int& end);

// The engine input written beside the project: "veldraxml_<base>.xmle" for a ".harloe"
// project, else ".xml"; in the base "harlo" becomes "veldra" and "__" goes.
QString VeldraEngineInputName(const QString& projectFile);

// Converts the request's project into engine input with the converter ("-b") and runs the
// Veldra engine once over the request's column and split ranges. The engine's exit status, or
// -1 / 0xBADF00D / the converter's status when it did not get that far.
int convertAndRunVeldra(const BatchRunRequest& request);

}  // namespace harlo
