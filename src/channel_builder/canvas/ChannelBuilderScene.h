#pragma once

#include "channel_builder/canvas/CanvasDialogs.h"
#include "channel_builder/canvas/CanvasPrompts.h"
#include "channel_builder/canvas/ComponentKinds.h"
#include "channel_builder/canvas/HarloRectItem.h"
#include "framework/LoggableObject.h"

#include <QDialog>
#include <QDomNode>
#include <QGraphicsScene>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QPointer>

class QAction;
class QGraphicsLineItem;
class QMenu;
class ChannelComponent;

// The channel drawn as a grid of cells with a Source left of it and a Sink right of it, bound to
// the channel document: every item keeps a handle on its own element and every edit on the
// canvas goes straight into the document.
class ChannelBuilderScene : public QGraphicsScene, public harlo::LoggableObject {
    Q_OBJECT

public:
    using Cell = QPair<int, int>;
    using CellItem = harlo::QGRAPHICSRECTITEM;

    explicit ChannelBuilderScene(QObject* parent = nullptr);
    ~ChannelBuilderScene() override;

    // Binding.
    void attachToProjectComponent(const QString& name);
    void setDovelElement(const QDomNode& element) { dovelElement_ = element; }
    QDomNode dovelElement() const { return dovelElement_; }
    QDomNode projectComponentElement() const { return projectComponentElement_; }
    QString splits() const { return splits_; }
    void setSplits(const QString& splits) { splits_ = splits; }

    // Building the canvas.
    void clearScene();
    void loadFromDocument();
    void createSourceAndSink();

    // Queries.
    int rowCount() const { return rowCount_; }
    int columnCount() const { return columnCount_; }
    int cellSize() const { return cellSize_; }
    void setCellSize(int size) { cellSize_ = size; }
    CellItem* cellItemAt(Cell cell) const;
    Cell cellOf(CellItem* item) const { return cellMap_.value(item, Cell(-1, -1)); }
    int cellCount() const { return cellMap_.size(); }
    ChannelComponent* componentInCell(CellItem* cell, ChannelComponent* exclude) const;
    void highlightCell(Cell cell);
    CellItem* highlightedCell() const { return highlightedCell_; }
    Cell cellAtPosition(QPointF point) const;
    void placeSourceAndSink();
    int sourcePortCount() const;
    int sinkPortCount() const;
    void checkNullNode(const QDomNode& node);
    ChannelComponent* sourceItem() const { return sourceItem_; }
    ChannelComponent* sinkItem() const { return sinkItem_; }
    const QMap<QString, QString>& kindIcons() const { return kindIcons_; }
    QDomNode clipboardElement() const { return clipboardElement_; }
    QGraphicsLineItem* pendingLine() const { return pendingLine_; }
    bool showRemapAlert() const { return showRemapAlert_; }
    void setShowRemapAlert(bool show) { showRemapAlert_ = show; }

    // Modes.
    void setSelectMode(bool select) { selectMode_ = select ? 1 : 0; }
    bool isSelectMode() const { return selectMode_ == 1; }
    void setConnectionMode(bool checked);

    // Grid editing helpers.
    void storeComponentCells();
    void normalizeCascadeList();

    // Component items announce themselves, so look-ups by cell need not sort every item.
    void registerComponent(ChannelComponent* component) { components_.append(component); }
    void unregisterComponent(ChannelComponent* component) { components_.removeAll(component); }

    // Seams: the dialogs of the tiers above and the modal questions.
    void setDialogMakers(cb_canvas::CanvasDialogMakers makers) { makers_ = std::move(makers); }
    const cb_canvas::CanvasDialogMakers& dialogMakers() const { return makers_; }
    // Not owned; null restores the dialog form.
    void setPrompts(cb_canvas::CanvasPrompts* prompts) { prompts_ = prompts; }
    QMenu* contextMenu() const { return contextMenu_; }
    // The context menu's Copy and Paste, with the keys Ctrl+C and Ctrl+V; a view that shows the
    // scene adds them so the keys work on the canvas. Made with the menu when not yet made.
    QList<QAction*> clipboardActions();

signals:
    void addConnectionModeToggled(bool checked);

public slots:
    void addRow();
    void addColumn();
    void adjustCells(int rectSize);
    void onRemoveRow();
    void onRemoveCol();
    void showSinkPropDlg();
    void showSrcPropDlg();
    void onInsertRowAbove();
    void onInsertRowBelow();
    void onInsertColLeft();
    void onInsertColRight();
    void reloadTopology();
    void onCopy();
    void onPaste();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    enum class Axis { Rows, Columns };

    cb_canvas::CanvasPrompts* prompts() const;
    // Where the keys act: the scene point under the pointer in the first view, and the
    // selected component (else the one under the pointer).
    bool pointerPosition(QPointF* point) const;
    ChannelComponent* keyboardCopySource() const;
    QWidget* firstViewParent() const;
    QDomElement cascadeList() const;
    QDomElement ensureCascadeList();
    CellItem* makeCell(int row, int column, bool placed);
    void placeCellLabel(CellItem* cell, int row, int column) const;
    ChannelComponent* makeTerminal(ComponentType kind);
    void loadComponents();
    void loadConnections();
    void discardItems();
    void reindexCells();
    // Every component item of the scene, topmost first.
    QList<ChannelComponent*> componentItems() const;
    QRectF gridRect() const;
    void showTerminalDialog(QPointer<QDialog>& dialog, ComponentType kind);
    // Connection drawing.
    void finishPendingLine();
    // Grid editing.
    int askCount(const QString& title, const QString& label, int current);
    void appendLines(Axis axis);
    void insertLines(Axis axis, bool after, const QString& title);
    void removeLine(Axis axis, QAction* action, const QString& question);
    void buildContextMenu();

    QMap<CellItem*, Cell> cellMap_;
    // The same cells by coordinates, kept in step with cellMap_ so look-ups do not walk the map.
    QHash<Cell, CellItem*> cellIndex_;
    QList<ChannelComponent*> components_;
    int rowCount_ = 4;
    int columnCount_ = 4;
    CellItem* highlightedCell_ = nullptr;
    int cellSize_ = 0;
    QMap<QString, QString> kindIcons_;
    QMenu* contextMenu_ = nullptr;
    int selectMode_ = 1;
    QGraphicsLineItem* pendingLine_ = nullptr;
    QDomNode dovelElement_;
    ChannelComponent* sourceItem_ = nullptr;
    ChannelComponent* sinkItem_ = nullptr;
    QPointer<QDialog> sourcePropDialog_;
    QPointer<QDialog> sinkPropDialog_;
    QDomNode projectComponentElement_;
    QString splits_ = QStringLiteral("1:1");
    QDomNode clipboardElement_;
    QAction* copyAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QAction* addRowAction_ = nullptr;
    QAction* insertRowAboveAction_ = nullptr;
    QAction* insertRowBelowAction_ = nullptr;
    QAction* addColumnAction_ = nullptr;
    QAction* insertColLeftAction_ = nullptr;
    QAction* insertColRightAction_ = nullptr;
    QAction* removeRowAction_ = nullptr;
    QAction* removeColAction_ = nullptr;
    bool keepGridSize_ = false;
    bool showRemapAlert_ = true;

    cb_canvas::CanvasDialogMakers makers_;
    cb_canvas::CanvasPrompts* prompts_ = nullptr;
    cb_canvas::DialogCanvasPrompts dialogPrompts_;
};
