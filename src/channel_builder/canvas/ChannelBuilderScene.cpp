/*
 * Shows a channel document as a grid of cells with components, links and two terminals, and lets
 * the user draw new links with the mouse. The DOM below dovelElement_ is the source:
 * attachToProjectComponent selects it and loadFromDocument then rebuilds the items from it. The
 * load order is cells, terminals, components, connections, because later steps look up items made
 * by earlier ones. Which component sits in a cell is worked out from item positions, so a cell and
 * its component must move together. A drawn link is written to the DOM in the same step that
 * creates its item.
 */
#include "channel_builder/canvas/ChannelBuilderScene.h"

#include "channel_builder/CascadeNormalisation.h"
#include "channel_builder/ChannelGridDocument.h"
#include "channel_builder/canvas/CanvasResources.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/canvas/ChannelConnection.h"
#include "framework/Configuration.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsLineItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QMenu>

#include <algorithm>

namespace {

const QString kCascadeListTag = QStringLiteral("CascadeList");

// Cell outlines differ only in style and width: dashed for an empty cell, solid for an occupied
// one, width 2 for the highlighted one.
QPen CellPen(Qt::PenStyle style, int width = 1) {
    return QPen(Qt::black, width, style);
}

}  // namespace

// The icon resources are registered first, so that the icon paths collected here can be resolved
// when items load them.
ChannelBuilderScene::ChannelBuilderScene(QObject* parent) : QGraphicsScene(parent) {
    cb_canvas::InitCanvasResources();
    int count = 0;
    const cb_canvas::KindInfo* kinds = cb_canvas::PaletteKinds(&count);
    for (int i = 0; i < count; ++i)
        kindIcons_.insert(QString::fromLatin1(kinds[i].label), QString::fromLatin1(kinds[i].icon));
}

ChannelBuilderScene::~ChannelBuilderScene() {
    // Items unregister from this scene as they go, so they must go while it is whole.
    discardItems();
    delete contextMenu_;
    // The dialogs are held in QPointers, so one that is already destroyed reads as null.
    // deleteLater leaves the deletion to the event loop, because a handler of the dialog may still
    // be running.
    if (sourcePropDialog_) sourcePropDialog_->deleteLater();
    if (sinkPropDialog_) sinkPropDialog_->deleteLater();
}

// The fallback is a member of the scene and lives as long as it does. The const_cast is needed
// because this getter is const while the prompt methods are not.
cb_canvas::CanvasPrompts* ChannelBuilderScene::prompts() const {
    return prompts_ ? prompts_ : const_cast<cb_canvas::DialogCanvasPrompts*>(&dialogPrompts_);
}

// Null when no view shows the scene or when the first view has no parent widget.
QWidget* ChannelBuilderScene::firstViewParent() const {
    return views().isEmpty() ? nullptr : views().first()->parentWidget();
}

QDomElement ChannelBuilderScene::cascadeList() const {
    return cb_data::FirstCascadeList(dovelElement_);
}

// Without an attached element nothing is created, so the result is then whatever cascadeList
// finds. New nodes must come from the project document's factory.
QDomElement ChannelBuilderScene::ensureCascadeList() {
    if (!dovelElement_.isNull() && dovelElement_.firstChildElement(kCascadeListTag).isNull()) {
        QDomElement list = Configuration::instance()->document()->createElement(kCascadeListTag);
        checkNullNode(dovelElement_.appendChild(list));
    }
    return cascadeList();
}

// The first component with a matching name wins. If none matches, both members keep their earlier
// values. The scene itself is not rebuilt here, so a loadFromDocument call has to follow.
void ChannelBuilderScene::attachToProjectComponent(const QString& name) {
    const QDomElement topology =
        Configuration::instance()->document()->documentElement().firstChildElement(
            QStringLiteral("topology"));
    for (const QDomElement& component :
         cb_data::ElementsBelow(topology, QStringLiteral("component"))) {
        if (component.attribute(QStringLiteral("name")) != name) continue;
        // Null when the component has no such child; loadFromDocument then builds just the empty
        // grid.
        dovelElement_ = component.firstChildElement(QStringLiteral("DOVEL"));
        projectComponentElement_ = component;
        return;
    }
}

// QDom reports a refused insertion by returning a null node. It is only logged here, and the
// caller carries on.
void ChannelBuilderScene::checkNullNode(const QDomNode& node) {
    if (node.isNull())
        logger_->warning()->Write(QStringLiteral("Null QDomNode operation result.\n"));
}

// Deletes the items and resets the pointers and maps that refer to them. The DOM element and the
// grid size stay, so that a load can rebuild from them.
void ChannelBuilderScene::discardItems() {
    // The terminals go first so that no pointer to them survives the clear.
    delete sourceItem_;
    sourceItem_ = nullptr;
    delete sinkItem_;
    sinkItem_ = nullptr;
    QGraphicsScene::clear();
    // Both maps hold raw cell pointers that clear() has just invalidated, so they must be emptied
    // together with it.
    cellMap_.clear();
    cellIndex_.clear();
    highlightedCell_ = nullptr;
    pendingLine_ = nullptr;
}

void ChannelBuilderScene::clearScene() {
    discardItems();
    cellSize_ = 100;
}

// Rewrites the cell's first text child and sets it 5 units in from the bottom right corner. In a
// 100-unit cell, a text 30 wide and 15 high goes to (65, 80).
void ChannelBuilderScene::placeCellLabel(CellItem* cell, int row, int column) const {
    const QList<QGraphicsItem*> children = cell->childItems();
    for (QGraphicsItem* child : children) {
        auto* label = qgraphicsitem_cast<QGraphicsTextItem*>(child);
        if (!label) continue;
        const QString text = QStringLiteral("(%1,%2)").arg(row).arg(column);
        label->setPlainText(text);
        const QFontMetrics metrics(QApplication::font());
        label->setPos(cellSize_ - metrics.horizontalAdvance(text) - 5,
                      cellSize_ - metrics.height() - 5);
        return;
    }
}

// With placed false the cell keeps an empty rectangle at the origin, and adjustCells has to lay it
// out afterwards. The label is a child of the cell and is deleted with it.
ChannelBuilderScene::CellItem* ChannelBuilderScene::makeCell(int row, int column, bool placed) {
    auto* cell = new CellItem();
    cell->pen = CellPen(Qt::DashLine);
    cell->brush = QBrush(Qt::white, Qt::SolidPattern);
    // Keeps empty cells behind the connections, which lie at 0; loadComponents raises an occupied
    // cell to 0.
    cell->setZValue(-2);
    if (placed) {
        cell->setRect(QRectF(0, 0, cellSize_, cellSize_));
        // Rows and columns count from 1: cell (2,3) with size 100 goes to x 200, y 100.
        cell->setPos((column - 1) * cellSize_, (row - 1) * cellSize_);
    }
    addItem(cell);
    // The two maps are inverses of each other, so a cell must be entered in both.
    cellMap_.insert(cell, Cell(row, column));
    cellIndex_.insert(Cell(row, column), cell);
    auto* label = new QGraphicsTextItem(cell);
    label->setFont(QApplication::font());
    const int saved = cellSize_;
    // A cell made before the first layout still gets its label where a 100-unit cell has it.
    if (!placed) cellSize_ = 100;
    placeCellLabel(cell, row, column);
    cellSize_ = saved;
    return cell;
}

// Position, DOM element and the dialog signal are left to createSourceAndSink.
ChannelComponent* ChannelBuilderScene::makeTerminal(ComponentType kind) {
    auto* item = new ChannelComponent(cellSize_, false, logger_, this);
    item->setComponentType(kind);
    item->setIcon(kind == ComponentType::Source ? cb_canvas::SourceIcon() : cb_canvas::SinkIcon());
    item->setCellSize(cellSize_);
    return item;
}

// Hidden cells do not count. Uniting with a null rectangle gives the other one, so the first
// visible cell starts the area; without visible cells the result stays null.
QRectF ChannelBuilderScene::gridRect() const {
    QRectF united;
    for (auto it = cellMap_.cbegin(); it != cellMap_.cend(); ++it)
        if (it.key()->isVisible()) united = united.united(it.key()->sceneBoundingRect());
    return united;
}

// A terminal is created, and its signal connected, only when it is missing, so repeated calls do
// not open the dialog twice. The positions set here are provisional, since placeSourceAndSink sets
// them again at the end of a load.
void ChannelBuilderScene::createSourceAndSink() {
    const QRectF grid = gridRect();
    if (!sourceItem_) {
        sourceItem_ = makeTerminal(ComponentType::Source);
        sourceItem_->setPos(grid.left() - 100, grid.center().y());
        connect(sourceItem_, &ChannelComponent::sourceSinkDlgRequested, this,
                &ChannelBuilderScene::showSrcPropDlg);
    }
    QDomElement list = ensureCascadeList();
    QDomElement source = list.firstChildElement(QStringLiteral("Source"));
    if (source.isNull()) {
        source = Configuration::instance()->document()->createElement(QStringLiteral("Source"));
        source.setAttribute(QStringLiteral("type"), QStringLiteral("Source"));
        // Row 0 and column 0 lie outside the cells, which count from 1. The Sink uses -1 for both
        // in the same way.
        source.setAttribute(QStringLiteral("row"), QStringLiteral("0"));
        source.setAttribute(QStringLiteral("column"), QStringLiteral("0"));
        checkNullNode(list.appendChild(source));
    }
    // Done outside the creation branch, so that a terminal that already exists is also bound to
    // the element found now.
    sourceItem_->setElement(source);

    if (!sinkItem_) {
        sinkItem_ = makeTerminal(ComponentType::Sink);
        sinkItem_->setPos(grid.right() + 5, grid.center().y());
        connect(sinkItem_, &ChannelComponent::sourceSinkDlgRequested, this,
                &ChannelBuilderScene::showSinkPropDlg);
    }
    QDomElement sink = list.firstChildElement(QStringLiteral("Sink"));
    if (sink.isNull()) {
        sink = Configuration::instance()->document()->createElement(QStringLiteral("Sink"));
        sink.setAttribute(QStringLiteral("type"), QStringLiteral("Sink"));
        sink.setAttribute(QStringLiteral("row"), QStringLiteral("-1"));
        sink.setAttribute(QStringLiteral("column"), QStringLiteral("-1"));
        checkNullNode(list.appendChild(sink));
    }
    sinkItem_->setElement(sink);
}

// Rebuilds the whole scene from dovelElement_, which must be set beforehand for anything but an
// empty grid to appear.
void ChannelBuilderScene::loadFromDocument() {
    // A scene may be loaded before any view shows it.
    if (!views().isEmpty()) views().first()->setAcceptDrops(true);
    discardItems();

    // With keepGridSize_ set, the current row and column counts stand; otherwise the extent comes
    // from the document.
    if (!dovelElement_.isNull() && !keepGridSize_) {
        const QPair<int, int> extent = cb_data::GridExtentOf(dovelElement_);
        rowCount_ = extent.first;
        columnCount_ = extent.second;
    }
    for (int row = 1; row <= rowCount_; ++row)
        for (int column = 1; column <= columnCount_; ++column) makeCell(row, column, false);
    // Gives the unplaced cells their size and position. It must run before the components load, as
    // they are centred in the cell rectangles.
    adjustCells(100);
    if (dovelElement_.isNull()) return;

    createSourceAndSink();
    loadComponents();
    loadConnections();
    // Comes last because moving a terminal also refreshes its connections, which must exist by
    // then.
    placeSourceAndSink();
}

void ChannelBuilderScene::loadComponents() {
    for (const QDomElement& element :
         cb_data::ElementsBelow(cascadeList(), QStringLiteral("Component"))) {
        auto* item = new ChannelComponent(cellSize_, true, logger_, this);
        item->setElement(element);
        // A type without an entry in the kind table leaves the item with the icon and kind it was
        // constructed with.
        if (const cb_canvas::KindInfo* kind =
                cb_canvas::KindByType(element.attribute(QStringLiteral("type")))) {
            item->setIcon(QString::fromLatin1(kind->icon));
            item->setComponentType(kind->kind);
        }
        const QString badge =
            cb_canvas::BadgeForModelProperty(element.attribute(QStringLiteral("model_property")));
        if (!badge.isEmpty()) item->setModelPropertyIcon(badge);
        item->setCellSize(cellSize_);
        const Cell cell(cb_data::IntAttribute(element, QStringLiteral("row")),
                        cb_data::IntAttribute(element, QStringLiteral("column")));
        item->setCell(cell);
        // A component whose row and column name no cell still gets its item, but is neither
        // centred nor marks a cell as occupied.
        if (CellItem* cellItem = cellItemAt(cell)) {
            // Centres the item: one 60 units wide in a 100-unit cell is shifted 20 to the right.
            item->setPos(cellItem->pos() +
                         QPointF((cellItem->rect.width() - item->rect.width()) / 2,
                                 (cellItem->rect.height() - item->rect.height()) / 2));
            QPen pen = cellItem->pen;
            pen.setStyle(Qt::SolidLine);
            cellItem->pen = pen;
            cellItem->setZValue(0);
        }
    }
}

// Finds the two ends of each link by their cells, so the components must already stand in place.
// Merge links are also replaced in the DOM, so loading can change the document.
void ChannelBuilderScene::loadConnections() {
    QDomDocument* document = Configuration::instance()->document();
    auto componentAt = [this](const QDomElement& link, const char* row, const char* column) {
        return componentInCell(cellItemAt(Cell(cb_data::IntAttribute(link, QLatin1String(row)),
                                               cb_data::IntAttribute(link, QLatin1String(column)))),
                               nullptr);
    };
    for (QDomElement link : cb_data::ElementsBelow(cascadeList(), QStringLiteral("Link"))) {
        const QString type = link.attribute(QStringLiteral("type"));
        ChannelComponent* start = nullptr;
        ChannelComponent* end = nullptr;
        // Read before the branches below alter the link, so the colour reflects the mapping as it
        // was stored.
        const bool green = !link.attribute(QStringLiteral("port_mapping")).isEmpty();
        if (type == QLatin1String("merge")) {
            // A merge link names its ends with the to_ and connected_to_ attributes, where the
            // others use from_ and to_.
            start = componentAt(link, "to_row", "to_column");
            end = componentAt(link, "connected_to_row", "connected_to_column");
            // From here on the variable holds the replacement, and the connection must be bound to
            // that element and not to the merge link.
            link = cb_data::ReplaceMergeLink(*document, link);
        } else {
            start = type == QLatin1String("src") ? sourceItem_
                                                 : componentAt(link, "from_row", "from_column");
            end = type == QLatin1String("sink") ? sinkItem_
                                                : componentAt(link, "to_row", "to_column");
            cb_data::RestorePreviousMapping(link);
        }
        // An end is null when its cell holds no component. The connection is made even so, and
        // only the ends that exist register it.
        auto* connection = new ChannelConnection(start, end);
        connection->setLinkElement(link);
        if (green) connection->setColor(Qt::darkGreen);
        if (start) start->addConnection(connection);
        if (end) end->addConnection(connection);
        connection->setZValue(0);
        addItem(connection);
        connection->refreshFromEnds();
        connection->showControlPoint();
    }
}

// Lays the grid out again and carries the component of each cell along. The argument is ignored:
// the cell size is always 100.
void ChannelBuilderScene::adjustCells(int) {
    cellSize_ = 100;
    const QList<ChannelComponent*> components = componentItems();
    int y = 0;
    for (int row = 1; row <= rowCount_; ++row) {
        int x = 0;
        for (int column = 1; column <= columnCount_; ++column) {
            CellItem* cell = cellItemAt(Cell(row, column));
            if (cell) {
                ChannelComponent* occupant = nullptr;
                // The occupant has to be looked up by the old rectangle before the cell moves,
                // since afterwards its position may no longer fall inside.
                const QRectF old = cell->rect.translated(cell->pos());
                for (ChannelComponent* component : components) {
                    if (old.contains(component->pos())) {
                        occupant = component;
                        break;
                    }
                }
                cell->setRect(QRectF(0, 0, cellSize_, cellSize_));
                cell->setPos(x, y);
                if (occupant) {
                    occupant->setCellSize(cellSize_);
                    const QRectF bounds = occupant->boundingRect();
                    // Centres the occupant in the new rectangle: in cell (2,3), at x 200 and y
                    // 100, an item 60 wide and 40 high goes to (220, 130).
                    occupant->setPos(x + cellSize_ / 2.0 - bounds.width() / 2,
                                     y + cellSize_ / 2.0 - bounds.height() / 2);
                    for (ChannelConnection* connection : occupant->connections())
                        connection->refreshFromEnds();
                }
                placeCellLabel(cell, row, column);
            }
            x += cellSize_;
        }
        y += cellSize_;
    }
}

// Row 0 or column 0 passes the range check and is settled by the index lookup, which gives null
// for a cell that is not there.
ChannelBuilderScene::CellItem* ChannelBuilderScene::cellItemAt(Cell cell) const {
    if (cell.first < 0 || cell.first > rowCount_ || cell.second < 0 || cell.second > columnCount_)
        return nullptr;
    return cellIndex_.value(cell, nullptr);
}

// Rebuilds the cell lookup from cellMap_, which is the authority. Needed whenever row and column
// values in that map change, or cellItemAt would answer with the old places.
void ChannelBuilderScene::reindexCells() {
    cellIndex_.clear();
    for (auto it = cellMap_.cbegin(); it != cellMap_.cend(); ++it)
        cellIndex_.insert(it.value(), it.key());
}

QList<ChannelComponent*> ChannelBuilderScene::componentItems() const {
    // Descending stacking order of top-level siblings: higher z first, then the later added.
    QList<ChannelComponent*> components;
    // Walking backwards puts later components first, and the stable sort keeps that order for
    // equal z. A, B, C added in turn with z 0, 1, 0 come out as B, C, A.
    for (auto it = components_.crbegin(); it != components_.crend(); ++it)
        if ((*it)->scene() == this) components.append(*it);
    std::stable_sort(components.begin(), components.end(),
                     [](const ChannelComponent* a, const ChannelComponent* b) {
                         return a->zValue() > b->zValue();
                     });
    return components;
}

// Tests the item's origin and not its shape, so a component that merely overlaps the cell does not
// count. With several candidates the topmost wins; exclude leaves one component out of the search.
ChannelComponent* ChannelBuilderScene::componentInCell(CellItem* cell,
                                                       ChannelComponent* exclude) const {
    if (!cell) return nullptr;
    const QRectF area = cell->rect.translated(cell->pos());
    for (ChannelComponent* component : componentItems())
        if (component != exclude && area.contains(component->pos())) return component;
    return nullptr;
}

// The previous highlight is undone before the range check, so an out-of-range cell such as (-1,-1)
// just removes it. The pen style is carried over, which keeps occupied cells solid and empty ones
// dashed.
void ChannelBuilderScene::highlightCell(Cell cell) {
    if (highlightedCell_) {
        highlightedCell_->pen = CellPen(highlightedCell_->pen.style());
        highlightedCell_->update();
    }
    if (cell.first < 0 || cell.first > rowCount_ || cell.second < 0 || cell.second > columnCount_)
        return;
    highlightedCell_ = cellItemAt(cell);
    if (highlightedCell_) {
        highlightedCell_->pen = CellPen(highlightedCell_->pen.style(), 2);
        highlightedCell_->update();
    }
}

// Returns (-1,-1) when no cell contains the point. QRectF::contains includes the edges, so a point
// on a shared border goes to the first cell in row order: (100, 50) belongs to (1,1).
ChannelBuilderScene::Cell ChannelBuilderScene::cellAtPosition(QPointF point) const {
    for (int row = 1; row <= rowCount_; ++row) {
        for (int column = 1; column <= columnCount_; ++column) {
            const CellItem* cell = cellItemAt(Cell(row, column));
            if (cell && cell->rect.translated(cell->pos()).contains(point))
                return Cell(row, column);
        }
    }
    return Cell(-1, -1);
}

// Sets the terminals on either side of the grid at its middle height. For a grid spanning x 0 to
// 300, the Source goes to -100 and the Sink to 400.
void ChannelBuilderScene::placeSourceAndSink() {
    const QRectF grid = gridRect();
    const QPointF centre = grid.center();
    if (sourceItem_) {
        sourceItem_->setPos(centre.x() - grid.width() / 2 - 100, centre.y());
        for (ChannelConnection* connection : sourceItem_->connections())
            connection->refreshFromEnds();
    }
    if (sinkItem_) {
        sinkItem_->setPos(centre.x() + grid.width() / 2 + 100, centre.y());
        for (ChannelConnection* connection : sinkItem_->connections())
            connection->refreshFromEnds();
    }
}

int ChannelBuilderScene::sourcePortCount() const {
    return cb_data::SourcePortCount(dovelElement_);
}
int ChannelBuilderScene::sinkPortCount() const {
    return cb_data::SinkPortCount(dovelElement_);
}

void ChannelBuilderScene::normalizeCascadeList() {
    cb_data::NormalizeCascadeList(dovelElement_, logger_);
}

void ChannelBuilderScene::setConnectionMode(bool checked) {
    // The line is only taken off the scene and not deleted, because pendingLine_ is still used
    // until the mouse button is released; mouseReleaseEvent frees it.
    if (pendingLine_ && pendingLine_->scene() == this) removeItem(pendingLine_);
    emit addConnectionModeToggled(checked);
}

// The dialog is made on the first request and reused. If it has been destroyed meanwhile, the
// QPointer is null and a new one is made; without a maker nothing opens.
void ChannelBuilderScene::showTerminalDialog(QPointer<QDialog>& dialog, ComponentType kind) {
    if (!dialog && makers_.terminal) dialog = makers_.terminal(this, kind);
    if (!dialog) return;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // Refilled on each showing, because a reload replaces the terminal items and an older dialog
    // would otherwise keep showing the previous ones.
    if (makers_.refreshTerminal)
        makers_.refreshTerminal(dialog, kind == ComponentType::Sink ? sinkItem_ : sourceItem_);
}

void ChannelBuilderScene::showSrcPropDlg() {
    showTerminalDialog(sourcePropDialog_, ComponentType::Source);
}

void ChannelBuilderScene::showSinkPropDlg() {
    showTerminalDialog(sinkPropDialog_, ComponentType::Sink);
}

void ChannelBuilderScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Other buttons are dropped here and do not reach the items through the base class.
    if (event->button() != Qt::LeftButton) return;
    if (!isSelectMode()) {
        // Starts with zero length at the cursor; mouseMoveEvent then drags the second point.
        pendingLine_ = new QGraphicsLineItem(QLineF(event->scenePos(), event->scenePos()));
        pendingLine_->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        addItem(pendingLine_);
    }
    QGraphicsScene::mousePressEvent(event);
}

void ChannelBuilderScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    // A move that stretches the line is kept from the base class, so that no item is dragged at
    // the same time.
    if (!isSelectMode() && pendingLine_) {
        QLineF line = pendingLine_->line();
        line.setP2(event->scenePos());
        pendingLine_->setLine(line);
    } else {
        QGraphicsScene::mouseMoveEvent(event);
    }
    update();
}

void ChannelBuilderScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (!isSelectMode() && pendingLine_) {
        finishPendingLine();
    } else if (pendingLine_) {
        // Connection mode ended during the drag: the line is only discarded.
        if (pendingLine_->scene() == this) removeItem(pendingLine_);
        delete pendingLine_;
    }
    // finishPendingLine has already reset the pointer, but the discard branch has not, and a later
    // move would otherwise use a deleted line.
    pendingLine_ = nullptr;
    QGraphicsScene::mouseReleaseEvent(event);
}

// Turns the drawn line into a link when both ends hit different components and the checks allow
// it. The line itself is deleted in either case, before any check.
void ChannelBuilderScene::finishPendingLine() {
    const QLineF drawn = pendingLine_->line();
    auto componentsAt = [this](QPointF point) {
        QList<ChannelComponent*> found;
        for (QGraphicsItem* item :
             items(point, Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform())) {
            if (item == pendingLine_) continue;
            if (auto* component = qgraphicsitem_cast<ChannelComponent*>(item))
                found.append(component);
        }
        return found;
    };
    // Both hit points are moved outwards, so a line may start just right of one component and stop
    // just left of another: from (100, 50) to (200, 50), the tests are at (96, 50) and (202, 50).
    const QList<ChannelComponent*> starts = componentsAt(drawn.p1() - QPointF(4, 0));
    const QList<ChannelComponent*> ends = componentsAt(drawn.p2() + QPointF(2, 0));
    // The line may already be off the scene when connection mode was switched off meanwhile.
    if (pendingLine_->scene() == this) removeItem(pendingLine_);
    delete pendingLine_;
    pendingLine_ = nullptr;

    // The hits come topmost first, so overlapping components resolve to the upper one.
    if (starts.isEmpty() || ends.isEmpty() || starts.first() == ends.first()) return;
    ChannelComponent* start = starts.first();
    ChannelComponent* end = ends.first();
    // Refuses a second link with the same start and end. A link in the opposite direction is not
    // caught by this test.
    for (const ChannelConnection* existing : start->connections())
        if (existing->endItem() == end) return;
    // Nothing may lead into the Source or out of the Sink.
    if (end->element().nodeName() == QLatin1String("Source") ||
        start->element().nodeName() == QLatin1String("Sink"))
        return;
    // Links must not run backwards: from column 3 to column 2 is refused, while the same column is
    // allowed. The Sink is exempt from the column comparison.
    if (end->cell().second < start->cell().second &&
        end->componentType() != int(ComponentType::Sink))
        return;

    // The document changes from here on, so a new check that can refuse the link belongs above
    // this point.
    QDomElement link = Configuration::instance()->document()->createElement(QStringLiteral("Link"));
    checkNullNode(cascadeList().appendChild(link));
    auto* connection = new ChannelConnection(start, end);
    connection->setLinkElement(link);
    // Begins red, whereas loadConnections paints links with a stored port mapping dark green.
    connection->setColor(Qt::red);
    // Both ends must know the connection before the counts below are read, as those are meant to
    // include it.
    start->addConnection(connection);
    end->addConnection(connection);
    connection->setZValue(0);
    addItem(connection);
    connection->refreshFromEnds();
    connection->showControlPoint();
    // Only the first link leaving the start component gets a default mapping; later ones are left
    // without one.
    if (start->outgoingConnectionCount() <= 1) {
        connection->assignDefaultPortMapping();
        if (end->incomingConnectionCount() == 1) connection->assignDefaultPortMapping();
    }
}
