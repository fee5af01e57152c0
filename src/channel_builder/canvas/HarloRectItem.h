#pragma once

#include <QBrush>
#include <QGraphicsObject>
#include <QPen>
#include <QRectF>

namespace harlo {

// A plain rectangle item with public rect, brush and pen: the grid cells, and the base of the
// component items.
class QGRAPHICSRECTITEM : public QGraphicsObject {
    Q_OBJECT

public:
    explicit QGRAPHICSRECTITEM(QGraphicsItem* parent = nullptr) : QGraphicsObject(parent) {}
    ~QGRAPHICSRECTITEM() override;

    // Changes rect with the geometry notice that a direct write of the field skips.
    void setRect(const QRectF& r) {
        prepareGeometryChange();
        rect = r;
    }

    QRectF boundingRect() const override { return rect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QRectF rect;
    QBrush brush;
    QPen pen;
};

}  // namespace harlo
