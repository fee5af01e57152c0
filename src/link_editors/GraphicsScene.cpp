/*
 * Shows the link topology as components joined by connections and lets the user link, copy, paste
 * and delete them. The project's DOM is kept in step: a drawn link is entered in the attributes of
 * both ends, and a pasted component is a cloned element read in through GuiConfiguration.
 * Components are found by name in the shared registry, which can be null, so its users test it.
 * TopologyGenerator fills a scene from that registry, adding the components first and then the
 * links.
 */
#include "link_editors/GraphicsScene.h"

#include "framework/Configuration.h"
#include "link_model/Component.h"
#include "link_model/Connection.h"
#include "link_model/GuiConfiguration.h"

#include <QAction>
#include <QGraphicsLineItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Stands in "next" and "previous" for an end without links. It has to be replaced by the first
// name, not extended.
const QString kMinusOne = QStringLiteral("-1");

// Compares whole names, so "PKG1" is not found in "PKG10,RX" as a plain substring search would
// have it.
bool ListHolds(const QString& list, const QString& name) {
    return list.split(QLatin1Char(',')).contains(name);
}

// The scene lists items topmost first, so the rubber line can hide the component below it from a
// look at the first item. It is dropped only from the front; further down it does no harm.
QList<QGraphicsItem*> ItemsWithout(QList<QGraphicsItem*> items, QGraphicsItem* drop) {
    if (!items.isEmpty() && items.first() == drop) items.removeFirst();
    return items;
}

// The item type is compared before the static cast, so null and other kinds of item, such as
// connections, give null.
Component* AsComponent(QGraphicsItem* item) {
    return item && item->type() == Component::kItemType ? static_cast<Component*>(item) : nullptr;
}

// The link's own components are not copied; extra ones (packages, crosstalk) are.
bool IsCopyable(const Component* component) {
    static const QStringList kCoreTypes{"TX",          "RX",  "DATA_CHANNEL",
                                        "CLK_CHANNEL", "RRR", "Repeater"};
    return !kCoreTypes.contains(component->typeName());
}

NamedMap<Component>* Registry() {
    return GuiConfiguration::instance()->componentRegistry();
}

// Fetched anew on each call, so it belongs to the document that is open now. It is null when the
// root has no topology.
QDomElement TopologyElement() {
    return Configuration::instance()->document()->documentElement().firstChildElement(
        QStringLiteral("topology"));
}

// Both ends must be non-null. Each of them has to know the link, because
// UpdateConnectionVisibility reaches links only through their components. The low Z value keeps
// the line behind the components, and adding it to the scene hands over ownership.
void AddLink(QGraphicsScene* scene, Component* start, Component* end) {
    auto* link = new Connection(start, end);
    link->colour = Qt::black;
    start->addConnection(link);
    end->addConnection(link);
    link->setZValue(-1000);
    scene->addItem(link);
    link->updatePosition();
    link->showControlPoint();
}

}  // namespace

GraphicsScene::GraphicsScene(QObject* parent) : QGraphicsScene(parent) {
    setBackgroundBrush(QBrush(Qt::white, Qt::SolidPattern));
}

GraphicsScene::~GraphicsScene() {
    // A scene that is going away tells nobody about the selection its items leave: its
    // listeners (the main window) may be half destroyed themselves by now.
    blockSignals(true);
    clear();
    // The menu was created without a parent, so nothing else deletes it; its actions go with it.
    delete contextMenu_;
}

void GraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Other buttons are accepted without reaching the base class, so a right press leaves the
    // selection as it is before the context menu opens.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (mode_ == LinkMode) {
        // Starts with both ends at the press position; moving the mouse shifts only the second
        // one.
        rubberLine_ = new QGraphicsLineItem(QLineF(event->scenePos(), event->scenePos()));
        rubberLine_->setPen(
            QPen(QBrush(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        addItem(rubberLine_);
    }
    QGraphicsScene::mousePressEvent(event);
}

void GraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    // In link mode the base class gets no move events, so a drag stretches the line and does not
    // pull the component along.
    if (mode_ == LinkMode && rubberLine_) {
        rubberLine_->setLine(QLineF(rubberLine_->line().p1(), event->scenePos()));
    } else if (mode_ == MoveMode) {
        QGraphicsScene::mouseMoveEvent(event);
    }
    update();
}

void GraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (mode_ == LinkMode && rubberLine_) FinishLink();
    rubberLine_ = nullptr;
    QGraphicsScene::mouseReleaseEvent(event);
}

void GraphicsScene::FinishLink() {
    // The ends are looked up at the line's own points. Without any movement both points are equal,
    // so both lookups give the same component and no link is drawn.
    const QList<QGraphicsItem*> startItems =
        ItemsWithout(items(rubberLine_->line().p1()), rubberLine_);
    const QList<QGraphicsItem*> endItems =
        ItemsWithout(items(rubberLine_->line().p2()), rubberLine_);
    // An item removed from its scene belongs to the caller, so it is deleted here. The pointer is
    // cleared so that later mouse events do not touch it.
    removeItem(rubberLine_);
    delete rubberLine_;
    rubberLine_ = nullptr;
    // A drag that draws nothing says why, so the tool does not seem dead.
    Component* s = startItems.isEmpty() ? nullptr : AsComponent(startItems.first());
    Component* e = endItems.isEmpty() ? nullptr : AsComponent(endItems.first());
    if (!s || !e || s == e) {
        logger()->warning()->Write(QStringLiteral(
            "No link drawn: with Add Connection, press on one component and release on "
            "another.\n"));
        return;
    }
    // Used for a duplicate at either end; it only logs, and its callers return at once with the
    // DOM unchanged.
    const auto refuse = [this, s, e] {
        logger()->warning()->Write(QStringLiteral("No link drawn: %1 and %2 are linked already.\n")
                                       .arg(s->name(), e->name()));
    };

    QDomElement startElement = s->domNode().toElement();
    QDomElement endElement = e->domNode().toElement();
    // A link that starts at a PI_CDR is recorded under "previous" on its start element too, not
    // under "next".
    const bool fromClock = s->typeName() == QLatin1String("PI_CDR");
    const bool toReceiver = e->typeName() == QLatin1String("RX");
    const QString startKey = fromClock ? QStringLiteral("previous") : QStringLiteral("next");

    // Both ends are judged before either is written, so a refused link leaves no half behind.
    const QString startOld = startElement.attribute(startKey);
    // The first link replaces "-1"; later ones extend the list, so "A" linked to B becomes "A,B".
    // From a PI_CDR to an RX the new name goes in front, giving "RX,A".
    QString startNew = e->name();
    if (startOld != kMinusOne) {
        if (ListHolds(startOld, e->name())) return refuse();
        startNew =
            fromClock && toReceiver ? e->name() + ',' + startOld : startOld + ',' + e->name();
    }
    const QString endOld = endElement.attribute(QStringLiteral("previous"));
    QString endNew = s->name();
    if (endOld != kMinusOne) {
        if (ListHolds(endOld, s->name())) return refuse();
        // The same pair drawn in the other direction also puts the receiver first in the PI_CDR's
        // "previous" list.
        const bool receiverToClock =
            e->typeName() == QLatin1String("PI_CDR") && s->typeName() == QLatin1String("RX");
        endNew = receiverToClock ? s->name() + ',' + endOld : endOld + ',' + s->name();
    }
    startElement.setAttribute(startKey, startNew);
    endElement.setAttribute(QStringLiteral("previous"), endNew);
    AddLink(this, s, e);
    logger()->info()->Write(QStringLiteral("Linked %1 to %2.\n").arg(s->name(), e->name()));
}

QMenu* GraphicsScene::buildContextMenu(const QPointF& scenePos) {
    const QList<QGraphicsItem*> found = items(scenePos);
    if (!contextMenu_) {
        contextMenu_ = new QMenu;
        contextMenu_->setObjectName(QStringLiteral("contextMenu"));
    }
    // Deletes the actions of the last call together with their connections, since the menu owns
    // them. The menu is rebuilt for whatever lies under the new position.
    contextMenu_->clear();
    Component* component = nullptr;
    // Takes the topmost component even if another item, such as a connection, lies above it. When
    // there is none, the last assignment leaves the pointer null.
    for (QGraphicsItem* item : found) {
        if ((component = AsComponent(item))) break;
    }
    if (component) {
        const QString type = component->typeName();
        // Only the caption is changed: "DATA_CHANNEL" reads "DATA CHANNEL" and "RRR" reads
        // "Repeater". The property below keeps the real type name.
        QString shown = type == QLatin1String("RRR") ? QStringLiteral("Repeater") : type;
        shown.replace(QLatin1Char('_'), QLatin1Char(' '));
        QAction* load = contextMenu_->addAction(QStringLiteral("Load ") + shown);
        // The slots take no arguments, so each action carries what they need as properties. Their
        // names are plain strings and must match on both sides.
        load->setProperty("Type", type);
        load->setProperty("Name", component->name());
        contextMenu_->addSeparator();
        QAction* save = contextMenu_->addAction(QStringLiteral("Save ") + shown);
        save->setProperty("Type", type);
        save->setProperty("Name", component->name());
        contextMenu_->addSeparator();
        const QDomElement element = component->domNode().toElement();
        const bool labelled = !element.attribute(QStringLiteral("label")).isEmpty();
        QAction* label = contextMenu_->addAction(labelled ? QStringLiteral("Edit Label")
                                                          : QStringLiteral("Add Label"));
        label->setProperty("CompNode", QVariant::fromValue(component->domNode()));
        if (menuReceiver_) {
            // These connections are resolved by name at run time. Renaming a slot in the receiver
            // still compiles but leaves the entry without effect.
            connect(load, SIGNAL(triggered()), menuReceiver_, SLOT(loadComponent()));
            connect(save, SIGNAL(triggered()), menuReceiver_, SLOT(saveComponent()));
            connect(label, SIGNAL(triggered()), menuReceiver_, SLOT(addLabelToComponent()));
        }
        if (IsCopyable(component)) {
            copyAction_ = contextMenu_->addAction(QStringLiteral("Copy component"));
            copyAction_->setProperty("Name", component->name());
            copyAction_->setProperty("Position", scenePos);
            connect(copyAction_, &QAction::triggered, this, &GraphicsScene::onCopy);
            if (menuReceiver_) {
                QAction* remove = contextMenu_->addAction(tr("Delete component"));
                // The guarded pointer turns null if the component is deleted before the entry is
                // chosen, and the handler then does nothing.
                QPointer<Component> target = component;
                connect(remove, &QAction::triggered, this, [this, target] {
                    if (!target) return;
                    // The window deletes what is selected, so the entry selects its component.
                    clearSelection();
                    target->setSelected(true);
                    QMetaObject::invokeMethod(menuReceiver_, "deleteItem");
                });
            }
        }
    } else if (found.isEmpty() && !copiedComponent_.isNull()) {
        // Offered only over empty ground; a connection under the cursor is enough to suppress it.
        pasteAction_ = contextMenu_->addAction(tr("Paste component"));
        pasteAction_->setProperty("Position", scenePos);
        connect(pasteAction_, &QAction::triggered, this, &GraphicsScene::onPaste);
    }
    return contextMenu_;
}

void GraphicsScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
    // Blocks in the menu's own event loop until it closes, so the slots of the chosen entry run
    // before this returns.
    buildContextMenu(event->scenePos())->exec(event->screenPos());
}

void GraphicsScene::onCopy() {
    if (copyAction_) CopyComponent(copyAction_->property("Name").toString());
}

void GraphicsScene::CopyComponent(const QString& name) {
    if (!Registry()) return;
    // Keeps a handle to the live element, not a snapshot, so edits made between copy and paste
    // appear in the pasted component. An unknown name leaves the earlier copy in place.
    if (Component* source = Registry()->value(name)) copiedComponent_ = source->domNode();
}

void GraphicsScene::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // Copies a single component, the first copyable one found, even if several are selected.
        for (QGraphicsItem* item : selectedItems()) {
            Component* component = AsComponent(item);
            if (component && IsCopyable(component)) {
                CopyComponent(component->name());
                break;
            }
        }
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        // From the keyboard the copy lands below its source, clear of it.
        const QString name = copiedComponent_.toElement().attribute(QStringLiteral("name"));
        // The source is looked up again by name because it may have been deleted since. With a
        // source at (100, 50) the copy lands at (140, 130).
        const Component* source = Registry() ? Registry()->value(name) : nullptr;
        if (source) PasteComponentAt(source->pos() + QPointF(40, 80));
        event->accept();
        return;
    }
    QGraphicsScene::keyPressEvent(event);
}

// The text is both the suggestion and the answer. With the dialog it changes only on OK, so a
// cancelled question leaves it alone. An installed nameAsker_ takes the place of the dialog.
bool GraphicsScene::AskName(const QString& label, QString& text) const {
    const QString title = QStringLiteral("Component Name");
    if (nameAsker_) return nameAsker_(title, label, text);
    QWidget* parent = views().isEmpty() ? nullptr : views().first()->parentWidget();
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (ok) text = answer;
    return ok;
}

void GraphicsScene::onPaste() {
    if (pasteAction_) PasteComponentAt(pasteAction_->property("Position").toPointF());
}

void GraphicsScene::PasteComponentAt(const QPointF& position) {
    NamedMap<Component>* registry = Registry();
    QDomElement source = copiedComponent_.toElement();
    QDomElement topology = TopologyElement();
    if (!registry || source.isNull()) return;
    // The copied component may have been deleted since: a clone could not be placed after it.
    if (topology.isNull() || source.parentNode() != topology) {
        logger()->warning()->Write(
            QStringLiteral("The copied component is no longer in the topology; nothing pasted.\n"));
        return;
    }
    const QString sourceName = source.attribute(QStringLiteral("name"));
    // The suggestion is the bare base name if that is free, else the base with the first free
    // number. Copying "PKG1" gives base "PKG" and counter 1; with "PKG" and "PKG1" both taken, the
    // suggestion is "PKG2".
    QString base = sourceName;
    int counter = 1;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(.+)(\\d+)$")).match(sourceName);
    if (match.hasMatch()) {
        base = match.captured(1);
        counter = match.captured(2).toInt();
    }
    QString name = base;
    while (registry->value(name)) name = base + QString::number(counter++);

    // All questions come before the first change to the DOM, so cancelling or entering an empty
    // name leaves the project as it was.
    if (!AskName(QStringLiteral("Please enter name of the new component"), name)) return;
    while (!name.isEmpty() && registry->value(name)) {
        if (!AskName(QStringLiteral("Component already exists with that name. Please enter name "
                                    "of the new component"),
                     name))
            return;
    }
    if (name.isEmpty()) return;

    QDomElement clone = source.cloneNode(true).toElement();
    // The clone is a shared handle, so the attributes set after the insertion still land in the
    // document.
    topology.insertAfter(clone, source);
    clone.setAttribute(QStringLiteral("name"), name);
    // The clone brings the source's link lists with it. They are reset because the neighbours do
    // not list the new component.
    clone.setAttribute(QStringLiteral("previous"), kMinusOne);
    clone.setAttribute(QStringLiteral("next"), kMinusOne);
    // Parameter names contain the component name in lower case. Pasting "PKG1" as "PKG2" turns
    // "pkg1_file" into "pkg2_file"; a parameter without that text keeps its name.
    const QString from = sourceName.toLower();
    const QString to = name.toLower();
    const QDomNodeList params = clone.elementsByTagName(QStringLiteral("param"));
    for (int i = 0; i < params.size(); ++i) {
        QDomElement param = params.at(i).toElement();
        QString paramName = param.attribute(QStringLiteral("name"));
        param.setAttribute(QStringLiteral("name"), paramName.replace(from, to, Qt::CaseSensitive));
    }

    // Needs the final name in the clone, because the new component is fetched from the registry
    // under that name right after.
    GuiConfiguration::instance()->readComponent(clone);
    Component* pasted = registry->value(name);
    if (!pasted) return;
    GuiConfiguration::instance()->updateComponentVisibility(pasted);
    pasted->setDomNode(clone);
    if (menuReceiver_)
        connect(pasted, SIGNAL(componentDoubleClicked(QString, QGraphicsSceneMouseEvent*)),
                menuReceiver_, SLOT(componentChanged(QString, QGraphicsSceneMouseEvent*)));
    // The component may already be in this scene, and adding an item twice makes Qt print a
    // warning.
    if (pasted->scene() != this) addItem(pasted);
    pasted->setPos(position);
}

TopologyGenerator::TopologyGenerator(QGraphicsView* view, QGraphicsScene* scene)
    : view_(view), scene_(scene) {
    // The view may be null; the scene can then still be filled without being shown.
    if (view_) {
        view_->setScene(scene_);
        view_->show();
    }
}

void TopologyGenerator::populateScene() {
    NamedMap<Component>* registry = Registry();
    if (!registry || !scene_) return;
    const QHash<QString, Component*> components = registry->hash();
    for (Component* component : components) {
        // The unique connection keeps a second call from making one double click arrive twice.
        connect(component, &Component::componentDoubleClicked, this,
                &TopologyGenerator::componentDoubleClicked, Qt::UniqueConnection);
        if (component->scene() != scene_) scene_->addItem(component);
    }
    // A separate pass, so both ends of a link are in the scene before the line between them is
    // placed.
    for (Component* component : components) {
        if (component->next() == kMinusOne) continue;
        // Each name in the list gives one link, so "A,B" draws two. Names the registry does not
        // know are skipped.
        for (const QString& name : component->next().split(QLatin1Char(','))) {
            if (Component* end = registry->value(name)) AddLink(scene_, component, end);
        }
    }
    UpdateConnectionVisibility();
}

// A link is shown only while both of its ends are visible, and its control point follows it. Links
// are reached from either end and so are handled twice, with the same result. Run it after
// component visibility has changed.
void UpdateConnectionVisibility() {
    NamedMap<Component>* registry = Registry();
    if (!registry) return;
    for (Component* component : registry->hash()) {
        for (int i = 0; i < component->connectionCount(); ++i) {
            Connection* link = component->connectionAt(i);
            const bool shown =
                link->startComponent()->isVisible() && link->endComponent()->isVisible();
            link->setVisible(shown);
            link->setControlPointVisible(shown);
        }
    }
}
