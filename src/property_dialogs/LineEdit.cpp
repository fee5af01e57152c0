/*
 * A line edit that hands typed text to its owning property dialog on Enter or focus loss, and
 * opens parameter help on F1 through the element bound to the widget.
 */
#include "property_dialogs/LineEdit.h"

#include "property_dialogs/DomElementMetaType.h"

#include "framework/Configuration.h"
#include "framework/RunPreparation.h"
#include "property_dialogs/GuiIdCompNamePair.h"
#include "property_dialogs/ParamHelp.h"
#include "property_dialogs/PropertyDialog.h"

#include <QDomElement>
#include <QKeyEvent>

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent) {}

LineEdit::~LineEdit() = default;

void ShowHelpForBoundElement(const QObject* widget) {
    const QVariant node = widget->property("DomNode");
    QDomElement element;
    if (node.canConvert<QDomElement>()) {
        element = node.value<QDomElement>();
    } else if (const harlo::gui_id_comp_name_pair pair = harlo::BindingOf(widget); pair.isBound()) {
        // Most editors are bound by gui index and component: their parameter names the topic.
        element = Configuration::instance()->FindParamNode(pair.gui_id, pair.comp_name).toElement();
    }
    if (element.isNull()) return;
    const QString name = element.attribute(QStringLiteral("name"));
    if (!name.isEmpty()) showParamHelp(name);
}

void LineEdit::commitLineEdit() {
    // Only a typed change commits; code that sets the text writes through
    // notifyOwningPropertyDialog instead.
    if (!isModified()) return;
    // Cleared before the calls below, so a focus loss during them or after Enter does not commit
    // the same text twice.
    setModified(false);
    harlo::askRegisterVariables(text(), this);
    // Outside a property dialog nothing is saved, though the variables in the text are still
    // offered for registration.
    if (PropertyDialog* dialog = OwningPropertyDialog(this)) {
        dialog->setModified(true);
        PropertyDialog::saveWidgetValue(dialog, this);
    }
}

void LineEdit::focusOutEvent(QFocusEvent* event) {
    // Runs before the base handler, which can emit editingFinished; slots on that signal then find
    // the value already committed. keyPressEvent keeps the same order for Enter.
    commitLineEdit();
    QLineEdit::focusOutEvent(event);
}

void LineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) ShowHelpForBoundElement(this);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) commitLineEdit();
    QLineEdit::keyPressEvent(event);
}
