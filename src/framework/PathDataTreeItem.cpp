#include "framework/PathDataTreeItem.h"

#include "framework/TreeDataAccessorLegacyDom.h"

#include <QDomElement>
#include <QStringList>

namespace harlo {
namespace {

const QString kName = QStringLiteral("name");

}  // namespace

QString PathDataTreeItem::DisplayName() const { return Node().toElement().tagName(); }

QString PathDataTreeItem::Name() const { return Node().toElement().tagName(); }

QVariant PathDataTreeItem::Value(int) const { return Node().toElement().attribute(kName); }

QVariant PathDataTreeItem::RawValue(int column) const { return Value(column); }

QVariant PathDataTreeItem::ValueList(int) const { return QVariant(); }

void PathDataTreeItem::SetValue(const QVariant&, int) {}

QVariant PathDataTreeItem::UserProfile(int) const {
    bool ok = false;
    const int level = Node().toElement().attribute(QStringLiteral("user_profile")).toInt(&ok);
    return ok ? level : 0;
}

bool PathDataTreeItem::IsEditable() const { return false; }

QVariant PathDataTreeItem::SelectedModel(int column) const {
    const QDomNode parent = Node().parentNode();
    if (!parent.isElement()) return QVariant();
    // Only a selection beside this element: one further down belongs to another component.
    const QDomElement selection = parent.firstChildElement(QStringLiteral("model_selection"));
    if (selection.isNull()) return QVariant();
    return TreeDataAccessorLegacyDom::ReadNodeColumnValue(selection, column, true);
}

QString PathDataTreeItem::DisplayPath() const {
    QStringList parts;
    for (QDomElement e = Node().toElement(); !e.isNull(); e = e.parentNode().toElement()) {
        const QString tag = e.tagName();
        parts.prepend(e.hasAttribute(kName)
                          ? QStringLiteral("%1{%2}").arg(tag, e.attribute(kName))
                          : tag);
        const QString shared = e.attribute(QStringLiteral("component_list"));
        if (!shared.isEmpty()) parts.prepend(QStringLiteral("component_list{%1}").arg(shared));
    }
    // The document element's part says nothing when there is more below it.
    if (parts.size() > 1) parts.removeFirst();
    return parts.join(QLatin1Char('/'));
}

bool PathDataTreeItem::IsActiveModel(int column) const {
    const QDomElement element = Node().toElement();
    if (element.tagName() != QLatin1String("model")) return false;
    const QVariant selected = SelectedModel(column);
    return selected.isValid() && element.attribute(kName) == selected.toString();
}

void PathDataTreeItem::SetColumnAttribute(const QString&, const QString&, int) {}

}  // namespace harlo
