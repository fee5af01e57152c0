// Grid editing from the context menu: add, insert and remove rows and columns, copy and paste
// a component, and the reload that the insert commands end with.
#include "channel_builder/canvas/ChannelBuilderScene.h"

#include "channel_builder/ChannelGridDocument.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/canvas/ChannelConnection.h"
#include "framework/Configuration.h"

#include <QAction>
#include <QCursor>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsView>
#include <QMenu>

#include <algorithm>

namespace {

// Edits the grid and the clipboard through a context menu that is built on first use. A
// right-click stores its scene point on the actions under this property, and the slots read it
// back to find the cell; Copy and Paste without a point take the keyboard route. Appending only
// adds cells at the end. Inserting shifts indices in the document and rebuilds the scene from it,
// whereas removing changes the live items and cell maps and then writes the shifted cells to the
// document.
const char kPosition[] = "Position";

}  // namespace

// Runs once, from whichever of contextMenuEvent and clipboardActions comes first. Until then the
// action pointers are null, which is why the slots that read them test for null.
void ChannelBuilderScene::buildContextMenu() {
    contextMenu_ = new QMenu();
    contextMenu_->setObjectName(QStringLiteral("contextMenu"));
    auto add = [this](const QString& text, void (ChannelBuilderScene::*slot)()) {
        QAction* action = contextMenu_->addAction(text);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    copyAction_ = add(QStringLiteral("Copy"), &ChannelBuilderScene::onCopy);
    copyAction_->setShortcut(QKeySequence::Copy);
    pasteAction_ = add(QStringLiteral("Paste"), &ChannelBuilderScene::onPaste);
    pasteAction_->setShortcut(QKeySequence::Paste);
    contextMenu_->addSeparator();
    addRowAction_ = add(QStringLiteral("Add Row(s)"), &ChannelBuilderScene::addRow);
    insertRowAboveAction_ =
        add(QStringLiteral("Insert Row(s) Above"), &ChannelBuilderScene::onInsertRowAbove);
    insertRowBelowAction_ =
        add(QStringLiteral("Insert Row(s) Below"), &ChannelBuilderScene::onInsertRowBelow);
    contextMenu_->addSeparator();
    addColumnAction_ = add(QStringLiteral("Add Column(s)"), &ChannelBuilderScene::addColumn);
    insertColLeftAction_ =
        add(QStringLiteral("Insert Columns(s) To The Left"), &ChannelBuilderScene::onInsertColLeft);
    insertColRightAction_ = add(QStringLiteral("Insert Column(s) To The Right"),
                                &ChannelBuilderScene::onInsertColRight);
    contextMenu_->addSeparator();
    removeRowAction_ = add(QStringLiteral("Remove Row"), &ChannelBuilderScene::onRemoveRow);
    removeColAction_ = add(QStringLiteral("Remove Column"), &ChannelBuilderScene::onRemoveCol);
}

void ChannelBuilderScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
    if (!contextMenu_) buildContextMenu();
    const QPointF point = event->scenePos();
    copyAction_->setEnabled(false);
    pasteAction_->setEnabled(false);
    // Copy and Paste exclude each other: an occupied cell offers Copy, an empty one offers Paste
    // if something was copied, and a point outside the cells offers neither.
    if (CellItem* cell = cellItemAt(cellAtPosition(point))) {
        if (componentInCell(cell, nullptr))
            copyAction_->setEnabled(true);
        else if (!clipboardElement_.isNull())
            pasteAction_->setEnabled(true);
    }
    const bool anyItem = !items(point).isEmpty();
    for (QAction* action : {insertRowAboveAction_, insertRowBelowAction_, insertColLeftAction_,
                            insertColRightAction_, removeRowAction_, removeColAction_})
        action->setEnabled(anyItem);
    for (QAction* action :
         {copyAction_, pasteAction_, insertRowAboveAction_, insertRowBelowAction_,
          insertColLeftAction_, insertColRightAction_, removeRowAction_, removeColAction_})
        action->setProperty(kPosition, point);
    // The chosen slot has to run before this returns, since the stored point of Copy and Paste is
    // cleared straight after.
    prompts()->RunMenu(contextMenu_, event->screenPos());
    // Between two menus the keys act where the user points, whatever the last menu offered.
    for (QAction* action : {copyAction_, pasteAction_}) {
        // Setting an invalid QVariant removes the dynamic property, so isValid() in onCopy and
        // onPaste tells a key press from a menu choice.
        action->setProperty(kPosition, QVariant());
        // A disabled QAction ignores its shortcut, so both are switched on again even if the menu
        // had them greyed out.
        action->setEnabled(true);
    }
}

QList<QAction*> ChannelBuilderScene::clipboardActions() {
    if (!contextMenu_) buildContextMenu();
    return {copyAction_, pasteAction_};
}

// Returns false, leaving *point untouched, when the scene has no view or the pointer is outside
// the first view's viewport.
bool ChannelBuilderScene::pointerPosition(QPointF* point) const {
    const QList<QGraphicsView*> shown = views();
    if (shown.isEmpty()) return false;
    QGraphicsView* view = shown.first();
    const QPoint at = view->viewport()->mapFromGlobal(QCursor::pos());
    if (!view->viewport()->rect().contains(at)) return false;
    *point = view->mapToScene(at);
    return true;
}

ChannelComponent* ChannelBuilderScene::keyboardCopySource() const {
    for (QGraphicsItem* item : selectedItems()) {
        auto* component = qgraphicsitem_cast<ChannelComponent*>(item);
        // Only a component in a grid cell is copied; the Source and Sink stand outside it.
        if (component && cellAtPosition(component->pos()).first > 0) return component;
    }
    QPointF point;
    return pointerPosition(&point) ? componentInCell(cellItemAt(cellAtPosition(point)), nullptr)
                                   : nullptr;
}

// Gives 0 when the question is cancelled, which makes appendLines add nothing and insertLines
// stop.
int ChannelBuilderScene::askCount(const QString& title, const QString& label, int current) {
    QString text;
    if (!prompts()->AskText(firstViewParent(), title, label, QStringLiteral("1"), &text)) return 0;
    return cb_data::ParseGridCount(text, current);
}

void ChannelBuilderScene::appendLines(Axis axis) {
    const bool rows = axis == Axis::Rows;
    const int count = rows ? askCount(QStringLiteral("Enter no. of rows to add"),
                                      QStringLiteral("No. of rows:"), rowCount_)
                           : askCount(QStringLiteral("Enter no. of columns to add"),
                                      QStringLiteral("No. of columns:"), columnCount_);
    // The counter is raised first because the new line takes its number: a 4 by 4 grid given 2
    // rows gets rows 5 and 6, each with columns 1 to 4.
    for (int n = 0; n < count; ++n) {
        if (rows) {
            ++rowCount_;
            for (int column = 1; column <= columnCount_; ++column)
                makeCell(rowCount_, column, true);
        } else {
            ++columnCount_;
            for (int row = 1; row <= rowCount_; ++row) makeCell(row, columnCount_, true);
        }
    }
    placeSourceAndSink();
}

void ChannelBuilderScene::addRow() {
    appendLines(Axis::Rows);
}
void ChannelBuilderScene::addColumn() {
    appendLines(Axis::Columns);
}

// Makes room by raising the indices of components and links in the document, then lets
// reloadTopology build the new grid. No item is moved here, so cellMap_ keeps the old coordinates
// throughout the loop.
void ChannelBuilderScene::insertLines(Axis axis, bool after, const QString& title) {
    const bool rows = axis == Axis::Rows;
    QAction* action = rows ? (after ? insertRowBelowAction_ : insertRowAboveAction_)
                           : (after ? insertColRightAction_ : insertColLeftAction_);
    const int count =
        askCount(title, rows ? QStringLiteral("No. of rows:") : QStringLiteral("No. of columns:"),
                 rows ? rowCount_ : columnCount_);
    if (count <= 0) return;
    (rows ? rowCount_ : columnCount_) += count;

    // Without a clicked cell the new lines go before the first.
    int from = 0;
    if (action && action->property(kPosition).isValid()) {
        const QPointF point = QPointF(action->property(kPosition).toPointF().toPoint());
        const Cell clicked = cellAtPosition(point);
        // A negative index becomes 0. With cells numbered from 1, inserting before or after then
        // moves every cell.
        from = std::max(0, rows ? clicked.first : clicked.second);
    }
    // With row 3 clicked and 2 rows inserted in a grid of 4, above sends rows 3 and 4 to 5 and 6,
    // while below leaves row 3 and sends row 4 to 6.
    auto moves = [&](int index) { return after ? index > from : index >= from; };
    const QString index = rows ? QStringLiteral("row") : QStringLiteral("column");
    const QString fromIndex = rows ? QStringLiteral("from_row") : QStringLiteral("from_column");
    const QString toIndex = rows ? QStringLiteral("to_row") : QStringLiteral("to_column");
    const QString visited = QStringLiteral("visited");

    // The element is passed by value, but it is a handle, so the change lands in the document.
    auto shift = [&](QDomElement element, const QString& name) {
        const int value = cb_data::IntAttribute(element, name);
        if (moves(value)) element.setAttribute(name, QString::number(value + count));
    };
    for (auto it = cellMap_.cbegin(); it != cellMap_.cend(); ++it) {
        if (!moves(rows ? it.value().first : it.value().second)) continue;
        ChannelComponent* component = componentInCell(it.key(), nullptr);
        if (!component) continue;
        shift(component->element().toElement(), index);
        // A link between two moved components is moved once, by whichever is handled first.
        for (const ChannelConnection* connection : component->connections()) {
            QDomElement link = connection->linkElement();
            // Each end is tested on its own, so a link from row 2 to row 3 becomes 2 to 5 when 2
            // rows go in above row 3. Without the mark, a link from row 3 to row 4 would become 5
            // to 6 and then 7 to 8 on a second visit.
            if (!link.hasAttribute(visited)) shift(link, fromIndex);
            if (!link.hasAttribute(visited)) shift(link, toIndex);
            link.setAttribute(visited, QStringLiteral("1"));
        }
    }
    reloadTopology();
}

void ChannelBuilderScene::onInsertRowAbove() {
    insertLines(Axis::Rows, false, QStringLiteral("Enter no. of rows to insert above"));
}
void ChannelBuilderScene::onInsertRowBelow() {
    insertLines(Axis::Rows, true, QStringLiteral("Enter no. of rows to insert below"));
}
void ChannelBuilderScene::onInsertColLeft() {
    insertLines(Axis::Columns, false, QStringLiteral("Enter no. of columns to insert to the left"));
}
void ChannelBuilderScene::onInsertColRight() {
    insertLines(Axis::Columns, true, QStringLiteral("Enter no. of columns to insert to the right"));
}

void ChannelBuilderScene::removeLine(Axis axis, QAction* action, const QString& question) {
    if (!prompts()->AskYesNo(QStringLiteral("Confirmation"), question)) return;
    // Only a menu entry carries the point to act on.
    if (!action || !action->property(kPosition).isValid()) return;
    const QPointF point = QPointF(action->property(kPosition).toPointF().toPoint());
    CellItem* clicked = cellItemAt(cellAtPosition(point));
    if (!clicked) return;
    const bool rows = axis == Axis::Rows;
    const int line = rows ? cellMap_.value(clicked).first : cellMap_.value(clicked).second;

    // The cells are gathered first because erasing from cellMap_ while walking it would invalidate
    // the iterator.
    QList<CellItem*> doomed;
    for (auto it = cellMap_.cbegin(); it != cellMap_.cend(); ++it)
        if ((rows ? it.value().first : it.value().second) == line && it.key() != clicked)
            doomed.append(it.key());
    doomed.append(clicked);
    QDomElement list = cascadeList();
    for (CellItem* cell : doomed) {
        if (ChannelComponent* component = componentInCell(cell, nullptr)) {
            // removeChild returns a null node when the element is not a direct child of the
            // cascade list. That is only logged; the item is deleted all the same.
            if (list.removeChild(component->element()).isNull())
                logger_->warning()->Write(QStringLiteral("Failed to removeChild\n"));
            component->removeAllConnections();
            removeItem(component);
            delete component;
        }
        // The cell is deleted below, so the highlight must not keep pointing at it.
        if (highlightedCell_ == cell) highlightedCell_ = nullptr;
        // The index entry goes first, as its key is read from cellMap_.
        cellIndex_.remove(cellMap_.value(cell));
        cellMap_.remove(cell);
        removeItem(cell);
        delete cell;
    }
    const int remaining = --(rows ? rowCount_ : columnCount_);

    // Every later row (or column) moves up by one; its component follows.
    for (auto it = cellMap_.begin(); it != cellMap_.end(); ++it) {
        // With 4 rows and row 2 removed, remaining is 3: row 1 is skipped and rows 3 and 4 become
        // 2 and 3. Only the map's values change, so the walk stays valid.
        int& index = rows ? it.value().first : it.value().second;
        if (index <= line || index > remaining + 1) continue;
        if (ChannelComponent* component = componentInCell(it.key(), nullptr))
            component->setCell(
                Cell(rows ? index - 1 : it.value().first, rows ? it.value().second : index - 1));
        --index;
    }
    // After the loop cellIndex_ still has the old coordinates as keys, so it has to be brought
    // into step before cells are looked up by them.
    reindexCells();
    // Removing the last row or column leaves a count of 0, which must not be divided by.
    if (rowCount_ > 0 && columnCount_ > 0) {
        const QRectF area = sceneRect();
        // Takes the largest square cell that fits both ways: an area of 400 by 300 with 4 columns
        // and 2 rows gives min(100, 150) = 100.
        cellSize_ = std::min(int(area.width() / columnCount_), int(area.height() / rowCount_));
        adjustCells(cellSize_);
    }
    storeComponentCells();
    placeSourceAndSink();
}

void ChannelBuilderScene::onRemoveRow() {
    removeLine(Axis::Rows, removeRowAction_,
               QStringLiteral("Are you certain you want to remove this row?"));
}

void ChannelBuilderScene::onRemoveCol() {
    removeLine(Axis::Columns, removeColAction_,
               QStringLiteral("Are you certain you want to remove this column?"));
}

// Writes each placed component's cell into its element; with no channel open it does nothing. The
// components are collected in one pass over the cells, then matched to the elements of the cascade
// list.
void ChannelBuilderScene::storeComponentCells() {
    if (dovelElement_.isNull()) return;
    QList<ChannelComponent*> placed;
    for (auto it = cellMap_.cbegin(); it != cellMap_.cend(); ++it)
        if (ChannelComponent* component = componentInCell(it.key(), nullptr))
            placed.append(component);
    for (QDomElement element : cb_data::ElementsBelow(cascadeList(), QStringLiteral("Component"))) {
        for (const ChannelComponent* component : placed) {
            // QDomNode comparison is by node identity, so two components with equal attributes are
            // not mixed up.
            if (component->element() != element) continue;
            element.setAttribute(QStringLiteral("row"), QString::number(component->cell().first));
            element.setAttribute(QStringLiteral("column"),
                                 QString::number(component->cell().second));
        }
    }
}

void ChannelBuilderScene::onCopy() {
    if (!copyAction_) return;
    // From the menu: the component at the right-click; from the keys: the selected one.
    const QVariant position = copyAction_->property(kPosition);
    ChannelComponent* component =
        position.isValid()
            ? componentInCell(cellItemAt(cellAtPosition(position.toPointF())), nullptr)
            : keyboardCopySource();
    // The clipboard holds a handle to the live element, not a copy, so a paste clones its
    // attributes as they are at that time. When no component is found, the earlier clipboard
    // stays.
    if (component) clipboardElement_ = component->element();
}

void ChannelBuilderScene::onPaste() {
    if (!pasteAction_) return;
    // From the menu: the cell of the right-click; from the keys: the cell under the pointer,
    // when it is empty (the menu offers Paste only there).
    const QVariant position = pasteAction_->property(kPosition);
    QPointF point = position.toPointF();
    if (!position.isValid() && !pointerPosition(&point)) return;
    const Cell target = cellAtPosition(point);
    CellItem* cell = cellItemAt(target);
    if (!cell || clipboardElement_.isNull()) return;
    if (!position.isValid() && componentInCell(cell, nullptr)) return;

    // A deep clone leaves the copied element alone, so it can be pasted again and again.
    QDomElement clone = clipboardElement_.cloneNode(true).toElement();
    checkNullNode(ensureCascadeList().appendChild(clone));
    clone.setAttribute(QStringLiteral("row"), QString::number(target.first));
    clone.setAttribute(QStringLiteral("column"), QString::number(target.second));

    const cb_canvas::KindInfo* kind =
        cb_canvas::KindByType(clone.attribute(QStringLiteral("type")));
    auto* item = new ChannelComponent(cellSize_, true, logger_, this);
    item->setElement(clone);
    // An unknown type is still pasted, but with no component type set and an empty icon.
    if (kind) item->setComponentType(kind->kind);
    item->setIcon(kind ? kindIcons_.value(QString::fromLatin1(kind->label)) : QString());
    item->setCellSize(cellSize_);
    item->setZValue(0);
    item->setCell(target);
    item->setPos(cell->pos() + cell->rect.center() - item->rect.center());
    // Here the badge follows the clone's model_property, whereas a palette drop takes it from the
    // kind.
    const QString badge =
        cb_canvas::BadgeForModelProperty(clone.attribute(QStringLiteral("model_property")));
    if (!badge.isEmpty()) item->setModelPropertyIcon(badge);
    cell->pen = QPen(Qt::black, 1, Qt::SolidLine);
    cell->setZValue(-1);
    cell->update();
}

void ChannelBuilderScene::reloadTopology() {
    // Marks left by insertLines would make the next insertion skip these links.
    for (QDomElement link : cb_data::ElementsBelow(cascadeList(), QStringLiteral("Link")))
        link.removeAttribute(QStringLiteral("visited"));
    discardItems();
    cellSize_ = 100;
    // Raised for this one load and lowered right after it. On the way from insertLines the row or
    // column count has already grown by now.
    keepGridSize_ = true;
    loadFromDocument();
    keepGridSize_ = false;
    placeSourceAndSink();
}
