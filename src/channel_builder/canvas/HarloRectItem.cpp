/*
 * Draws the rectangle from the item's own public pen, brush and rect, ignoring the style option
 * and widget.
 */
#include "channel_builder/canvas/HarloRectItem.h"

#include <QPainter>

namespace harlo {

QGRAPHICSRECTITEM::~QGRAPHICSRECTITEM() = default;

void QGRAPHICSRECTITEM::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setPen(pen);
    painter->setBrush(brush);
    painter->drawRect(rect);
}

}  // namespace harlo
