#pragma once

#include "framework/Logger.h"

#include <QDomDocument>
#include <QString>

#include <memory>

namespace cb_data {

// Reading a channel file, plain or enciphered (detected). A file whose root is not DOVEL is for
// the caller to refuse with the critical message of these two texts; reading failures are
// logged.
enum class ChannelFileRead { Read, Unreadable, NotChannel };
ChannelFileRead ReadChannelFile(const QString& path, QDomDocument& document,
                                const std::shared_ptr<harlo::Logger>& logger);
extern const char kNotChannelTitle[];
extern const char kNotChannelText[];

}  // namespace cb_data
