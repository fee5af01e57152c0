#pragma once

#include <QColor>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QPolygonF>

class Component;
class Connection;

// The disc marking a link's start point; a scene item of its own, not a child of the link.
class ControlPoint : public QGraphicsEllipseItem {
public:
    explicit ControlPoint(Connection* connection);
    ~ControlPoint() override;
    Connection* connection() const { return connection_; }

private:
    friend class Connection;
    Connection* connection_;
};

// A directed arrow between two components of the topology diagram. The line runs from the
// end point (p1, where the arrow head is drawn) to the start point (p2).
class Connection : public QGraphicsLineItem {
public:
    static constexpr int kItemType = QGraphicsItem::UserType + 4;

    Connection(Component* start, Component* end);
    ~Connection() override;

    int type() const override { return kItemType; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    Component* startComponent() const { return start_; }
    Component* endComponent() const { return end_; }
    ControlPoint* controlPoint() const { return controlPoint_; }

    void updatePosition();
    // The link must already be in a scene.
    void showControlPoint();
    void removeControlPoint();
    void setControlPointVisible(bool visible);

    QColor colour = Qt::black;

private:
    friend class ControlPoint;
    Component* start_;
    Component* end_;
    ControlPoint* controlPoint_;
    QPolygonF arrowHead_;
};
