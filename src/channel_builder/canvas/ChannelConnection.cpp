/*
 * Draws the arrow between two components and keeps the coordinates and type of its Link element in
 * line with them. refreshFromEnds does the central work: it picks the sides to join, sets the
 * line, moves the control point and writes the link attributes. paint derives the arrow head from
 * that line and stores it, and shape adds it to the clickable area. The connection and its control
 * point refer to each other, and whichever is destroyed first clears the other's pointer.
 */
#include "channel_builder/canvas/ChannelConnection.h"

#include "channel_builder/ChannelGridDocument.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelComponent.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

// The arrow geometry keeps its historic constants rather than the exact pi.
constexpr double kPi = 3.14;
constexpr double kTwoPi = 6.28;
// A third of kPi, about 60 degrees, which makes the arrow head an equilateral triangle with sides
// of kArrowSize.
constexpr double kThird = 1.0466666666666666;
constexpr double kArrowSize = 15;

// Gives the item's rectangle in whole scene coordinates. QRect counts its last pixel as inside, so
// a box 30 wide at x 100 has right() 129 and its centre at x 114.
QRect Box(const ChannelComponent* item) {
    return item->rect.toRect().translated(item->pos().toPoint());
}

}  // namespace

CControlPoint::CControlPoint(ChannelConnection* connection) : connection_(connection) {
    setRect(0, 0, 10, 10);
    setBrush(QBrush(Qt::red, Qt::SolidPattern));
}

CControlPoint::~CControlPoint() {
    if (connection_) connection_->ForgetControlPoint();
}

// The link element is not set yet, so this first refresh computes geometry only. After
// setLinkElement another refreshFromEnds is needed to write the attributes. The constructor does
// not enter the connection in the lists of its ends.
ChannelConnection::ChannelConnection(ChannelComponent* start, ChannelComponent* end)
    : startItem_(start), endItem_(end), controlPoint_(new CControlPoint(this)), colour_(Qt::red) {
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setFlag(ItemIsSelectable, true);
    refreshFromEnds();
    controlPoint_->hide();
    setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

ChannelConnection::~ChannelConnection() {
    if (controlPoint_) {
        // Detaching first keeps the control point's destructor from calling back into this
        // half-destroyed connection.
        controlPoint_->Detach();
        delete controlPoint_;
    }
    // The dialog has no parent; it goes with the link it edits.
    if (dialog_) dialog_->deleteLater();
}

void ChannelConnection::setColor(const QColor& colour) {
    colour_ = colour;
    if (controlPoint_) controlPoint_->setBrush(QBrush(colour, Qt::SolidPattern));
    update();
}

void ChannelConnection::showControlPoint() {
    if (!controlPoint_) return;
    if (!linkElement_.attribute(QStringLiteral("port_mapping")).isEmpty())
        controlPoint_->setBrush(QBrush(colour_, Qt::SolidPattern));
    // The control point is a separate scene item, not a child of the arrow, so it has to be added
    // to the scene by itself.
    if (scene() && controlPoint_->scene() != scene()) scene()->addItem(controlPoint_);
    controlPoint_->setVisible(true);
}

void ChannelConnection::removeControlPoint() {
    // removeItem hands ownership back to the caller; the connection keeps the pointer and deletes
    // the point in its destructor.
    if (controlPoint_ && controlPoint_->scene()) controlPoint_->scene()->removeItem(controlPoint_);
}

void ChannelConnection::refreshFromEnds() {
    if (!startItem_ || !endItem_ || !controlPoint_) return;
    const QRect s = Box(startItem_);
    const QRect e = Box(endItem_);
    const QPair<int, int> sc = startItem_->cell();
    const QPair<int, int> ec = endItem_->cell();
    QPointF startAnchor;
    QPointF endAnchor;
    // The cells, not the pixel positions, decide which sides are joined. From (0,1) to (2,1) the
    // arrow leaves the bottom and enters the top; from column 3 to column 1 in another row it goes
    // from the left side to the right side. The last branch takes the rest, including a Sink in
    // another row whose column is lower than the start's.
    if (sc.first < ec.first && sc.second == ec.second) {
        startAnchor = QPointF(s.center().x(), s.bottom());
        endAnchor = QPointF(e.center().x(), e.top());
    } else if (sc.first > ec.first && sc.second == ec.second) {
        startAnchor = QPointF(s.center().x(), s.top());
        endAnchor = QPointF(e.center().x(), e.bottom());
    } else if (endItem_->componentType() != int(ComponentType::Sink) && ec.second < sc.second) {
        startAnchor = QPointF(s.left(), s.center().y());
        endAnchor = QPointF(e.right(), e.center().y());
    } else {
        startAnchor = QPointF(s.right(), s.center().y());
        endAnchor = QPointF(e.left(), e.center().y());
    }
    // The line runs backwards: p1 is the arrow tip at the end item and p2 lies at the start item.
    // paint relies on this order.
    setLine(QLineF(endAnchor, startAnchor));
    // Half the marker's size of 10, so that it is centred on the start anchor.
    controlPoint_->setPos(startAnchor - QPointF(5, 5));

    if (linkElement_.isNull()) return;
    const bool fromSource = startItem_->componentType() == int(ComponentType::Source);
    const bool toSink = endItem_->componentType() == int(ComponentType::Sink);
    // Terminals are written with fixed coordinates, 0,0 for a Source and -1,-1 for a Sink,
    // whatever their cell() says. A link from Source straight to Sink ends up with type "sink",
    // since that branch runs later.
    if (fromSource) {
        linkElement_.setAttribute(QStringLiteral("from_row"), QStringLiteral("0"));
        linkElement_.setAttribute(QStringLiteral("from_column"), QStringLiteral("0"));
        linkElement_.setAttribute(QStringLiteral("type"), QStringLiteral("src"));
    } else {
        linkElement_.setAttribute(QStringLiteral("from_row"), QString::number(sc.first));
        linkElement_.setAttribute(QStringLiteral("from_column"), QString::number(sc.second));
    }
    if (toSink) {
        linkElement_.setAttribute(QStringLiteral("to_row"), QStringLiteral("-1"));
        linkElement_.setAttribute(QStringLiteral("to_column"), QStringLiteral("-1"));
        linkElement_.setAttribute(QStringLiteral("type"), QStringLiteral("sink"));
    } else {
        linkElement_.setAttribute(QStringLiteral("to_row"), QString::number(ec.first));
        linkElement_.setAttribute(QStringLiteral("to_column"), QString::number(ec.second));
    }
    if (!fromSource && !toSink)
        linkElement_.setAttribute(QStringLiteral("type"), QStringLiteral("cascade"));
}

bool ChannelConnection::PrepareDialog() {
    ChannelBuilderScene* owner = startItem_ ? startItem_->builderScene() : nullptr;
    if (!owner && endItem_) owner = endItem_->builderScene();
    if (!owner || !owner->dialogMakers().connection) return false;
    if (!dialog_) {
        dialog_ = owner->dialogMakers().connection(this);
        if (!dialog_) return false;
        dialog_->setWindowTitle(QStringLiteral("Connection Properties"));
    }
    if (owner->dialogMakers().refreshConnection) owner->dialogMakers().refreshConnection(dialog_);
    return true;
}

// The mapping counts as shared when another connection ends at the same end item or starts at the
// same start item. With A to C and B to C both are shared; with A to B and B to C neither is. Both
// ends must therefore have their connections listed before this runs.
void ChannelConnection::assignDefaultPortMapping() {
    if (!startItem_ || !endItem_) return;
    bool shared = false;
    for (const ChannelConnection* other : endItem_->connections())
        if (other != this && other->endItem() == endItem_) shared = true;
    for (const ChannelConnection* other : startItem_->connections())
        if (other != this && other->startItem() == startItem_) shared = true;
    const cb_data::DefaultMapping mapping = cb_data::DefaultMappingFor(
        linkElement_, startItem_->element().toElement(), endItem_->element().toElement(), shared);
    if (!mapping.applies) return;
    linkElement_.setAttribute(QStringLiteral("port_mapping"), mapping.mapping);
    // Comes after the attribute is set, so the dialog is loaded with the new mapping.
    PrepareDialog();
    if (mapping.complete) setColor(Qt::darkGreen);
}

QRectF ChannelConnection::boundingRect() const {
    // With a pen width of 2 the margin is 11, enough for the arrow head, which spreads about 7.5
    // to either side of the line.
    const qreal extra = (pen().width() + 20) / 2.0;
    const QLineF l = line();
    // An arrow pointing right has p2 left of p1 and so a negative width; normalized() turns that
    // into a valid rectangle.
    return QRectF(l.p1(), QSizeF(l.p2().x() - l.p1().x(), l.p2().y() - l.p1().y()))
        .normalized()
        .adjusted(-extra, -extra, extra, extra);
}

QPainterPath ChannelConnection::shape() const {
    QPainterPath path = QGraphicsLineItem::shape();
    // The head comes from the last paint, so it is empty until the arrow has been drawn once.
    path.addPolygon(arrowHead_);
    return path;
}

void ChannelConnection::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!startItem_ || !endItem_) return;
    if (startItem_->collidesWithItem(endItem_, Qt::IntersectsItemShape)) return;
    const QLineF l = line();
    // A zero-length arrow has no direction; there is nothing to draw.
    if (l.length() <= 0) return;

    QPen linePen = pen();
    linePen.setColor(colour_);
    painter->setPen(linePen);
    painter->setBrush(QBrush(colour_, Qt::SolidPattern));

    // acos covers only half a turn, so the angle is mirrored when p2 is level with or below p1.
    // For a tip at (200,50) and a start at (100,50) the angle becomes about 3.14, and the two rear
    // corners land near (187,42.5) and (187,57.5).
    double angle = std::acos((l.p2().x() - l.p1().x()) / l.length());
    if (l.p2().y() - l.p1().y() >= 0) angle = kTwoPi - angle;
    const QPointF first = l.p1() + QPointF(std::sin(angle + kThird) * kArrowSize,
                                           std::cos(angle + kThird) * kArrowSize);
    const QPointF second = l.p1() + QPointF(std::sin(angle + kPi - kThird) * kArrowSize,
                                            std::cos(angle + kPi - kThird) * kArrowSize);
    arrowHead_ = QPolygonF() << l.p1() << first << second;
    painter->drawLine(l);
    painter->drawPolygon(arrowHead_, Qt::OddEvenFill);
    if (isSelected()) {
        painter->setPen(QPen(colour_, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(l);
    }
}

void ChannelConnection::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (PrepareDialog()) {
        dialog_->show();
        dialog_->raise();
        dialog_->activateWindow();
    }
    event->accept();
}

// The terminal's own end holds fixed values, so only the opposite end tells where the link leads.
QString LinkEndCoordinateText(const QDomElement& link, const QString& side) {
    if (side == QLatin1String("source"))
        return QStringLiteral("(%1,%2)").arg(link.attribute(QStringLiteral("to_row")),
                                             link.attribute(QStringLiteral("to_column")));
    if (side == QLatin1String("sink"))
        return QStringLiteral("(%1,%2)").arg(link.attribute(QStringLiteral("from_row")),
                                             link.attribute(QStringLiteral("from_column")));
    return {};
}
