/*
 * Splits a text at its first "::" into title and body and passes both to the callback.
 */
#include "widgets/QMessageBoxLoggerSink.h"

namespace harlo {

void QMessageBoxLoggerSink::Write(const QString& text) {
    QString title;
    QString body = text;
    const QString separator("::");
    const int at = text.indexOf(separator);
    if (at >= 0) {
        title = text.left(at);
        // With nothing after the separator the body stays the whole text: "Error::" gives the
        // title "Error" and the body "Error::".
        if (at + separator.size() < text.size()) body = text.mid(at + separator.size());
    }
    show_(title, body);
}

}  // namespace harlo
