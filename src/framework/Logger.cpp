/*
 * Routes each severity to its own sink. The base constructor fills every level with the null sink,
 * derived constructors replace them, and Sink picks one by verbosity on each request.
 */
#include "framework/Logger.h"

namespace harlo {

namespace {
// Indexed by the LogLevel number, so the order must match the enum.
constexpr const char* kPrefixes[Logger::kLevelCount] = {"FATAL: ", "ERROR: ", "WARNING: ",
                                                        "INFO: ",  "DEBUG: ", "TRACE: "};
}

const char* LevelPrefix(LogLevel level) { return kPrefixes[static_cast<int>(level)]; }

Logger::Logger(int verbosity)
    : nullSink_(std::make_shared<DevNullLoggerSink>()), verbosity_(verbosity) {
    levelSinks_.fill(nullSink_);
}

LoggerSink* Logger::Sink(LogLevel level) const {
    const int n = static_cast<int>(level);
    // Verbosity 2 passes Fatal, Error and Warning; -1 passes nothing.
    return verbosity_ >= n ? levelSinks_[n].get() : nullSink_.get();
}

StdoutPrefixLogger::StdoutPrefixLogger(int verbosity) : Logger(verbosity) {
    for (int n = 0; n < kLevelCount; ++n) {
        if (n <= static_cast<int>(LogLevel::Warning))
            levelSinks_[n] = std::make_shared<StderrPrefixLoggerSink>(kPrefixes[n]);
        else
            levelSinks_[n] = std::make_shared<StdoutPrefixLoggerSink>(kPrefixes[n]);
    }
}

StringListPrefixLogger::StringListPrefixLogger(int verbosity, QStringList* target)
    : Logger(verbosity) {
    // All levels append to the one target list, which must outlive the logger's use.
    for (int n = 0; n < kLevelCount; ++n)
        levelSinks_[n] = std::make_shared<StringListPrefixLoggerSink>(kPrefixes[n], target);
}

}  // namespace harlo
