#pragma once

#include "framework/LoggerSink.h"

#include <QPointer>

#include <memory>

class QTextEdit;

namespace harlo {

class GuiObject;

// Writes into a text pane in one colour, from any thread.
class QTextEditLoggerSink : public LoggerSink {
public:
    // Creates the pane's GuiObject; a null pane throws std::invalid_argument.
    static std::shared_ptr<QTextEditLoggerSink> Make(QTextEdit* edit, Qt::GlobalColor colour);

    explicit QTextEditLoggerSink(GuiObject* object);

    // Returns at once; the text is printed on the pane's thread.
    void Write(const QString& text) override;

private:
    // The pane owns the object; a sink that outlives its pane drops its texts.
    QPointer<GuiObject> object_;
};

}  // namespace harlo
