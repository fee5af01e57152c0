#pragma once

#include "framework/Logger.h"

#include <QString>

#include <memory>

namespace harlo {

// Upgrades a project file to the latest layout through the converter ("-u"). An empty output
// path puts the copy into a temporary folder that lives until the program ends. Gives the path
// of the upgraded copy, or an empty text when the converter failed.
QString UpgradeProjectFile(const QString& projectFilePath, const std::shared_ptr<Logger>& logger,
                           const QString& outputPath = QString());

}  // namespace harlo
