#include "app/BatchLogger.h"

namespace harlo {

std::shared_ptr<Logger> batchLogger() {
    static const std::shared_ptr<Logger> logger = std::make_shared<StdoutPrefixLogger>(3);
    return logger;
}

}  // namespace harlo
