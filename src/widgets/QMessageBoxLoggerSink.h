#pragma once

#include "framework/LoggerSink.h"

#include <functional>

namespace harlo {

// Shows each text as a message: "title::text" gives the title before the first "::".
class QMessageBoxLoggerSink : public LoggerSink {
public:
    using Show = std::function<void(const QString& title, const QString& text)>;

    explicit QMessageBoxLoggerSink(Show show) : show_(std::move(show)) {}

    // Synchronous: returns when the message has been shown and closed.
    void Write(const QString& text) override;

private:
    Show show_;
};

}  // namespace harlo
