#pragma once

#include <QString>

// Writes to the open project's `environment` section; each emits
// Configuration::EnvironmentChanged only when it changed a value.
void setEnvironmentElementAttribute(const QString& element, const QString& attribute,
                                    const QString& value);
void setEnvironmentAttribute(const QString& attribute, const QString& value);
