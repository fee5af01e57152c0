/*
 * Answers the tool launches' questions about the open project by asking the shared Configuration
 * on each call, so nothing is cached and a newly opened project is seen at once.
 */
#include "engine_runs/ConfigurationToolLaunchProject.h"

#include "framework/Configuration.h"

namespace harlo {

QDomElement ConfigurationToolLaunchProject::EnvironmentElement() const {
    return Configuration::instance()->document()->documentElement().firstChildElement(
        QStringLiteral("environment"));
}

QString ConfigurationToolLaunchProject::WorkDirectory() const {
    return Configuration::instance()->workDirectory();
}

QString ConfigurationToolLaunchProject::ResolveWorkDirPath(const QString& path, int split) const {
    return Configuration::instance()->ResolveWorkDirPath(path, split);
}

}  // namespace harlo
