#pragma once

#include <QGraphicsObject>
#include <QPolygonF>

namespace harlo {

// A polygon-shaped graphics object, so diagram items get signals as well as a shape.
class QGRAPHICSPOLYGONITEM : public QGraphicsObject {
    Q_OBJECT
public:
    QGRAPHICSPOLYGONITEM() = default;

    QRectF boundingRect() const override { return polygon_.boundingRect(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget) override;

    const QPolygonF& polygon() const { return polygon_; }
    void setPolygon(const QPolygonF& polygon);

private:
    QPolygonF polygon_;
};

}  // namespace harlo
