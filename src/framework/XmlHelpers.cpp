/*
 * Serialises a DOM node, reads its GUI index and compares two subtrees recursively, leaving the
 * nodes passed in unmodified.
 */
#include "framework/XmlHelpers.h"

#include <QDomDocument>
#include <QDomElement>

namespace harlo {

QString DomNodeToString(const QDomNode& node) {
    QDomDocument doc;
    // The deep copy keeps the caller's tree intact; appending the node itself would take it away
    // from its parent.
    doc.appendChild(doc.importNode(node, true));
    return doc.toString(1);
}

int guiIndexOf(const QDomNode& node) {
    const QDomElement element = node.toElement();
    if (!element.hasAttribute(QStringLiteral("gui_index"))) return -1;
    return element.attribute(QStringLiteral("gui_index")).toInt();
}

bool SameXmlContent(const QDomNode& a, const QDomNode& b) {
    if (a.nodeType() != b.nodeType() || a.nodeName() != b.nodeName() ||
        a.nodeValue() != b.nodeValue())
        return false;
    const QDomNamedNodeMap first = a.attributes();
    const QDomNamedNodeMap second = b.attributes();
    if (first.count() != second.count()) return false;
    // With equal counts and names unique within an element, looking up the first node's attributes
    // in the second is enough.
    for (int i = 0; i < first.count(); ++i) {
        const QDomNode attribute = first.item(i);
        const QDomNode other = second.namedItem(attribute.nodeName());
        if (other.isNull() || other.nodeValue() != attribute.nodeValue()) return false;
    }
    QDomNode x = a.firstChild();
    QDomNode y = b.firstChild();
    for (; !x.isNull() && !y.isNull(); x = x.nextSibling(), y = y.nextSibling())
        if (!SameXmlContent(x, y)) return false;
    // Both child lists must run out together; a child left over on either side is a difference.
    return x.isNull() && y.isNull();
}

}  // namespace harlo
