#pragma once

#include <QString>
#include <QStringList>

#include <mutex>
#include <string>

namespace harlo {

// One log output; writes one finished text at a time. Always held through std::shared_ptr.
class LoggerSink {
public:
    virtual ~LoggerSink() = default;
    virtual void Write(const QString& text) = 0;
};

class DevNullLoggerSink : public LoggerSink {
public:
    void Write(const QString&) override {}
};

// Prefix, text (UTF-8), line end and flush; the sink's own lock keeps its lines whole.
class StdoutPrefixLoggerSink : public LoggerSink {
public:
    explicit StdoutPrefixLoggerSink(std::string prefix) : prefix_(std::move(prefix)) {}
    void Write(const QString& text) override;

protected:
    virtual std::ostream& Stream() const;

private:
    std::string prefix_;
    std::mutex lock_;
};

class StderrPrefixLoggerSink : public StdoutPrefixLoggerSink {
public:
    using StdoutPrefixLoggerSink::StdoutPrefixLoggerSink;

protected:
    std::ostream& Stream() const override;
};

// Appends "<prefix><text>" to a list the creator owns; no lock, one thread at a time.
class StringListPrefixLoggerSink : public LoggerSink {
public:
    StringListPrefixLoggerSink(QString prefix, QStringList* target)
        : prefix_(std::move(prefix)), target_(target) {}
    void Write(const QString& text) override;

private:
    QString prefix_;
    QStringList* target_;
};

}  // namespace harlo
