#include "property_dialogs/ComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {}

ComboBox::~ComboBox() = default;

void ComboBox::focusOutEvent(QFocusEvent* event) {
    // Opening the popup moves the focus to it; that is not leaving the editor.
    if (event->reason() == Qt::PopupFocusReason || hasFocus() ||
        (view() && (view()->hasFocus() || view()->isVisible())))
        return;
    QComboBox::focusOutEvent(event);
    emit focusOut();
}

void ComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) emit escKeyPressed();
    QComboBox::keyPressEvent(event);
}
