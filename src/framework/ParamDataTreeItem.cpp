/*
 * Presents a parameter element of the DOM as a tree item, passing reads and writes of column
 * values to TreeDataAccessorLegacyDom. Value, RawValue and SetValue all pass on UsesUseAttribute,
 * so a subclass that overrides it switches the three together and they keep addressing the same
 * attribute.
 */
#include "framework/ParamDataTreeItem.h"

#include "framework/TreeDataAccessorLegacyDom.h"

#include <QDomElement>

namespace harlo {

QString ParamDataTreeItem::DisplayName() const {
    const QDomElement element = Node().toElement();
    const QString display = element.attribute(QStringLiteral("display"));
    // A missing attribute reads as an empty string, so absent and empty "display" both fall back
    // to the name.
    return display.isEmpty() ? element.attribute(QStringLiteral("name")) : display;
}

QString ParamDataTreeItem::Name() const {
    return Node().toElement().attribute(QStringLiteral("name"));
}

QVariant ParamDataTreeItem::Value(int column) const {
    return TreeDataAccessorLegacyDom::ReadNodeColumnValue(Node(), column, UsesUseAttribute());
}

QVariant ParamDataTreeItem::RawValue(int column) const {
    return TreeDataAccessorLegacyDom::ReadNodeOwnColumnValue(Node(), column, UsesUseAttribute());
}

QVariant ParamDataTreeItem::ValueList(int) const {
    return TreeDataAccessorLegacyDom::NodeValueList(Node());
}

void ParamDataTreeItem::SetValue(const QVariant& value, int column) {
    TreeDataAccessorLegacyDom::setNodeValue(Node(), value.toString(), column, UsesUseAttribute());
}

QVariant ParamDataTreeItem::UserProfile(int) const {
    bool ok = false;
    const int level = TreeDataAccessorLegacyDom::NodeUserProfile(Node()).toInt(&ok);
    // An invalid QVariant keeps "no readable level" distinct from level 0.
    return ok ? QVariant(level) : QVariant();
}

bool ParamDataTreeItem::IsEditable() const {
    return true;
}

QVariant ParamDataTreeItem::SelectedModel(int) const {
    return QVariant();
}

// A parameter answers with its parent's path, without its own name; only an item without a parent
// uses its display name.
QString ParamDataTreeItem::DisplayPath() const {
    const IDataTreeItem* parent = Parent();
    return parent ? parent->DisplayPath() : DisplayName();
}

bool ParamDataTreeItem::IsActiveModel(int) const {
    return false;
}

void ParamDataTreeItem::SetColumnAttribute(const QString& attribute, const QString& value,
                                           int column) {
    TreeDataAccessorLegacyDom::setAttributeOnColumnValue(Node(), attribute, value, column);
}

}  // namespace harlo
