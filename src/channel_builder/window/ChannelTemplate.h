#pragma once

#include "framework/Logger.h"

#include <QDomDocument>
#include <QString>

#include <memory>

namespace cb_window {

// The installed channel template "data/CB_template.xmle". Keys differ per installation, so the
// program ships the plain "data/CB_template.xml" and enciphers it under this installation's key
// on first use (again when the enciphered copy no longer opens, e.g. after a new key). Empty,
// after an ERROR, when neither is found or the copy cannot be written.
QString ChannelTemplatePath(const std::shared_ptr<harlo::Logger>& logger);
// Reads the template as an enciphered document; false after logging when it cannot.
bool ReadChannelTemplate(QDomDocument& document, const std::shared_ptr<harlo::Logger>& logger);

}  // namespace cb_window
