/*
 * Fills a drag-only list with the component kinds and starts copy drags from it. Each row keeps
 * its label in Qt::UserRole; DragData packs that label into the mime data, and startDrag reads it
 * back to find the drag picture.
 */
#include "channel_builder/canvas/CompListWidget.h"

#include "channel_builder/canvas/CanvasResources.h"
#include "channel_builder/canvas/ComponentKinds.h"

#include <QDrag>
#include <QMimeData>

CompListWidget::CompListWidget(QWidget* parent) : QListWidget(parent) {
    // The icons are resource paths, so this comes before the first QIcon is made.
    cb_canvas::InitCanvasResources();
    setViewMode(QListView::ListMode);
    setDragDropMode(QAbstractItemView::DragOnly);
    setIconSize(QSize(60, 60));
    setResizeMode(QListView::Adjust);
    int count = 0;
    const cb_canvas::KindInfo* kinds = cb_canvas::PaletteKinds(&count);
    for (int i = 0; i < count; ++i) {
        const QString label = QString::fromLatin1(kinds[i].label);
        auto* item =
            new QListWidgetItem(QIcon(QString::fromLatin1(kinds[i].icon)), QString(), this);
        item->setToolTip(label);
        item->setData(Qt::UserRole, label);
    }
}

QMimeData* CompListWidget::DragData() const {
    // Without a current row there is no data, and startDrag then starts no drag.
    if (!currentItem()) return nullptr;
    const QVariant data = currentItem()->data(Qt::UserRole);
    const QString label = data.canConvert<QString>() ? data.toString() : QString();
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("comp-id"), label.toLatin1());
    return mime;
}

void CompListWidget::startDrag(Qt::DropActions) {
    QMimeData* mime = DragData();
    if (!mime) return;
    const QString label = QString::fromLatin1(mime->data(QStringLiteral("comp-id")));
    auto* drag = new QDrag(this);
    // The drag takes ownership of the mime data.
    drag->setMimeData(mime);
    // A label without a matching kind is still dragged, only without a picture.
    if (const cb_canvas::KindInfo* kind = cb_canvas::KindByLabel(label)) {
        const QPixmap pixmap(QString::fromLatin1(kind->icon));
        drag->setPixmap(pixmap);
        drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
    }
    drag->exec(Qt::CopyAction);
}
