// Column rules of the data tree on single DOM nodes.
#include "framework/DomWalk.h"
#include "framework/TreeDataAccessorLegacyDom.h"

#include <QDomNamedNodeMap>

#include <stdexcept>

namespace harlo {
namespace {

const QLatin1String kColumn("column");
const QString kNo = QStringLiteral("no");
const QString kUse = QStringLiteral("use");
const QString kValue = QStringLiteral("value");

const QString& ValueAttribute(bool use) {
    return use ? kUse : kValue;
}

// `no` of a column element as an integer; 0 when it is not one.
int ColumnNumber(const QDomElement& column) {
    return column.attribute(kNo).toInt();
}

// Returns the first column element with this number, or a null element when there is none. The
// callback returns false to end the search at the first match.
QDomElement FindOwnColumn(const QDomNode& node, int column) {
    QDomElement found;
    ForEachElementBelow(node, kColumn, [&](const QDomElement& e) {
        if (ColumnNumber(e) != column) return true;
        found = e;
        return false;
    });
    return found;
}

}  // namespace

// A column without an element of its own inherits from the nearest lower one. With columns 1, 3
// and 5, asking for 4 gives the value of 3, and asking for 0 gives a null string.
QString TreeDataAccessorLegacyDom::ReadNodeColumnValue(const QDomNode& node, int column, bool use) {
    if (!node.isElement()) return QString();
    const QString& attribute = ValueAttribute(use);
    QString answer;
    bool exact = false;
    int below = 0;
    bool haveBelow = false;
    ForEachElementBelow(node, kColumn, [&](const QDomElement& e) {
        QDomElement element = e;  // attributeNode is not const
        const QDomAttr no = element.attributeNode(kNo);
        // Without this test a column element lacking its number would count as 0 and could become
        // the fallback.
        if (no.isNull()) return true;
        const int number = no.value().toInt();
        // An exact match replaces any fallback seen so far, and among equal numbers the first wins
        // here. If it lacks the attribute the answer is empty; the lower column is not used
        // instead.
        if (number == column) {
            answer = e.attribute(attribute);
            exact = true;
            return false;
        }
        // ">=" so that of several elements with one number the last one wins.
        if (number < column && (!haveBelow || number >= below)) {
            below = number;
            haveBelow = true;
            answer = e.attribute(attribute);
        }
        return true;
    });
    return exact || haveBelow ? answer : QString();
}

// Unlike ReadNodeColumnValue this never inherits: with columns 1 and 3, asking for 2 gives a null
// string.
QString TreeDataAccessorLegacyDom::ReadNodeOwnColumnValue(const QDomNode& node, int column,
                                                          bool use) {
    if (!node.isElement()) return QString();
    const QDomElement own = FindOwnColumn(node, column);
    return own.isNull() ? QString() : own.attribute(ValueAttribute(use));
}

// The column is checked before anything is touched, so a throw leaves the DOM as it was. An
// existing column element is changed in place; otherwise a new one is made, and the lower column
// whose value was inherited until then stays unchanged.
void TreeDataAccessorLegacyDom::setNodeValue(QDomNode node, const QString& value, int column,
                                             bool use) {
    if (column <= 0) {
        throw std::invalid_argument(
            "TreeDataAccessorLegacyDom::setNodeValue invalid argument column number.");
    }
    if (!node.isElement()) return;
    const QString& attribute = ValueAttribute(use);
    QDomElement own = FindOwnColumn(node, column);
    if (!own.isNull()) {
        own.setAttribute(attribute, value);
        return;
    }
    QDomElement created = node.ownerDocument().createElement(kColumn);
    created.setAttribute(kNo, QString::number(column));
    created.setAttribute(attribute, value);
    // Columns stay in ascending order among the node's children.
    QDomElement before;
    for (QDomElement e = node.firstChildElement(kColumn); !e.isNull();
         e = e.nextSiblingElement(kColumn)) {
        // Column 1 goes before the first column element whatever its number. Others go before the
        // first larger one: among 1, 2 and 5, a new 3 lands before 5, while a new 6 finds none and
        // is appended.
        if (column == 1 || ColumnNumber(e) > column) {
            before = e;
            break;
        }
    }
    if (!before.isNull()) {
        node.insertBefore(created, before);
    } else if (column == 1) {
        node.insertBefore(created, QDomNode());  // a null reference makes it the first child
    } else {
        node.appendChild(created);
    }
}

void TreeDataAccessorLegacyDom::setAttributeOnColumnValue(QDomNode node, const QString& attribute,
                                                          const QString& value, int column) {
    if (column <= 0) {
        throw std::invalid_argument(
            "TreeDataAccessorLegacyDom::setAttributeOnColumnValue invalid argument column "
            "number.");
    }
    QDomElement own = FindOwnColumn(node, column);
    // Never creates a column element: when the column has none of its own, the call changes
    // nothing and gives no sign of it. A value has to be set for that column first.
    if (!own.isNull()) own.setAttribute(attribute, value);
}

QString TreeDataAccessorLegacyDom::NodeUserProfile(const QDomNode& node) {
    if (!node.isElement()) return QString();
    return node.toElement().attribute(QStringLiteral("user_profile"));
}

QStringList TreeDataAccessorLegacyDom::NodeValueList(const QDomNode& node) {
    QStringList values;
    const QDomElement list = node.firstChildElement(QStringLiteral("value_list"));
    if (list.isNull()) return values;
    const QDomNamedNodeMap attributes = list.attributes();
    // The values are those of the attributes on value_list, whatever their names. QDomNamedNodeMap
    // promises no order, so callers cannot count on that of the document.
    for (int n = 0; n < attributes.count(); ++n) values << attributes.item(n).nodeValue();
    return values;
}

}  // namespace harlo
