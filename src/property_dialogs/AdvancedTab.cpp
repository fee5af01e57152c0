/*
 * Shows one component's parameters as a tree, with the name in column 0 and a value for each
 * configuration column beside it, and writes edits back to the project's DOM. displayProperties
 * fills the rows from the topology. A double click first sets whether the cell may be edited, then
 * opens a combo box if there are several values to choose from. Plain cells report a change
 * through the tree's itemChanged and file cells through the tab's own signal; both end in
 * advOptionChanged, which uses the row's and its parent's texts to find the element to write. Code
 * that fills cells blocks the tree's signals, since a fill would otherwise be saved as an edit.
 */
#include "property_dialogs/AdvancedTab.h"

#include "framework/CompositeModelRecord.h"
#include "framework/Configuration.h"
#include "framework/ParamHelpers.h"
#include "framework/Preferences.h"
#include "framework/RunPreparation.h"
#include "link_model/Component.h"
#include "link_model/GuiConfiguration.h"
#include "property_dialogs/ComboBox.h"
#include "property_dialogs/DomElementMetaType.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/PropertyDialogPrompts.h"
#include "property_dialogs/UserLevel.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/FileDialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// Lets a row pointer be stored in a QVariant, which the "treeItem" property of the file cells
// relies on.
Q_DECLARE_METATYPE(QTreeWidgetItem*)

namespace {

// These labels are also keys: editing and saving compare column 0 with them to tell the kinds of
// row apart, so a changed or translated text must stay the same in all those places.
const QString kSelectedModel = QStringLiteral("Selected Model");
const QString kModel = QStringLiteral("model");
const QString kCompositeModel = QStringLiteral("Composite Model");

// A parameter above the main window's level gets no row, so nothing the user types here can reach
// it.
bool PassesRowFilter(const QDomElement& param) {
    // Empty or not a number reads as 0.
    return param.attribute(QStringLiteral("user_profile")).toInt() <= kMainWindowUserLevel;
}

// Takes direct children only, so a component's own params are not mixed with those nested in its
// models. The list holds handles to the document's nodes, not copies of them.
QList<QDomElement> ChildElements(const QDomElement& parent, const QString& tag) {
    QList<QDomElement> list;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        list << e;
    return list;
}

// Searches at any depth, unlike ChildElements. The node list is copied into a plain list before
// the caller walks it.
QList<QDomElement> ElementsBelow(const QDomElement& parent, const QString& tag) {
    QList<QDomElement> list;
    const QDomNodeList nodes = parent.elementsByTagName(tag);
    for (int i = 0; i < nodes.count(); ++i) list << nodes.item(i).toElement();
    return list;
}

}  // namespace

AdvancedTab::AdvancedTab(const QString& componentName, bool singleColumn, PropertyDialog* dialog)
    : QWidget(nullptr),
      configuration_(Configuration::instance()),
      dialog_(dialog),
      componentName_(componentName) {
    tree_ = new harlo::CpTreeWidget(this);
    tree_->setSelectionBehavior(QAbstractItemView::SelectItems);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setObjectName(QStringLiteral("Advanced Tab Param Tree"));
    tree_->header()->setSectionsMovable(false);
    auto* layout = new QVBoxLayout();

    GuiConfiguration* gui = GuiConfiguration::instance();
    // Without a registry component_ keeps its initial value; the methods below test it for null
    // before they use it.
    if (NamedMap<Component>* registry = gui->componentRegistry())
        component_ = registry->value(componentName_);
    gui->updateComponentVisibility(component_);

    displayProperties();
    tree_->setAlternatingRowColors(true);
    tree_->setEditTriggers(QAbstractItemView::DoubleClicked);
    layout->addWidget(tree_);
    showColumns(singleColumn);
    setLayout(layout);
    tree_->resizeColumnToContents(0);

    // Slots run in the order they are connected, so editItem has set the row's flags before
    // setDelegateForItem runs. The view starts its own editor after this signal, so it sees the
    // new flags as well.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, &AdvancedTab::editItem);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, &AdvancedTab::setDelegateForItem);
    connect(tree_, &QTreeWidget::itemChanged, this, &AdvancedTab::advOptionChanged);
    // Text typed into an embedded line edit never changes the tree item, so the tree's itemChanged
    // stays silent for it. The tab's own signal brings those edits to the same slot.
    connect(this, &AdvancedTab::itemChanged, this, &AdvancedTab::advOptionChanged);
}

AdvancedTab::~AdvancedTab() = default;

QDomElement AdvancedTab::ProjectTopology() const {
    return configuration_->document()->documentElement().firstChildElement(
        QStringLiteral("topology"));
}

// Returns the first topology component with exactly this name, or a null element.
// displayProperties then leaves out the model, param and jitter rows.
QDomElement AdvancedTab::ComponentElement() const {
    for (const QDomElement& e : ChildElements(ProjectTopology(), QStringLiteral("component")))
        if (e.attribute(QStringLiteral("name")) == componentName_) return e;
    return {};
}

// With 3 configuration columns the tree gets 4: "Property" and "Column 1" to "Column 3".
// singleColumn hides 2 and 3, so "Column 1" stays visible. A negative count is treated as 0.
void AdvancedTab::showColumns(bool singleColumn) {
    const int n = std::max(0, configuration_->columnCount());
    QStringList headers{QStringLiteral("Property")};
    for (int i = 1; i <= n; ++i) headers << QStringLiteral("Column %1").arg(i);
    tree_->setColumnCount(n + 1);
    tree_->setHeaderLabels(headers);
    for (int i = 2; i <= n; ++i) tree_->setColumnHidden(i, singleColumn);
    tree_->resizeColumnToContents(0);
}

// Turns a cell into a line edit with a browse button if the param names file types. Otherwise it
// returns null, which tells AddParamRow to use plain item text.
QLineEdit* AdvancedTab::addBrowseBtnToItem(const QDomElement& param, QTreeWidgetItem* item,
                                           int column) {
    if (param.attribute(QStringLiteral("filetypes")).isEmpty()) return nullptr;
    auto* holder = new QWidget();
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    auto* edit = new QLineEdit(holder);
    edit->setAlignment(Qt::AlignLeft);
    auto* button = new QPushButton(QStringLiteral("..."), holder);
    button->setFixedSize(20, 15);
    layout->addWidget(edit);
    layout->addWidget(button);
    // Both widgets carry their row and column, because their handlers receive only the widget and
    // must report which cell changed.
    for (QObject* o : {static_cast<QObject*>(edit), static_cast<QObject*>(button)}) {
        o->setProperty("treeItem", QVariant::fromValue(item));
        o->setProperty("column", column);
    }
    button->setProperty("buddy", QVariant::fromValue(static_cast<QObject*>(edit)));
    button->setProperty("DomNode", QVariant::fromValue(param));
    // The tree takes ownership of the holder, and with it the line edit and the button.
    tree_->setItemWidget(item, column, holder);
    connect(button, &QPushButton::clicked, this, [this, button] { paramBrowseBtnClicked(button); });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { onEditingFinished(edit); });
    return edit;
}

// Passes on the cell stored in the widget; advOptionChanged then fetches the text itself through
// CellText.
void AdvancedTab::onEditingFinished(QLineEdit* edit) {
    emit itemChanged(edit->property("treeItem").value<QTreeWidgetItem*>(),
                     edit->property("column").toInt());
}

// A null parent makes a top-level row. The values for each column are looked up by name in
// container, so it must be the element that param belongs to.
void AdvancedTab::AddParamRow(QTreeWidgetItem* parent, const QDomElement& container,
                              const QDomElement& param, bool tooltips) {
    const QString name = param.attribute(QStringLiteral("name"));
    auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    row->setText(0, name);
    const bool multi = harlo::Preferences::instance()->isMultiColumnView();
    const int n = configuration_->columnCount();
    for (int column = 1; column <= n; ++column) {
        const QString value =
            FindColumnElement(container, name, column).attribute(QStringLiteral("value"));
        // In a file cell the value lives only in the line edit and the item's text stays empty, so
        // later reads must go through CellText. Setting the text from code does not emit
        // editingFinished, so filling the cell saves nothing.
        if (QLineEdit* edit = addBrowseBtnToItem(param, row, column)) {
            edit->setText(value);
            edit->setObjectName(QStringLiteral("%1 %2").arg(name).arg(column));
            edit->setToolTip(multi ? name : edit->objectName());
            continue;
        }
        row->setText(column, value);
        if (multi)
            row->setToolTip(column, name);
        else if (tooltips)
            row->setToolTip(column, value);
    }
}

void AdvancedTab::displayProperties() {
    // Each setText below would otherwise emit itemChanged and send the value just read back
    // through advOptionChanged.
    const QSignalBlocker blocker(tree_);
    // Must come before clear, which deletes the rows: editedItem_ would be left pointing at a
    // deleted one.
    DropEditor();
    tree_->clear();
    QFont bold = tree_->font();
    bold.setWeight(75);
    const QDomElement diagramElement =
        component_ ? component_->domNode().toElement() : QDomElement();
    AddSelectedModelRow(diagramElement.firstChildElement(QStringLiteral("model_selection")), bold);

    const QDomElement element = ComponentElement();
    if (!element.isNull()) {
        AddModelRows(element);
        for (const QDomElement& param : ChildElements(element, QStringLiteral("param")))
            if (PassesRowFilter(param)) AddParamRow(nullptr, element, param, true);
        if (element.attribute(QStringLiteral("type")) == QLatin1String("JITTER_TF"))
            AddJitterArgumentRows(element);
    }
    AddCompositeModelRows(bold);
}

void AdvancedTab::AddSelectedModelRow(const QDomElement& selection, const QFont& bold) {
    if (selection.isNull()) return;
    auto* row = new QTreeWidgetItem(tree_);
    row->setText(0, kSelectedModel);
    row->setFont(0, bold);
    for (int column = 1; column <= configuration_->columnCount(); ++column) {
        // The model selection is read and written with true as the last argument, while params and
        // "use" elements use false. Reads and writes of the same node have to agree on it.
        row->setText(column, GetNodeColumnValue(selection, column, true));
        row->setFont(column, bold);
        row->setToolTip(column, QStringLiteral("%1 %2").arg(kSelectedModel).arg(column));
    }
}

// Adds a row for each model whose record is selected, with its params as children. Column 1 holds
// the model's name, by which advOptionChanged later finds the element to write.
void AdvancedTab::AddModelRows(const QDomElement& element) {
    if (!component_) return;
    const QHash<QString, ModelRecord*> models = component_->models();
    for (const QDomElement& model : ChildElements(element, QStringLiteral("model"))) {
        const QString modelName = model.attribute(QStringLiteral("name"));
        ModelRecord* record = models.value(modelName);
        if (!record || !record->isSelected()) continue;
        auto* row = new QTreeWidgetItem(tree_);
        row->setText(0, kModel);
        row->setText(1, modelName);
        row->setToolTip(1, kModel);
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        for (const QDomElement& param : ChildElements(model, QStringLiteral("param")))
            if (PassesRowFilter(param)) AddParamRow(row, model, param, false);
        // The label is the name WriteSelectedModel stores on a pick, so a rebuilt tree opens the
        // chosen model again.
        if (!modelName.isEmpty() && modelName == component_->label()) row->setExpanded(true);
    }
}

// Names "a,b,c" with values "1,2" give the rows a=1, b=2 and c with an empty value. An empty name
// list still splits into one empty part and gives one blank row.
void AdvancedTab::AddJitterArgumentRows(const QDomElement& element) {
    // Empty parts are kept, so positions of names and values stay paired.
    const QStringList names = element.attribute(QStringLiteral("inargs")).split(QLatin1Char(','));
    const QStringList values = element.attribute(QStringLiteral("invals")).split(QLatin1Char(','));
    for (int j = 0; j < names.size(); ++j) {
        auto* row = new QTreeWidgetItem(tree_);
        row->setText(0, names[j]);
        row->setToolTip(1, names[j]);
        row->setText(1, j < values.size() ? values[j] : QString());
    }
}

void AdvancedTab::AddCompositeModelRows(const QFont& bold) {
    if (!component_) return;
    const int n = configuration_->columnCount();
    const auto composites = component_->compositeModels();
    for (auto it = composites.begin(); it != composites.end(); ++it) {
        if (!it.value() || !it.value()->isSelected()) continue;
        const QString name = it.key();
        auto* group = new QTreeWidgetItem(tree_);
        group->setText(0, kCompositeModel);
        group->setFont(0, bold);
        // The group shows a fixed label, so the composite model's name is kept in this role for
        // advOptionChanged to look up.
        group->setData(0, Qt::WhatsThisRole, name);
        auto* nameRow = new QTreeWidgetItem(group);
        nameRow->setText(0, name);
        // Marks this row for saveParamToDom: its cells belong to the "use" element and not to a
        // param.
        nameRow->setData(0, Qt::WhatsThisRole, kCompositeModel);
        QDomElement last;
        for (const QDomElement& model :
             ElementsBelow(ProjectTopology(), QStringLiteral("composite_model"))) {
            if (model.attribute(QStringLiteral("name")) != name) continue;
            const QDomElement use = model.firstChildElement(QStringLiteral("use"));
            for (int column = 1; column <= n; ++column) {
                nameRow->setText(
                    column, FindColumnByNumber(use, column).attribute(QStringLiteral("value")));
                nameRow->setToolTip(column, QStringLiteral("%1 %2").arg(name).arg(column));
            }
            last = model;
        }
        if (!last.isNull())
            for (const QDomElement& param : ChildElements(last, QStringLiteral("param")))
                if (PassesRowFilter(param)) AddParamRow(group, last, param, true);
    }
}

// Decides on each double click whether the cell can be edited. Flags belong to the whole row, not
// to one cell: a double click on column 0 makes the row read-only, and the next one on column 2
// makes it editable again.
void AdvancedTab::editItem(QTreeWidgetItem* item, int column) {
    if (!item) return;
    // Changing flags counts as an item change, which would otherwise start a save.
    const QSignalBlocker blocker(tree_);
    const QString name = item->text(0);
    const bool isModelRow = name == kModel && !item->parent();
    // The name column and the model rows are fixed, since saving looks elements up by those texts.
    // "Selected Model" can be edited only with at least two models to choose from.
    const bool editable = column >= 1 && !isModelRow &&
                          (name != kSelectedModel ||
                           ElementsBelow(ComponentElement(), QStringLiteral("model")).size() >= 2);
    item->setFlags(editable ? Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled
                            : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

// Finds the allowed values for a row from the component's records. An empty list means that
// nothing is known, and the cell then takes free text.
QStringList AdvancedTab::ValueListFor(QTreeWidgetItem* item) const {
    if (!component_) return {};
    const QString name = item->text(0);
    QTreeWidgetItem* parent = item->parent();
    if (parent && parent->text(0) == kCompositeModel) {
        const auto composites = component_->compositeModels();
        for (auto it = composites.begin(); it != composites.end(); ++it) {
            if (!it.value() || !it.value()->isSelected()) continue;
            // The row named after the composite offers that composite's own list; other rows below
            // the group are looked up among the params of the selected composites.
            if (name == it.key()) {
                auto composite = std::dynamic_pointer_cast<CompositeModelRecord>(it.value());
                return composite ? composite->valueList() : QStringList();
            }
            if (ParamRecord* record = it.value()->params().value(name)) return record->valueList();
        }
        return {};
    }
    QStringList values;
    if (parent && parent->text(0) == kModel) {
        for (ModelRecord* model : component_->models()) {
            if (!model->isSelected()) continue;
            if (ParamRecord* record = model->params().value(name)) {
                values = record->valueList();
                break;
            }
        }
    } else if (ParamRecord* record = component_->params().value(name)) {
        values = record->valueList();
    }
    // "Palvo" is offered to a receiver only while its control loops are enabled.
    if (values.size() > 1 && component_->typeName() == QLatin1String("RX") && dialog_ &&
        !dialog_->controlLoopsEnabled())
        values.removeAll(QStringLiteral("Palvo"));
    // The removal can shorten a list of two to a single value, and setDelegateForItem then opens
    // no combo box.
    return values;
}

// Opens a combo box in the cell if the row has more than one possible value. Signals are blocked
// by hand, not with a QSignalBlocker, because createDelegate has to release them before it
// returns; each path out of here must unblock them.
void AdvancedTab::setDelegateForItem(QTreeWidgetItem* item, int column) {
    if (!item || column <= 0) return;
    tree_->blockSignals(true);
    // Closes the previous box first. DropEditor also clears the two fields set next, so the order
    // cannot be swapped.
    DropEditor();
    editedItem_ = item;
    editedColumn_ = column;
    QStringList values;
    if (item->text(0) == kSelectedModel && !item->parent()) {
        for (const QDomElement& model : ElementsBelow(ComponentElement(), QStringLiteral("model")))
            values << model.attribute(QStringLiteral("name"));
    } else {
        values = ValueListFor(item);
    }
    if (values.size() > 1) {
        createDelegate(item, column, values);  // unblocks the tree's signals
        return;
    }
    // Without a combo box an editable cell gets the tree's own editor from its edit trigger.
    tree_->blockSignals(false);
}

// Expects editedItem_ and editedColumn_ to be set already, as DropEditor needs them to find the
// box again.
void AdvancedTab::createDelegate(QTreeWidgetItem* item, int column, const QStringList& values) {
    editor_ = new ComboBox();
    editor_->addItems(values);
    // The match ignores case. An unknown text gives index -1, so nothing is selected and picking
    // the first entry still counts as a change. This runs before the connect below, so the initial
    // choice is not saved.
    editor_->setCurrentIndex(editor_->findText(item->text(column), Qt::MatchFixedString));
    tree_->setItemWidget(item, column, editor_);
    tree_->blockSignals(false);
    connect(editor_, &ComboBox::focusOut, this, &AdvancedTab::comboBoxFocusOut);
    connect(editor_, &ComboBox::escKeyPressed, this, &AdvancedTab::comboBoxFocusOut);
    // The lambda keeps its own pointer because editor_ is reset whenever a box is dropped.
    ComboBox* editor = editor_;
    connect(editor_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, editor](int index) { delegateIndexChanged(editor->itemText(index)); });
    editor_->setFocus();
}

// Closes the open combo box, if there is one, without saving. The view deletes the widget later
// from the event loop, so this may run inside the box's own signal. With the fields cleared, a
// second call does nothing.
void AdvancedTab::DropEditor() {
    if (editedItem_ && editor_) tree_->removeItemWidget(editedItem_, editedColumn_);
    editor_ = nullptr;
    editedItem_ = nullptr;
    editedColumn_ = 0;
}

void AdvancedTab::delegateIndexChanged(const QString& value) {
    QTreeWidgetItem* item = editedItem_;
    const int column = editedColumn_;
    // The box has to leave the cell before the text is set, because saveParamToDom skips a cell
    // that still holds a widget without a line edit. Item and column are copied above since this
    // call clears them.
    DropEditor();
    if (item) item->setText(column, value);  // the tree's itemChanged writes it
}

// Losing the focus and pressing Escape both close the box and leave the cell's text as it was.
void AdvancedTab::comboBoxFocusOut() {
    DropEditor();
}

// Returns null for plain text cells and for cells that hold a combo box.
QLineEdit* AdvancedTab::CellLineEdit(QTreeWidgetItem* item, int column) const {
    QWidget* holder = tree_->itemWidget(item, column);
    return holder ? holder->findChild<QLineEdit*>() : nullptr;
}

QString AdvancedTab::CellText(QTreeWidgetItem* item, int column) const {
    if (QLineEdit* edit = CellLineEdit(item, column)) return edit->text();
    return item->text(column);
}

// Asks for a path, puts it in the line edit beside the button and reports the cell as changed. The
// current text is passed as the starting path, and a cancelled dialog changes nothing.
void AdvancedTab::paramBrowseBtnClicked(QPushButton* button) {
    auto* edit = qobject_cast<QLineEdit*>(button->property("buddy").value<QObject*>());
    QDomElement param = button->property("DomNode").value<QDomElement>();
    if (!edit || param.isNull()) return;
    const QString start = edit->text();
    // The element is a handle to the document's node, so the wider filter is stored in the project
    // itself and is found there on the next click.
    if (param.attribute(QStringLiteral("name")) == QLatin1String("CTLE response file") &&
        param.attribute(QStringLiteral("filetypes")) == QLatin1String("CTLE table files (*.csv)"))
        param.setAttribute(QStringLiteral("filetypes"),
                           QStringLiteral("CTLE table files (*.csv *.csve)"));
    QString filter = param.attribute(QStringLiteral("filetypes"));
    if (filter.isEmpty()) filter = QStringLiteral("All files(*.*)");
    const QString caption = param.attribute(QStringLiteral("name"));
    // An index from 350 to 400, both included, asks for a file to save to: 350 does, 349 does not.
    // A missing index reads as 0. Outside that range "none" asks for a directory and other filters
    // for an existing file.
    const int guiIndex = param.attribute(QStringLiteral("gui_index")).toInt();

    FileDialog chooser(this, QString(), QString(), QString());
    QString path;
    if (guiIndex >= 350 && guiIndex <= 400)
        path = chooser.getSaveFileName(caption, start, filter);
    else if (param.attribute(QStringLiteral("filetypes")) == QLatin1String("none"))
        path = chooser.getExistingDirectory(
            caption, start, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    else
        path = chooser.getOpenFileName(caption, start, filter);
    if (path.isEmpty()) return;
    edit->setText(path);
    // setText does not emit editingFinished, so the change has to be reported by hand.
    emit itemChanged(button->property("treeItem").value<QTreeWidgetItem*>(),
                     button->property("column").toInt());
}

// Index -1 means there was no dialog or no current tab when the edit began, and nothing is
// restored.
void AdvancedTab::RestoreDialogTab(int index) {
    if (dialog_ && index >= 0) dialog_->tabWidget()->setCurrentIndex(index);
}

// Sends an edited cell to the element it belongs to and then signals the edit. The checks go from
// special rows to general ones, and the special branches return early with their own signals or
// none.
void AdvancedTab::advOptionChanged(QTreeWidgetItem* item, int column) {
    if (!item || column < 1) return;
    // Noted before anything is written or signalled, so that the same tab can be shown again at
    // the end.
    const int tab = dialog_ ? dialog_->tabWidget()->currentIndex() : -1;
    const QString text = CellText(item, column);
    {
        // The question box takes the focus; the cell's line edit must not write again on that.
        const QSignalBlocker editBlocker(CellLineEdit(item, column));
        harlo::askRegisterVariables(text, this);
    }
    QDomElement element = component_ ? component_->domNode().toElement() : QDomElement();
    const QString name = item->text(0);
    QTreeWidgetItem* parent = item->parent();

    if (element.attribute(QStringLiteral("type")) == QLatin1String("JITTER_TF")) {
        WriteJitterArguments(element);
        return;
    }
    // Only the top-level row counts, so a param of the same name below a model is still saved as a
    // param.
    if (!parent && name == kSelectedModel) {
        WriteSelectedModel(element, text, column);
        return;
    }
    if (parent && parent->text(0) == kCompositeModel) {
        const QString modelName = parent->data(0, Qt::WhatsThisRole).toString();
        for (const QDomElement& model :
             ElementsBelow(ProjectTopology(), QStringLiteral("composite_model"))) {
            if (model.attribute(QStringLiteral("name")) != modelName) continue;
            // Set before the signals go out, so that it already names the edited model when
            // compModelEdited arrives.
            editedCompositeModel_ = model;
            saveParamToDom(model, item, column);
            break;
        }
        emit advOptionEdited();
        emit compModelEdited();
        RestoreDialogTab(tab);
        return;
    }
    if (parent && parent->text(0) == kModel) {
        // The model row carries the model's name in column 1.
        for (const QDomElement& model : ElementsBelow(element, QStringLiteral("model"))) {
            bool match = false;
            // The model's name stands only in column 1, so the search runs back from the edited
            // column. For column 3 it tries the parent's texts 3, 2 and 1 and matches at 1.
            for (int c = column; c >= 1 && !match; --c)
                match = model.attribute(QStringLiteral("name")) == parent->text(c);
            if (match) {
                saveParamToDom(model, item, column);
                break;
            }
        }
    } else if (!parent) {
        saveParamToDom(element, item, column);
    }

    // Runs after the save, so the warning is built from the new value. This edit sends
    // specialParamEdited in place of advOptionEdited and does not restore the tab.
    if (IsMainDataChannelTypeEdit(element, name, column)) {
        harlo::CurrentPropertyDialogPrompts()->ShowWarning(
            this, harlo::DataChannelTypeChangedTitle(),
            harlo::DataChannelTypeChangedText(configuration_->GetParamValue(10, componentName_)));
        emit specialParamEdited();
        return;
    }
    if (name == QLatin1String("Tx LE tap coefficients") &&
        column == configuration_->defaultColumn())
        emit tapCoeffChanged();
    emit advOptionEdited();
    RestoreDialogTab(tab);
}

// Rebuilds both lists from the top-level rows in tree order, so that a name and its value keep the
// same position. Rows a=1 and b with no value give "a,b" and "1,"; the empty part has to stay.
void AdvancedTab::WriteJitterArguments(QDomElement element) {
    QStringList names;
    QStringList values;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        names << tree_->topLevelItem(i)->text(0);
        values << tree_->topLevelItem(i)->text(1);
    }
    element.setAttribute(QStringLiteral("inargs"), names.join(QLatin1Char(',')));
    element.setAttribute(QStringLiteral("invals"), values.join(QLatin1Char(',')));
}

void AdvancedTab::WriteSelectedModel(const QDomElement& element, const QString& text, int column) {
    if (component_) component_->setLabel(text);
    const QDomElement selection = element.firstChildElement(QStringLiteral("model_selection"));
    // Compared before the write below, which could make the old and new values equal and hide the
    // change.
    if (dialog_ && GetNodeColumnValue(selection, configuration_->defaultColumn(), true) != text)
        dialog_->setModified(true);
    if (!selection.isNull()) configuration_->SetNodeValue(selection, text, column, true);
    const QSignalBlocker blocker(tree_);
    for (QTreeWidgetItem* row : tree_->findItems(kModel, Qt::MatchExactly | Qt::MatchRecursive, 0))
        row->setExpanded(row->text(1) == text);
}

bool AdvancedTab::IsMainDataChannelTypeEdit(const QDomElement& element, const QString& rowName,
                                            int column) const {
    const QString typeName =
        configuration_->FindParamNode(10, QString()).toElement().attribute(QStringLiteral("name"));
    // The empty test matters when the parameter is not found: a row without a name would otherwise
    // match.
    return !typeName.isEmpty() && rowName == typeName &&
           column == configuration_->defaultColumn() &&
           !IsIndexedComponentName(element.attribute(QStringLiteral("name")));
}

// Writes one cell to the "use" element of a composite model or to the param named in column 0. The
// dialog is marked as modified only if the stored value differs, which has to be checked before
// the write.
void AdvancedTab::saveParamToDom(const QDomElement& element, QTreeWidgetItem* item, int column) {
    const QString text = CellText(item, column);
    if (item->data(0, Qt::WhatsThisRole).toString() == kCompositeModel) {
        const QDomElement use = element.firstChildElement(QStringLiteral("use"));
        if (dialog_ && GetNodeColumnValue(use, column, false) != text) dialog_->setModified(true);
        configuration_->SetNodeValue(use, text, column, false);
        return;
    }
    for (const QDomElement& param : ElementsBelow(element, QStringLiteral("param"))) {
        if (param.attribute(QStringLiteral("name")) != item->text(0)) continue;
        // A widget without a line edit is a combo box still open, where no value has been picked
        // yet, so nothing is written.
        if (tree_->itemWidget(item, column) && !CellLineEdit(item, column)) return;
        if (dialog_ && GetNodeColumnValue(param, column, false) != text) dialog_->setModified(true);
        configuration_->SetNodeValue(param, text, column, false);
        return;
    }
}

// Brings a value from the configuration into the tree, the reverse of saveParamToDom. Only the
// first matching row and the default column are updated.
void AdvancedTab::refreshParamRow(const harlo::gui_id_comp_name_pair& node) {
    QString rowName = configuration_->ParamDisplayName(node.gui_id, node.comp_name);
    QList<QTreeWidgetItem*> rows =
        tree_->findItems(rowName, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (rows.isEmpty()) {
        // Rows carry the parameter's name; a display text of its own would never match.
        rowName = configuration_->ParamName(node.gui_id, node.comp_name);
        rows = tree_->findItems(rowName, Qt::MatchExactly | Qt::MatchRecursive, 0);
    }
    // Without this the new text would be taken for a user edit, with its question box and another
    // save.
    const QSignalBlocker blocker(tree_);
    const int column = configuration_->defaultColumn();
    if (!rows.isEmpty()) {
        const QString value = configuration_->GetParamValue(node.gui_id, node.comp_name);
        if (QLineEdit* edit = CellLineEdit(rows.first(), column))
            edit->setText(value);
        else
            rows.first()->setText(column, value);
    }
    // This path also sets two dependent parameters, even if no row was found for it. "a.zvd" gives
    // "*.zvd" and an impulse response, "a.csv" gives "*.csv" and a step response, and anything
    // else, "a.CSV" included, gives "*.tr0" and a step response.
    if (rowName == QLatin1String("Data insertion loss file path")) {
        const QString path = configuration_->GetParamValue(node.gui_id, node.comp_name);
        const QString suffix = QFileInfo(path).suffix();
        QString filter = QStringLiteral("*.tr0");
        QString response = QStringLiteral("Step response");
        if (suffix == QLatin1String("zvd")) {
            filter = QStringLiteral("*.zvd");
            response = QStringLiteral("Impulse response");
        } else if (suffix == QLatin1String("csv")) {
            filter = QStringLiteral("*.csv");
        }
        // Changes only the tree's text. With signals blocked this saves nothing, so the
        // configuration is set separately next to each call.
        const auto show = [this, column](const QString& row, const QString& text) {
            const QList<QTreeWidgetItem*> found =
                tree_->findItems(row, Qt::MatchExactly | Qt::MatchRecursive, 0);
            if (!found.isEmpty()) found.first()->setText(column, text);
        };
        show(QStringLiteral("Data Response type"), response);
        configuration_->SetParamValue(response, 78, QString(), -1);
        show(QStringLiteral("Data File type"), filter);
        // The value is stored only if the project has this parameter, while a matching row is
        // updated either way.
        if (!configuration_->FindParamNode(77, QString()).isNull())
            configuration_->SetParamValue(filter, 77, QString(), -1);
    }
}
