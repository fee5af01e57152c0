#include "app/BatchLogger.h"

#include "framework/InstallSettings.h"

namespace harlo {

std::shared_ptr<Logger> batchLogger() {
    static const std::shared_ptr<Logger> logger = std::make_shared<StdoutPrefixLogger>(3);
    return logger;
}

void reportSettingsFileProblem() {
    const QString problem = InstallSettingsProblem();
    if (!problem.isEmpty()) batchLogger()->error()->Write(problem + QLatin1Char('\n'));
}

}  // namespace harlo
