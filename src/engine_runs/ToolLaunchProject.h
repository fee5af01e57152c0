#pragma once

#include <QDomElement>
#include <QString>

namespace harlo {

// What the tool launches read of the open project: its `environment` element, its work
// directory and the resolution of a project path for a split ("~" and split variables).
class ToolLaunchProject {
public:
    virtual ~ToolLaunchProject() = default;
    virtual QDomElement EnvironmentElement() const = 0;
    virtual QString WorkDirectory() const = 0;
    virtual QString ResolveWorkDirPath(const QString& path, int split) const = 0;
};

}  // namespace harlo
