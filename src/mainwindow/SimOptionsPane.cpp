// The "Simulation Options" page: the settings groups as a tree with one value column per
// simulation column, edited in place and written straight into the project, with the rules
// that tie some options to other parameters.
#include "channel_builder/window/ChannelBuilder.h"
#include "framework/Configuration.h"
#include "framework/ParamHelpers.h"
#include "framework/Preferences.h"
#include "framework/RunPreparation.h"
#include "link_editors/GraphicsScene.h"
#include "link_editors/VariablesTableWidget.h"
#include "link_model/GuiConfiguration.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/ResultFolders.h"
#include "mainwindow/SimOptionRules.h"
#include "mainwindow/WindowPrompts.h"
#include "property_dialogs/ComboBox.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/data_channel/DCPropertyDlg.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/FileDialog.h"

#include <QDir>
#include <QDomNodeList>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

namespace {

namespace ids = harlo::gui_ids;

// Compared with the `name` attribute of a parameter and also with the row text in column 0 of the
// tree, so it has to match both exactly.
const QString kResultsPath = QStringLiteral("Results path");

// A parameter a rule reads: its value for the default column with the split variables of
// split 1 substituted.
QString RuleValue(int guiId) {
    Configuration* configuration = Configuration::instance();
    return configuration->SubstituteSplit(
        GetNodeColumnValue(configuration->FindParamNode(guiId, QString()),
                           configuration->defaultColumn(), false),
        -1);
}

// The same reading for a node already in hand, needed where several components carry a parameter
// with the same GUI id.
QString NodeRuleValue(const QDomNode& param) {
    Configuration* configuration = Configuration::instance();
    return configuration->SubstituteSplit(
        GetNodeColumnValue(param, configuration->defaultColumn(), false), -1);
}

// The order here is the order of the groups in the tree. An entry can be null, so the loops over
// this list test each one.
QList<SettingsGroup*> SettingsGroups() {
    Configuration* configuration = Configuration::instance();
    return {configuration->empiricalSettings(), configuration->simulationSettings(),
            configuration->outputSettings()};
}

// The group name is lowered to find its element under "settings". A missing element gives a null
// QDomElement, whose parameter list is simply empty.
QDomElement GroupElement(const QString& group) {
    return Configuration::instance()
        ->document()
        ->documentElement()
        .firstChildElement(QStringLiteral("settings"))
        .firstChildElement(group.toLower());
}

// The channel builder a data-channel dialog holds, null when it has none.
ChannelBuilder* ChannelBuilderOf(PropertyDialog* dialog) {
    // qobject_cast returns null for a null pointer as well as for another dialog type, so callers
    // can pass a dialog that does not exist yet.
    auto* channel = qobject_cast<DCPropertyDlg*>(dialog);
    return channel ? channel->channelBuilder() : nullptr;
}

// Group rows are not editable; only the parameter rows below them are.
const Qt::ItemFlags kGroupFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
const Qt::ItemFlags kRowFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;

}  // namespace

void MainWindow::showSimColumns(bool singleColumn) {
    const int columns = Configuration::instance()->columnCount();
    // Without a project there are no columns to show; the form's header stays.
    if (columns < 1) return;
    QTreeWidget* tree = ui_->simOptionsTree;
    const QSignalBlocker blocker(tree);
    // Tree column 0 holds the property names, so simulation column n is tree column n and three
    // simulation columns need four tree columns.
    tree->setColumnCount(columns + 1);
    QStringList labels{tr("Property")};
    for (int column = 1; column <= columns; ++column) labels << tr("Column %1").arg(column);
    tree->setHeaderLabels(labels);
    // The single-column view keeps "Property" and "Column 1".
    for (int column = 2; column <= columns; ++column) tree->setColumnHidden(column, singleColumn);
    tree->resizeColumnToContents(0);
}

// Only drops the pointers and leaves the combo box in the tree. Use it when the items are already
// gone, or through TakeDelegateCell, which removes the widget too.
void MainWindow::ForgetDelegateCell() {
    delegateItem_ = nullptr;
    delegateColumn_ = 0;
    delegateComboBox_ = nullptr;
}

// Rebuilds the whole tree from the project: empties it, loads each group, fits the column widths
// and leaves all groups collapsed. Item pointers held from before are invalid afterwards.
void MainWindow::displaySimOptions() {
    QTreeWidget* tree = ui_->simOptionsTree;
    // Setting cell texts makes the tree emit itemChanged. Blocked, the filling of rows is not
    // mistaken for edits by the user.
    const QSignalBlocker blocker(tree);
    tree->clear();
    // clear has deleted the items, so delegateItem_ would point to freed memory.
    ForgetDelegateCell();
    // A project with two columns needs three tree columns; the header is set up again only when
    // the tree has fewer than that.
    if (tree->columnCount() < Configuration::instance()->columnCount() + 1)
        showSimColumns(!harlo::Preferences::instance()->isMultiColumnView());
    for (SettingsGroup* group : SettingsGroups())
        if (group) loadSettings(group);
    // Column widths are measured over laid-out rows, and children of collapsed groups are not
    // among them. The groups are therefore opened for measuring and closed again at the end.
    tree->expandAll();
    tree->resizeColumnToContents(0);
    // The value columns too, so a long number or path is not cut in any column; a file cell's
    // width is that of its path and its "..." button.
    for (int column = 1; column < tree->columnCount(); ++column) {
        if (tree->isColumnHidden(column)) continue;
        tree->resizeColumnToContents(column);
        int width = tree->columnWidth(column);
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QWidget* cell = tree->itemWidget(*it, column);
            auto* edit = cell ? cell->findChild<QLineEdit*>() : nullptr;
            if (!edit) continue;
            const int text = edit->fontMetrics().horizontalAdvance(edit->text());
            // A line edit's size hint does not grow with its text, so the text is measured itself.
            // A path 300 pixels wide asks for 300 + 20 + 24 = 344, where 20 is the fixed width of
            // the button; the widest row wins.
            width = qMax(width, qMax(cell->sizeHint().width(), text + 20 + 3 * 8));
        }
        tree->setColumnWidth(column, width);
    }
    tree->collapseAll();
}

// Remembers the open groups by their text, not by pointer, because displaySimOptions deletes the
// old items and collapses the new ones. A group that no longer appears is passed over.
void MainWindow::RedisplaySimOptionsKeepingGroups() {
    QTreeWidget* tree = ui_->simOptionsTree;
    QStringList open;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->isExpanded()) open << tree->topLevelItem(i)->text(0);
    displaySimOptions();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (open.contains(tree->topLevelItem(i)->text(0))) tree->topLevelItem(i)->setExpanded(true);
}

// Adds one top-level row for the group and one child row per parameter. Plain values become cell
// text, which the tree edits itself, while file parameters get a widget from AddFileCell in each
// column. The caller has to block the tree's signals.
void MainWindow::loadSettings(SettingsGroup* setting) {
    if (!setting || !setting->isVisible()) return;
    QTreeWidget* tree = ui_->simOptionsTree;
    const QDomElement group = GroupElement(setting->name());
    auto* top = new QTreeWidgetItem(tree, QStringList(setting->name()));
    top->setFlags(kGroupFlags);
    QFont bold = top->font(0);
    bold.setWeight(75);
    top->setFont(0, bold);
    const bool outputs = setting->name() == QLatin1String("outputs");

    const int columns = Configuration::instance()->columnCount();
    const bool toolTips = harlo::Preferences::instance()->isMultiColumnView();
    const QDomNodeList params = group.elementsByTagName(QStringLiteral("param"));
    for (int i = 0; i < params.count(); ++i) {
        QDomElement param = params.item(i).toElement();
        // A missing attribute reads as an empty string and converts to 0, so parameters without
        // `user_profile` are shown.
        if (param.attribute(QStringLiteral("user_profile")).toInt() > 0) continue;
        // Filled before the row so the row shows the default.
        if (outputs) harlo::FillDefaultResultsPath(*Configuration::instance(), param);
        const QString name = param.attribute(QStringLiteral("name"));
        // Falls back to the parameter's name when it has no `display` attribute.
        const QString display = param.attribute(QStringLiteral("display"), name);
        auto* row = new QTreeWidgetItem(top);
        row->setFlags(kRowFlags);
        row->setText(0, display);
        // Edits find the parameter again by its name.
        row->setWhatsThis(0, name);
        // Any text in `filetypes` makes a file cell, including "none", which browseBtnClicked
        // takes as a request for a folder.
        const bool isFile = !param.attribute(QStringLiteral("filetypes")).isEmpty();
        for (int column = 1; column <= columns; ++column) {
            const QString value =
                FindColumnElement(group, name, column).attribute(QStringLiteral("value"));
            if (!isFile) {
                row->setText(column, value);
                if (toolTips) row->setToolTip(column, display);
                continue;
            }
            QLineEdit* edit = AddFileCell(row, column, param, value);
            if (toolTips) edit->setToolTip(display);
        }
    }
    if (outputs) AddPlotAllRow(top);
}

// Packs the pane's functions for a caller that does not know the window. The lambdas hold `this`,
// so the hooks must not be called once the window is destroyed.
MainWindow::RunPaneHooks MainWindow::OptionPaneHooks() {
    RunPaneHooks hooks;
    hooks.missingVariables = [this] { return ui_->varTableWidget->getMissingVariablesList(); };
    hooks.clearMissingVariableReferences = [this] { clearMissingVariableReferences(); };
    hooks.highlightOption = [this](const QString& name, bool highlight, int place) {
        HighlightErrorInSimulationOptionsTree(name, highlight, place);
    };
    hooks.displaySimOptions = [this] { displaySimOptions(); };
    return hooks;
}

// Puts a line edit and a "..." button over one cell and returns the edit. The value lives in the
// edit, not in the row's text, so such cells are saved by textChanged and browseBtnClicked and not
// through the item.
QLineEdit* MainWindow::AddFileCell(QTreeWidgetItem* row, int column, const QDomElement& param,
                                   const QString& value) {
    const QString name = param.attribute(QStringLiteral("name"));
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    auto* edit = new QLineEdit(value, cell);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignLeft);
    auto* button = new QPushButton(QStringLiteral("..."), cell);
    button->setObjectName(name);
    button->setFixedSize(20, 15);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(edit);
    layout->addWidget(button);
    for (QWidget* bound : {static_cast<QWidget*>(edit), static_cast<QWidget*>(button)}) {
        // A QDomNode copy refers to the same node in the document, so a write through this
        // property changes the project itself. With the column stored beside it, the slots need no
        // search for the row.
        bound->setProperty("DomNode", QVariant::fromValue(QDomNode(param)));
        bound->setProperty("column", column);
    }
    // Stored as QObject* because the readers ask for exactly that type and then cast it to
    // QLineEdit; another type would read back as null.
    button->setProperty("buddy", QVariant::fromValue<QObject*>(edit));
    // The tree takes ownership of the cell, and the edit and button go with it when the row is
    // deleted.
    ui_->simOptionsTree->setItemWidget(row, column, cell);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { textChanged(edit); });
    connect(button, &QPushButton::clicked, this, [this, button] { browseBtnClicked(button); });
    return edit;
}

// Opens the cell's editor for value cells only; group rows and the property column are refused.
// The signal block ends on return, so the change made later in the editor is still reported.
void MainWindow::editItem(QTreeWidgetItem* item, int col) {
    if (!item || !item->parent() || col <= 0) return;
    QTreeWidget* tree = item->treeWidget();
    const QSignalBlocker blocker(tree);
    tree->editItem(item, col);
}

// Lays a combo box over the cell when the parameter offers a choice of values. The pointers kept
// here let TakeDelegateCell remove it again after a selection, a loss of focus or Escape.
void MainWindow::setDelegateForItem(QTreeWidgetItem* item, int column) {
    if (column <= 0 || !item || !item->parent()) return;
    delegateColumn_ = column;
    // Groups are keyed by `name`: a row whose display text differs gets no combo box.
    const QString name = item->text(0);
    for (SettingsGroup* group : SettingsGroups()) {
        if (!group || !group->isVisible()) continue;
        const QHash<QString, ParamRecord*> params = group->params();
        const auto found = params.constFind(name);
        if (found == params.constEnd()) continue;
        delegateItem_ = item;
        const QStringList values = found.value()->valueList();
        // With fewer than two values there is nothing to choose, and the cell keeps its plain
        // editor.
        if (values.size() < 2) return;
        auto* combo = new ComboBox;
        combo->addItems(values);
        // A value outside the list gives index -1, which shows the box without a selection. This
        // is done before the signals are connected, so it does not count as a choice by the user.
        combo->setCurrentIndex(values.indexOf(item->text(column)));
        delegateComboBox_ = combo;
        ui_->simOptionsTree->setItemWidget(item, column, combo);
        // Losing focus and Escape both end in comboBoxFocusOut, which removes the box and leaves
        // the cell's text alone.
        connect(combo, &ComboBox::focusOut, this, &MainWindow::comboBoxFocusOut);
        connect(combo, &ComboBox::escKeyPressed, this, &MainWindow::comboBoxFocusOut);
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, combo](int index) { delegateIndexChanged(combo->itemText(index)); });
        return;
    }
}

// Ends the combo box editing and hands back the cell it covered: the item, or null when none was
// active, and its column through `column`, which must not be null.
QTreeWidgetItem* MainWindow::TakeDelegateCell(int* column) {
    QTreeWidgetItem* item = delegateItem_;
    *column = delegateColumn_;
    // Removing the combo box takes its focus, which reports back here: it must find nothing.
    if (delegateComboBox_) disconnect(delegateComboBox_, nullptr, this, nullptr);
    ForgetDelegateCell();
    // The tree deletes the combo box later, not at once, which matters because
    // delegateIndexChanged gets here from inside that box's own signal.
    if (item) ui_->simOptionsTree->removeItemWidget(item, *column);
    return item;
}

void MainWindow::comboBoxFocusOut() {
    int column = 0;
    TakeDelegateCell(&column);
}

void MainWindow::delegateIndexChanged(const QString& value) {
    int column = 0;
    // The tree's signals are not blocked here, so the chosen value is reported as an item change
    // just like a typed one.
    if (QTreeWidgetItem* item = TakeDelegateCell(&column)) item->setText(column, value);
}

// Stores an edited cell in the project and then applies the rules that depend on the parameter.
// The row gives the parameter's name through whatsThis and its parent gives the group, as
// loadSettings set them; column 0 of the row may hold a different display text.
void MainWindow::simOptionChanged(QTreeWidgetItem* item, int column) {
    if (!item || !item->parent() || column <= 0) return;
    Configuration* configuration = Configuration::instance();
    const QString text = item->text(column);
    harlo::askRegisterVariables(text, this);
    const QString name = item->whatsThis(0);
    const QDomElement group = GroupElement(item->parent()->text(0));
    const QDomNodeList params = group.elementsByTagName(QStringLiteral("param"));
    for (int i = 0; i < params.count(); ++i) {
        const QDomElement param = params.item(i).toElement();
        if (param.attribute(QStringLiteral("name")) != name) continue;
        // Written before the rules run, because RuleValue reads the project and would otherwise
        // see the old value.
        configuration->SetNodeValue(param, text, column);
        const int guiId = param.attribute(QStringLiteral("gui_index")).toInt();
        // The Tool menu shows the methods of column 1.
        if (column == 1 && (name == QLatin1String("Clocking simulation method") ||
                            name == QLatin1String("Signaling simulation method")))
            SimulationMethodEdited();
        if (name == kResultsPath) {
            // The break leaves only the loop, so the summary and the component properties are
            // still refreshed below.
            syncChannelBuilderResultsPath(text, true, false);
            break;
        }
        if (guiId == ids::kUnitInterval) {
            UpdateCrossTalkUIsOnSettingsChange(column);
            break;
        }
        if (guiId == ids::kAdaptationEngine) {
            const auto followUps = harlo::AdaptationEngineFollowUps(
                RuleValue(ids::kAdaptationEngine), RuleValue(ids::kCtleTable));
            // Each pair is GUI id first and value second, while SetParamValue takes the value
            // first. For "Disable" this turns off ids 80, 102 and 30.
            for (const auto& followUp : followUps)
                configuration->SetParamValue(followUp.second, followUp.first, QString(), -1);
        }
    }
    guiConfiguration_->salientDataSummary();
    reloadComponentProperties();
}

// Saves a file cell when its editing ends, using the node and column that AddFileCell stored on
// the edit.
void MainWindow::textChanged(QLineEdit* edit) {
    if (!edit) return;
    // clearFocus would make the edit emit editingFinished again and run this slot a second time.
    const QSignalBlocker blocker(edit);
    edit->clearFocus();
    harlo::askRegisterVariables(edit->text(), this);
    const QDomNode param = edit->property("DomNode").value<QDomNode>();
    Configuration::instance()->SetNodeValue(param, edit->text(), edit->property("column").toInt());
    if (param.toElement().attribute(QStringLiteral("name")) == kResultsPath)
        syncChannelBuilderResultsPath(edit->text(), true, false);
}

// Lets the user pick a path for a file cell, then shows it in the edit beside the button and
// stores it in the project.
void MainWindow::browseBtnClicked(QPushButton* button) {
    auto* edit =
        button ? qobject_cast<QLineEdit*>(button->property("buddy").value<QObject*>()) : nullptr;
    if (!edit) return;
    const QDomElement param = button->property("DomNode").value<QDomNode>().toElement();
    const QString name = param.attribute(QStringLiteral("name"));
    const QString fileTypes = param.attribute(QStringLiteral("filetypes"));
    const QString filter = fileTypes.isEmpty() ? QStringLiteral("All files(*.*)") : fileTypes;
    const int guiId = param.attribute(QStringLiteral("gui_index")).toInt();
    FileDialog dialog(this, QString(), QString(), QString());
    QString answer;
    // The GUI id is tested first: 350 to 399 name a file to be written. Outside that range, such
    // as id 400, "none" asks for a folder and other types for an existing file.
    if (guiId >= 350 && guiId <= 399)
        answer = dialog.getSaveFileName(name, edit->text(), filter);
    else if (fileTypes == QLatin1String("none"))
        answer = dialog.getExistingDirectory(
            name, edit->text(), QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    else
        answer = dialog.getOpenFileName(name, edit->text(), filter);
    // A cancelled dialog returns an empty string; the cell and the project then keep their value.
    if (answer.isEmpty()) return;
    edit->setText(answer);
    // setText does not emit editingFinished, so textChanged will not store this value and it has
    // to be done here.
    Configuration::instance()->SetNodeValue(param, answer, button->property("column").toInt());
    if (name == kResultsPath) syncChannelBuilderResultsPath(answer, true, false);
}

// After a change of the unit interval, offers to rewrite the crosstalk unit intervals to match. It
// asks only when the interval is a whole number other than 0 and the aggressor count is positive.
void MainWindow::UpdateCrossTalkUIsOnSettingsChange(int column) {
    const QString unitInterval = RuleValue(ids::kUnitInterval);
    bool isNumber = false;
    const int ui = unitInterval.toInt(&isNumber);
    const int aggressors = harlo::CrosstalkCount(RuleValue(ids::kCrosstalkCount));
    if (!isNumber || ui == 0 || aggressors <= 0) return;
    if (!prompts_->AskYesNo(this, QStringLiteral("Update Cross-Talk UI(s)?"),
                            QStringLiteral("Would you like to change cross-talk UIs accordingly?")))
        return;
    Configuration* configuration = Configuration::instance();
    // Each component is given a list for its own count. With an interval of 40, a count of "[2]"
    // gives "{40,40}", while a count of 0 clears the list.
    for (const QDomNode& count : configuration->FindParamNodesByIndex(ids::kCrosstalkCount)) {
        const QString component =
            FindOwningComponent(count).toElement().attribute(QStringLiteral("name"));
        const QString value = harlo::CrosstalkUnitIntervals(
            unitInterval, harlo::CrosstalkCount(NodeRuleValue(count)));
        configuration->SetParamValue(value, ids::kCrosstalkUnitIntervals, component, column);
    }
}

// Works in the opposite direction to the engine rule in simOptionChanged: when the engine is
// "Disable" but CTLE, DFE or TXLE adaptation is on, an engine is switched on and the user is told.
void MainWindow::setAdaptationOptimizationEngine() {
    const bool ctle = harlo::CtleEnabled(RuleValue(ids::kCtleMode), RuleValue(ids::kCtlePoles));
    const bool dfe =
        harlo::DfeAdaptationEnabled(RuleValue(ids::kDfeAdaptation), RuleValue(ids::kDfeMode));
    const bool txle = harlo::TxleAdaptationEnabled(RuleValue(ids::kTxleAdaptation));
    Configuration* configuration = Configuration::instance();
    if (RuleValue(ids::kAdaptationEngine) == QLatin1String("Disable") && (ctle || dfe || txle)) {
        const QString engine = QStringLiteral("Coordinate Descent");
        configuration->SetParamValue(engine, ids::kAdaptationEngine, QString(), -1);
        prompts_->ShowWarning(this, QStringLiteral("Updating Adaptation Optimization Engine"),
                              QStringLiteral("DFE adaptation, TXLE Adaptation or CTLE is enabled. "
                                             "Changing Adaptation Optimization Engine to \"%1\"")
                                  .arg(engine));
        const QString name = configuration->ParamName(ids::kAdaptationEngine, QString());
        QTreeWidget* tree = ui_->simOptionsTree;
        const QList<QTreeWidgetItem*> rows =
            tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
        if (!rows.isEmpty()) {
            // Only the display is updated, as the project already has the value. Unblocked, the
            // change could run the engine's follow-ups and overwrite the CTLE and DFE settings
            // that led here.
            const QSignalBlocker blocker(tree);
            rows.first()->setText(1, engine);
        }
    }
    logger_->info()->Write(
        QStringLiteral("-I- Adaptation optimization engine: %1\n")
            .arg(configuration->GetParamValue(ids::kAdaptationEngine, QString())));
}

// Brings the tab with the parameter to the front and marks its row red, or takes the mark away. A
// `gui_place` of 1 means the simulation options; other values mean the environment tree.
void MainWindow::HighlightErrorInSimulationOptionsTree(QString paramName, bool highlight,
                                                       int gui_place) {
    const bool options = gui_place == 1;
    QTreeWidget* tree = options ? static_cast<QTreeWidget*>(ui_->simOptionsTree)
                                : static_cast<QTreeWidget*>(ui_->envTree);
    ui_->OptionTabs->activateWindow();
    ui_->OptionTabs->setCurrentWidget(options ? ui_->simOptionsTab : ui_->envSettingsTab);
    tree->setFocus();
    const QList<QTreeWidgetItem*> rows =
        tree->findItems(paramName, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (rows.isEmpty()) return;
    // A new background counts as an item change too, and must not be handled as an edit of the
    // value.
    const QSignalBlocker blocker(tree);
    QTreeWidgetItem* row = rows.first();
    // The colour without highlight has alpha 0, so the tree's normal background shows through.
    const QBrush brush = highlight ? QBrush(Qt::red) : QBrush(QColor(0, 0, 0, 0));
    if (highlight) {
        // A row in a collapsed group would stay out of sight, and a selection could hide the red.
        if (row->parent()) row->parent()->setExpanded(true);
        tree->clearSelection();
    } else {
        row->setSelected(false);
    }
    row->setBackground(0, brush);
    row->setBackground(1, brush);
}

// Carries a results path between the main window and the channel builders. From the main window,
// each existing builder is updated if the user agrees; from a builder, the tree and the project
// are updated without a question. `windowsMapped` picks the mapped path in the environment
// settings instead of the "Results path" option.
void MainWindow::syncChannelBuilderResultsPath(QString path, bool fromMainWindow,
                                               bool windowsMapped) {
    Configuration* configuration = Configuration::instance();
    if (fromMainWindow) {
        const QString title = windowsMapped
                                  ? QStringLiteral("Update Channel Builder Results Path?")
                                  : QStringLiteral("update Channel Builder Results Path?");
        const QString text =
            windowsMapped ? QStringLiteral(
                                "Would you like to update CB windows mapped results path to the "
                                "same location as HARLO's windows mapped results path(%1)?")
                                .arg(configuration->SubstituteSplit(
                                    QDir::fromNativeSeparators(configuration->linuxTolvarAttribute(
                                        QStringLiteral("windows_mapped_results_path"))),
                                    -1))
                          : QString();
        // Each dialog gets its own question, so the user can update one builder and leave the
        // other.
        for (PropertyDialog* dialog : {dataChannelDialog_, secondDataChannelDialog_}) {
            ChannelBuilder* builder = ChannelBuilderOf(dialog);
            // The builder's own Result Directory in the user's words, as the builder asks.
            if (!builder || !prompts_->AskYesNo(this, title,
                                                windowsMapped ? text
                                                              : builder->resultsPathQuestion(
                                                                    RuleValue(ids::kResultsPath))))
                continue;
            builder->syncResultsPath(path, false, windowsMapped);
        }
        return;
    }
    if (windowsMapped) {
        QTreeWidget* tree = ui_->envTree;
        const QList<QTreeWidgetItem*> rows =
            tree->findItems(QStringLiteral("windows_mapped_results_path"),
                            Qt::MatchExactly | Qt::MatchRecursive, 0);
        // Without the row, the project's attribute is left unchanged as well.
        if (rows.isEmpty()) return;
        {
            const QSignalBlocker blocker(tree);
            rows.first()->setText(1, path);
        }
        configuration->SetEnvironmentElementAttribute(QStringLiteral("linux_tolvar"),
                                                      QStringLiteral("windows_mapped_results_path"),
                                                      QDir::fromNativeSeparators(path));
        return;
    }
    QTreeWidget* tree = ui_->simOptionsTree;
    const QList<QTreeWidgetItem*> rows =
        tree->findItems(kResultsPath, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (rows.isEmpty()) return;
    // Blocked so that the new text is not handled as a user's edit, which would offer to send the
    // path back to the builders.
    const QSignalBlocker blocker(tree);
    QTreeWidgetItem* row = rows.first();
    const int column = configuration->defaultColumn();
    QWidget* cell = tree->itemWidget(row, column);
    auto* button = cell ? cell->findChild<QPushButton*>() : nullptr;
    // A file cell keeps its value in the line edit and its node on the button, so both are updated
    // through the button. Setting the text does not emit editingFinished, so textChanged stays out
    // of it.
    if (button) {
        if (auto* edit = qobject_cast<QLineEdit*>(button->property("buddy").value<QObject*>()))
            edit->setText(path);
        configuration->SetNodeValue(button->property("DomNode").value<QDomNode>(), path, -1);
        return;
    }
    // Without a file cell, the path is the row's own text and the node is looked up by name.
    row->setData(column, Qt::EditRole, path);
    configuration->SetNodeValue(configuration->FindParamNodeByName(kResultsPath, QString()), path,
                                -1);
}

// Asks for the column that the GUI edits, stores it in the configuration and the preferences, and
// redraws what depends on it.
void MainWindow::onSetDefaultColumn() {
    int column = harlo::Preferences::instance()->defaultColumn().toInt();
    // The upper limit is at least 1, so the range stays valid when there are no columns; with
    // three columns it is 1 to 3.
    if (!prompts_->AskInt(this, tr("Enter column"), tr("Enter column to edit in GUI"), column, 1,
                          std::max(Configuration::instance()->columnCount(), 1)))
        return;
    Configuration::instance()->SetDefaultColumn(column);
    harlo::Preferences::instance()->SetDefaultColumn(QString::number(column));
    // With no project open there is nothing to redraw, but the chosen column is already stored.
    if (projectFileName_.isEmpty()) return;
    ui_->simOptionsTree->clear();
    displaySimOptions();
    // RuleValue and the summary's surroundings depend on the default column, so the views are
    // refreshed after it has changed.
    guiConfiguration_->salientDataSummary();
    reloadComponentProperties();
    logger_->info()->Write(QStringLiteral("-I- setting GUI default column to : %1\n")
                               .arg(harlo::Preferences::instance()->defaultColumn()));
}
