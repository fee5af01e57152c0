#pragma once

#include "framework/Logger.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace harlo {

// The logger an attempt to open a project file reads through: every line still reaches the
// window's log, but a fatal one is logged as an error instead of shown on its own, and the
// errors are kept, so that the window shows one box that names the file and says why.
class OpenAttemptLogger : public Logger {
public:
    explicit OpenAttemptLogger(std::shared_ptr<Logger> target);
    // What went wrong, one line each, in the order logged ("Title::" heads dropped).
    QStringList reasons() const { return reasons_; }

private:
    std::shared_ptr<Logger> target_;
    QStringList reasons_;
};

// The box's text in one sentence: `failure`, then the first reason that reads "<path>: why",
// else "<path>: " and the fallback, else (no fallback) the text of OpenFailureText.
QString OpenFailureSentence(const QString& failure, const QString& path,
                            const QStringList& reasons, const QString& fallback);
// The box's text: `failure`, then the reasons; the path is named when no reason names it.
QString OpenFailureText(const QString& failure, const QString& path, const QStringList& reasons);

}  // namespace harlo
