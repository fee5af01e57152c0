/*
 * Paints a stored rectangle that is also the item's bounding box, so the scene is told before it
 * changes.
 */
#include "link_editors/QGraphicsRectItem.h"

#include <QPainter>

namespace harlo {

void QGRAPHICSRECTITEM::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->drawRect(rect_);
}

void QGRAPHICSRECTITEM::setRect(const QRectF& rect) {
    if (rect == rect_) return;
    prepareGeometryChange();
    rect_ = rect;
    update();
}

}  // namespace harlo
