#pragma once

#include <QDomElement>
#include <QDomNode>
#include <QString>

// DOM helpers of parameter access that need no project.

// The value at the column, inherited from the nearest lower stored column; use picks `use`.
QString GetNodeColumnValue(const QDomNode& node, int column, bool use);
// The direct `column` child whose `no` equals the column; null when none.
QDomElement FindColumnByNumber(const QDomNode& node, int column);
// That column of the first direct `param` child of the name that has one; creates nothing.
QDomElement FindColumnElement(const QDomNode& parent, const QString& name, int column);
// The nearest enclosing `component`, starting with the parent.
QDomNode FindOwningComponent(const QDomNode& node);
// At least one "%" and an even number of them.
bool ContainsVariableReference(const QString& text);
