#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

// A component file holds one topology component under the root `HARLO_Component`.

// The word of the file suffix (the suffix is the word followed by "e"): "channel" for data and
// clock channels, "tx", "rx", else "component".
QString ComponentFileWord(const QString& type);

// The plain text of a component file for a project's `component` element (indentation 1).
QByteArray ComponentFileText(const QDomElement& component);

// The component a read component file holds when it is of the requested type; otherwise a null
// element and the reason in `error` ("Not an HARLO Component file" or "Component file doesn't
// have a component of type " and the type).
QDomElement ComponentFromFile(const QDomDocument& document, const QString& type, QString* error);
