#pragma once

#include <QDomNode>
#include <QString>

namespace harlo {

// The node and its subtree as a document of its own, indented by 1.
QString DomNodeToString(const QDomNode& node);
// The node's gui_index attribute: -1 when absent, 0 when not a number.
int guiIndexOf(const QDomNode& node);
// Whether two nodes hold the same content: names, values, attributes (in any order) and
// children (in order). The order a document's attributes are written in is no content.
bool SameXmlContent(const QDomNode& a, const QDomNode& b);

}  // namespace harlo
