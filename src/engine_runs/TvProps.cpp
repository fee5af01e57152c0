#include "engine_runs/TvProps.h"

#include "framework/InstallSettings.h"

namespace harlo {

std::shared_ptr<TvProps> TvProps::makeDefault() {
    auto props = std::make_shared<TvProps>();
    (*props)[MaxWaiting] = 75;
    (*props)[MaxJobs] = 100;
    (*props)[TaskName] = QStringLiteral("HARLO");
    // Site defaults: the farm's run script, one blank, the numerical host's runtime folder.
    (*props)[RemoteVeldraCommand] = InstallSetting(QStringLiteral("tolvar/remote_veldra_command"));
    (*props)[RemoteDovelCommand] = InstallSetting(QStringLiteral("tolvar/remote_dovel_command"));
    return props;
}

}  // namespace harlo
