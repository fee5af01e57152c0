#include "property_dialogs/RadioButton.h"

#include "property_dialogs/LineEdit.h"
#include "property_dialogs/PropertyDialog.h"

#include <QKeyEvent>

RadioButton::RadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    // A slot of the toggle may refuse the choice and check another button; the refused click
    // then writes nothing.
    connect(this, &QRadioButton::clicked, this, [this] {
        if (isChecked()) applyChanges();
    });
}

RadioButton::~RadioButton() = default;

void RadioButton::applyChanges() {
    if (PropertyDialog* dialog = OwningPropertyDialog(this))
        PropertyDialog::saveWidgetValue(dialog, this);
}

bool RadioButton::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        if (OwningPropertyDialog(this)) ShowHelpForBoundElement(this);
        return true;
    }
    return QRadioButton::event(event);
}
