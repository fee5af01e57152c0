#include "channel_builder/canvas/ChannelBuilderView.h"

#include "channel_builder/canvas/ChannelBuilderScene.h"

#include <QResizeEvent>

#include <algorithm>

ChannelBuilderView::ChannelBuilderView(QWidget* parent)
    : QGraphicsView(parent), scene_(new ChannelBuilderScene(nullptr)) {
    setAcceptDrops(true);
    setScene(scene_);
}

ChannelBuilderView::~ChannelBuilderView() {
    setScene(nullptr);
    delete scene_;
}

void ChannelBuilderView::resizeEvent(QResizeEvent* event) {
    // A grid emptied by removing its last row or column has no cells to divide by.
    const int columns = std::max(1, scene_->columnCount());
    const int rows = std::max(1, scene_->rowCount());
    const int size = std::min(event->size().width() / columns, event->size().height() / rows);
    scene_->setCellSize(100);
    scene_->adjustCells(size);
    QGraphicsView::resizeEvent(event);
}
