/*
 * Draws a stored polygon and replaces it on request, announcing the change first.
 */
#include "link_model/QGraphicsPolygonItem.h"

#include <QPainter>

namespace harlo {

void QGRAPHICSPOLYGONITEM::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->drawPolygon(polygon_, Qt::OddEvenFill);
}

void QGRAPHICSPOLYGONITEM::setPolygon(const QPolygonF& polygon) {
    // Has to precede the assignment, while boundingRect() still returns the old area.
    prepareGeometryChange();
    polygon_ = polygon;
}

}  // namespace harlo
