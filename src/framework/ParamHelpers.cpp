/*
 * Finds elements around a parameter by walking direct children or ancestors. A failed search
 * returns a null node, which callers must test for.
 */
#include "framework/ParamHelpers.h"

#include "framework/TreeDataAccessorLegacyDom.h"

QString GetNodeColumnValue(const QDomNode& node, int column, bool use) {
    return harlo::TreeDataAccessorLegacyDom::ReadNodeColumnValue(node, column, use);
}

QDomElement FindColumnByNumber(const QDomNode& node, int column) {
    for (QDomElement e = node.firstChildElement(QStringLiteral("column")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("column"))) {
        // A missing or non-numeric "no" converts to 0, so such an element answers to column 0.
        if (e.attribute(QStringLiteral("no")).toInt() == column) return e;
    }
    return {};
}

QDomElement FindColumnElement(const QDomNode& parent, const QString& name, int column) {
    if (parent.isNull()) return {};
    for (QDomElement param = parent.firstChildElement(QStringLiteral("param")); !param.isNull();
         param = param.nextSiblingElement(QStringLiteral("param"))) {
        if (param.attribute(QStringLiteral("name")) != name) continue;
        const QDomElement found = FindColumnByNumber(param, column);
        // A param of the right name that lacks the column does not end the search, since a later
        // one of that name may have it.
        if (!found.isNull()) return found;
    }
    return {};
}

QDomNode FindOwningComponent(const QDomNode& node) {
    for (QDomNode up = node.parentNode(); !up.isNull(); up = up.parentNode()) {
        if (up.isElement() && up.toElement().tagName() == QLatin1String("component")) return up;
    }
    return {};
}

bool ContainsVariableReference(const QString& text) {
    const int count = text.count(QLatin1Char('%'));
    // Only the count matters: "%a%" has two and passes, "50%" has one and does not.
    return count > 0 && count % 2 == 0;
}
