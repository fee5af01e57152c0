#pragma once

#include "framework/LoggableObject.h"
#include "framework/NamedMap.h"

#include <QDomDocument>
#include <QDomElement>
#include <QObject>

#include <functional>

#include <memory>

class Component;
class ModelRecord;
class ParamRecord;
class QGraphicsScene;

// Holder of the topology diagram's component model: reads the project's topology into
// Component items, decides their visibility and writes their salient summaries.
class GuiConfiguration : public QObject, public harlo::LoggableObject {
    Q_OBJECT
public:
    static GuiConfiguration* instance();

    bool readTopology(const QDomDocument& document);
    void readComponent(const QDomElement& element);
    void readCompositeModel(const QDomElement& element);
    void updateComponentVisibility(Component* item);
    void updateAllComponentVisibility();
    void salientDataSummary();
    void setScene(QGraphicsScene* scene) { scene_ = scene; }
    NamedMap<Component>* componentRegistry() const { return registry_.get(); }

    // Drops the registry (not its items, which belong to the scene), so a test starts
    // without a topology.
    void ClearRegistry() { registry_.reset(); }

private:
    GuiConfiguration() = default;

    void ReadParam(const QDomElement& param, bool integratorRule,
                   const std::function<void(const QString&, ParamRecord*)>& store);
    void FillVeldraSectionDefaults(const QDomElement& ami);
    QString Summary(Component* item, const QString& label, const QString& salient) const;

    std::unique_ptr<NamedMap<Component>> registry_;
    QGraphicsScene* scene_ = nullptr;
};
