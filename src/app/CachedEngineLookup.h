#pragma once

#include "app/EngineLookup.h"
#include "framework/Logger.h"

#include <functional>
#include <memory>

namespace harlo {

// The program path of one outside engine, found once per process: the engine's attribute of
// the project's `environment` element, else the newest engine at its default location. The
// first non-empty answer sticks; an empty one is looked up again at the next call.
class CachedEngineLookup {
public:
    CachedEngineLookup(QString attribute, std::function<EngineLocation()> defaultLocation);

    // An empty project file means: ignore the project, use the default location. A project
    // that cannot be read is logged at FATAL through the logger and treated as naming nothing.
    QString Path(const QString& projectFile, const std::shared_ptr<Logger>& logger);

private:
    QString attribute_;
    std::function<EngineLocation()> defaultLocation_;
    QString path_;
};

// Default location of the DOVEL engine; on Linux the folder is the installation setting
// "engines/dovel_scripts_dir".
EngineLocation dovelToolLocation();

QString veldraEnginePath(const QString& projectFile, const std::shared_ptr<Logger>& logger);
QString dovelEnginePath(const QString& projectFile, const std::shared_ptr<Logger>& logger);
QString kestrEnginePath(const QString& projectFile, const std::shared_ptr<Logger>& logger);

}  // namespace harlo
