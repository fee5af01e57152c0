#pragma once

#include "framework/Logger.h"

#include <QString>

#include <memory>

namespace harlo {

// An enciphered template of the installation (for instance "data/HARLO_template.harloe").
// Keys differ per installation, so the program ships the plain form beside it and enciphers it
// under this installation's key on first use, again when the enciphered copy no longer opens
// (a new key file). Empty when neither is found or the copy cannot be written (logged).
QString EncipheredInstallTemplate(const QString& encipheredRelative, const QString& plainRelative,
                                  const std::shared_ptr<Logger>& logger);

}  // namespace harlo
