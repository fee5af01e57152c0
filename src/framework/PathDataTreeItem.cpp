#include "framework/PathDataTreeItem.h"

#include "framework/TreeDataAccessorLegacyDom.h"
#include "framework/WholeWord.h"

#include <QDomElement>
#include <QStringList>

namespace harlo {
namespace {

const QString kName = QStringLiteral("name");
const QString kComponentList = QStringLiteral("component_list");

// Characters that the display path puts between its pieces.
bool HasPathDelimiter(const QString& word) {
    for (QChar c : word) {
        if (c == QLatin1Char('/') || c == QLatin1Char('{') || c == QLatin1Char('}')) return true;
    }
    return false;
}

}  // namespace

QString PathDataTreeItem::DisplayName() const {
    return Node().toElement().tagName();
}

QString PathDataTreeItem::Name() const {
    return Node().toElement().tagName();
}

QVariant PathDataTreeItem::Value(int) const {
    return Node().toElement().attribute(kName);
}

QVariant PathDataTreeItem::RawValue(int column) const {
    return Value(column);
}

QVariant PathDataTreeItem::ValueList(int) const {
    return QVariant();
}

void PathDataTreeItem::SetValue(const QVariant&, int) {}

QVariant PathDataTreeItem::UserProfile(int) const {
    bool ok = false;
    const int level = Node().toElement().attribute(QStringLiteral("user_profile")).toInt(&ok);
    return ok ? level : 0;
}

bool PathDataTreeItem::IsEditable() const {
    return false;
}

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
        parts.prepend(e.hasAttribute(kName) ? QStringLiteral("%1{%2}").arg(tag, e.attribute(kName))
                                            : tag);
        const QString shared = e.attribute(kComponentList);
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

// A word without "/", "{" or "}" cannot reach across the pieces of the path (tag names, names,
// component lists and the text "component_list"), and the delimiters around each piece are
// word boundaries, so the pieces can be searched one by one from the nearest element up.
bool PathDataTreeItem::DisplayPathHasWord(const QString& word) const {
    if (HasPathDelimiter(word)) return ContainsWholeWord(DisplayPath(), word);
    QDomElement e = Node().toElement();
    if (e.isNull()) return false;
    for (;;) {
        const QDomElement parent = e.parentNode().toElement();
        const QString shared = e.attribute(kComponentList);
        const bool isDocumentElement = parent.isNull();
        const bool onlyPart = isDocumentElement && e == Node() && shared.isEmpty();
        // The document element's first part is dropped unless it is the only one: its
        // component list when it has one, else its tag and name.
        if (!isDocumentElement || onlyPart || !shared.isEmpty()) {
            if (ContainsWholeWord(e.tagName(), word)) return true;
            if (e.hasAttribute(kName) && ContainsWholeWord(e.attribute(kName), word)) return true;
        }
        if (!isDocumentElement && !shared.isEmpty()) {
            if (ContainsWholeWord(kComponentList, word) || ContainsWholeWord(shared, word)) {
                return true;
            }
        }
        if (isDocumentElement) return false;
        e = parent;
    }
}

}  // namespace harlo
