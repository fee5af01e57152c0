#include "channel_builder/window/OptionComboBox.h"

#include <QKeyEvent>

namespace cb_window {

void OptionComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Opening the list moves focus into its popup; that is not leaving the editor.
    if (event->reason() != Qt::PopupFocusReason) emit focusOut();
}

void OptionComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit escKeyPressed();
        return;
    }
    QComboBox::keyPressEvent(event);
}

}  // namespace cb_window
