#pragma once

#include <QDomElement>
#include <QDomNode>
#include <QLatin1String>

namespace harlo {

// Visits the elements with the given tag below a node (descendants, not the node itself) in
// document order, as elementsByTagName would list them, without building a node list.
// The visitor returns false to stop the walk.
template <typename Visitor>
void ForEachElementBelow(const QDomNode& node, QLatin1String tag, Visitor&& visit) {
    if (node.isNull()) return;
    QDomNode current = node.firstChild();
    while (!current.isNull()) {
        if (current.isElement() && current.nodeName() == tag) {
            if (!visit(current.toElement())) return;
        }
        if (current.hasChildNodes()) {
            current = current.firstChild();
            continue;
        }
        // Climb until a next sibling exists, stopping at the starting node.
        while (current.nextSibling().isNull()) {
            current = current.parentNode();
            if (current.isNull() || current == node) return;
        }
        current = current.nextSibling();
    }
}

// First element with the tag below the node in document order; null when there is none.
inline QDomElement FirstElementBelow(const QDomNode& node, QLatin1String tag) {
    QDomElement found;
    ForEachElementBelow(node, tag, [&found](const QDomElement& e) {
        found = e;
        return false;
    });
    return found;
}

}  // namespace harlo
