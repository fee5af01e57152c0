#include "property_dialogs/ComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMetaMethod>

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
    if (event->key() != Qt::Key_Escape) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // An in-place editor (someone listens) takes its Esc: it ends the cell's editing, not the
    // dialog around it.
    const bool inPlace = isSignalConnected(QMetaMethod::fromSignal(&ComboBox::escKeyPressed));
    emit escKeyPressed();
    QComboBox::keyPressEvent(event);
    if (inPlace) event->accept();
}
