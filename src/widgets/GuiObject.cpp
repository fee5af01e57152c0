/*
 * Appends a text at the end of the text pane in one fixed colour and then restores the colour the
 * pane had for typing.
 */
#include "widgets/GuiObject.h"

#include <QBrush>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace harlo {

GuiObject::GuiObject(QTextEdit* edit, int colour) : QObject(edit), edit_(edit), colour_(colour) {}

void GuiObject::Print(const QString& text) {
    const QColor saved = edit_->textColor();
    const QColor colour(static_cast<Qt::GlobalColor>(colour_));
    edit_->setTextColor(colour);
    QTextCharFormat format;
    format.setForeground(QBrush(colour, Qt::SolidPattern));
    // The insertion goes to the document's end wherever the user has left the cursor; handing this
    // cursor back moves the pane's own one there too.
    QTextCursor cursor = edit_->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.setCharFormat(format);
    cursor.insertText(text);
    cursor.movePosition(QTextCursor::End);
    edit_->setTextCursor(cursor);
    edit_->setTextColor(saved);
}

}  // namespace harlo
