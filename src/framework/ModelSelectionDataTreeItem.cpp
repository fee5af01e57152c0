/*
 * Offers the names of the model elements beside the selection element as its choices, read from
 * the DOM anew on every call.
 */
#include "framework/ModelSelectionDataTreeItem.h"

#include <QDomElement>
#include <QStringList>

namespace harlo {

QString ModelSelectionDataTreeItem::DisplayName() const {
    return QStringLiteral("Selected Model");
}

QVariant ModelSelectionDataTreeItem::ValueList(int) const {
    QStringList names;
    const QString model = QStringLiteral("model");
    const QDomNode parent = Node().parentNode();
    for (QDomElement e = parent.firstChildElement(model); !e.isNull();
         e = e.nextSiblingElement(model)) {
        names << e.attribute(QStringLiteral("name"));
    }
    // With no model there, the result is an invalid QVariant rather than an empty list.
    return names.isEmpty() ? QVariant() : QVariant(names);
}

QVariant ModelSelectionDataTreeItem::UserProfile(int) const {
    return 0;
}

}  // namespace harlo
