// libFuzzer target for the help index-page parser: any downloaded body must parse to some
// topics, never a crash or a hang.
#include "widgets/help/HelpTopics.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    harlo::HelpTopicMap topics;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    harlo::ParseHelpIndexPage(bytes, static_cast<int>(size % 4), topics);
    return 0;
}
