#pragma once

#include <QString>

// Writes to the open project's `environment` section; each emits
// Configuration::EnvironmentChanged only when it changed a value.
void setEnvironmentElementAttribute(const QString& element, const QString& attribute,
                                    const QString& value);
void setEnvironmentAttribute(const QString& attribute, const QString& value);

// Attributes of the open project's `environment` element and of its first child element of a
// given name; "" when the element or the attribute is missing.
QString environmentAttribute(const QString& attribute);
QString environmentElementAttribute(const QString& element, const QString& attribute);
