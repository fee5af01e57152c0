/*
 * Edits one component's parameters directly in the live project document and settles those edits
 * against a snapshot of it. An editor's change runs from notifyOwningPropertyDialog through
 * saveWidgetValue and WriteByKind to WriteNode, steered by dynamic properties on the widget such
 * as "Type" and "Value". Apply and OK make the live document the new snapshot; Cancel, or closing
 * without saving, copies the component and its composite models back from the old one. Two flags
 * tie this together: modified_ says that something was written, handled_ that the edits are
 * already settled, and closeEvent asks the user only for modified, unhandled edits.
 */
#include "property_dialogs/PropertyDialog.h"

#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/ParamHelpers.h"
#include "link_model/Component.h"
#include "link_model/GuiConfiguration.h"
#include "property_dialogs/AdvancedTab.h"
#include "property_dialogs/ComposedValue.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/PropertyDialogPrompts.h"
#include "widgets/TypedText.h"
#include "widgets/WidgetGeometry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using harlo::gui_id_comp_name_pair;

namespace {

const QString kDataChannelParam = QStringLiteral("Data channel file or S-parameter synthesis");

// Gives the first match when names repeat and a null element when there is none. A null parent
// also gives null, so lookups can be chained and tested once at the end.
QDomElement FirstChildNamed(const QDomElement& parent, const QString& tag, const QString& name) {
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        if (e.attribute(QStringLiteral("name")) == name) return e;
    return {};
}

// Kind 4: the table row by row, cells without separator, each row ending in a line feed.
QString TableText(const QTableWidget* table) {
    // A cell without an item adds nothing, not even a blank: a row of 1 and 0 above a row of 1 and
    // an unset cell gives "10", line feed, "1", line feed.
    QString text;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column)
            if (const QTableWidgetItem* cell = table->item(row, column)) text += cell->text();
        text += QLatin1Char('\n');
    }
    return text;
}

// Same tag, attributes, text and children in order; attribute order does not count.
bool SameNode(const QDomNode& a, const QDomNode& b) {
    if (a.nodeType() != b.nodeType() || a.nodeName() != b.nodeName() ||
        a.nodeValue() != b.nodeValue())
        return false;
    if (a.isElement()) {
        const QDomNamedNodeMap first = a.attributes();
        const QDomNamedNodeMap second = b.attributes();
        // With equal counts and unique attribute names, looking up the first node's attributes in
        // the second is enough; no reverse pass is needed.
        if (first.count() != second.count()) return false;
        for (int i = 0; i < first.count(); ++i) {
            const QDomAttr attribute = first.item(i).toAttr();
            if (!second.contains(attribute.name()) ||
                second.namedItem(attribute.name()).nodeValue() != attribute.value())
                return false;
        }
    }
    QDomNode x = a.firstChild();
    QDomNode y = b.firstChild();
    for (; !x.isNull() && !y.isNull(); x = x.nextSibling(), y = y.nextSibling())
        if (!SameNode(x, y)) return false;
    // Both lists must end together, otherwise one node has extra children. Two null nodes compare
    // as equal, which DiffersFromSnapshot uses for an element absent on both sides.
    return x.isNull() && y.isNull();
}

}  // namespace

bool IsIndexedComponentName(const QString& name) {
    // Matches exactly one digit after a non-digit at the end: "DATA_CHANNEL2" is indexed, while
    // "DATA_CHANNEL", "CH12" and "7" are not.
    static const QRegularExpression indexed(QStringLiteral("\\D\\d$"));
    return indexed.match(name).hasMatch();
}

PropertyDialog* OwningPropertyDialog(const QObject* object) {
    // The search starts at the parent, so a dialog passed in itself is not its own owner. With
    // nested dialogs the nearest one wins.
    for (QObject* p = object ? object->parent() : nullptr; p; p = p->parent())
        if (auto* dialog = qobject_cast<PropertyDialog*>(p)) return dialog;
    return nullptr;
}

PropertyDialog::PropertyDialog(std::shared_ptr<harlo::Logger> logger, const QString& componentName,
                               bool singleColumn, QWidget* parent)
    : QDialog(parent, Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
      harlo::LoggableObject(std::move(logger)),
      configuration_(Configuration::instance()),
      guiConfiguration_(GuiConfiguration::instance()),
      componentName_(componentName) {
    harlo::RegisterGuiIdCompNamePair();
    setMinimumSize(600, 700);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Apply | QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    applyButton_ = buttons->button(QDialogButtonBox::Apply);
    // Enter in the dialog presses Apply. OK and Cancel give up autoDefault as well as default,
    // because an autoDefault button becomes the default one while it has the focus.
    applyButton_->setAutoDefault(true);
    applyButton_->setDefault(true);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setToolTip(QStringLiteral("Apply and Close"));
    ok->setAutoDefault(false);
    ok->setDefault(false);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setAutoDefault(false);
    cancel->setDefault(false);
    // The buttons are connected one by one instead of through the box's accepted and rejected
    // signals, so OK and Cancel settle the edits before the dialog closes.
    connect(applyButton_, &QPushButton::clicked, this, &PropertyDialog::saveChanges);
    connect(cancel, &QPushButton::clicked, this, &PropertyDialog::revertChanges);
    connect(ok, &QPushButton::clicked, this, &PropertyDialog::onApplyAndClose);

    tabWidget_ = new QTabWidget(this);
    tabWidget_->setObjectName(QStringLiteral("PropertyTabs"));
    tabWidget_->setFont(QFont());

    advancedTab_ = new AdvancedTab(componentName_, singleColumn, this);
    tabWidget_->addTab(advancedTab_, QStringLiteral("Advanced"));

    // The tab's signals are passed on as signals of the dialog, so listeners need to know only the
    // dialog. specialParamEdited is the exception: it goes through updateSpecialParam, which
    // records the change for cancelChanges first.
    connect(this, &PropertyDialog::singleColumnView, advancedTab_, &AdvancedTab::showColumns);
    connect(advancedTab_, &AdvancedTab::specialParamEdited, this,
            &PropertyDialog::updateSpecialParam);
    connect(advancedTab_, &AdvancedTab::advOptionEdited, this, &PropertyDialog::advOptionEdited);
    connect(advancedTab_, &AdvancedTab::tapCoeffChanged, this, &PropertyDialog::tapCoeffChanged);
    connect(advancedTab_, &AdvancedTab::compModelEdited, this, &PropertyDialog::compModelEdited);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabWidget_);
    layout->addWidget(buttons);
}

PropertyDialog::~PropertyDialog() = default;

void PropertyDialog::WriteNode(PropertyDialog* dialog, const gui_id_comp_name_pair& node,
                               const QString& value, const QString& source) {
    // An unbound widget writes nothing and does not mark the dialog as modified. With a null
    // dialog the value is still written, but no dialog learns of it.
    if (!node.isBound()) return;
    Configuration* config = Configuration::instance();
    config->SetParamValue(value, node.gui_id, node.comp_name, -1);
    // An empty source means "leave the attribute alone", not "clear it": a source already stored
    // on the parameter stays.
    if (!source.isEmpty())
        config->SetParamColumnAttribute(QStringLiteral("source"), source, node.gui_id,
                                        node.comp_name, -1);
    // Set even if the value equals the stored one; closeEvent later compares with the snapshot to
    // drop such edits.
    if (dialog) dialog->modified_ = true;
}

void PropertyDialog::setNodeValue(const gui_id_comp_name_pair& node, const QString& value,
                                  const QString& source) {
    WriteNode(this, node, value, source);
}

void PropertyDialog::saveWidgetValue(PropertyDialog* dialog, QObject* widget) {
    GuiConfiguration* gui = GuiConfiguration::instance();
    // A null widget asks for a refresh of the summary only.
    if (!widget) {
        gui->salientDataSummary();
        return;
    }
    const gui_id_comp_name_pair node = harlo::BindingOf(widget);
    // A failed write ends here, before any view is refreshed. Kinds that write nothing still
    // return true and go on.
    if (!WriteByKind(dialog, widget, node)) return;
    if (node.isBound()) {
        // The row is refreshed in the dialog that contains the widget, found through its parents,
        // so this also works when the dialog argument is null.
        if (PropertyDialog* owner = OwningPropertyDialog(widget))
            owner->advancedTab()->refreshParamRow(node);
        CheckDataChannelType(dialog, widget, node);
    }
    gui->salientDataSummary();
}

bool PropertyDialog::WriteByKind(PropertyDialog* dialog, QObject* widget,
                                 const gui_id_comp_name_pair& node) {
    Configuration* config = Configuration::instance();
    QString source;
    // The parameter's current source is read before the write, so that kinds which keep it can
    // hand it back together with the new value.
    if (node.isBound())
        source = config->FindParamNode(node.gui_id, node.comp_name)
                     .toElement()
                     .attribute(QStringLiteral("source"));
    const QString value = widget->property("Value").toString();

    // A widget without the "Type" property reads as 0 and so lands in the radio button case, where
    // any other widget class writes nothing.
    switch (widget->property("Type").toInt()) {
        case 0:
            if (qobject_cast<QRadioButton*>(widget)) WriteNode(dialog, node, value, source);
            break;
        case 1:
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                const QVariant separator = widget->property("ConcatenateWidgetValuesWith");
                // The mere presence of the property makes this a group, whatever its value. The
                // parameter then gets the texts of all line edits in "FriendsList", in list order,
                // not just the text of the edit that changed; entries of other classes are
                // skipped.
                if (separator.isValid()) {
                    QStringList members;
                    for (const QVariant& friendVariant : widget->property("FriendsList").toList()) {
                        auto* member = qobject_cast<QLineEdit*>(friendVariant.value<QObject*>());
                        if (member) members << member->text();
                    }
                    // A composed value carries no source.
                    WriteNode(dialog, node,
                              ComposeGroupValue(members, separator.toString(),
                                                widget->property("UIUnits").toBool(), node.gui_id),
                              QString());
                } else if (node.isBound()) {
                    // An edit marked for special processing supplies its value through the "Value"
                    // property, so the text on screen is not what gets stored.
                    const QString text =
                        widget->property("NeedSpecialProcessing").toBool() ? value : edit->text();
                    WriteNode(dialog, node, node.gui_id == 82 ? FormatGigaValue(text) : text,
                              source);
                }
            }
            break;
        case 2:
            if (auto* box = qobject_cast<QCheckBox*>(widget)) {
                // Without the special flag the "Value" property is stored as it stands. With it,
                // "Value" only tells whether the parameter takes enable/disable, and the check
                // state picks the word: a checked box holding "disable" writes "enable". Any other
                // value then writes nothing.
                const QVariant special = widget->property("NeedSpecialProcessing");
                if (!special.isValid() || !special.toBool())
                    WriteNode(dialog, node, value, QString());
                else if (value == QLatin1String("enable") || value == QLatin1String("disable"))
                    WriteNode(
                        dialog, node,
                        box->isChecked() ? QStringLiteral("enable") : QStringLiteral("disable"),
                        QString());
            }
            break;
        case 4:
            if (auto* table = qobject_cast<QTableWidget*>(widget)) {
                // The cells go into a file in the work directory and the parameter receives the
                // path of that file, not the table's content.
                const QString path =
                    config->workDirectory() + QDir::separator() + QStringLiteral("codingFile.txt");
                const std::shared_ptr<harlo::Logger> logger =
                    dialog ? dialog->logger() : config->logger();
                // A table that cannot be saved leaves the project and the views untouched.
                if (!harlo::SaveStringToFileMaybeEncrypted(TableText(table), path, logger, false))
                    return false;
                WriteNode(dialog, node, path, QString());
            }
            break;
        case 5:
            // Takes the text shown in the box; the "Value" property plays no part for this kind.
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                WriteNode(dialog, node, combo->currentText(), QString());
            break;
        case 6:
            WriteNode(dialog, node, value, QString());
            break;
        case 7:
            if (qobject_cast<QPushButton*>(widget)) WriteNode(dialog, node, value, source);
            break;
        default:  // 3 and unknown kinds write nothing, but the views still refresh
            break;
    }
    return true;
}

void PropertyDialog::CheckDataChannelType(PropertyDialog* dialog, QObject* widget,
                                          const gui_id_comp_name_pair& node) {
    Configuration* config = Configuration::instance();
    // Runs after the write, so the warning below quotes the new value. Other parameters leave
    // here.
    if (config->ParamName(node.gui_id, node.comp_name) != kDataChannelParam) return;
    const QString owner = FindOwningComponent(config->FindParamNode(node.gui_id, node.comp_name))
                              .toElement()
                              .attribute(QStringLiteral("name"));
    if (IsIndexedComponentName(owner)) return;  // a channel behind a repeater
    // Remembered for cancelChanges, which writes the old value back through this widget's binding.
    // Without a dialog the warning still appears, but there is nothing to undo later.
    if (dialog) {
        dialog->specialParam_ = true;
        dialog->specialWidget_ = widget;
    }
    harlo::CurrentPropertyDialogPrompts()->ShowWarning(
        dialog, harlo::DataChannelTypeChangedTitle(),
        harlo::DataChannelTypeChangedText(config->GetParamValue(node.gui_id, node.comp_name)));
    if (dialog) emit dialog->specialParamEdited();
}

void PropertyDialog::setModified(bool modified) {
    modified_ = modified;
    // Cleared for true and false alike: an edit made after Apply is unsettled again, and closing
    // must ask about it.
    handled_ = false;
}

void PropertyDialog::updateSpecialParam() {
    // Only the flag is set here. specialWidget_ keeps its value and may be null, which
    // cancelChanges checks before using it.
    specialParam_ = true;
    emit specialParamEdited();
}

void PropertyDialog::refreshAdvancedParam(const gui_id_comp_name_pair& node) {
    // An id of 0 stands for no row, so nothing is refreshed.
    if (node.gui_id != 0) advancedTab_->refreshParamRow(node);
}

void PropertyDialog::setSingleColumnView(bool singleColumn) {
    emit singleColumnView(singleColumn);
}

void PropertyDialog::showAndFocus() {
    // The fixed minimum size is smaller than some tabs need in this font: open large enough
    // that nothing is cut off.
    if (layout()) resize(size().expandedTo(layout()->minimumSize()));
    show();
    // Focus goes to Apply and not to an editor, so keys typed right after opening do not change a
    // value.
    applyButton_->setFocus(Qt::OtherFocusReason);
    setVisible(true);
}

void PropertyDialog::setWindowTitle(const QString& title) {
    // The title doubles as the key of the stored geometry. QWidget's setWindowTitle is not
    // virtual, so a call through a QWidget or QDialog pointer changes the title without restoring
    // the geometry.
    QDialog::setWindowTitle(title);
    harlo::RestoreWidgetGeometry(this, title);
}

bool PropertyDialog::controlLoopsEnabled() const {
    const QDomElement topology =
        configuration_->document()->documentElement().firstChildElement(QStringLiteral("topology"));
    const int column = configuration_->defaultColumn();
    for (QDomElement model = topology.firstChildElement(QStringLiteral("composite_model"));
         !model.isNull(); model = model.nextSiblingElement(QStringLiteral("composite_model"))) {
        if (!model.attribute(QStringLiteral("component_list")).contains(QLatin1String("RX")) ||
            model.attribute(QStringLiteral("name")) != QLatin1String("Control loops"))
            return false;
        const QDomElement use = model.firstChildElement(QStringLiteral("use"));
        if (!use.isNull() && GetNodeColumnValue(use, column, false) == QLatin1String("enable"))
            return true;
    }
    return false;
}

void PropertyDialog::loadXmlValuesToWidgets() {
    advancedTab_->displayProperties();
}

void PropertyDialog::TakeSnapshot() {
    // Comes first so that directly connected slots can still write pending values into the
    // document before it is copied. The flags are reset after it because those writes can set
    // modified_ again.
    emit saveParamChanges();
    handled_ = true;
    modified_ = false;
    specialParam_ = false;
    specialWidget_ = nullptr;
    configuration_->SnapshotDocument(*configuration_->document());
}

void PropertyDialog::saveChanges() {
    TakeSnapshot();
}

void PropertyDialog::onApplyAndClose() {
    // Leaves modified_ false and handled_ true, so the close that follows neither asks nor
    // reverts.
    TakeSnapshot();
    close();
}

void PropertyDialog::revertChanges() {
    // Reverts before closing and then marks the edits as handled; otherwise closeEvent would ask
    // about edits the user has just given up.
    if (modified_) cancelChanges();
    handled_ = true;
    close();
}

void PropertyDialog::cancelChanges() {
    // Puts back only this component and the composite models that list it, so edits to other
    // components survive. The steps depend on each other: first the elements are replaced in the
    // live document, then the parameter index is rebuilt, then the GUI configuration and the
    // widgets read the restored values.
    const QDomDocument snapshot = configuration_->savedDocument();
    QDomDocument* current = configuration_->document();
    QDomElement topology = current->documentElement().firstChildElement(QStringLiteral("topology"));
    const QDomElement snapshotRoot = snapshot.documentElement();
    // Checked before anything is replaced, so an unusable snapshot leaves the live document as it
    // is, with the edits still in it.
    if (snapshotRoot.isNull() || snapshotRoot.tagName() != QLatin1String("HARLO")) {
        harlo::CurrentPropertyDialogPrompts()->ShowCritical(
            this, QStringLiteral("Input file error"), QStringLiteral("Not an HARLO input file"));
        return;
    }
    const QDomElement snapshotTopology = snapshotRoot.firstChildElement(QStringLiteral("topology"));

    QDomElement restored;
    const QDomElement saved =
        FirstChildNamed(snapshotTopology, QStringLiteral("component"), componentName_);
    const QDomElement present =
        FirstChildNamed(topology, QStringLiteral("component"), componentName_);
    // A component found on one side only is left alone. importNode makes a deep copy owned by the
    // live document, so the snapshot stays complete and can serve another cancel.
    if (!saved.isNull() && !present.isNull()) {
        restored = current->importNode(saved, true).toElement();
        topology.replaceChild(restored, present);
    }

    QList<QDomElement> models;
    for (QDomElement model = snapshotTopology.firstChildElement(QStringLiteral("composite_model"));
         !model.isNull(); model = model.nextSiblingElement(QStringLiteral("composite_model"))) {
        if (!model.attribute(QStringLiteral("component_list")).contains(componentName_)) continue;
        const QDomElement now = FirstChildNamed(topology, QStringLiteral("composite_model"),
                                                model.attribute(QStringLiteral("name")));
        // The snapshot's model is swapped in only if the live document has a model of the same
        // name that still lists this component. Either way it joins the list, so compModelEdited
        // is sent for it at the end.
        QDomElement kept = model;
        if (!now.isNull() &&
            now.attribute(QStringLiteral("component_list")).contains(componentName_)) {
            kept = current->importNode(model, true).toElement();
            topology.replaceChild(kept, now);
            guiConfiguration_->readCompositeModel(kept);
        }
        models << kept;
    }

    // The parameter index still points at the replaced elements: rebuild it over the document.
    if (!restored.isNull() || !models.isEmpty()) emit configuration_->DataReset(*current);
    if (!restored.isNull()) guiConfiguration_->readComponent(restored);
    if (NamedMap<Component>* registry = guiConfiguration_->componentRegistry())
        guiConfiguration_->updateComponentVisibility(registry->value(componentName_));

    // After a change of the data channel type the widgets are not reloaded here; the parameter is
    // written back and specialParamEdited informs the listeners instead.
    if (!specialParam_ || topology.isNull()) {
        loadXmlValuesToWidgets();
    } else {
        const QDomElement channel =
            FirstChildNamed(topology, QStringLiteral("component"), QStringLiteral("DATA_CHANNEL"));
        const QDomElement param =
            FirstChildNamed(channel, QStringLiteral("param"), kDataChannelParam);
        if (!channel.isNull() && !param.isNull()) {
            // The value comes from the live document after the replacement above, so it is the
            // restored one if this dialog edits DATA_CHANNEL. The write sets modified_ again,
            // which closeEvent clears at its end.
            if (specialWidget_)
                setNodeValue(harlo::BindingOf(specialWidget_),
                             GetNodeColumnValue(param, configuration_->defaultColumn(), false));
            // Both are reset before the signal, so that a slot sees the special change as already
            // settled.
            specialWidget_ = nullptr;
            specialParam_ = false;
            emit specialParamEdited();
        }
    }

    for (const QDomElement& model : models) {
        // The tab gets each model before its signal goes out, so a directly connected slot finds
        // the matching model set.
        advancedTab_->setEditedCompositeModel(model);
        emit compModelEdited();
    }
}

void PropertyDialog::takeComponentAsSaved() {
    QDomDocument snapshot = configuration_->savedDocument();
    const QString topology = QStringLiteral("topology");
    const QString component = QStringLiteral("component");
    const QDomElement was = FirstChildNamed(snapshot.documentElement().firstChildElement(topology),
                                            component, componentName_);
    const QDomElement is =
        FirstChildNamed(configuration_->document()->documentElement().firstChildElement(topology),
                        component, componentName_);
    // The component must exist on both sides. Its live state then counts as saved:
    // DiffersFromSnapshot no longer reports it and a later cancel restores this state. Composite
    // models and the modified_ flag are not touched.
    if (was.isNull() || is.isNull()) return;
    // The snapshot document is shared with the configuration, so this changes the snapshot.
    was.parentNode().replaceChild(snapshot.importNode(is, true), was);
}

bool PropertyDialog::DiffersFromSnapshot() const {
    const QDomDocument snapshot = configuration_->savedDocument();
    const QDomElement snapshotRoot = snapshot.documentElement();
    // A snapshot that cannot be compared counts as different, so the user is asked rather than the
    // edits being dropped unnoticed.
    if (snapshotRoot.isNull() || snapshotRoot.tagName() != QLatin1String("HARLO")) return true;
    const QDomElement was = snapshotRoot.firstChildElement(QStringLiteral("topology"));
    const QDomElement is =
        configuration_->document()->documentElement().firstChildElement(QStringLiteral("topology"));
    const QString component = QStringLiteral("component");
    if (!SameNode(FirstChildNamed(was, component, componentName_),
                  FirstChildNamed(is, component, componentName_)))
        return true;
    const QString composite = QStringLiteral("composite_model");
    // Both sides are walked because a model may exist, or list this component, on one side only. A
    // model added since the snapshot turns up in the second pass, where its counterpart is null
    // and so differs.
    for (const QDomElement& topology : {was, is}) {
        for (QDomElement model = topology.firstChildElement(composite); !model.isNull();
             model = model.nextSiblingElement(composite)) {
            if (!model.attribute(QStringLiteral("component_list")).contains(componentName_))
                continue;
            const QString name = model.attribute(QStringLiteral("name"));
            if (!SameNode(FirstChildNamed(was, composite, name), FirstChildNamed(is, composite, name)))
                return true;
        }
    }
    return false;
}

void PropertyDialog::keyPressEvent(QKeyEvent* event) {
    // Esc closes the dialog as its title bar does (unsaved edits are asked about and otherwise
    // put back); a plain reject would only hide it and leave the edits unsettled.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // Enter still reaches QDialog, which clicks the default button.
    QDialog::keyPressEvent(event);
}

void PropertyDialog::moveEvent(QMoveEvent*) {
    // Moving, resizing and closing all store the geometry under the title, the same key
    // setWindowTitle restores it from.
    harlo::SaveWidgetGeometry(this, windowTitle());
}

void PropertyDialog::resizeEvent(QResizeEvent*) {
    harlo::SaveWidgetGeometry(this, windowTitle());
}

void PropertyDialog::closeEvent(QCloseEvent* event) {
    harlo::SaveWidgetGeometry(this, windowTitle());
    // A value still being typed is an edit to ask about (or to put back), not one written after
    // the dialog has settled its edits.
    harlo::CommitTypedText(this);
    // Values written again as they were (a page reloading itself, a value typed and typed
    // back) are no change to ask about or to put back.
    if (modified_ && !handled_ && !DiffersFromSnapshot()) modified_ = false;
    if (modified_ && !handled_) {
        using Answer = harlo::PropertyDialogPrompts::SaveAnswer;
        const Answer answer = harlo::CurrentPropertyDialogPrompts()->AskSaveChanges(
            this, QStringLiteral("Save Property Dialog Changes?"),
            QStringLiteral("Do you want to save your changes in the property dialog?"));
        if (answer == Answer::Cancel) {
            // Back to the dialog as it was: its edits stay written and still to be asked about.
            event->ignore();
            return;
        }
        // Saving clears modified_ and sets handled_, so the revert below is skipped. The remaining
        // answer, to discard, leaves both flags as they are and falls through to cancelChanges.
        if (answer == Answer::Save) saveChanges();
    }
    // Only unsaved edits are put back: reverting an unmodified dialog from an older snapshot
    // would drop edits made to this component elsewhere since then.
    if (!handled_ && modified_) cancelChanges();
    guiConfiguration_->salientDataSummary();
    // Closing normally just hides the dialog, so both flags start afresh for the next time it is
    // shown.
    modified_ = false;
    handled_ = false;
    event->accept();
}

void notifyOwningPropertyDialog(QWidget* widget) {
    PropertyDialog* dialog = OwningPropertyDialog(widget);
    if (!dialog) return;
    // Comes before the write to clear handled_ from an earlier Apply. If the write then fails or
    // changes nothing, the comparison in closeEvent takes modified_ back. A widget outside a
    // property dialog is not saved at all.
    dialog->setModified(true);
    PropertyDialog::saveWidgetValue(dialog, widget);
}

void clearChildEditors(QWidget* widget) {
    if (!widget) return;
    for (QObject* child : widget->children()) {
        // With its signals blocked, clearing a child does not look like a user's edit to connected
        // slots. Only direct children are visited, and plain QLineEdit children keep their text; a
        // combo box loses its items, not just its selection.
        const bool blocked = child->blockSignals(true);
        if (auto* edit = qobject_cast<LineEdit*>(child))
            edit->clear();
        else if (auto* radio = qobject_cast<QRadioButton*>(child)) {
            // An exclusive radio button cannot be unchecked while it is exclusive.
            const bool exclusive = radio->autoExclusive();
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(exclusive);
        } else if (auto* combo = qobject_cast<QComboBox*>(child))
            combo->clear();
        // Puts back the earlier state instead of plain false, so a child that the caller had
        // already blocked stays blocked.
        child->blockSignals(blocked);
    }
}

void setChildWidgetsEnabled(QWidget* widget, bool enabled) {
    if (!widget) return;
    // The widget itself stays enabled. Deeper descendants need no visit, since Qt disables them
    // along with their parent and enables them again unless they were disabled explicitly.
    for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
}
