#include "framework/XmlHelpers.h"

#include <QDomDocument>
#include <QDomElement>

namespace harlo {

QString DomNodeToString(const QDomNode& node) {
    QDomDocument doc;
    doc.appendChild(doc.importNode(node, true));
    return doc.toString(1);
}

int guiIndexOf(const QDomNode& node) {
    const QDomElement element = node.toElement();
    if (!element.hasAttribute(QStringLiteral("gui_index"))) return -1;
    return element.attribute(QStringLiteral("gui_index")).toInt();
}

}  // namespace harlo
