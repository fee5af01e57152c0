/*
 * Shows the project's split variables in a table view and lets the user load, save, extend and
 * trim them. The configuration supplies the model, which onDataReset attaches to the view; until
 * then the edits find no model or table and change nothing. Column 0 holds the names and later
 * columns the splits, so the header menus work on splits as columns and on variables as rows,
 * through the model. File loads and the missing-variable dialog write to the table behind the
 * model with its signals blocked, then emit a single Changed.
 */
#include "link_editors/VariablesTableWidget.h"

#include "framework/Configuration.h"
#include "framework/SplitVariableReferences.h"
#include "framework/SplitVariablesTable.h"
#include "framework/SplitVariablesTableModel.h"
#include "link_editors/LinkEditorPrompts.h"
#include "link_editors/VariableReferenceScan.h"
#include "widgets/CpTableView.h"
#include "widgets/FileDialog.h"
#include "widgets/HarloImages.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

// The folder above the program's folder, as the loaded variables name it.
QString InstallFolder() {
    // absolutePath() folds the "..", so a program in /opt/app/bin gives /opt/app.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
}

QPushButton* IconButton(const QString& icon, const QString& toolTip, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(QIcon(icon));
    button->setToolTip(toolTip);
    return button;
}

}  // namespace

VariablesTableWidget::VariablesTableWidget(QWidget* parent) : QWidget(parent) {
    harlo::InitHarloImages();
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(tr("Variables File :"), this));
    fileEdit_ = new QLineEdit(this);
    fileRow->addWidget(fileEdit_, 1);
    browseButton_ = new QPushButton(tr("Browse"), this);
    fileRow->addWidget(browseButton_);
    layout->addLayout(fileRow);

    varTable_ = new harlo::CpTableView(this);
    varTable_->setAlternatingRowColors(true);
    varTable_->setSortingEnabled(false);
    varTable_->verticalHeader()->setVisible(true);
    layout->addWidget(varTable_);

    auto* buttonRow = new QHBoxLayout;
    addButton_ = IconButton(QStringLiteral(":images/add.png"), tr("Add missing variable"), this);
    saveButton_ = IconButton(QStringLiteral(":/images/file.save.png"), tr("Save as CSV"), this);
    QPushButton* addButton = addButton_;
    QPushButton* saveButton = saveButton_;
    buttonRow->addWidget(addButton, 0, Qt::AlignLeft);
    buttonRow->addWidget(saveButton, 0, Qt::AlignLeft);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    QHeaderView* splits = varTable_->horizontalHeader();
    // With this policy Qt builds the context menu from the header's own actions, so there is no
    // menu code; enabling or disabling an action is enough to change what the user can pick.
    splits->setContextMenuPolicy(Qt::ActionsContextMenu);
    addSplitAction_ = new QAction(tr("Add split"), splits);
    removeSplitAction_ = new QAction(tr("Remove split(s)"), splits);
    splits->addAction(addSplitAction_);
    splits->addAction(removeSplitAction_);
    QHeaderView* variables = varTable_->verticalHeader();
    variables->setContextMenuPolicy(Qt::ActionsContextMenu);
    removeVariableAction_ = new QAction(tr("Remove variable(s)"), variables);
    variables->addAction(removeVariableAction_);
    connect(addSplitAction_, &QAction::triggered, this, &VariablesTableWidget::addVarSplit);
    connect(removeSplitAction_, &QAction::triggered, this, &VariablesTableWidget::removeSplit);
    connect(removeVariableAction_, &QAction::triggered, this,
            &VariablesTableWidget::removeRowsVariables);
    // No model is set yet, so this starts the three header actions disabled; onDataReset enables
    // them.
    UpdateHeaderActions();

    connect(addButton, &QPushButton::clicked, this, &VariablesTableWidget::showVariableDlg);
    connect(browseButton_, &QPushButton::clicked, this, &VariablesTableWidget::browseVariablesFile);
    // A typed path is loaded on Return, not while it is being edited.
    connect(fileEdit_, &QLineEdit::returnPressed, this, &VariablesTableWidget::loadVariablesFile);
    connect(saveButton, &QPushButton::clicked, this, &VariablesTableWidget::saveToFile);
}

VariablesTableWidget::~VariablesTableWidget() = default;

void VariablesTableWidget::clear() {
    varTable_->reset();
    fileEdit_->clear();
}

void VariablesTableWidget::setBrowseEnabled(bool enabled) {
    browseButton_->setEnabled(enabled);
}

// This also covers the browse button, so for that button the later of this call and
// setBrowseEnabled decides.
void VariablesTableWidget::setProjectOpen(bool open) {
    for (QWidget* control : {static_cast<QWidget*>(browseButton_),
                             static_cast<QWidget*>(addButton_), static_cast<QWidget*>(saveButton_),
                             static_cast<QWidget*>(fileEdit_)})
        control->setEnabled(open);
}

// Null when the view has no model or one of another class; callers must test the result before
// use.
harlo::SplitVariablesTable* VariablesTableWidget::Table() const {
    auto* model = qobject_cast<harlo::SplitVariablesTableModel*>(varTable_->model());
    return model ? model->table() : nullptr;
}

void VariablesTableWidget::UpdateHeaderActions() {
    // Before a project is open there is nothing the header actions could change.
    const bool hasModel = varTable_->model() != nullptr;
    for (QAction* action : {addSplitAction_, removeSplitAction_, removeVariableAction_})
        action->setEnabled(hasModel);
}

void VariablesTableWidget::FitColumns(int first, int last) {
    const QAbstractItemModel* model = varTable_->model();
    if (!model) return;
    if (last < 0) last = model->columnCount() - 1;
    // A column may grow to the view's width or to about 80 average characters, whichever is
    // larger. With 7-pixel characters that is 560, so a 300-pixel viewport caps columns at 560 and
    // a 900-pixel one at 900. The cap keeps one very long value from pushing the other columns far
    // out of sight.
    const int widest =
        std::max(varTable_->viewport()->width(), varTable_->fontMetrics().averageCharWidth() * 80);
    for (int column = std::max(0, first); column <= last; ++column) {
        varTable_->resizeColumnToContents(column);
        if (varTable_->columnWidth(column) > widest) varTable_->setColumnWidth(column, widest);
    }
}

// Runs the body of a header action and turns a std::logic_error, or a class derived from it, into
// a log entry under the given name, so it does not escape from a slot into Qt's event loop. Other
// exception types pass through.
template <typename Action>
void VariablesTableWidget::Guarded(const char* name, Action action) {
    try {
        action();
    } catch (const std::logic_error& error) {
        logger()->error()->Write(
            QStringLiteral("%1: %2\n").arg(QLatin1String(name), QString::fromUtf8(error.what())));
    }
}

void VariablesTableWidget::onDataReset() {
    if (!config_) return;
    harlo::SplitVariablesTableModel* model = config_->splitVariablesTableModel();
    // Attaching the same model again would repeat the connections below, and each change would
    // then be handled twice.
    if (model && model == varTable_->model()) {
        logger()->debug()->Write(
            QStringLiteral("ProjectSplitVariablesModel was not updated onDataReset\n"));
        return;
    }
    // The configuration owns its models; the view only lets go of the old one.
    QItemSelectionModel* oldSelection = varTable_->selectionModel();
    varTable_->setModel(model);
    delete oldSelection;
    if (model) {
        connect(model, &QAbstractItemModel::dataChanged, this,
                &VariablesTableWidget::varValueChanged);
        // The model can go away while this widget lives on; the header actions are then checked
        // again.
        connect(model, &QObject::destroyed, this, [this] { UpdateHeaderActions(); });
        // Names such as HARLO_INSTALL_DIR and their paths are read whole, not cut to the
        // default column width.
        auto fitAll = [this] { FitColumns(0, -1); };
        connect(model, &QAbstractItemModel::modelReset, this, fitAll);
        connect(model, &QAbstractItemModel::layoutChanged, this, fitAll);
        connect(model, &QAbstractItemModel::rowsInserted, this, fitAll);
        connect(model, &QAbstractItemModel::columnsInserted, this, fitAll);
        // A change of values refits just the columns it touched, whereas the structural signals
        // above refit the whole table.
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    FitColumns(from.column(), to.column());
                });
        FitColumns(0, -1);
    }
    UpdateHeaderActions();
    // The contents differ as a whole after a swap, also when the new model is null, so listeners
    // hear the same signal as for an edited value.
    emit varValueChanged();
}

void VariablesTableWidget::addVarSplit() {
    addSplit(false);
}

void VariablesTableWidget::addSplit(bool) {
    Guarded("VariablesTableWidget::addSplit", [this] { AddSplitOrThrow(); });
}

void VariablesTableWidget::AddSplitOrThrow() {
    QAbstractItemModel* model = varTable_->model();
    if (!model)
        throw std::logic_error(
            "VariablesTableWidget::addSplit::varTable_->model() can't return nullpter.");
    // The count is taken before the insertion to tell whether the model accepted it. Going from 3
    // to 4 columns makes last 3 and the copy goes on; a refusal leaves last at 2, below before,
    // and the method returns.
    const int before = model->columnCount();
    model->insertColumns(before - 1, 1);
    const int last = model->columnCount() - 1;
    if (last < before) return;
    // Without a selection the split that was last before the insertion is copied. With columns 4
    // and 2 selected, the leftmost, 2, is the source.
    int source = before - 1;
    const QModelIndexList selected = varTable_->selectionModel()->selectedColumns();
    if (!selected.isEmpty()) {
        source =
            std::min_element(selected.begin(), selected.end(), [](const auto& a, const auto& b) {
                return a.column() < b.column();
            })->column();
    }
    // Column 0 holds the names: a split made with no split to copy starts empty.
    if (source < 1) return;
    // Values go through setData cell by cell, so the model sees the copy as ordinary edits.
    for (int row = 0; row < model->rowCount(); ++row)
        model->setData(model->index(row, last), model->index(row, source).data(Qt::DisplayRole),
                       Qt::EditRole);
}

void VariablesTableWidget::removeSplit() {
    Guarded("VariablesTableWidget::removeSplit", [this] { RemoveSplitOrThrow(); });
}

void VariablesTableWidget::RemoveSplitOrThrow() {
    QAbstractItemModel* model = varTable_->model();
    if (!model)
        throw std::logic_error(
            "VariablesTableWidget::removeSplit::varTable_->model() can't return nullpter.");
    // The column numbers are copied out first because removing columns changes the selection while
    // it would still be in use.
    QList<int> columns;
    for (const QModelIndex& index : varTable_->selectionModel()->selectedColumns())
        columns << index.column();
    // From the right, so each removal leaves the columns still to go where they were.
    std::sort(columns.begin(), columns.end(), std::greater<int>());
    for (int column : columns) model->removeColumns(column, 1);
}

void VariablesTableWidget::removeRowsVariables() {
    Guarded("VariablesTableWidget::removeRowsVariables", [this] { RemoveRowsOrThrow(); });
}

void VariablesTableWidget::RemoveRowsOrThrow() {
    QItemSelectionModel* selection = varTable_->selectionModel();
    QList<int> rows;
    // selectedRows() lists only rows selected across their full width, so a few marked cells
    // remove nothing.
    if (selection)
        for (const QModelIndex& index : selection->selectedRows()) rows << index.row();
    // Highest row first: with rows 1 and 3 selected, removing 1 first would move row 3 to 2 and
    // the second removal would hit the wrong variable.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        // Fetched anew for each row, so a model that disappears after a removal ends in the logged
        // error instead of a call through a stale pointer.
        QAbstractItemModel* model = varTable_->model();
        if (!model)
            throw std::logic_error(
                "VariablesTableWidget::removeRowsVariables::varTable_->model() can't return "
                "nullpter.");
        model->removeRows(row, 1);
    }
}

void VariablesTableWidget::loadVarFile(QString inFile, bool append) {
    if (!config_ || inFile.isEmpty()) return;
    if (harlo::SplitVariablesTable* table = Table()) {
        bool loaded = false;
        {
            // Loading and adding the install folder would otherwise notify listeners step by step.
            // The blocker has its own scope because it must be gone before Changed is emitted
            // below; a blocked table would swallow that signal too.
            const QSignalBlocker quiet(table);
            loaded = table->LoadFromVariableFile(inFile, append);
            // Added after the load, so the value from this installation is set last. The value is
            // the first argument and the name the second.
            if (loaded)
                table->AddVariableWithValue(InstallFolder(), QStringLiteral("HARLO_INSTALL_DIR"));
        }
        if (loaded) {
            emit table->Changed();
            return;
        }
    }
    // Reached both when the file could not be loaded and when there is no table to load into.
    logger()->fatal()->Write(
        QStringLiteral("Load Variables from file::Failed to load variables from file %1")
            .arg(inFile));
}

void VariablesTableWidget::loadVariablesFile() {
    loadVarFile(fileEdit_->text(), true);
}

void VariablesTableWidget::browseVariablesFile() {
    if (!config_) return;
    FileDialog dialog(this, QString(), QString(), QString());
    // The answer is loaded at once, so it stays a real path.
    fileEdit_->setText(
        dialog.getOpenFileName(tr("Sweeps file"), QFileInfo(config_->projectFilePath()).path(),
                               tr("CSV Files(*.csv)"), nullptr, QFileDialog::Options(), false));
    // setText does not trigger returnPressed, so the load is started here. An empty answer ends at
    // the check at the top of loadVarFile.
    loadVarFile(fileEdit_->text(), true);
}

void VariablesTableWidget::saveToFile() {
    FileDialog dialog(this, QString(), QString(), QString());
    QString name = dialog.getSaveFileName(
        tr("Save File"), QFileInfo(Configuration::instance()->projectFilePath()).path(),
        tr("CSV Files (*.csv)"));
    if (name.isEmpty()) return;
    // The suffix is the part after the last dot: runs becomes runs.csv and runs.txt becomes
    // runs.txt.csv. This precedes the existence check so that the check sees the name that will be
    // written.
    if (QFileInfo(name).suffix() != QLatin1String("csv")) name += QStringLiteral(".csv");
    if (QFileInfo::exists(name) && !QFile::remove(name)) {
        harlo::CurrentLinkEditorPrompts()->ShowWarning(
            this, tr("Save File"), QStringLiteral("Can not remove file %1").arg(name));
        return;
    }
    if (harlo::SplitVariablesTable* table = Table()) table->DumpToCSV(name);
}

// With only A defined, %A%/%B% gives B. An empty list can also mean that there is no table to
// compare with.
QStringList VariablesTableWidget::getVariablesNotInVarTable(QString text) {
    const harlo::SplitVariablesTable* table = Table();
    if (!table) return {};
    const std::set<QString> defined = table->VariableNames();
    QStringList missing;
    for (const QString& name : harlo::FindVariableReferences(text))
        if (defined.count(name) == 0) missing << name;
    return missing;
}

// Unlike the lookup in a single text, this scans the whole project document, and so needs a
// configuration as well as a table.
QStringList VariablesTableWidget::getMissingVariablesList() {
    const harlo::SplitVariablesTable* table = Table();
    if (!config_ || !table) return {};
    return harlo::MissingVariableReferences(*config_->document(), table->VariableNames());
}

void VariablesTableWidget::BuildMissingDialog() {
    // No parent, as a window of its own; the widget owns it.
    missingDialog_ = std::make_unique<QDialog>();
    missingDialog_->setWindowTitle(tr("Add Variable"));
    auto* layout = new QVBoxLayout(missingDialog_.get());
    layout->addWidget(new QLabel(tr("Select missing variable(s) to add:"), missingDialog_.get()));
    missingList_ = new QListWidget(missingDialog_.get());
    missingList_->setAlternatingRowColors(true);
    missingList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(missingList_);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(tr("Add"), missingDialog_.get());
    auto* cancel = new QPushButton(tr("Cancel"), missingDialog_.get());
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Add does not close the dialog by itself; addVariable does that after it has changed the
    // table.
    connect(add, &QPushButton::clicked, this, &VariablesTableWidget::addVariable);
    connect(cancel, &QPushButton::clicked, missingDialog_.get(), &QDialog::reject);
}

void VariablesTableWidget::showVariableDlg() {
    if (!config_) return;
    // The dialog is built on first use and kept. Only its list is refilled at each opening, since
    // the table and the document may have changed in between.
    if (!missingDialog_) BuildMissingDialog();
    missingList_->clear();
    missingList_->addItems(getMissingVariablesList());
    harlo::CurrentLinkEditorPrompts()->RunDialog(missingDialog_.get());
}

void VariablesTableWidget::addVariable() {
    harlo::SplitVariablesTable* table = Table();
    // The table can be missing by the time Add is pressed; the dialog is then closed as if
    // cancelled.
    if (!table) {
        missingDialog_->reject();
        return;
    }
    {
        // Several names may be added at once, so the table stays silent until the last one is in,
        // and the blocker ends before Changed is emitted.
        const QSignalBlocker quiet(table);
        for (const QListWidgetItem* item : missingList_->selectedItems())
            table->AddVariable(item->text().trimmed());
    }
    // The dialog is closed before listeners react to the change. With nothing selected it still
    // closes and Changed is still emitted.
    missingDialog_->accept();
    emit table->Changed();
}
