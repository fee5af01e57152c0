#pragma once

#include <QListWidget>

// The palette of component kinds; dragging one carries its label under "comp-id".
class CompListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit CompListWidget(QWidget* parent = nullptr);

    // The drag data of the current item, or null without one; what startDrag sends.
    QMimeData* DragData() const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
