#include "framework/LoggerSink.h"

#include <iostream>

namespace harlo {

void StdoutPrefixLoggerSink::Write(const QString& text) {
    std::lock_guard<std::mutex> guard(lock_);
    Stream() << prefix_ << text.toStdString() << std::endl;
}

std::ostream& StdoutPrefixLoggerSink::Stream() const { return std::cout; }

std::ostream& StderrPrefixLoggerSink::Stream() const { return std::cerr; }

void StringListPrefixLoggerSink::Write(const QString& text) {
    // Two arg() steps: a "%1" inside the text must come through unchanged.
    target_->append(QStringLiteral("%1%2").arg(prefix_).arg(text));
}

}  // namespace harlo
