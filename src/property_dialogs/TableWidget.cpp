/*
 * Sizes a coding table and saves it through the property dialog that owns it when the keyboard
 * focus leaves.
 */
#include "property_dialogs/TableWidget.h"

#include "property_dialogs/PropertyDialog.h"

TableWidget::TableWidget(int rows, int columns, QWidget* parent) : harlo::CpTableWidget(parent) {
    setRowCount(rows);
    setColumnCount(columns);
}

TableWidget::~TableWidget() = default;

void TableWidget::focusOutEvent(QFocusEvent* event) {
    // A table placed outside a property dialog gets null here and skips the save; the base class
    // still handles the event.
    if (PropertyDialog* dialog = OwningPropertyDialog(this))
        PropertyDialog::saveWidgetValue(dialog, this);
    harlo::CpTableWidget::focusOutEvent(event);
}
