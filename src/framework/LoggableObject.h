#pragma once

#include "framework/Logger.h"

#include <memory>

namespace harlo {

// Mix-in holding a shared logger; discards everything until a logger is given.
// In a QObject class it comes after the QObject base.
class LoggableObject {
public:
    LoggableObject() : logger_(std::make_shared<DevNullLogger>()) {}
    explicit LoggableObject(std::shared_ptr<Logger> logger)
        : logger_(logger ? std::move(logger) : std::make_shared<DevNullLogger>()) {}
    virtual ~LoggableObject() = default;

    virtual void setLogger(const std::shared_ptr<Logger>& logger) { logger_ = logger; }
    const std::shared_ptr<Logger>& logger() const { return logger_; }

protected:
    std::shared_ptr<Logger> logger_;
};

}  // namespace harlo
