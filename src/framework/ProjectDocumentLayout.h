#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <vector>

namespace harlo {

// Where the sections of a project document lie and how its root attributes read. Look-ups on
// a document without the element in question give a null element or empty text.
namespace layout {

inline const QString kRoot = QStringLiteral("HARLO");
inline const QString kLegacyRoot = QStringLiteral("VELDRA");
inline const QString kEnvironment = QStringLiteral("environment");
inline const QString kLinuxTolvar = QStringLiteral("linux_tolvar");
inline const QString kSettings = QStringLiteral("settings");
inline const QString kTopology = QStringLiteral("topology");
inline const QString kComponent = QStringLiteral("component");
inline const QString kVariables = QStringLiteral("variables");
inline const QString kConverter = QStringLiteral("converter");

// Which neighbours of a component to read.
enum class Side { Previous, Next };

bool IsProjectDocument(const QDomDocument& document);
bool IsLegacyEngineDocument(const QDomDocument& document);

// Root attributes `columns` and `rows`; missing or non-numeric text reads as 0.
int ColumnCount(const QDomDocument& document);
int SplitCount(const QDomDocument& document);

// First child of the root named `environment`, and its `linux_tolvar` child.
QDomElement EnvironmentElement(const QDomDocument& document);
QDomElement LinuxTolvarElement(const QDomDocument& document);
// An attribute of `environment`; empty when it or the element is missing.
QString EnvironmentAttribute(const QDomDocument& document, const QString& name);

// A group element (`empirical`, `simulation`, `outputs`) of `settings`.
QDomElement SettingsGroupElement(const QDomDocument& document, const QString& group);

QDomElement TopologyElement(const QDomDocument& document);
QDomElement VariablesElement(const QDomDocument& document);

// The `component` elements of every topology, in document order.
std::vector<QDomElement> Components(const QDomDocument& document);
// The component with this `name`; null when there is none.
QDomElement FindComponent(const QDomDocument& document, const QString& name);
// Names in `previous` or `next`; "-1" stands for no neighbour.
QStringList Neighbours(const QDomElement& component, Side side);

}  // namespace layout
}  // namespace harlo
