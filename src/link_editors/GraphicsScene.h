#pragma once

#include "framework/LoggableObject.h"

#include <QDomNode>
#include <QGraphicsScene>
#include <QPointF>

#include <functional>

class Component;
class QAction;
class QGraphicsLineItem;
class QMenu;

// The topology diagram: draws links with the mouse into the project's `previous` and `next`
// attributes and offers the component and paste context menus.
class GraphicsScene : public QGraphicsScene, public harlo::LoggableObject {
    Q_OBJECT
public:
    enum Mode { IdleMode = 0, LinkMode = 1, MoveMode = 3 };

    // Asks for a name: returns false on cancel; `text` holds the initial text and the answer.
    using NameAsker =
        std::function<bool(const QString& title, const QString& label, QString& text)>;

    explicit GraphicsScene(QObject* parent = nullptr);
    ~GraphicsScene() override;

    Mode mode() const { return mode_; }
    // The object whose slots `loadComponent`, `saveComponent`, `addLabelToComponent` and
    // `componentChanged(QString,QGraphicsSceneMouseEvent*)` the menus and pasted components
    // reach; without one those entries do nothing.
    void setMenuReceiver(QObject* receiver) { menuReceiver_ = receiver; }
    // Replaces the text-input dialog of a paste (tests); an empty one puts it back.
    void setNameAsker(NameAsker asker) { nameAsker_ = std::move(asker); }
    QDomNode copiedComponent() const { return copiedComponent_; }

    // Fills the context menu for a scene position and returns it, without running it.
    QMenu* buildContextMenu(const QPointF& scenePos);

public slots:
    void setMode(int mode) { mode_ = static_cast<Mode>(mode); }
    void onCopy();
    void onPaste();

signals:
    void sceneClicked();
    void itemInserted(Component* item);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    // Ctrl+C copies the selected extra component, Ctrl+V pastes the copy below its source.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FinishLink();
    void CopyComponent(const QString& name);
    void PasteComponentAt(const QPointF& position);
    bool AskName(const QString& label, QString& text) const;

    Mode mode_ = IdleMode;
    QGraphicsLineItem* rubberLine_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QDomNode copiedComponent_;
    QAction* copyAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QObject* menuReceiver_ = nullptr;
    NameAsker nameAsker_;
};

// Fills the scene from the component registry and links the components along their `next`
// lists.
class TopologyGenerator : public QObject {
    Q_OBJECT
public:
    TopologyGenerator(QGraphicsView* view, QGraphicsScene* scene);

    void populateScene();

signals:
    void componentDoubleClicked(QString componentName, QGraphicsSceneMouseEvent* event);

private:
    QGraphicsView* view_;
    QGraphicsScene* scene_;
};

// The "CompNode" property of the label entry carries the component's element.
Q_DECLARE_METATYPE(QDomNode)

// A link is shown exactly when both its components are; its control point follows it.
void UpdateConnectionVisibility();
