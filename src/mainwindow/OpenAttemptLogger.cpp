#include "mainwindow/OpenAttemptLogger.h"

#include <QDir>
#include <QRegularExpression>

namespace harlo {

namespace {

class ForwardingSink : public LoggerSink {
public:
    ForwardingSink(LoggerSink* target, QStringList* reasons, bool fatal)
        : target_(target), reasons_(reasons), fatal_(fatal) {}
    void Write(const QString& text) override {
        QString shown = text;
        // "Title::text" is a box's title and text; in the log it reads "Title: text".
        if (fatal_ && shown.contains(QLatin1String("::")))
            shown = shown.section(QStringLiteral("::"), 0, 0) + QStringLiteral(": ") +
                    shown.section(QStringLiteral("::"), 1).trimmed() + QLatin1Char('\n');
        if (target_) target_->Write(shown);
        if (!reasons_) return;
        const QString reason =
            (fatal_ && text.contains(QLatin1String("::")) ? text.section(QStringLiteral("::"), 1)
                                                          : text)
                .trimmed();
        if (!reason.isEmpty() && !reasons_->contains(reason)) reasons_->append(reason);
    }

private:
    LoggerSink* target_;
    QStringList* reasons_;
    bool fatal_;
};

}  // namespace

OpenAttemptLogger::OpenAttemptLogger(std::shared_ptr<Logger> target)
    : Logger(target ? target->verbosity() : 3), target_(std::move(target)) {
    Logger* to = target_.get();
    const auto sink = [&](LogLevel level) -> LoggerSink* {
        if (!to) return nullptr;
        switch (level) {
            case LogLevel::Fatal:
            case LogLevel::Error: return to->error();
            case LogLevel::Warning: return to->warning();
            case LogLevel::Info: return to->info();
            case LogLevel::Debug: return to->debug();
            case LogLevel::Trace: return to->trace();
        }
        return nullptr;
    };
    for (int level = 0; level < kLevelCount; ++level) {
        const auto which = static_cast<LogLevel>(level);
        const bool kept = which == LogLevel::Fatal || which == LogLevel::Error;
        levelSinks_[level] = std::make_shared<ForwardingSink>(
            sink(which), kept ? &reasons_ : nullptr, which == LogLevel::Fatal);
    }
}

QString OpenFailureSentence(const QString& failure, const QString& path,
                           const QStringList& reasons, const QString& fallback) {
    const QString shown = QDir::toNativeSeparators(path);
    // The reader's own "file: why" is the reason (a program's line may carry its level, as in
    // "ERROR: file: why"); what follows from it stays in the details.
    static const QRegularExpression level(QStringLiteral("^[A-Z]+: "));
    for (QString reason : reasons) {
        reason.remove(level);
        if (reason.startsWith(shown + QLatin1Char(':')))
            return failure + QStringLiteral("\n\n") + reason;
    }
    if (fallback.isEmpty()) return OpenFailureText(failure, path, reasons);
    return failure + QStringLiteral("\n\n") + shown + QStringLiteral(": ") + fallback;
}

QString OpenFailureText(const QString& failure, const QString& path, const QStringList& reasons) {
    const QString shown = QDir::toNativeSeparators(path);
    // In the order the log has them: the readers give the reason before what follows from it.
    QStringList lines = reasons;
    bool named = false;
    for (const QString& line : lines) named = named || line.contains(shown);
    if (!named) lines.prepend(shown);
    return failure + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

}  // namespace harlo
