/*
 * Passes reads and writes of the project's environment section on to the Configuration singleton,
 * so callers need not know how the document is laid out.
 */
#include "mainwindow/EnvironmentSetters.h"

#include "framework/Configuration.h"

void setEnvironmentElementAttribute(const QString& element, const QString& attribute,
                                    const QString& value) {
    Configuration::instance()->SetEnvironmentElementAttribute(element, attribute, value);
}

void setEnvironmentAttribute(const QString& attribute, const QString& value) {
    Configuration::instance()->SetEnvironmentAttribute(attribute, value);
}

QString environmentAttribute(const QString& attribute) {
    return Configuration::instance()->environmentAttribute(attribute);
}

QString environmentElementAttribute(const QString& element, const QString& attribute) {
    // A missing element comes back as a null QDomElement, whose own lookups stay null, so the
    // chain needs no checks and ends in "".
    return Configuration::instance()
        ->document()
        ->documentElement()
        .firstChildElement(QStringLiteral("environment"))
        .firstChildElement(element)
        .attribute(attribute);
}
