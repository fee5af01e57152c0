#pragma once

#include <QMetaType>
#include <QString>

class QObject;

namespace harlo {

// The address of one parameter: its gui_index within a component and the component's name.
struct gui_id_comp_name_pair {
    int gui_id = 0;
    QString comp_name;

    gui_id_comp_name_pair() = default;
    gui_id_comp_name_pair(int id, const QString& name) : gui_id(id), comp_name(name) {}

    // An unbound pair writes nothing.
    bool isBound() const { return gui_id != 0 || !comp_name.isEmpty(); }
    bool operator==(const gui_id_comp_name_pair& other) const {
        return gui_id == other.gui_id && comp_name == other.comp_name;
    }
};

// Registers the pair under its full name, for QVariant and queued signals; idempotent.
void RegisterGuiIdCompNamePair();

// The `DomNode` property of a widget as a pair; another type is converted when it can be, else
// the result is unbound.
gui_id_comp_name_pair BindingOf(const QObject* widget);

}  // namespace harlo

Q_DECLARE_METATYPE(harlo::gui_id_comp_name_pair)
