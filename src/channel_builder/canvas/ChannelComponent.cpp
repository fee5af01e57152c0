/*
 * Draws one component on the channel grid and handles its dragging, its dialogs and the removal of
 * its arrows. A drag runs through press, move and release: press stores the starting position,
 * move only shifts the item and highlights cells, and release either refuses the drop or commits
 * the new cell. A committed drop changes the position, cell_ and the row and column of the
 * document element together. Position changes come back through itemChange, which makes the
 * attached connections recompute their lines. Work that needs the grid is skipped when
 * builderScene_ is null.
 */
#include "channel_builder/canvas/ChannelComponent.h"

#include "channel_builder/ChannelGridDocument.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelConnection.h"

#include <QCursor>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QSvgRenderer>

namespace {

void RenderSvg(QPixmap& pixmap, const QString& path) {
    // With an empty path the pixmap stays as the caller filled it, which is transparent for both
    // icon and badge.
    if (path.isEmpty()) return;
    QSvgRenderer renderer(path);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, pixmap.width(), pixmap.height()));
}

QPen OutlinePen(qreal width) {
    return QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

}  // namespace

// A scene of another class still receives the item, but the cast leaves builderScene_ null, so the
// item is not registered and has no cells to snap to. The item has no parent item, so its pos() is
// also its scene position; the drag code relies on that.
ChannelComponent::ChannelComponent(int size, bool withBadge, std::shared_ptr<harlo::Logger> logger,
                                   QGraphicsScene* scene)
    : harlo::QGRAPHICSRECTITEM(nullptr),
      harlo::LoggableObject(std::move(logger)),
      builderScene_(qobject_cast<ChannelBuilderScene*>(scene)),
      iconItem_(new QGraphicsPixmapItem(QPixmap(), this)),
      cellSize_(size) {
    // Without a badge badgeItem_ stays null, and setModelPropertyIcon then does nothing.
    if (withBadge) badgeItem_ = new QGraphicsPixmapItem(QPixmap(), this);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    // ItemSendsGeometryChanges is what makes Qt report position changes to itemChange; without it
    // the arrows would not follow a setPos.
    setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
    setZValue(0);
    if (scene) scene->addItem(this);
    if (builderScene_) builderScene_->registerComponent(this);
}

// The connections are not detached here although they hold plain pointers to this item, so
// removeAllConnections has to run before the item is deleted.
ChannelComponent::~ChannelComponent() {
    if (builderScene_) builderScene_->unregisterComponent(this);
    // The property dialog has no parent; it must not outlive the item it edits.
    if (propertyDialog_) propertyDialog_->deleteLater();
}

void ChannelComponent::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // A pen of width 0 is cosmetic: it stays one pixel wide at any zoom of the view.
    painter->setPen(OutlinePen(0));
    painter->drawRect(QRect(0, 0, cellSize_ / 2, cellSize_ / 2));
    if (isSelected()) {
        painter->setPen(OutlinePen(4));
        painter->drawRect(rect);
    }
}

// Counts the connections that end here. A Source or Sink reports 0 even when arrows are attached,
// so the result cannot tell whether a terminal is connected.
int ChannelComponent::incomingConnectionCount() const {
    if (cb_canvas::IsTerminal(componentType_)) return 0;
    int count = 0;
    for (const ChannelConnection* connection : connections_)
        if (connection->endItem() == this) ++count;
    return count;
}

int ChannelComponent::outgoingConnectionCount() const {
    if (cb_canvas::IsTerminal(componentType_)) return 0;
    int count = 0;
    for (const ChannelConnection* connection : connections_)
        if (connection->startItem() == this) ++count;
    return count;
}

// Builds the icon at its final size before the SVG is rendered, so the scaling only touches a
// blank pixmap and costs no sharpness. With cellSize_ 60 a component gets 10 by 30 pixels, and a
// terminal 28 by 27.
QPixmap ChannelComponent::IconPixmap() const {
    QPixmap pixmap(cellSize_ / 6, cellSize_ / 2);
    pixmap.fill(Qt::transparent);
    if (cb_canvas::IsTerminal(componentType_))
        pixmap = pixmap.scaled(int(cellSize_ / 2.1), int(cellSize_ / 2.2), Qt::IgnoreAspectRatio,
                               Qt::FastTransformation);
    RenderSvg(pixmap, iconPath_);
    return pixmap;
}

QPixmap ChannelComponent::BadgePixmap(int width, int height) const {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    RenderSvg(pixmap, badgePath_);
    return pixmap;
}

void ChannelComponent::setIcon(const QString& path) {
    iconPath_ = path;
    iconItem_->setPixmap(IconPixmap());
    iconItem_->setPos(cb_canvas::IsTerminal(componentType_) ? rect.topRight() + QPointF(1, 2)
                                                            : rect.topRight());
}

// The badge position is taken from the icon's own bounding rectangle, so the icon has to be set
// first. With cellSize_ 60 a component icon is 10 wide, the badge starts at x 12 and is 30 - 12 =
// 18 wide, so it ends at 30, half the cell size.
void ChannelComponent::setModelPropertyIcon(const QString& path) {
    if (!badgeItem_) return;
    badgePath_ = path;
    badgeItem_->setPixmap(BadgePixmap(cellSize_ / 2 - cellSize_ / 5, int(cellSize_ / 2.2)));
    badgeItem_->setPos(iconItem_->boundingRect().topRight() + QPointF(2, 2));
}

// Renders the pixmaps again from the stored paths instead of scaling the old ones, so repeated
// resizing does not blur them. The rectangle changes only when an icon path is set.
void ChannelComponent::setCellSize(int size) {
    cellSize_ = size;
    if (!iconPath_.isEmpty()) {
        iconItem_->setPixmap(IconPixmap());
        setRect(QRectF(0, 0, size * 0.5, size * 0.5));
    }
    if (!badgePath_.isEmpty() && badgeItem_) {
        badgeItem_->setPixmap(BadgePixmap(int(size * 0.5 - size / 5.0), int(size / 2.2)));
        badgeItem_->setPos(iconItem_->boundingRect().topRight() + QPointF(2, 2));
    }
}

void ChannelComponent::RefreshConnections() {
    for (ChannelConnection* connection : connections_) connection->refreshFromEnds();
}

// Centres the item in the cell named by cell_: a 30 wide item in a 60 wide cell at x 120 lands at
// x 135. Without a cell item the position is kept.
void ChannelComponent::recentreInCell() {
    if (builderScene_) {
        if (harlo::QGRAPHICSRECTITEM* cell = builderScene_->cellItemAt(cell_)) {
            setPos(cell->pos() + QPointF((cell->rect.width() - rect.width()) / 2,
                                         (cell->rect.height() - rect.height()) / 2));
        }
    }
    // Called explicitly because setPos to an unchanged position sends no notification, while cell_
    // may have changed.
    RefreshConnections();
}

void ChannelComponent::removeConnection(ChannelConnection* connection) {
    // Makes a repeated call harmless, as the same connection may be removed from either end.
    if (!connections_.contains(connection)) return;
    if (builderScene_) {
        QDomElement list = cb_data::FirstCascadeList(builderScene_->dovelElement());
        // Both ends of a connection run this for the same Link. The second one gets a null node
        // back, which is expected and therefore logged only at debug level.
        if (list.removeChild(connection->linkElement()).isNull())
            logger_->debug()->Write(QStringLiteral(
                "The node has been already deleted from the opposite connection end\n"));
    }
    connections_.removeAll(connection);
}

void ChannelComponent::removeAllConnections() {
    // Iterates over a copy, since removeConnection below takes entries out of connections_ of this
    // very item.
    const QList<ChannelConnection*> all = connections_;
    for (ChannelConnection* connection : all) {
        connection->removeControlPoint();
        // Both ends must drop the pointer before the connection is deleted, or the component at
        // the other end would keep a dangling entry in its list.
        if (ChannelComponent* start = connection->startItem()) start->removeConnection(connection);
        if (ChannelComponent* end = connection->endItem()) end->removeConnection(connection);
        // The ends have taken the link out of the document already; only one still there and
        // not removable is a failure.
        QDomElement link = connection->linkElement();
        QDomNode parent = link.parentNode();
        if (!parent.isNull() && parent.removeChild(link).isNull())
            logger_->warning()->Write(QStringLiteral("Failed to removeChild\n"));
        if (connection->scene()) connection->scene()->removeItem(connection);
        delete connection;
    }
    connections_.clear();
}

// An item without a builder scene counts as being in select mode, so the handlers that need the
// scene test builderScene_ as well.
bool ChannelComponent::IsInSelectMode() const {
    return builderScene_ == nullptr || builderScene_->isSelectMode();
}

void ChannelComponent::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    // The text is rebuilt on each hover, so it shows the current attributes of the element. It is
    // left out for terminals and whenever SQUISH_PREFIX has a value in the environment.
    if (!cb_canvas::IsTerminal(componentType_) && qEnvironmentVariableIsEmpty("SQUISH_PREFIX")) {
        const QDomElement e = element_.toElement();
        setToolTip(QStringLiteral("File: %1\nLabel: %2\nModel Property: %3")
                       .arg(e.attribute(QStringLiteral("filename")),
                            e.attribute(QStringLiteral("label")),
                            e.attribute(QStringLiteral("model_property"))));
    }
    setCursor(Qt::OpenHandCursor);
    harlo::QGRAPHICSRECTITEM::hoverEnterEvent(event);
}

void ChannelComponent::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (IsInSelectMode()) {
        setCursor(Qt::ClosedHandCursor);
        if (builderScene_)
            builderScene_->highlightCell(builderScene_->cellAtPosition(event->scenePos()));
        setZValue(0);
    }
    // RevertMove returns to this point, so it is recorded before the first move event can shift
    // the item.
    pressPosition_ = scenePos();
    harlo::QGRAPHICSRECTITEM::mousePressEvent(event);
}

void ChannelComponent::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!IsInSelectMode() || !builderScene_) {
        harlo::QGRAPHICSRECTITEM::mouseMoveEvent(event);
        return;
    }
    // Keeps the centre of the item under the cursor. Neither cell_ nor the element changes here;
    // that waits for the release.
    setPos(event->scenePos() - QPointF(rect.width() / 2, rect.height() / 2));
    const Cell target = builderScene_->cellAtPosition(event->scenePos());
    harlo::QGRAPHICSRECTITEM* cell = builderScene_->cellItemAt(target);
    if (cell && !builderScene_->componentInCell(cell, this)) builderScene_->highlightCell(target);
}

// cell_ still names the old cell, so recentring snaps the item back into it. If that cell has no
// item, the position from the press stands.
void ChannelComponent::RevertMove(harlo::QGRAPHICSRECTITEM* targetCell) {
    setPos(pressPosition_);
    recentreInCell();
    if (targetCell) {
        QPen pen = targetCell->pen;
        pen.setWidth(1);
        targetCell->pen = pen;
        targetCell->update();
    }
}

// Tests the drop in turn, and each refusal returns before cell_ or the element is touched. Only a
// drop that passes all tests reaches the commit at the end.
void ChannelComponent::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (!IsInSelectMode() || !builderScene_) {
        harlo::QGRAPHICSRECTITEM::mouseReleaseEvent(event);
        return;
    }
    setCursor(Qt::OpenHandCursor);
    const Cell target = builderScene_->cellAtPosition(event->scenePos());
    harlo::QGRAPHICSRECTITEM* targetCell = builderScene_->cellItemAt(target);
    const QString type = element_.toElement().attribute(QStringLiteral("type"));
    const bool terminal = cb_canvas::IsTerminal(componentType_);

    // A Source may be dropped only where cellAtPosition reports column -1; the Sink below follows
    // the same rule.
    if (type == QLatin1String("Source") && target.second != -1) {
        logger_->error()->Write(QStringLiteral("Source component cannot be placed in the grid!\n"));
        RevertMove(targetCell);
        return;
    }
    if (type == QLatin1String("Sink") && target.second != -1) {
        logger_->error()->Write(QStringLiteral("Sink component cannot be placed in the grid!\n"));
        RevertMove(targetCell);
        return;
    }
    if (!targetCell) {
        if (!terminal)
            logger_->error()->Write(QStringLiteral("The component must be placed in the grid!\n"));
        // Returns the item to the cell in cell_ if that has a cell item; otherwise it stays where
        // it was dropped.
        recentreInCell();
        setZValue(0);
        return;
    }
    if (builderScene_->componentInCell(targetCell, this)) {
        logger_->error()->Write(
            QStringLiteral("A component already exists in this cell. Reverting the move\n"));
        recentreInCell();
        setZValue(0);
        return;
    }
    // Connections may not run backwards: a start item must not end up in a higher column than its
    // end item. With the end in column 2, moving the start to column 3 is refused while column 2
    // is allowed. Rows are not restricted, and terminals are not compared.
    for (const ChannelConnection* connection : connections_) {
        const bool isStart = connection->startItem() == this;
        const ChannelComponent* other = isStart ? connection->endItem() : connection->startItem();
        if (!other || cb_canvas::IsTerminal(other->componentType())) continue;
        if ((isStart && other->cell().second < target.second) ||
            (!isStart && other->cell().second > target.second)) {
            logger_->error()->Write(QStringLiteral(
                "The connection does not allow the component to be placed there!\n"));
            recentreInCell();
            QPen pen = targetCell->pen;
            pen.setWidth(1);
            targetCell->pen = pen;
            targetCell->update();
            return;
        }
    }

    setPos(targetCell->pos() + QPointF((targetCell->rect.width() - rect.width()) / 2,
                                       (targetCell->rect.height() - rect.height()) / 2));
    QPen pen(Qt::black, 1);
    // The vacated cell becomes dashed and goes to z -2, below the occupied cell at -1 and the
    // component at 0. It is handled first so that, if old and new cell are the same, the solid pen
    // wins.
    if (harlo::QGRAPHICSRECTITEM* oldCell = builderScene_->cellItemAt(cell_)) {
        pen.setStyle(Qt::DashLine);
        oldCell->pen = pen;
        oldCell->setZValue(-2);
        oldCell->update();
    }
    pen.setStyle(Qt::SolidLine);
    targetCell->pen = pen;
    targetCell->setZValue(-1);
    targetCell->update();
    cell_ = target;
    // QDomElement is a handle on the shared node, so setting attributes on this local copy changes
    // the document itself.
    QDomElement e = element_.toElement();
    e.setAttribute(QStringLiteral("row"), QString::number(target.first));
    e.setAttribute(QStringLiteral("column"), QString::number(target.second));
    // The setPos above has already refreshed the arrows, but with the old cell_. The connections
    // choose their sides and write their link coordinates from cell(), so they need another pass
    // now.
    RefreshConnections();
    setZValue(0);
}

void ChannelComponent::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (builderScene_ && !builderScene_->isSelectMode()) builderScene_->setConnectionMode(false);
    // The dialog opens modally before the button is let go: that release never reaches the
    // scene, so the item must not keep the mouse, or the next click anywhere comes back here.
    if (scene() && scene()->mouseGrabberItem() == this) ungrabMouse();
    // Terminals have no property dialog of their own here; the signal leaves opening one to
    // whoever is connected to it.
    if (cb_canvas::IsTerminal(componentType_)) {
        emit sourceSinkDlgRequested(ComponentType(componentType_));
    } else if (builderScene_ && builderScene_->dialogMakers().component) {
        // One dialog per item: the earlier one goes, so repeated double-clicks leak nothing.
        if (propertyDialog_) propertyDialog_->deleteLater();
        // The maker may return null. A dialog destroyed elsewhere also reads as null, because
        // propertyDialog_ is a QPointer.
        propertyDialog_ = builderScene_->dialogMakers().component(this, logger_);
        if (propertyDialog_) {
            propertyDialog_->setModal(true);
            propertyDialog_->show();
            propertyDialog_->raise();
            propertyDialog_->activateWindow();
        }
    }
    event->accept();
}

QVariant ChannelComponent::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Taken once the position is set, so the arrows follow the item without lagging a step.
    if (change == ItemPositionHasChanged) {
        RefreshConnections();
        return value;
    }
    return harlo::QGRAPHICSRECTITEM::itemChange(change, value);
}
