#pragma once

#include "framework/ModelRecord.h"
#include "framework/ParamRecord.h"
#include "link_model/QGraphicsPolygonItem.h"

#include <QColor>
#include <QDomNode>
#include <QHash>
#include <QMap>

#include <memory>

class Connection;
class QGraphicsSceneMouseEvent;
class QGraphicsTextItem;

// One node of the link topology diagram: a component of the project with its parameter,
// model and composite-model records. Parameter and model records are owned; a composite
// model may be listed by several components and is shared.
class Component : public harlo::QGRAPHICSPOLYGONITEM {
    Q_OBJECT
public:
    static constexpr int kItemType = QGraphicsItem::UserType + 15;

    Component(const QString& name, const QString& type, const QString& previous,
              const QString& next, const QString& toolScope);
    ~Component() override;

    // What the diagram shows inside the shape of the component named `name`; its property
    // dialog is titled after it, so that one channel has one name on screen.
    static QString Caption(const QString& name);

    int type() const override { return kItemType; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QString name() const { return name_; }
    QString typeName() const { return type_; }
    QStringList previous() const { return previous_; }
    void setPrevious(const QString& previous);
    QString next() const { return next_; }
    void setNext(const QString& next) { next_ = next; }
    QString label() const { return label_; }
    void setLabel(const QString& label) { label_ = label; }
    void setLabelText(const QString& text);
    QString labelText() const;
    QStringList toolScope() const { return toolScope_; }
    void setToolScope(const QStringList& scope) { toolScope_ = scope; }
    int userProfile() const { return userProfile_; }
    void setUserProfile(int level) { userProfile_ = level; }
    QDomNode domNode() const { return domNode_; }
    void setDomNode(const QDomNode& node) { domNode_ = node; }
    int shapeKind() const { return shapeKind_; }
    QColor colour() const { return colour_; }

    QString selectedModel() const { return selectedModel_; }
    void setSelectedModel(const QString& model) { selectedModel_ = model; }
    QMap<int, QString> modelSelection() const { return modelSelection_; }
    void setModelSelection(int column, const QString& model) { modelSelection_[column] = model; }

    QHash<QString, ParamRecord*> params() const { return params_; }
    QHash<QString, ModelRecord*> models() const { return models_; }
    QHash<QString, std::shared_ptr<ModelRecord>> compositeModels() const { return composite_; }
    // Store under the name; a record stored there before is deleted (or released when shared).
    void insertParam(const QString& name, ParamRecord* record);
    void insertModel(const QString& name, ModelRecord* record);
    void insertCompositeModel(const QString& name, std::shared_ptr<ModelRecord> record);
    void deleteParams();
    void deleteModels();

    // The links that start or end here, in the order they were added; not owned.
    void addConnection(Connection* connection) { connections_.append(connection); }
    void removeConnection(Connection* connection) { connections_.removeOne(connection); }
    int connectionCount() const { return connections_.size(); }
    Connection* connectionAt(int i) const {
        return i >= 0 && i < connections_.size() ? connections_.at(i) : nullptr;
    }
    // Deletes every link of this component and takes each out of the `previous` and `next`
    // attributes of the components it joined.
    void removeConnections();

signals:
    void componentDoubleClicked(QString name, QGraphicsSceneMouseEvent* event);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void ChooseShape();

    QString label_;
    QString name_;
    QString type_;
    QStringList previous_;
    QString next_;
    QStringList toolScope_;
    int userProfile_ = 0;
    QGraphicsTextItem* labelItem_ = nullptr;
    QColor colour_;
    QHash<QString, ModelRecord*> models_;
    QMap<int, QString> modelSelection_;
    QHash<QString, std::shared_ptr<ModelRecord>> composite_;
    QHash<QString, ParamRecord*> params_;
    int shapeKind_ = 3;
    QPolygonF shape_;
    QDomNode domNode_;
    QString selectedModel_;
    QList<Connection*> connections_;
};

// Deletes one link and takes it out of its components' lists and `previous`/`next` attributes.
void deleteConnection(Connection* link);
