// The main window's side of the topology diagram: the scene and its generator, the property
// dialogs of the components, deleting items, labels, and component files.
#include "framework/Configuration.h"
#include "framework/EncryptedFile.h"
#include "framework/FileHelpers.h"
#include "link_editors/GraphicsScene.h"
#include "link_model/Component.h"
#include "link_model/Connection.h"
#include "link_model/GuiConfiguration.h"
#include "mainwindow/ComponentFile.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/WindowPrompts.h"
#include "property_dialogs/AdvancedTab.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/data_channel/DCPropertyDlg.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/FileDialog.h"

#include <QAction>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A function-local static is built on first use, so a factory can be set before any window exists.
// Every window shares it.
MainWindow::ComponentDialogFactory& DialogFactorySlot() {
    static MainWindow::ComponentDialogFactory factory;
    return factory;
}

// Components of these types cannot be deleted from the diagram; a type not listed, such as BUF,
// counts as extra.
const QStringList& CoreTypes() {
    static const QStringList types{"TX", "RX", "DATA_CHANNEL", "CLK_CHANNEL", "RRR", "Repeater"};
    return types;
}

// The channel behind a repeater is named like DATA_CHANNEL2: a non-digit and one final digit.
bool IsSecondChannelName(const QString& name) {
    // DATA_CHANNEL2 matches and DATA_CHANNEL does not; DATA_CHANNEL12 fails too, because the
    // character before the last digit is itself a digit.
    static const QRegularExpression second(QStringLiteral("\\D\\d$"));
    return second.match(name).hasMatch();
}

// The element is a handle into the open project, so changes made through it change the project. It
// is null when the project has no topology.
QDomElement TopologyElement() {
    return Configuration::instance()->document()->documentElement().firstChildElement(
        QStringLiteral("topology"));
}

// Both name and type must match, and the first match wins. A null topology has no children, so the
// result is then a null element, which callers test for.
QDomElement FindComponent(const QDomElement& topology, const QString& name, const QString& type) {
    for (QDomElement c = topology.firstChildElement(QStringLiteral("component")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("component"))) {
        if (c.attribute(QStringLiteral("name")) == name &&
            c.attribute(QStringLiteral("type")) == type)
            return c;
    }
    return {};
}

// Dialogs are made on first opening, so a slot that is still null is normal and is skipped.
void Reload(PropertyDialog* dialog) {
    if (dialog) dialog->loadXmlValuesToWidgets();
}

}  // namespace

bool isExtraComponentType(QString type) {
    return !CoreTypes().contains(type);
}

// Affects only dialogs made afterwards, since open ones are kept and reused. An empty factory
// brings back the built-in dialogs.
void MainWindow::SetComponentDialogFactory(ComponentDialogFactory factory) {
    DialogFactorySlot() = std::move(factory);
}

// Builds the scene first, because both GuiConfiguration and the generator are handed a pointer to
// it. A double click in the diagram comes back through the generator and ends in
// componentChanged().
void MainWindow::MakeTopologyScene() {
    scene_ = new GraphicsScene(this);
    scene_->setLogger(logger_);
    scene_->setMenuReceiver(this);
    scene_->setNameAsker([this](const QString& title, const QString& label, QString& text) {
        return prompts_->AskText(this, title, label, text);
    });
    guiConfiguration_->setScene(scene_);
    generator_ = std::make_unique<TopologyGenerator>(ui_->veldraGraphicsView, scene_);
    connect(generator_.get(), &TopologyGenerator::componentDoubleClicked, this,
            qOverload<QString, QGraphicsSceneMouseEvent*>(&MainWindow::componentChanged));
    connect(scene_, &QGraphicsScene::selectionChanged, this, &MainWindow::selectionChanged);
    connect(scene_, &GraphicsScene::itemInserted, this, &MainWindow::itemInserted);
    // The delete action may not exist yet at this point; when it does, its state is brought in
    // line with the new, empty selection.
    if (deleteAction_) selectionChanged();
}

// Needs the delete action and the connection button to exist already, because connect() cannot
// attach to a null sender.
void MainWindow::WireTopology() {
    connect(deleteAction_, &QAction::triggered, this, &MainWindow::deleteItem);
    connect(addConnectionButton_, &QToolButton::toggled, this, &MainWindow::onLinePointerToggled);
    connect(configuration_, &Configuration::EnvironmentChanged, this,
            &MainWindow::displayEnvironment);
    connect(ui_->envTree, &QTreeWidget::itemChanged, this, &MainWindow::envOptionChanged);
    displayEnvironment();
}

// The scene is filled before the summary runs, so the labels are computed for the project's
// components as now shown.
void MainWindow::ShowTopology() {
    generator_->populateScene();
    scene_->setMode(GraphicsScene::MoveMode);
    guiConfiguration_->salientDataSummary();
    displayEnvironment();
}

// The factory is asked first and may return null for a type it does not handle; the built-in
// choice below then applies. The single-column setting is read once, when the dialog is made.
PropertyDialog* MainWindow::MakeComponentDialog(const QString& type, const QString& name) {
    const bool singleColumn = ui_->actionSingleColumnView->isChecked();
    if (const ComponentDialogFactory& factory = DialogFactorySlot()) {
        if (PropertyDialog* dialog = factory(this, type, name, singleColumn)) return dialog;
    }
    if (type == QLatin1String("DATA_CHANNEL")) {
        // setParent() with the parent alone would clear the window flags and embed the dialog in
        // the main window, so its present flags are passed along.
        auto* dialog = new DCPropertyDlg(logger_, this, name, singleColumn);
        // Made without a parent; the window keeps it, as it keeps the other dialogs.
        dialog->setParent(this, dialog->windowFlags());
        return dialog;
    }
    return new PropertyDialog(logger_, name, singleColumn, this);
}

// Finds a dialog that has already been made, looking in the typed slots before the map keyed by
// component name. It never creates one: null means the component's dialog has not been opened yet.
PropertyDialog* MainWindow::componentDialog(const QString& name) const {
    for (PropertyDialog* dialog : TypedDialogs())
        if (dialog && dialog->componentName() == name) return dialog;
    auto found = componentDialogs_.find(name);
    return found == componentDialogs_.end() ? nullptr
                                            : qobject_cast<PropertyDialog*>(found->second.dialog);
}

// Entries are null for dialogs not opened yet, so users of the list must test each one.
QList<PropertyDialog*> MainWindow::TypedDialogs() const {
    return {txDialog_, dataChannelDialog_, secondDataChannelDialog_, rxDialog_, repeaterDialog_};
}

void MainWindow::componentChanged(QString componentName, QGraphicsSceneMouseEvent*) {
    componentChanged(componentName);
}

// Opens the property dialog of a component, making it on first use and reusing it later. TX, RX,
// RRR and the two data channels have a member slot each; other types, CLK_CHANNEL among them, go
// to componentDialogs_ under their name. An empty or unknown name does nothing.
void MainWindow::componentChanged(QString componentName) {
    if (componentName.isEmpty()) return;
    NamedMap<Component>* registry = guiConfiguration_->componentRegistry();
    Component* component = registry ? registry->value(componentName) : nullptr;
    if (!component) return;
    const QString type = component->typeName();

    // Points at the member slot rather than at the dialog, so that the shared code below can both
    // test the slot and fill it.
    PropertyDialog** typed = nullptr;
    QString title;
    if (type == QLatin1String("TX")) {
        typed = &txDialog_;
        title = QStringLiteral("TX Properties");
    } else if (type == QLatin1String("DATA_CHANNEL")) {
        typed =
            IsSecondChannelName(componentName) ? &secondDataChannelDialog_ : &dataChannelDialog_;
        // Named as the diagram names it (PRE_CHANNEL, POST_CHANNEL beside a repeater).
        title = Component::Caption(componentName).replace(QLatin1Char('_'), QLatin1Char(' ')) +
                QStringLiteral(" Properties");
    } else if (type == QLatin1String("RX")) {
        typed = &rxDialog_;
        title = QStringLiteral("RX Properties");
    } else if (type == QLatin1String("RRR")) {
        typed = &repeaterDialog_;
        title = QStringLiteral("Repeater Properties");
    }

    if (typed) {
        // Signals are connected only when the dialog is made. Connecting on every opening would
        // run each slot several times per edit.
        if (!*typed) {
            *typed = MakeComponentDialog(type, componentName);
            if (type != QLatin1String("RRR"))
                connect(*typed, &PropertyDialog::specialParamEdited, this,
                        &MainWindow::updateSpecializedDialog);
            connect(*typed, &PropertyDialog::compModelEdited, this, &MainWindow::onCompModelEdited);
            // The cast is null for the other types, and also for a channel dialog from the factory
            // that is not a DCPropertyDlg; such a dialog gets no synthesis connections.
            if (auto* channel = qobject_cast<DCPropertyDlg*>(*typed)) {
                connect(channel, &DCPropertyDlg::channelSynthesisStarted, this,
                        &MainWindow::onChannelSynthesisStarted);
                connect(channel, &DCPropertyDlg::channelSynthesisFinished, this,
                        &MainWindow::onChannelSynthesisFinished);
                // Only the main channel's per-split synthesis starts a run.
                if (typed == &dataChannelDialog_) {
                    connect(channel, &DCPropertyDlg::synthesizedChannelForSplit, this,
                            &MainWindow::onSynthesizedChannelForSplit);
                    connect(channel, &DCPropertyDlg::dovelOptionsChanged, this,
                            &MainWindow::updateSpecializedDlgAndSimOptions);
                }
            }
        }
        (*typed)->setWindowTitle(title);
        (*typed)->showAndFocus();
        (*typed)->raise();
        (*typed)->activateWindow();
        return;
    }

    // operator[] adds an empty holder for a new name, so a null dialog here means that none has
    // been made yet.
    DialogHolder& holder = componentDialogs_[componentName];
    if (!holder.dialog) {
        PropertyDialog* dialog = MakeComponentDialog(type, componentName);
        connect(dialog, &PropertyDialog::compModelEdited, this, &MainWindow::onCompModelEdited);
        holder.dialog = dialog;
        // CloseComponentDialog() calls this when the component is deleted. The widget is detached
        // from the main window before it is destroyed.
        holder.deleter = [](QWidget* widget) {
            widget->setParent(nullptr);
            delete widget;
        };
    }
    auto* dialog = static_cast<PropertyDialog*>(holder.dialog);
    dialog->setWindowTitle(componentName + QStringLiteral(" Properties"));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWindow::CloseComponentDialog(const QString& name) {
    auto found = componentDialogs_.find(name);
    if (found == componentDialogs_.end()) return;
    // The holder is copied out and its entry erased before the dialog is destroyed, so a lookup
    // during the destruction cannot find the dying dialog.
    DialogHolder holder = found->second;
    componentDialogs_.erase(found);
    // The dialog edits an element that has just left the project: it must not stay open.
    // Deleted without a close event, whose revert of unsaved edits would write the component's
    // old state back into the project.
    if (holder.dialog) {
        holder.dialog->hide();
        if (holder.deleter) holder.deleter(holder.dialog);
    }
}

// Deletes the selected links and extra components. For a component the links go first, then its
// element in the project, its registry entry and its dialog, and last the scene item, since the
// earlier steps still need the item or its node.
void MainWindow::deleteItem() {
    if (!scene_) return;
    // This copy can still hold pointers to links freed earlier in the loop. The check below
    // compares addresses only, so it must stay ahead of anything that reads the item.
    const QList<QGraphicsItem*> selected = scene_->selectedItems();
    for (QGraphicsItem* item : selected) {
        // Deleting a component deletes its links, which may be selected too.
        if (!scene_->items().contains(item)) continue;
        // Each item class has its own type value, which is what makes the static_cast valid.
        if (item->type() == Connection::kItemType) {
            deleteConnection(static_cast<Connection*>(item));
        } else if (item->type() == Component::kItemType) {
            auto* component = static_cast<Component*>(item);
            // Core components stay even when selected together with deletable items.
            if (!isExtraComponentType(component->typeName())) continue;
            // Copied because the name is needed for the registry and the dialog while the
            // component is being taken apart.
            const QString name = component->name();
            component->removeConnections();
            // removeChild() returns a null node when the element is not a child of the topology.
            // That is only logged, and the item still leaves the registry and the diagram.
            QDomElement topology = TopologyElement();
            if (topology.removeChild(component->domNode()).isNull())
                logger_->warning()->Write(QStringLiteral("Failed to removeChild\n"));
            if (NamedMap<Component>* registry = guiConfiguration_->componentRegistry())
                registry->remove(name);
            CloseComponentDialog(name);
            // removeItem() passes ownership back to the caller, so the delete that follows is
            // required.
            scene_->removeItem(component);
            delete component;
        }
        // A null rectangle asks for a repaint of the whole scene.
        scene_->update(QRectF());
    }
}

// Deleting is offered only if something is selected and no core component is part of it. BUF alone
// enables the action; BUF together with TX disables it; links do not affect the decision.
void MainWindow::selectionChanged() {
    if (!scene_) return;
    // Nothing selected: nothing to delete.
    deleteAction_->setEnabled(!scene_->selectedItems().isEmpty());
    for (QGraphicsItem* item : scene_->selectedItems()) {
        if (item->type() == Component::kItemType &&
            !isExtraComponentType(static_cast<Component*>(item)->typeName())) {
            deleteAction_->setEnabled(false);
            return;
        }
    }
}

void MainWindow::itemInserted(Component*) {
    // Unchecking emits toggled() only if the button was checked, so the mode is also set
    // explicitly on the next line.
    addConnectionButton_->setChecked(false);
    scene_->setMode(GraphicsScene::MoveMode);
}

void MainWindow::onLinePointerToggled(bool toggle) {
    scene_->setMode(toggle ? GraphicsScene::LinkMode : GraphicsScene::MoveMode);
}

// Runs from a menu action that carries the component's node in its CompNode property. The node is
// a handle into the project, so setting the attribute changes the project directly.
void MainWindow::addLabelToComponent() {
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) return;
    const QVariant value = action->property("CompNode");
    QDomElement element =
        (value.canConvert<QDomNode>() ? value.value<QDomNode>() : QDomNode()).toElement();
    QString text = element.attribute(QStringLiteral("label"));
    // The prompt starts with the present label and edits `text` in place; when it returns false
    // the label stays as it was.
    if (!prompts_->AskText(this, action->text(), tr("Label:"), text)) return;
    if (!element.isNull()) element.setAttribute(QStringLiteral("label"), text);
    // The label is part of the summary text, so that text has to be built again.
    guiConfiguration_->salientDataSummary();
}

// The menu action carries only name and type; the element is looked up in the project when the
// action runs, so the file gets the component's current content.
void MainWindow::saveComponent() {
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) return;
    const QDomElement component =
        FindComponent(TopologyElement(), action->property("Name").toString(),
                      action->property("Type").toString());
    if (component.isNull()) return;
    writeSubComponent(component);
}

void MainWindow::writeSubComponent(QDomElement component) {
    const QString word = ComponentFileWord(component.attribute(QStringLiteral("type")));
    FileDialog dialog(this, QString(), QString(), QString());
    QString path =
        dialog.getSaveFileName(tr("Save Component"), QFileInfo(projectFileName_).absolutePath(),
                               QStringLiteral("Encrypted Component file (*.%1e)").arg(word));
    if (path.isEmpty()) return;
    // suffix() is the part after the last dot. For a TX, amp.txe is kept, amp becomes amp.txe, and
    // amp.tx becomes amp.tx.txe.
    if (QFileInfo(path).suffix() != word + QLatin1Char('e'))
        path += QLatin1Char('.') + word + QLatin1Char('e');
    const QByteArray text = ComponentFileText(component);
    // A failed write is both logged and shown, and returns before the success message.
    if (!harlo::WriteEncryptedFile(text.toStdString(), path.toStdString())) {
        logger_->error()->Write(
            QStringLiteral("Failed to write the component file %1.\n").arg(path));
        prompts_->ShowCritical(this, QStringLiteral("File Write Error"),
                               QStringLiteral("Could not write the component file %1.").arg(path));
        return;
    }
    logger_->info()->Write(QStringLiteral("Saved component file %1.\n").arg(path));
}

void MainWindow::loadComponent() {
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) return;
    QDomElement topology = TopologyElement();
    readSubComponent(topology, action->property("Type").toString(),
                     action->property("Name").toString(),
                     action->property("LoadFromRepository").toBool());
}

// Replaces one component of the topology by the one in a chosen file, then refreshes the diagram
// and the dialogs. The project is touched only after the file has been read and its type checked,
// so a bad file leaves it unchanged.
void MainWindow::readSubComponent(QDomElement& topology, QString componentType,
                                  QString componentName, bool) {
    const QString word = ComponentFileWord(componentType);
    FileDialog dialog(this, QString(), QString(), QString());
    const QString path = dialog.getOpenFileName(
        tr("Load Component File"), QFileInfo(projectFileName_).absolutePath(),
        QStringLiteral("Component file (*.%1e);;Component XML(*.xml)").arg(word));
    if (path.isEmpty()) return;
    // The mode follows from the suffix alone: for a TX, amp.txe gives 1, while amp.xml gives 0.
    int mode = QFileInfo(path).suffix() == word + QLatin1Char('e') ? 1 : 0;
    QDomDocument document;
    if (!harlo::ReadEncryptedXmlFile(path, logger_, document, mode)) {
        prompts_->ShowCritical(this, QStringLiteral("Input File Error"),
                               QStringLiteral("Bad input. Check your component file."));
        return;
    }
    QString error;
    const QDomElement loaded = ComponentFromFile(document, componentType, &error);
    if (loaded.isNull()) {
        prompts_->ShowCritical(this, QStringLiteral("Input File Error"), error);
        return;
    }
    // A DOM node belongs to one document, so the loaded element is deep-copied into the project's
    // document before it can be placed there.
    QDomElement imported = topology.ownerDocument().importNode(loaded, true).toElement();
    const QDomElement old = FindComponent(topology, componentName, componentType);
    if (!old.isNull()) {
        // The file brings the component's content; its name and links stay those of the
        // component it replaces, or a channel saved as DATA_CHANNEL and loaded into
        // DATA_CHANNEL2 would leave two components of one name and broken links.
        for (const char* kept : {"name", "previous", "next"})
            imported.setAttribute(QLatin1String(kept), old.attribute(QLatin1String(kept)));
        topology.replaceChild(imported, old);
    }

    // Comes after the kept attributes are written, so the model reads the component under the name
    // and links it has in this project.
    guiConfiguration_->readComponent(imported);
    if (NamedMap<Component>* registry = guiConfiguration_->componentRegistry()) {
        if (Component* item = registry->value(componentName))
            guiConfiguration_->updateComponentVisibility(item);
    }

    PropertyDialog* typed = nullptr;
    bool isTyped = true;
    if (componentType == QLatin1String("DATA_CHANNEL"))
        typed = dataChannelDialog_ ? dataChannelDialog_ : secondDataChannelDialog_;
    else if (componentType == QLatin1String("TX"))
        typed = txDialog_;
    else if (componentType == QLatin1String("RX"))
        typed = rxDialog_;
    else if (componentType == QLatin1String("RRR"))
        typed = repeaterDialog_;
    else
        isTyped = false;
    // A dialog that exists is reloaded where it is; otherwise componentChanged() makes and shows
    // one.
    if (isTyped) {
        if (typed)
            typed->loadXmlValuesToWidgets();
        else
            componentChanged(componentName);
    } else if (!componentDialogs_.empty()) {
        bool missing = false;
        for (auto& entry : componentDialogs_) {
            auto* generic = qobject_cast<PropertyDialog*>(entry.second.dialog);
            if (generic && generic->advancedTab())
                generic->loadXmlValuesToWidgets();
            else
                missing = true;
        }
        if (missing) componentChanged(componentName);
    }
    logger_->info()->Write(QStringLiteral("Loaded component file %1.\n").arg(path));
}

// A composite model spans the components in its component_list. After an edit in one dialog, the
// advanced tabs of the others are redrawn: with the list "TX,RX" edited in the TX dialog, only the
// RX dialog is refreshed. Dialogs not yet made are skipped.
void MainWindow::onCompModelEdited() {
    auto* source = qobject_cast<PropertyDialog*>(sender());
    if (!source || !source->advancedTab()) return;
    const QStringList names = source->advancedTab()
                                  ->editedCompositeModel()
                                  .attribute(QStringLiteral("component_list"))
                                  .split(QLatin1Char(','));
    for (const QString& name : names) {
        // The dialog that sent the signal is where the edit was made, so it is not redrawn.
        if (name == source->componentName()) continue;
        bool shown = false;
        for (PropertyDialog* dialog :
             {txDialog_, dataChannelDialog_, secondDataChannelDialog_, rxDialog_}) {
            if (dialog && dialog->componentName() == name) {
                if (dialog->advancedTab()) dialog->advancedTab()->displayProperties();
                shown = true;
                break;
            }
        }
        // A name found among the typed dialogs needs no search in the map.
        if (shown) continue;
        for (auto& entry : componentDialogs_) {
            auto* generic = qobject_cast<PropertyDialog*>(entry.second.dialog);
            if (generic && generic->advancedTab() && generic->componentName() == name)
                generic->advancedTab()->displayProperties();
        }
    }
}

// Reloads every one of these dialogs that exists, including the one whose edit sent the signal.
void MainWindow::updateSpecializedDialog() {
    for (PropertyDialog* dialog :
         {txDialog_, dataChannelDialog_, secondDataChannelDialog_, rxDialog_})
        Reload(dialog);
}

void MainWindow::updateSpecializedDlgAndSimOptions() {
    updateSpecializedDialog();
    // The rebuilt options tree opens the groups the user had open: first, middle and last of
    // three, first and last of two.
    QTreeWidget* tree = ui_->simOptionsTree;
    const int groups = tree->topLevelItemCount();
    const auto expanded = [tree](int index) {
        const QTreeWidgetItem* item = tree->topLevelItem(index);
        return item && item->isExpanded();
    };
    // The slots stand for first, middle and last. If two groups were shown with the second open,
    // states[2] is set; after a rebuild to three groups the third opens and the middle one stays
    // closed.
    bool states[3] = {false, false, false};
    if (groups == 3) {
        states[0] = expanded(0);
        states[1] = expanded(1);
        states[2] = expanded(2);
    } else if (groups == 2) {
        states[0] = expanded(0);
        states[2] = expanded(1);
    }
    // clear() deletes the items, and their expansion state with them, so the states must have been
    // read by now.
    tree->clear();
    ui_->envTree->clear();
    displaySimOptions();
    const int rebuilt = tree->topLevelItemCount();
    const auto expand = [tree](int index, bool on) {
        if (QTreeWidgetItem* item = tree->topLevelItem(index)) item->setExpanded(on);
    };
    if (rebuilt == 3) {
        expand(0, states[0]);
        expand(1, states[1]);
        expand(2, states[2]);
    } else if (rebuilt == 2) {
        expand(0, states[0]);
        expand(1, states[2]);
    } else {
        // With no groups at all topLevelItem(0) is null and nothing is expanded.
        expand(0, states[0]);
    }
    // Fills the environment tree again, which was cleared above.
    displayEnvironment();
}

// Reaches further than updateSpecializedDialog(): the repeater's dialog and those kept by
// component name are reloaded too.
void MainWindow::reloadComponentProperties() {
    for (PropertyDialog* dialog : TypedDialogs()) Reload(dialog);
    for (auto& entry : componentDialogs_)
        Reload(qobject_cast<PropertyDialog*>(entry.second.dialog));
}

void MainWindow::setComponentFileName(bool, QString fileName) {
    componentFileName_ = fileName;
}
