#pragma once

#include <QString>

namespace harlo {

// One command-line batch request, filled from the options by the dispatcher.
struct BatchRunRequest {
    QString riseStepResponseFile;
    QString fallStepResponseFile;
    QString resultFilesSuffix;
    QString projectFile;
    QString columnRange;
    QString splitRange;
    QString kestrCfgFile;
    QString splitTableFile;
    bool useDefaultEngines = true;
};

}  // namespace harlo
