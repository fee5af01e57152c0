#pragma once

#include "channel_builder/canvas/ComponentKinds.h"
#include "channel_builder/canvas/HarloRectItem.h"
#include "framework/LoggableObject.h"

#include <QDialog>
#include <QDomNode>
#include <QList>
#include <QPair>
#include <QPointer>

class QGraphicsPixmapItem;
class ChannelBuilderScene;
class ChannelConnection;

// One component of the channel on the grid, also used for the Source and the Sink. Holds a
// handle on its element of the channel document and writes every accepted move into it.
class ChannelComponent : public harlo::QGRAPHICSRECTITEM, public harlo::LoggableObject {
    Q_OBJECT

public:
    enum { Type = QGraphicsItem::UserType + 15 };
    using Cell = QPair<int, int>;

    ChannelComponent(int size, bool withBadge, std::shared_ptr<harlo::Logger> logger,
                     QGraphicsScene* scene);
    ~ChannelComponent() override;

    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QDomNode element() const { return element_; }
    void setElement(const QDomNode& element) { element_ = element; }
    int componentType() const { return componentType_; }
    void setComponentType(int kind) { componentType_ = kind; }
    void setComponentType(ComponentType kind) { componentType_ = int(kind); }
    Cell cell() const { return cell_; }
    void setCell(Cell cell) { cell_ = cell; }
    ChannelBuilderScene* builderScene() const { return builderScene_; }
    int cellSize() const { return cellSize_; }
    QString iconPath() const { return iconPath_; }
    QString badgePath() const { return badgePath_; }
    QGraphicsPixmapItem* iconItem() const { return iconItem_; }
    QGraphicsPixmapItem* badgeItem() const { return badgeItem_; }
    QDialog* propertyDialog() const { return propertyDialog_; }
    bool remapAlertShown() const { return remapAlertShown_; }
    void setRemapAlertShown(bool shown) { remapAlertShown_ = shown; }

    QList<ChannelConnection*> connections() const { return connections_; }
    void addConnection(ChannelConnection* connection) { connections_.append(connection); }
    int incomingConnectionCount() const;
    int outgoingConnectionCount() const;

    void setIcon(const QString& path);
    void setModelPropertyIcon(const QString& path);
    void setCellSize(int size);
    void recentreInCell();

    // Takes the connection out of the list and its Link out of the document; does not delete it.
    void removeConnection(ChannelConnection* connection);
    // Deletes every connection of the item with its Link element; run before the item goes.
    void removeAllConnections();

signals:
    void sourceSinkDlgRequested(ComponentType type);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QPixmap IconPixmap() const;
    QPixmap BadgePixmap(int width, int height) const;
    void RefreshConnections();
    // A refused move: back to where the press found the item, then into its cell.
    void RevertMove(harlo::QGRAPHICSRECTITEM* targetCell);
    bool IsInSelectMode() const;

    ChannelBuilderScene* builderScene_;
    Cell cell_{0, 0};
    QString iconPath_;
    QString badgePath_;
    QGraphicsPixmapItem* iconItem_;
    QGraphicsPixmapItem* badgeItem_ = nullptr;
    int cellSize_;
    QList<ChannelConnection*> connections_;
    QDomNode element_;
    int componentType_ = 0;
    QPointer<QDialog> propertyDialog_;
    QPointF pressPosition_;
    bool remapAlertShown_ = false;
};
