/*
 * Converts between a project's component element and the text or document of a component file, and
 * picks the word for the file's suffix. It does no file access itself.
 */
#include "mainwindow/ComponentFile.h"

QString ComponentFileWord(const QString& type) {
    if (type == QLatin1String("DATA_CHANNEL") || type == QLatin1String("CLK_CHANNEL"))
        return QStringLiteral("channel");
    if (type == QLatin1String("TX")) return QStringLiteral("tx");
    if (type == QLatin1String("RX")) return QStringLiteral("rx");
    return QStringLiteral("component");
}

QByteArray ComponentFileText(const QDomElement& component) {
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("HARLO_Component"));
    document.appendChild(root);
    // importNode() makes a deep copy, so the component stays in the project.
    root.appendChild(document.importNode(component, true));
    return document.toString(1).toUtf8();
}

QDomElement ComponentFromFile(const QDomDocument& document, const QString& type, QString* error) {
    const QDomElement root = document.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("HARLO_Component")) {
        if (error) *error = QStringLiteral("Not an HARLO Component file");
        return {};
    }
    const QDomElement component = root.firstChildElement(QStringLiteral("component"));
    // A null result leaves `error` set if the caller passed one; on success `error` is untouched.
    if (component.isNull() || component.attribute(QStringLiteral("type")) != type) {
        if (error)
            *error = QStringLiteral("Component file doesn't have a component of type ") + type;
        return {};
    }
    // Still belongs to `document`, so it must be imported before use in a project.
    return component;
}
