/*
 * Fills the base logger's sink table with one sink per level, which share the pane and differ only
 * in colour.
 */
#include "widgets/LoggerToQTextEdit.h"

#include "widgets/QTextEditLoggerSink.h"

namespace harlo {

namespace {
// FATAL, ERROR, WARNING, INFO, DEBUG, TRACE.
const Qt::GlobalColor kColours[Logger::kLevelCount] = {Qt::red,       Qt::red,   Qt::darkBlue,
                                                       Qt::darkGreen, Qt::black, Qt::black};
}  // namespace

LoggerToQTextEdit::LoggerToQTextEdit(int verbosity, QTextEdit* edit) : Logger(verbosity) {
    // The level number indexes both arrays, so kColours must keep the order of the levels: entry 2
    // makes WARNING dark blue.
    for (int n = 0; n < kLevelCount; ++n)
        levelSinks_[n] = QTextEditLoggerSink::Make(edit, kColours[n]);
}

}  // namespace harlo
