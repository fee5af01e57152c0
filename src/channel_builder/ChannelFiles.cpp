/*
 * Loads a channel file into the caller's document and sorts the outcome by whether it could be
 * read and whether its root is DOVEL; after NotChannel the document still holds the foreign
 * content.
 */
#include "channel_builder/ChannelFiles.h"

#include "framework/FileHelpers.h"

namespace cb_data {

const char kNotChannelTitle[] = "DOVEL File Error";
const char kNotChannelText[] = "This is not a channel builder input. Please check your file.";

ChannelFileRead ReadChannelFile(const QString& path, QDomDocument& document,
                                const std::shared_ptr<harlo::Logger>& logger) {
    int mode = harlo::kReadDetect;
    if (!harlo::ReadXmlFile(path, logger, document, mode)) return ChannelFileRead::Unreadable;
    if (document.documentElement().tagName() != QLatin1String("DOVEL"))
        return ChannelFileRead::NotChannel;
    return ChannelFileRead::Read;
}

}  // namespace cb_data
