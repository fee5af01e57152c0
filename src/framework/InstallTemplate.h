#pragma once

#include "framework/Logger.h"

#include <QString>

#include <memory>

namespace harlo {

// An enciphered template of the installation (for instance "data/HARLO_template.harloe").
// Keys differ per installation, so the program ships the plain form beside it and enciphers it
// under this installation's key on first use. Where the installation's copy does not open under
// the present key (another key file) or the installation cannot be written, the process
// enciphers a private copy in its temporary folder. Empty when neither form is found or no copy
// can be written (logged).
QString EncipheredInstallTemplate(const QString& encipheredRelative, const QString& plainRelative,
                                  const std::shared_ptr<Logger>& logger);

}  // namespace harlo
