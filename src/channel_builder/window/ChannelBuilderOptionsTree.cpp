// The options tree of the window: OPTIONS shown as rows, edited in place, written back at once.
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/window/ChannelBuilder.h"
#include "channel_builder/window/ChannelBuilderForm.h"
#include "channel_builder/window/ChannelWindowLogic.h"
#include "channel_builder/window/OptionComboBox.h"
#include "framework/RunPreparation.h"
#include "widgets/CpTreeWidget.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {

// The first three strings mark the kind of a row in the WhatsThis role of column 0. kCheckboxTree
// is also the name of the param attribute that holds the choices.
const QString kCheckable = QStringLiteral("checkable");
const QString kCheckboxTree = QStringLiteral("checkbox_tree");
const QString kSeeParent = QStringLiteral("see my parent on change");
const QString kLabel = QStringLiteral("label");
const QString kValue = QStringLiteral("value");

// Shown names by option label. Changing one changes only column 0, as the label stays in the
// WhatsThis role of column 1, by which simOptionChanged finds the param again. Labels found here
// skip the special rows in populateOptionsTree.
const QMap<QString, QString>& DisplayNames() {
    static const QMap<QString, QString> names{
        {"driver magnitude", "Data channel driver magnitude"},
        {"Frequency Range", "Data channel frequency range"},
        {"Impulse Truncation", "Data Impulse response truncation"},
        {"ir step", "Impulse response step size"},
        {"Brisvel Path=", "Alternative TOVAN path"},
        {"RX CCI Ports", "Data channel Rx CCI port(s)"},
        {"RX Cpad", "Data channel Rx capacitance"},
        {"RX IL Ports", "Data channel Rx insertion loss port(s)"},
        {"RX Inductor", "Data channel Rx inductance"},
        {"RX Rterm", "Data channel Rx resistance"},
        {"slope", "Data channel slope"},
        {"TX CCI Ports", "Data channel Tx CCI port(s)"},
        {"TX Cpad", "Data channel Tx capacitance"},
        {"TX IL Ports", "Data channel Tx insertion loss port(s)"},
        {"TX Inductor", "Data channel Tx inductance"},
        {"TX Port Numbers", "Data channel Tx port number vector"},
        {"TX Rterm", "Data channel Tx resistance"},
        {"UI", "Steps per UI"},
        {"voltage or current", "Data channel driver mode"},
        {"Working Directory", "veldra_workdir"},
    };
    return names;
}

constexpr Qt::ItemFlags kRowFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;

QString Role0(const QTreeWidgetItem* row) {
    return row->data(0, Qt::WhatsThisRole).toString();
}
// Column 1 holds the label of the param the row edits. Two rows may carry the same one, as COM
// Path and COM Configuration File both carry COM.
QString Role1(const QTreeWidgetItem* row) {
    return row->data(1, Qt::WhatsThisRole).toString();
}

// Looks up the shown text, not the label, at all depths, and gives null when no row has it.
QTreeWidgetItem* FindRow(QTreeWidget* tree, const QString& column0) {
    const QList<QTreeWidgetItem*> rows =
        tree->findItems(column0, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return rows.isEmpty() ? nullptr : rows.first();
}

QTreeWidgetItem* AddRow(QTreeWidget* tree, const QString& name, const QString& toolTip) {
    auto* row = new QTreeWidgetItem(tree);
    row->setFlags(kRowFlags);
    row->setText(0, name);
    row->setToolTip(1, toolTip);
    return row;
}

}  // namespace

// populateOptionsTree switches the tree's signals on at its end, so the state found here is put
// back after it. A caller that had blocked the tree finds it still blocked.
void ChannelBuilder::reloadOptionsTree() {
    QTreeWidget* tree = form_->optionsTree;
    const bool blocked = tree->blockSignals(true);
    tree->clear();
    populateOptionsTree();
    tree->blockSignals(blocked);
}

// Turns the params of OPTIONS that are not marked external 0 into top-level rows, with two rows
// each for COM and OPA ICN. Signals stay off meanwhile, since setText would otherwise report an
// edit of a half-built row. It appends to what is there, so reloadOptionsTree clears the tree
// first.
void ChannelBuilder::populateOptionsTree() {
    QTreeWidget* tree = form_->optionsTree;
    tree->blockSignals(true);
    const QDomElement options = dovelElement().firstChildElement(QStringLiteral("OPTIONS"));
    const QDomNodeList params = options.elementsByTagName(QStringLiteral("param"));
    for (int i = 0; i < params.size(); ++i) {
        QDomElement param = params.at(i).toElement();
        const QString label = param.attribute(kLabel);
        // Chan2L is the exception to the external filter below: a 0 is raised to 1 in the
        // document, so its row does show.
        if (label == QLatin1String("Chan2L") &&
            param.attribute(QStringLiteral("external")) == QLatin1String("0"))
            param.setAttribute(QStringLiteral("external"), QStringLiteral("1"));
        if (param.attribute(QStringLiteral("external")) == QLatin1String("0")) continue;
        QString value = param.attribute(kValue);
        // The environment path options stay in OPTIONS, where the runs look them up; an empty
        // one takes the project's path.
        if (value.isEmpty() && environmentPaths_.contains(label)) {
            value = environmentPaths_.value(label);
            value.replace(QLatin1Char('\\'), QLatin1Char('/'));
            param.setAttribute(kValue, value);
        }

        QTreeWidgetItem* row = AddRow(tree, label, label);
        row->setData(1, Qt::WhatsThisRole, label);
        row->setText(1, value);
        if (param.attribute(QStringLiteral("checkbox")) == QLatin1String("1")) {
            row->setData(0, Qt::WhatsThisRole, kCheckable);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(1, value == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
            row->setText(1, QString());
        }
        const auto display = DisplayNames().constFind(label);
        if (display != DisplayNames().constEnd()) {
            row->setText(0, display.value());
            continue;
        }
        if (label == QLatin1String("COM")) {
            row->setText(0, QStringLiteral("COM Path"));
            QTreeWidgetItem* file = AddRow(tree, QStringLiteral("COM Configuration File"),
                                           QStringLiteral("COM Configuration File"));
            file->setData(1, Qt::WhatsThisRole, QStringLiteral("COM"));
            // One param feeds two rows: "a.m b.xls" puts a.m in COM Path and b.xls in COM
            // Configuration File. QStringList::value gives an empty string for a missing part, so
            // a value without a space leaves the second row blank.
            const QStringList parts = value.split(QLatin1Char(' '));
            row->setText(1, parts.value(0));
            file->setText(1, parts.value(1));
        } else if (label == QLatin1String("OPA ICN")) {
            row->setText(0, QStringLiteral("OPA ICN Enable"));
            row->setText(1, QString());
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            QTreeWidgetItem* path = AddRow(tree, QStringLiteral("OPA ICN k-param path"),
                                           QStringLiteral("OPA ICN k-param path"));
            path->setData(1, Qt::WhatsThisRole, QStringLiteral("OPA ICN"));
            // The value is the flag, a comma and the path: "1,k.txt" ticks the first row and puts
            // k.txt in the second. An empty value leaves the box clear and the path blank.
            const QStringList parts = value.split(QLatin1Char(','));
            row->setCheckState(1,
                               parts.value(0) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
            path->setText(1, parts.value(1));
        } else if (label == QLatin1String("Plot TD data")) {
            row->setText(0, QStringLiteral("Save TD data"));
        } else if (label == QLatin1String("Plot FD data")) {
            row->setText(0, QStringLiteral("Save FD data"));
        } else if (label == QLatin1String("TD Metric")) {
            row->setText(0, QStringLiteral("Generate TD Metrics"));
            row->setText(1, QString());
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            QStringList values{QStringLiteral("[-1 1]"), QStringLiteral("[0 0]"),
                               QStringLiteral("0")};
            const QStringList parts = value.split(QLatin1Char(','));
            // Exactly three parts mean the metrics are on. An empty value splits into one empty
            // part, so the box is clear and the children show the defaults above, ready for when
            // it is ticked.
            const bool enabled = parts.size() == 3;
            if (enabled) values = parts;
            row->setCheckState(1, enabled ? Qt::Checked : Qt::Unchecked);
            const QStringList names{QStringLiteral("Txle Position"), QStringLiteral("Txle Value"),
                                    QStringLiteral("number of DFE taps")};
            for (int k = 0; k < names.size(); ++k) {
                auto* child = new QTreeWidgetItem(row);
                child->setFlags(kRowFlags);
                child->setText(0, names[k]);
                child->setText(1, values[k]);
                child->setToolTip(1, names[k]);
                // With this mark simOptionChanged handles a change of the child as one of its
                // parent. The children's order is the order of the parts that
                // consolidateCombinedRow joins.
                child->setData(0, Qt::WhatsThisRole, kSeeParent);
            }
        } else if (param.hasAttribute(kCheckboxTree)) {
            fillCheckboxTreeRow(param, label, row);
        }
    }
    tree->resizeColumnToContents(0);
    tree->blockSignals(false);
}

// Shows a param with a fixed set of choices as a parent with tick boxes below it. The first choice
// stands for all the others, so it is the parent itself and gets no child. With the choices
// "all,a,b,c" and the value "a c", set is 2 of 3 children and the parent is partly ticked; "all"
// or "a b c" ticks it fully.
void ChannelBuilder::fillCheckboxTreeRow(const QDomElement& param, const QString& label,
                                         QTreeWidgetItem* row) {
    // Inside the brackets the plus is an ordinary character, so it separates like a space; the
    // choices are split at commas as well.
    static const QRegularExpression choiceSeparators(QStringLiteral("[,\\s+]"));
    static const QRegularExpression valueSeparators(QStringLiteral("[\\s+]"));
    row->setText(0, label);
    row->setText(1, QString());
    row->setData(1, Qt::WhatsThisRole, label);
    row->setData(0, Qt::WhatsThisRole, kCheckboxTree);
    row->setCheckState(1, Qt::Unchecked);
    const QString raw = param.attribute(kCheckboxTree);
    const QStringList choices = raw.split(choiceSeparators, Qt::SkipEmptyParts);
    // Without any choice there is not even the "all" root to tick: the row stays plain.
    if (choices.isEmpty()) return;
    QVector<bool> chosen(choices.size(), false);
    for (const QString& part : param.attribute(kValue).split(valueSeparators, Qt::SkipEmptyParts)) {
        const int index = choices.indexOf(part);
        if (index < 0) {
            logger_->error()->Write(
                QStringLiteral("Unsupported value inside the param '%3->value':'%1' supported "
                               "values: '%2'")
                    .arg(part, raw, label));
            continue;
        }
        if (index == 0) {
            chosen.fill(true);
            break;
        }
        chosen[index] = true;
    }
    const int children = choices.size() - 1;
    const int set = int(std::count(chosen.begin() + 1, chosen.end(), true));
    if (set == children) {
        chosen[0] = true;
        row->setCheckState(1, Qt::Checked);
    } else if (set > 0) {
        row->setCheckState(1, Qt::PartiallyChecked);
    }
    for (int i = 1; i < choices.size(); ++i) {
        auto* child = new QTreeWidgetItem(row);
        child->setFlags(kRowFlags | Qt::ItemIsUserCheckable);
        child->setText(0, choices[i]);
        child->setCheckState(1, chosen[i] ? Qt::Checked : Qt::Unchecked);
        child->setData(0, Qt::WhatsThisRole, kSeeParent);
        child->setToolTip(1, choices[i]);
    }
}

// A checkable row loses its editable flag, so that no text editor opens over the tick box. Signals
// are off meanwhile because setFlags reports an item change, which would look like an edit.
void ChannelBuilder::editItem(QTreeWidgetItem* item, int column) {
    QTreeWidget* tree = form_->optionsTree;
    const bool blocked = tree->blockSignals(true);
    if (Role0(item) == kCheckable)
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    else if (column > 0)
        tree->editItem(item, column);
    tree->blockSignals(blocked);
}

// Puts a drop-down list on the row when its param offers more than one choice in drop_down,
// separated by commas. The param is looked up by the label in the role of column 1, or by the
// shown text where there is none.
void ChannelBuilder::setDelegateForItem(QTreeWidgetItem* item, int column) {
    if (column <= 0) return;
    const QString key = Role1(item).isEmpty() ? item->text(0) : Role1(item);
    const QDomElement param = cb_window::FindOptionParam(key, dovelElement());
    if (!param.hasAttribute(QStringLiteral("drop_down"))) return;
    const QStringList choices =
        param.attribute(QStringLiteral("drop_down")).split(QLatin1Char(','));
    editedRow_ = item;
    if (choices.size() <= 1) return;
    QTreeWidget* tree = form_->optionsTree;
    // The text editor that the double click opened gives way to the list.
    tree->closePersistentEditor(item, column);
    comboBox_ = new cb_window::OptionComboBox(tree);
    comboBox_->setObjectName(QStringLiteral("optionDropDown"));
    comboBox_->addItems(choices);
    // The current choice is set before the signals are connected, so it does not count as a pick.
    // A text that is not in the list gives -1, which leaves the list without a selection.
    comboBox_->setCurrentIndex(choices.indexOf(item->text(1)));
    tree->setItemWidget(item, 1, comboBox_);
    comboBox_->setFocus();
    connect(comboBox_, &cb_window::OptionComboBox::focusOut, this,
            &ChannelBuilder::comboBoxFocusOut);
    connect(comboBox_, &cb_window::OptionComboBox::escKeyPressed, this,
            &ChannelBuilder::comboBoxFocusOut);
    cb_window::OptionComboBox* combo = comboBox_;
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, combo](int index) { delegateIndexChanged(combo->itemText(index)); });
}

// Drops the list without touching the row's text, so leaving it or pressing Escape keeps the old
// value. After a pick editedRow_ is already null and only the pointers are reset.
void ChannelBuilder::comboBoxFocusOut() {
    if (editedRow_) form_->optionsTree->removeItemWidget(editedRow_, 1);
    comboBox_ = nullptr;
    editedRow_ = nullptr;
}

void ChannelBuilder::delegateIndexChanged(QString value) {
    QTreeWidgetItem* row = editedRow_;
    if (!row) return;
    // Cleared before the list is hidden: hiding it can take its focus, and comboBoxFocusOut would
    // then remove the list from inside its own signal.
    editedRow_ = nullptr;
    comboBox_ = nullptr;
    // The list goes later: this call runs inside its own signal.
    if (QWidget* widget = form_->optionsTree->itemWidget(row, 1)) {
        widget->hide();
        widget->deleteLater();
    }
    form_->optionsTree->setItemWidget(row, 1, nullptr);
    row->setText(1, value);
}

// Writes the cell's text to the param first, then lets the special cases refine it: the copy in
// the project, the directories, and the rows whose value is built from several cells. A call whose
// sender() is no tree widget skips the directory step, so it does not raise that step's question.
void ChannelBuilder::simOptionChanged(QTreeWidgetItem* item, int column) {
    if (!item) return;
    QTreeWidgetItem* row = (Role0(item) == kSeeParent && item->parent()) ? item->parent() : item;
    const bool interactive = qobject_cast<QTreeWidget*>(sender()) != nullptr;
    if (interactive && column == 0) return;
    if (interactive && column >= 1) harlo::askRegisterVariables(row->text(column), this);

    QDomElement param;
    const QDomElement options = dovelElement().firstChildElement(QStringLiteral("OPTIONS"));
    const QDomNodeList params = options.elementsByTagName(QStringLiteral("param"));
    for (int i = 0; i < params.size() && param.isNull(); ++i) {
        const QString label = params.at(i).toElement().attribute(kLabel);
        // The shown text matches only where the row was not renamed; a renamed one such as Data
        // channel slope is found by slope in the role of column 1. The first match ends the loop.
        if (label == row->text(0) || label == Role1(row) || label == Role0(row))
            param = params.at(i).toElement();
    }
    if (param.isNull()) {
        logger_->error()->Write(
            QStringLiteral("The change of parameter %1(%2,%3) hasn't match any option.\n")
                .arg(row->text(0), Role0(row), Role1(row)));
        return;
    }
    const QString text = row->text(column);
    // Stored before handleProjectGroups emits optionsChanged, so a listener that reads OPTIONS
    // finds the new value.
    param.setAttribute(kValue, text);

    if (handleProjectGroups(row->text(0), Role1(row), text)) return;
    if (interactive && handleDirectoryRow(row, text)) return;
    if (interactive && row->text(0) == QLatin1String("COM Path")) {
        QTreeWidgetItem* file =
            FindRow(form_->optionsTree, QStringLiteral("COM Configuration File"));
        param.setAttribute(kValue, file
                                       ? (row->text(1) + QLatin1Char(' ') + file->text(1)).trimmed()
                                       : row->text(1).trimmed());
        return;
    }
    // Combined rows are consolidated at once, so a ticked box is never stored as its empty text.
    consolidateCombinedRow(row, param);
}

// Copies an edit to the project when the option is mirrored there. The result tells
// simOptionChanged whether to stop: a row of the second group ends there, while one of the first
// goes on to the later steps. The row shown as Data channel slope is recognised by its label, and
// slope is what writeOptionToProject receives.
bool ChannelBuilder::handleProjectGroups(const QString& name, const QString& label,
                                         const QString& text) {
    static const QStringList first{"slope",        "ir step",         "UI",
                                   "TX IL Ports",  "RX IL Ports",     "TX CCI Ports",
                                   "RX CCI Ports", "Frequency Range", "voltage or current"};
    static const QStringList second{"driver magnitude", "TX Port Numbers", "TX Rterm",
                                    "TX Cpad",          "TX Inductor",     "RX Rterm",
                                    "RX Cpad",          "RX Inductor"};
    // The row's name or the label it carries, each group written once.
    auto named = [&](const QStringList& group) {
        return group.contains(name) ? name : group.contains(label) ? label : QString();
    };
    const QString inFirst = named(first);
    if (!inFirst.isEmpty()) {
        writeOptionToProject(inFirst, text);
        emit optionsChanged();
    }
    const QString inSecond = named(second);
    if (inSecond.isEmpty()) return false;
    writeOptionToProject(inSecond, text);
    emit optionsChanged();
    return true;
}

// Replaces the text stored by simOptionChanged where the value needs a tick or a second row. Rows
// are told apart by shown text, so these names must match those set in populateOptionsTree, and
// the parts must go in the order it splits them. param is a handle passed by value; setAttribute
// still changes the document.
void ChannelBuilder::consolidateCombinedRow(QTreeWidgetItem* row, QDomElement param) {
    QTreeWidget* tree = form_->optionsTree;
    const QString name = row->text(0);
    auto flag = [](const QTreeWidgetItem* item) {
        return item->checkState(1) == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    };
    QString value;
    if (name == QLatin1String("COM Configuration File")) {
        QTreeWidgetItem* path = FindRow(tree, QStringLiteral("COM Path"));
        value = path ? path->text(1) + QLatin1Char(' ') + row->text(1) : row->text(1);
        value = value.trimmed();
    } else if (name == QLatin1String("OPA ICN Enable")) {
        // Clearing the box keeps the path: "1,k.txt" becomes "0,k.txt".
        QTreeWidgetItem* path = FindRow(tree, QStringLiteral("OPA ICN k-param path"));
        value = path ? (flag(row) + QLatin1Char(',') + path->text(1)).trimmed()
                     : flag(row) + QLatin1Char(',');
    } else if (name == QLatin1String("OPA ICN k-param path")) {
        QTreeWidgetItem* enable = FindRow(tree, QStringLiteral("OPA ICN Enable"));
        value = ((enable ? flag(enable) : QString()) + QLatin1Char(',') + row->text(1)).trimmed();
    } else if (name == QLatin1String("Generate TD Metrics")) {
        // With the box clear, value stays empty, which populateOptionsTree reads as off since it
        // lacks the three parts. Ticked with the defaults it becomes "[-1 1],[0 0],0".
        if (row->checkState(1) == Qt::Checked) {
            QStringList parts;
            for (int i = 0; i < row->childCount(); ++i) parts << row->child(i)->text(1);
            value = parts.join(QLatin1Char(','));
        }
    } else if (Role0(row) == kCheckable) {
        value = flag(row);
    } else if (Role0(row) == kCheckboxTree) {
        SimOptionCheckboxTreeChanged(row, tree, param);
        return;
    } else {
        return;
    }
    param.setAttribute(kValue, value);
}

// Derives the parent's tick and the stored value from the children. When all are ticked their
// names are written one by one, not the parent's: for a, b and c it is "a b c", which
// fillCheckboxTreeRow reads back as fully ticked.
void ChannelBuilder::SimOptionCheckboxTreeChanged(QTreeWidgetItem* item,
                                                  QTreeWidget* simOptionsTreeWidget,
                                                  QDomElement paramElem) {
    QStringList chosen;
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->checkState(1) == Qt::Checked) chosen << item->child(i)->text(0);
    // setCheckState would otherwise report a further item change from inside the handling of this
    // one.
    const bool blocked = simOptionsTreeWidget->blockSignals(true);
    if (chosen.isEmpty())
        item->setCheckState(1, Qt::Unchecked);
    else if (chosen.size() == item->childCount())
        item->setCheckState(1, Qt::Checked);
    else
        item->setCheckState(1, Qt::PartiallyChecked);
    simOptionsTreeWidget->blockSignals(blocked);
    paramElem.setAttribute(kValue, chosen.join(QLatin1Char(' ')));
}
