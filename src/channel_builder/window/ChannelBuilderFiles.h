#pragma once

#include "framework/Logger.h"

#include <QDomDocument>
#include <QString>

#include <memory>

namespace harlo {
class CriticalMessagePresenter;
}

namespace cb_window {

// Reads a channel file, plain or enciphered, and requires the root DOVEL; a file of another
// kind is refused with the critical message "DOVEL File Error". Reading failures are logged.
bool ReadChannelBuilderFile(const QString& path, QDomDocument& document,
                            const std::shared_ptr<harlo::Logger>& logger,
                            harlo::CriticalMessagePresenter* presenter);

}  // namespace cb_window
