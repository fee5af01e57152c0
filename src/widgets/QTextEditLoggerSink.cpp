/*
 * Passes log texts to a GuiObject that lives as the pane's child, through a call by method name
 * that may cross threads.
 */
#include "widgets/QTextEditLoggerSink.h"

#include "widgets/GuiObject.h"

#include <QTextEdit>

#include <stdexcept>

namespace harlo {

namespace {
const char kNullArgument[] = "QTextEditLoggerSink() nullptr argument is not permitted.";
}

std::shared_ptr<QTextEditLoggerSink> QTextEditLoggerSink::Make(QTextEdit* edit,
                                                               Qt::GlobalColor colour) {
    if (!edit) throw std::invalid_argument(kNullArgument);
    return std::make_shared<QTextEditLoggerSink>(new GuiObject(edit, colour));
}

QTextEditLoggerSink::QTextEditLoggerSink(GuiObject* object) : object_(object) {
    if (!object) throw std::invalid_argument(kNullArgument);
}

void QTextEditLoggerSink::Write(const QString& text) {
    GuiObject* object = object_.data();
    if (!object) return;
    // Print is looked up by name at run time, so it must stay a slot with this signature. On the
    // object's own thread it runs directly; from another thread the text is copied and queued.
    QMetaObject::invokeMethod(object, "Print", Qt::AutoConnection, Q_ARG(const QString&, text));
}

}  // namespace harlo
