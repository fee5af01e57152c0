/*
 * Finds the sections of a project's DOM tree by tag name, starting from the root element on each
 * call, and keeps no state between calls. The section getters share one root look-up and return
 * handles into the tree, so editing a returned element changes the document. Component look-ups
 * walk the topology sections, and neighbour lists are then read from a component's attributes.
 */
#include "framework/ProjectDocumentLayout.h"

#include "framework/DomWalk.h"

namespace harlo {
namespace layout {
namespace {

QDomElement RootChild(const QDomDocument& document, const QString& tag) {
    return document.documentElement().firstChildElement(tag);
}

// The conversion result is not reported, so a caller cannot tell a missing or malformed attribute
// from a written 0.
int RootNumber(const QDomDocument& document, const QString& attribute) {
    return document.documentElement().attribute(attribute).toInt();
}

}  // namespace

bool IsProjectDocument(const QDomDocument& document) {
    return document.documentElement().tagName() == kRoot;
}

bool IsLegacyEngineDocument(const QDomDocument& document) {
    return document.documentElement().tagName() == kLegacyRoot;
}

int ColumnCount(const QDomDocument& document) {
    return RootNumber(document, QStringLiteral("columns"));
}

int SplitCount(const QDomDocument& document) {
    return RootNumber(document, QStringLiteral("rows"));
}

QDomElement EnvironmentElement(const QDomDocument& document) {
    return RootChild(document, kEnvironment);
}

// No null check is needed between the two steps: a child look-up on a null element gives a null
// element again.
QDomElement LinuxTolvarElement(const QDomDocument& document) {
    return EnvironmentElement(document).firstChildElement(kLinuxTolvar);
}

QString EnvironmentAttribute(const QDomDocument& document, const QString& name) {
    return EnvironmentElement(document).attribute(name);
}

QDomElement SettingsGroupElement(const QDomDocument& document, const QString& group) {
    return RootChild(document, kSettings).firstChildElement(group);
}

QDomElement TopologyElement(const QDomDocument& document) {
    return RootChild(document, kTopology);
}

QDomElement VariablesElement(const QDomDocument& document) {
    return RootChild(document, kVariables);
}

std::vector<QDomElement> Components(const QDomDocument& document) {
    std::vector<QDomElement> components;
    const QDomElement root = document.documentElement();
    // A document may hold several topology siblings, while TopologyElement gives only the first.
    for (QDomElement topology = root.firstChildElement(kTopology); !topology.isNull();
         topology = topology.nextSiblingElement(kTopology)) {
        ForEachElementBelow(topology, QLatin1String("component"), [&](const QDomElement& e) {
            components.push_back(e);
            return true;
        });
    }
    return components;
}

// Where components share a name, the first in the list wins. Each call gathers the whole list
// anew.
QDomElement FindComponent(const QDomDocument& document, const QString& name) {
    for (const QDomElement& component : Components(document)) {
        if (component.attribute(QStringLiteral("name")) == name) return component;
    }
    return QDomElement();
}

QStringList Neighbours(const QDomElement& component, Side side) {
    const QString text = component.attribute(side == Side::Previous ? QStringLiteral("previous")
                                                                    : QStringLiteral("next"));
    QStringList names;
    // Empty parts are dropped and the rest are kept untrimmed: "3,-1,,5" gives "3" and "5".
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("-1")) names << part;
    }
    return names;
}

}  // namespace layout
}  // namespace harlo
