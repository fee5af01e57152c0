/*
 * Registers the parameter address type with Qt's meta-type system and reads such an address back
 * from a widget's property.
 */
#include "property_dialogs/GuiIdCompNamePair.h"

#include <QObject>
#include <QVariant>

namespace harlo {

void RegisterGuiIdCompNamePair() {
    // The static local makes the registration run once, however often this is called.
    static const int id = qRegisterMetaType<gui_id_comp_name_pair>("harlo::gui_id_comp_name_pair");
    Q_UNUSED(id);
}

gui_id_comp_name_pair BindingOf(const QObject* widget) {
    if (!widget) return {};
    QVariant value = widget->property("DomNode");
    const int pairType = qMetaTypeId<gui_id_comp_name_pair>();
    if (value.userType() == pairType) return value.value<gui_id_comp_name_pair>();
    if (value.isValid() && value.convert(pairType)) return value.value<gui_id_comp_name_pair>();
    return {};
}

}  // namespace harlo
