/*
 * Draws the nodes of the link diagram, keeps links attached to them as they move, and removes
 * links from both the scene and the project XML. A component's type picks a shape kind at
 * construction, and painting, label placement and the links' end points all depend on that kind. A
 * move reaches itemChange, which makes the listed links recompute their lines. deleteConnection
 * reads both ends of a link, so links have to be deleted while their components still exist.
 */
#include "link_model/Component.h"

#include "framework/Configuration.h"
#include "link_model/Connection.h"
#include "link_model/GuiConfiguration.h"

#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>

namespace {

// `kind` is also read by Connection::updatePosition to choose attachment points, so an outline and
// its anchors there have to change together.
struct ShapeSpec {
    int kind;
    QColor colour;
    QVector<QPointF> points;
};

// Points are in item coordinates and repeat the first one at the end. The origin differs by shape:
// for TX and RX it is the bottom right corner of the bounding box, for a channel the middle of its
// bottom edge.
ShapeSpec ShapeFor(const QString& type) {
    if (type == QLatin1String("TX") || type == QLatin1String("RX"))
        return {0, QColor(220, 20, 60), {{-100, -100}, {-100, 0}, {0, -50}, {-100, -100}}};
    if (type == QLatin1String("DATA_CHANNEL") || type == QLatin1String("CLK_CHANNEL"))
        return {2,
                QColor(224, 102, 255),
                {{-100, -100}, {100, -100}, {100, 0}, {-100, 0}, {-100, -100}}};
    if (type == QLatin1String("BUF"))
        return {1, QColor(128, 128, 0), {{-100, -100}, {0, -100}, {-50, 0}, {-100, -100}}};
    if (type == QLatin1String("RRR"))
        return {4,
                QColor(220, 20, 60),
                {{-100, -100},
                 {-100, 0},
                 {-50, -40},
                 {-50, 0},
                 {0, -50},
                 {-50, -100},
                 {-50, -60},
                 {-100, -100}}};
    // Types not listed above get this square, whose origin is the middle of its right edge.
    return {3, QColor(255, 127, 0), {{-100, -50}, {0, -50}, {0, 50}, {-100, 50}, {-100, -50}}};
}

// A comma-separated name list without one name; "-1" once fewer than two names were listed.
QString WithoutEntry(const QString& list, const QString& name) {
    // "A,B" without "A" gives "B". A lone "A" gives "-1" whatever name is passed, and "A,A"
    // without "A" leaves nothing, which also gives "-1".
    QStringList entries = list.split(QLatin1Char(','));
    if (entries.size() < 2) return QStringLiteral("-1");
    entries.removeAll(name);
    return entries.isEmpty() ? QStringLiteral("-1") : entries.join(QLatin1Char(','));
}

// Rewrites the attribute in the project XML only; the values behind previous() and next() stay as
// they are. A component without an element is skipped.
void TakeOut(Component* item, const char* attribute, const QString& name) {
    QDomElement element = item->domNode().toElement();
    if (element.isNull()) return;
    const QString key = QLatin1String(attribute);
    element.setAttribute(key, WithoutEntry(element.attribute(key), name));
}

// Splitting an empty QString gives a list with one empty entry; this gives an empty list instead.
QStringList SplitOrEmpty(const QString& text, QChar separator) {
    return text.isEmpty() ? QStringList() : text.split(separator);
}

}  // namespace

Component::Component(const QString& name, const QString& type, const QString& previous,
                     const QString& next, const QString& toolScope)
    : name_(name),
      type_(type),
      previous_(SplitOrEmpty(previous, QLatin1Char(','))),
      next_(next),
      toolScope_(SplitOrEmpty(toolScope, QLatin1Char(':'))) {
    setObjectName(name);
    labelItem_ = new QGraphicsTextItem(this);
    labelItem_->setTextWidth(175);
    // ChooseShape positions the label, so the label item has to be created first.
    ChooseShape();
    // ItemSendsGeometryChanges makes Qt report moves to itemChange; without it the links would
    // stay behind when a component is dragged.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
}

Component::~Component() {
    // The registry never names a component that is gone.
    if (NamedMap<Component>* registry = GuiConfiguration::instance()->componentRegistry();
        registry && registry->value(name_) == this)
        registry->remove(name_);
    // These records are held by plain pointer and need deleting here; the composite ones are
    // released by their shared pointers.
    deleteParams();
    deleteModels();
}

void Component::ChooseShape() {
    const ShapeSpec spec = ShapeFor(type_);
    shapeKind_ = spec.kind;
    colour_ = spec.colour;
    shape_ = QPolygonF(spec.points);
    const QRect box = shape_.boundingRect().toRect();
    // The label goes below kinds 0, 2 and 4 and to the right of the others. A TX box starts at
    // (-100, -100) and is 100 by 100, so its label lands at (-90, 20); the default square's lands
    // at (10, 0).
    const bool below = shapeKind_ == 0 || shapeKind_ == 2 || shapeKind_ == 4;
    if (below)
        labelItem_->setPos(box.x() + (shapeKind_ == 2 ? 20 : 10), box.y() + box.height() + 20);
    else
        labelItem_->setPos(box.x() + box.width() + 10, box.y() + box.height() / 2);
    setPolygon(shape_);
}

void Component::setPrevious(const QString& previous) {
    previous_ = previous.split(QLatin1Char(','));
}

void Component::setLabelText(const QString& text) {
    labelItem_->setPlainText(text);
}

QString Component::labelText() const {
    return labelItem_->toPlainText();
}

void Component::insertParam(const QString& name, ParamRecord* record) {
    ParamRecord* old = params_.value(name, nullptr);
    // Storing the same pointer again must not delete it, or the map would keep a dangling record.
    // insertModel follows the same rule.
    if (old != record) delete old;
    params_.insert(name, record);
}

void Component::insertModel(const QString& name, ModelRecord* record) {
    ModelRecord* old = models_.value(name, nullptr);
    if (old != record) delete old;
    models_.insert(name, record);
}

void Component::insertCompositeModel(const QString& name, std::shared_ptr<ModelRecord> record) {
    composite_.insert(name, std::move(record));
}

void Component::deleteParams() {
    qDeleteAll(params_);
    params_.clear();
}

void Component::deleteModels() {
    qDeleteAll(models_);
    models_.clear();
}

// Goes by the component's name, not its type, so a DATA_CHANNEL2 is told apart from a
// DATA_CHANNEL. Names without a special case are shown as they are.
QString Component::Caption(const QString& name) {
    if (name == QLatin1String("RRR")) return QStringLiteral("Repeater");
    if (name == QLatin1String("DATA_CHANNEL") && Configuration::instance()->hasIndexedDataChannel())
        return QStringLiteral("PRE_CHANNEL");
    if (name == QLatin1String("DATA_CHANNEL2")) return QStringLiteral("POST_CHANNEL");
    return name;
}

void Component::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QFont labelFont;
    labelFont.setWeight(75);
    labelItem_->setFont(labelFont);
    labelItem_->setDefaultTextColor(Qt::red);

    const QPolygon rounded = shape_.toPolygon();
    // The repeater has 7 corners and a channel or square has 4, so their repeated closing point is
    // left out; drawPolygon closes the outline itself. The shadow is drawn first so that the shape
    // covers all but its offset edge.
    const int shadowPoints = shapeKind_ == 4 ? 7 : 4;
    QPolygonF shadow;
    for (int i = 0; i < shadowPoints && i < rounded.size(); ++i)
        shadow << QPointF(rounded[i] + QPoint(3, 3));
    painter->setBrush(QBrush(Qt::gray, Qt::SolidPattern));
    painter->drawPolygon(shadow);

    QLinearGradient gradient;
    // In this mode coordinates run from 0 to 1 across the shape, so the default gradient goes from
    // white at the top left to the full colour at 40 percent of the diagonal, whatever the size.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(0.4, colour_);
    gradient.setColorAt(1, colour_);
    painter->setBrush(gradient);
    painter->setPen(QPen(Qt::black, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawPolygon(shape_);
    if (isSelected()) {
        painter->setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawPolygon(shape_);
    }

    const QString caption = Caption(name_);
    QFont captionFont;
    captionFont.setPointSize(10);
    captionFont.setBold(true);
    painter->setFont(captionFont);
    painter->setPen(Qt::black);
    painter->drawText(shape_.boundingRect(), Qt::AlignCenter | Qt::TextWordWrap, caption);
}

void Component::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The event lives only while Qt delivers it, so receivers need a direct connection and must
    // not keep the pointer.
    emit componentDoubleClicked(name_, event);
    event->accept();
}

void deleteConnection(Connection* link) {
    // This has to come before the delete: ~Connection deletes its control point only when the
    // point is in no scene.
    link->removeControlPoint();
    Component* start = link->startComponent();
    Component* end = link->endComponent();
    if (start) start->removeConnection(link);
    if (end && end != start) end->removeConnection(link);
    if (start && end) {
        TakeOut(end, "previous", start->name());
        // A link drawn from a clock recovery unit went into its `previous` list, not its
        // `next` list: take it out of the list it was written to.
        if (start->typeName() == QLatin1String("PI_CDR"))
            TakeOut(start, "previous", end->name());
        else
            TakeOut(start, "next", end->name());
    }
    if (link->scene()) link->scene()->removeItem(link);
    delete link;
}

void Component::removeConnections() {
    // Works on a copy because deleteConnection removes each link from `connections_` during the
    // loop.
    const QList<Connection*> links = connections_;
    for (Connection* link : links) deleteConnection(link);
}

// Reacts to the notice sent after the move, when x() and y(), which updatePosition reads, already
// hold the new position.
QVariant Component::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Links follow the applied position; every drag step and setPos comes through here.
    if (change == ItemPositionHasChanged) {
        for (Connection* link : qAsConst(connections_)) link->updatePosition();
    }
    return value;
}
