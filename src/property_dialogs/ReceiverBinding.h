#pragma once

#include "framework/Configuration.h"
#include "framework/ParamHelpers.h"
#include "property_dialogs/GuiIdCompNamePair.h"
#include "property_dialogs/PropertyDialog.h"

#include <QComboBox>
#include <QDomElement>
#include <QSignalBlocker>
#include <QVariant>

// Small binding steps shared by the receiver and repeater tabs.
namespace harlo {
namespace rx {

inline void Bind(QObject* widget, int guiId, const QString& component, int type) {
    widget->setProperty("DomNode", QVariant::fromValue(gui_id_comp_name_pair(guiId, component)));
    widget->setProperty("Type", type);
}

// The value for the default column; an absent parameter reads as empty.
inline QString Read(int guiId, const QString& component) {
    return Configuration::instance()->GetParamValue(guiId, component);
}

// The first parameter with the index in the project, for settings shared across components
// (the main data channel's type, the repeaters' AMI model); null when there is none.
inline QDomNode FirstParam(int guiId) {
    const std::vector<QDomNode> nodes = Configuration::instance()->FindParamNodesByIndex(guiId);
    // The look-up lists the matches from the end of the document backwards.
    return nodes.empty() ? QDomNode() : nodes.back();
}
inline QString ReadFirst(int guiId) {
    Configuration* config = Configuration::instance();
    return GetNodeColumnValue(FirstParam(guiId), config->defaultColumn(), false);
}
// The component holding that first parameter, so a write reaches the same element.
inline QString FirstParamComponent(int guiId) {
    return FindOwningComponent(FirstParam(guiId)).toElement().attribute(QStringLiteral("name"));
}

// Writes the widget through the nearest dialog; without one nothing happens.
inline void WriteBack(QObject* widget) {
    if (PropertyDialog* dialog = OwningPropertyDialog(widget))
        PropertyDialog::saveWidgetValue(dialog, widget);
}

// Refills a type combo box from the parameter's value list with the removals the AGC and DFE
// type boxes share. Returns the item count.
inline int FillTypeCombo(QComboBox* combo, int guiId, const QString& component, bool controlLoops) {
    QStringList items = Configuration::instance()->ParamValueList(guiId, component);
    if (Configuration::instance()->clockingMethod() != QLatin1String("analytical")) {
        items.removeOne(QStringLiteral("other"));
        items.removeOne(QStringLiteral("none"));
    }
    if (!controlLoops) items.removeOne(QStringLiteral("Palvo"));
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    return items.size();
}

inline int FindFull(const QComboBox* combo, const QString& text) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

}  // namespace rx
}  // namespace harlo

namespace harlo {
namespace rx {

// Keeps a (re)load from marking the dialog modified when the project came out of it unchanged:
// the tabs write their widgets back while they fill them, mostly with the values just read.
class UnchangedLoadGuard {
public:
    explicit UnchangedLoadGuard(PropertyDialog* dialog)
        : dialog_(dialog),
          before_(Configuration::instance()->document()->toString()),
          wasModified_(dialog->isModified()) {}
    ~UnchangedLoadGuard() {
        if (dialog_->isModified() != wasModified_ &&
            Configuration::instance()->document()->toString() == before_)
            dialog_->setModified(wasModified_);
    }
    UnchangedLoadGuard(const UnchangedLoadGuard&) = delete;
    UnchangedLoadGuard& operator=(const UnchangedLoadGuard&) = delete;

private:
    PropertyDialog* dialog_;
    QString before_;
    bool wasModified_;
};

// Writes a value into the dialog's component unless the project holds it already.
inline void SetIfDifferent(const QString& value, int guiId, const QString& component) {
    Configuration* config = Configuration::instance();
    if (config->GetParamValue(guiId, component) != value)
        config->SetParamValue(value, guiId, component, -1);
}

}  // namespace rx
}  // namespace harlo
