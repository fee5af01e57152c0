#pragma once

#include "framework/LoggerSink.h"

#include <array>
#include <memory>

namespace harlo {

enum class LogLevel { Fatal = 0, Error = 1, Warning = 2, Info = 3, Debug = 4, Trace = 5 };

// Hands out one sink per severity; a level passes when the verbosity is at least its number,
// otherwise its text goes to the null sink. Not changed after construction, so no lock.
class Logger {
public:
    explicit Logger(int verbosity);
    virtual ~Logger() = default;

    LoggerSink* fatal() const { return Sink(LogLevel::Fatal); }
    LoggerSink* error() const { return Sink(LogLevel::Error); }
    LoggerSink* warning() const { return Sink(LogLevel::Warning); }
    LoggerSink* info() const { return Sink(LogLevel::Info); }
    LoggerSink* debug() const { return Sink(LogLevel::Debug); }
    LoggerSink* trace() const { return Sink(LogLevel::Trace); }

    int verbosity() const { return verbosity_; }

    static constexpr int kLevelCount = 6;

protected:
    LoggerSink* Sink(LogLevel level) const;

    std::shared_ptr<LoggerSink> nullSink_;
    int verbosity_;
    std::array<std::shared_ptr<LoggerSink>, kLevelCount> levelSinks_;
};

class DevNullLogger : public Logger {
public:
    DevNullLogger() : Logger(-1) {}
};

// Console logger of batch mode: FATAL, ERROR, WARNING to stderr; INFO, DEBUG, TRACE to stdout.
class StdoutPrefixLogger : public Logger {
public:
    explicit StdoutPrefixLogger(int verbosity);
};

class StringListPrefixLogger : public Logger {
public:
    StringListPrefixLogger(int verbosity, QStringList* target);
};

// Console prefix of a level: "FATAL: " ... "TRACE: ".
const char* LevelPrefix(LogLevel level);

}  // namespace harlo
