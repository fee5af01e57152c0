#pragma once

#include "engine_runs/ToolLaunchProject.h"

namespace harlo {

// The tool launches' view on the open project of Configuration.
class ConfigurationToolLaunchProject : public ToolLaunchProject {
public:
    QDomElement EnvironmentElement() const override;
    QString WorkDirectory() const override;
    QString ResolveWorkDirPath(const QString& path, int split) const override;
};

}  // namespace harlo
