#pragma once

#include <QGraphicsObject>
#include <QRectF>

namespace harlo {

// A rectangle-shaped graphics object, the base of the channel builder's canvas items.
class QGRAPHICSRECTITEM : public QGraphicsObject {
    Q_OBJECT
public:
    QGRAPHICSRECTITEM() = default;

    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    const QRectF& rect() const { return rect_; }
    void setRect(const QRectF& rect);

private:
    QRectF rect_;
};

}  // namespace harlo
