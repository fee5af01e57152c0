// Drops from the palette: a new Component element and its item in a free cell.
#include "channel_builder/canvas/ChannelBuilderScene.h"

#include "channel_builder/canvas/ChannelComponent.h"
#include "framework/Configuration.h"

#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsView>
#include <QMimeData>

namespace {

// Turns a palette drag into a component of the channel. While the drag moves, the cell under the
// pointer is highlighted; the drop then uses highlightedCell_ both to refuse an occupied cell and
// to place the item, while the row and column come from the drop point. A drop that passes the
// checks appends an element to the cascade list and ties a new item to it. The MIME format below
// marks the drags that are handled; others are ignored.
const QString kPayload = QStringLiteral("comp-id");

}  // namespace

void ChannelBuilderScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
    if (event->mimeData()->hasFormat(kPayload))
        event->accept();
    else
        event->ignore();
}

void ChannelBuilderScene::dragLeaveEvent(QGraphicsSceneDragDropEvent* event) {
    event->ignore();
}

void ChannelBuilderScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event) {
    if (!event->mimeData()->hasFormat(kPayload)) {
        event->ignore();
        return;
    }
    // The old highlight is undone before the new one is set, keeping the pen style. The pointer is
    // cleared so that a drop finds no cell unless highlightCell sets one.
    if (highlightedCell_) {
        highlightedCell_->pen = QPen(Qt::black, 1, highlightedCell_->pen.style());
        highlightedCell_->update();
    }
    highlightedCell_ = nullptr;
    highlightCell(cellAtPosition(event->scenePos()));
    event->accept();
}

void ChannelBuilderScene::dropEvent(QGraphicsSceneDragDropEvent* event) {
    if (!event->mimeData()->hasFormat(kPayload)) {
        event->ignore();
        return;
    }
    if (!views().isEmpty()) views().first()->setCursor(Qt::ArrowCursor);
    // The payload is the kind's label, used both for the KindByLabel look-up and for the icon in
    // kindIcons_.
    const QString label = QString::fromLatin1(event->mimeData()->data(kPayload));
    if (!highlightedCell_) {
        event->ignore();
        return;
    }
    if (componentInCell(highlightedCell_, nullptr)) {
        logger_->error()->Write(
            QStringLiteral("Component already exists in this cell. Pick another cell to drop\n"));
        event->ignore();
        return;
    }
    // Only the palette's own kinds make components, and only into an open channel: anything else
    // would leave an item on the canvas that the document does not hold.
    const cb_canvas::KindInfo* kind = cb_canvas::KindByLabel(label);
    if (!kind) {
        logger_->error()->Write(
            QStringLiteral("Unknown component kind \"%1\". Drop refused\n").arg(label));
        event->ignore();
        return;
    }
    if (dovelElement_.isNull()) {
        logger_->error()->Write(QStringLiteral("No channel is open. Drop refused\n"));
        event->ignore();
        return;
    }

    // All the refusals return above this line, so an ignored drop creates neither an item nor an
    // element.
    auto* item = new ChannelComponent(cellSize_, true, logger_, this);
    QDomElement element =
        Configuration::instance()->document()->createElement(QStringLiteral("Component"));
    const Cell target = cellAtPosition(event->scenePos());
    element.setAttribute(QStringLiteral("row"), QString::number(target.first));
    element.setAttribute(QStringLiteral("column"), QString::number(target.second));
    element.setAttribute(QStringLiteral("filename"), QString());
    element.setAttribute(QStringLiteral("mult"), QString::fromLatin1(kind->mult));
    element.setAttribute(QStringLiteral("ports"), QStringLiteral("0"));
    element.setAttribute(QStringLiteral("flip"), QStringLiteral("0"));
    element.setAttribute(QStringLiteral("port_reorder"), QStringLiteral("0"));
    element.setAttribute(QStringLiteral("spec"), QStringLiteral("0"));
    checkNullNode(ensureCascadeList().appendChild(element));
    item->setElement(element);
    // A QDomElement is a handle to a shared node, so this still reaches the element that was
    // already appended and given to the item.
    element.setAttribute(QStringLiteral("type"), QString::fromLatin1(kind->type));
    item->setComponentType(kind->kind);
    // An empty badge string means the kind has none.
    if (*kind->badge) item->setModelPropertyIcon(QString::fromLatin1(kind->badge));
    item->setIcon(kindIcons_.value(label));
    item->setCellSize(cellSize_);
    // Centres the item in the cell: a cell 100 wide and an item 60 wide give an x offset of 50 -
    // 30 = 20.
    item->setPos(highlightedCell_->pos() +
                 QPointF(highlightedCell_->rect.width() / 2 - item->rect.width() / 2,
                         highlightedCell_->rect.height() / 2 - item->rect.height() / 2));
    item->setZValue(0);
    event->setDropAction(Qt::MoveAction);
    event->accept();
    highlightedCell_->pen = QPen(Qt::black, 1, Qt::SolidLine);
    highlightedCell_->setZValue(-1);
    highlightedCell_->update();
    item->setCell(target);
}
