/*
 * Draws the links between components and works out where each one touches the two shapes.
 * updatePosition turns the components' positions, sizes and shape kinds into a line, and paint
 * derives the arrow head from that line. The arrow head is drawn at the line's p1, which is
 * normally the end component's side. Each link has a control point that is a separate scene item,
 * and the two hold pointers to each other that must be cleared when either is deleted.
 */
#include "link_model/Connection.h"

#include "link_model/Component.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPen>

#include <cmath>

// The circle is 10 by 10 with its origin at the top left, which is why updatePosition subtracts
// (5, 5) to centre it on an anchor.
ControlPoint::ControlPoint(Connection* connection)
    : QGraphicsEllipseItem(0, 0, 10, 10), connection_(connection) {
    setBrush(QBrush(Qt::black, Qt::SolidPattern));
}

// A scene being cleared deletes points and links in any order: each tells the other it is gone.
ControlPoint::~ControlPoint() {
    if (connection_) connection_->controlPoint_ = nullptr;
}

namespace {

// Accepts a null item and answers false, so a link with a missing end can still be tested.
bool IsType(const Component* item, const char* type) {
    return item && item->typeName() == QLatin1String(type);
}

QSize ShapeSize(const Component* item) {
    return item->polygon().boundingRect().toRect().size();
}

}  // namespace

Connection::Connection(Component* start, Component* end)
    : start_(start), end_(end), controlPoint_(new ControlPoint(this)) {
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    // The links that make the main path of every project are not for deleting.
    const bool corePath = (IsType(start, "TX") && IsType(end, "DATA_CHANNEL")) ||
                          (IsType(start, "DATA_CHANNEL") && IsType(end, "RX"));
    // This only stops the user from selecting the link; deleteConnection makes no such check.
    setFlag(ItemIsSelectable, !corePath);
    updatePosition();
    controlPoint_->hide();
    // paint replaces the pen's colour with `colour`, so a link is recoloured through this field
    // and not through its pen.
    colour = Qt::black;
    setPen(QPen(QBrush(Qt::black), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

Connection::~Connection() {
    // The control point is not a child item: a link deleted with its point still outside any
    // scene takes it along; one in a scene belongs to that scene.
    if (!controlPoint_) return;
    // A point left in a scene outlives the link, and without this its destructor would write into
    // freed memory.
    controlPoint_->connection_ = nullptr;
    if (!controlPoint_->scene()) delete controlPoint_;
}

void Connection::updatePosition() {
    // This pair runs the other way round: p1, where the arrow head is drawn, is at the RX, and the
    // control point sits at the PI_CDR.
    if (start_ && end_ && IsType(start_, "RX") && IsType(end_, "PI_CDR")) {
        const QSize s = ShapeSize(start_);
        const QSize e = ShapeSize(end_);
        const QPointF p1(start_->x(), start_->y() - s.height() / 2);
        const QPointF p2(end_->x() - e.width() / 2, end_->y() + e.height() / 2);
        setLine(QLineF(p1, p2));
        if (controlPoint_) controlPoint_->setPos(p2 - QPointF(5, 5));
        return;
    }
    QLineF current = line();
    QPointF a = current.p2();
    if (start_) {
        const QSize s = ShapeSize(start_);
        const qreal x = start_->x(), y = start_->y();
        const int w = s.width(), h = s.height();
        // Anchors follow the outlines in ShapeFor. A TX at (200, 300) measures 100 by 100, so its
        // link leaves from the tip at (200, 250). A missing component keeps that end of the line
        // where it was.
        switch (start_->shapeKind()) {
            case 0:
            case 4:
                a = QPointF(x, y - h / 2);
                break;
            case 1:
                a = QPointF(x - w / 2, y);
                break;
            case 2:
                a = QPointF(x + w / 2, y - h / 2);
                break;
            default:
                a = QPointF(x - w / 2, y + h / 2);
                break;
        }
    }
    QPointF c = current.p1();
    if (end_) {
        const QSize s = ShapeSize(end_);
        const qreal x = end_->x(), y = end_->y();
        const int w = s.width(), h = s.height();
        switch (end_->shapeKind()) {
            case 0:
                if (IsType(end_, "RX")) {
                    // From a triangle or a channel the link meets the RX at its left edge; from
                    // other kinds, or with no start, it meets the tip on the right.
                    const bool wideStart =
                        start_ && (start_->shapeKind() == 0 || start_->shapeKind() == 2);
                    c = wideStart ? QPointF(x - w, y - h / 2) : QPointF(x, y - h / 2);
                } else {
                    c = QPointF(x - w / 2, y - h + 20);
                }
                break;
            case 1:
                c = QPointF(x - w / 2, y - h);
                break;
            case 4:
                c = QPointF(x - w, y - h / 2);
                break;
            default:
                // One formula serves two outlines because their origins differ: it gives the
                // middle of a channel's left edge, but the middle of the default square's top
                // edge. A channel at (500, 300) is 200 wide, so its anchor is (400, 250).
                c = QPointF(x - w / 2, y - h / 2);
                break;
        }
    }
    setLine(QLineF(c, a));
    if (controlPoint_) controlPoint_->setPos(a - QPointF(5, 5));
}

// Does nothing until the link itself is in a scene, because the point has to join that same scene.
void Connection::showControlPoint() {
    if (!controlPoint_ || !scene()) return;
    if (controlPoint_->scene() != scene()) scene()->addItem(controlPoint_);
    controlPoint_->show();
}

void Connection::removeControlPoint() {
    // removeItem hands ownership back to the caller, so from here the link's destructor deletes
    // the point unless it is shown again.
    if (controlPoint_ && controlPoint_->scene()) controlPoint_->scene()->removeItem(controlPoint_);
}

void Connection::setControlPointVisible(bool visible) {
    if (controlPoint_) controlPoint_->setVisible(visible);
}

QRectF Connection::boundingRect() const {
    // With the usual pen width of 2 the margin is (2 + 20) / 2 = 11 on each side, which covers the
    // arrow head's half-width of about 7.5. The rectangle is normalized because a line running
    // left or up gives a negative size.
    const qreal extra = (static_cast<int>(pen().widthF()) + 20) / 2.0;
    const QLineF l = line();
    return QRectF(l.p1(), QSizeF(l.p2().x() - l.p1().x(), l.p2().y() - l.p1().y()))
        .normalized()
        .adjusted(-extra, -extra, extra, extra);
}

QPainterPath Connection::shape() const {
    QPainterPath path = QGraphicsLineItem::shape();
    // Adds the head to the area used for clicks and collisions. It is filled in by paint, so it is
    // empty before the first drawing.
    path.addPolygon(arrowHead_);
    return path;
}

void Connection::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (start_ && end_ && start_->collidesWithItem(end_)) return;
    QPen linePen = pen();
    linePen.setColor(colour);
    painter->setPen(linePen);
    painter->setBrush(QBrush(colour, Qt::SolidPattern));

    const QLineF l = line();
    const double length = l.length();
    // acos covers only half a turn, so the sign of dy picks the other half; a line of zero length
    // uses 0 to avoid dividing by zero. For a line from (400, 250) to (200, 250) the angle is
    // about 3.14, which puts the two back corners about 13 left of p1 and 7.5 above and below it,
    // so the head points right.
    double angle = length > 0 ? std::acos(l.dx() / length) : 0.0;
    if (l.dy() >= 0) angle = 6.28 - angle;
    constexpr double kThird = 3.14 / 3;
    constexpr double kArrow = 15;
    const QPointF p1 = l.p1();
    const QPointF first =
        p1 + QPointF(std::sin(angle + kThird) * kArrow, std::cos(angle + kThird) * kArrow);
    const QPointF second = p1 + QPointF(std::sin(angle + 3.14 - kThird) * kArrow,
                                        std::cos(angle + 3.14 - kThird) * kArrow);
    arrowHead_ = QPolygonF({p1, first, second});
    painter->drawLine(l);
    painter->drawPolygon(arrowHead_);
    if (isSelected()) {
        painter->setPen(QPen(colour, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(l);
    }
}
