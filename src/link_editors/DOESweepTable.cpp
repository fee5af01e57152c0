/*
 * Shows one table row per project variable with its fixed, DOE and sweep values, and turns the
 * table into an input file for an external generator whose result is announced by a signal. init()
 * has to run first: it builds the columns, loads the stored section and then matches the rows to
 * the split table, whose later changes arrive through the same matching step. The ticked variables
 * live in two lists, one for DOE and one for Sweep, while the check boxes show just the list of
 * the chosen type. Code that fills the table blocks its signals, since a changed check box
 * otherwise edits those lists. A generation runs in the background, with `generating_` holding off
 * a second one until the process has finished.
 */
#include "link_editors/DOESweepTable.h"

#include "engine_runs/ExternalProcess.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/SplitVariablesTable.h"
#include "framework/UsageReporter.h"
#include "link_editors/ColumnTranslation.h"
#include "link_editors/LinkEditorPrompts.h"
#include "widgets/CpTableWidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDomNodeList>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QVBoxLayout>

#include <set>

namespace {

const QString kGeneratorError = QStringLiteral("DOE/Sweep Generator Error");
const Qt::ItemFlags kEditable = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
// A cell with no flags is shown disabled and can be neither selected nor edited, but it keeps its
// text.
const Qt::ItemFlags kNoFlags = Qt::NoItemFlags;

// The QPointer turns null by itself when the widget is destroyed, for example together with its
// parent, so instance() then makes a new one instead of returning a dangling pointer.
QPointer<DOESweepTable>& InstanceSlot() {
    static QPointer<DOESweepTable> instance;
    return instance;
}

// Every field of the generator's input is one comma-separated text: a comma typed into a value
// would start another field, so the editors do not take one.
class NoCommaDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The base class chooses the editor. The cast limits the validator to line edits, and the
        // validator is a child of its editor, so it is deleted with it.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,]*")), line));
        return editor;
    }
};

}  // namespace

// Registers itself as the shared instance, which is why instance() can drop the result of `new`.
// The table has neither rows nor columns until init() is called.
DOESweepTable::DOESweepTable(QWidget* parent) : QWidget(parent) {
    InstanceSlot() = this;
    auto* layout = new QVBoxLayout(this);

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(tr("Simulation Type : "), this));
    simTypeCombo_ = new QComboBox(this);
    simTypeCombo_->addItems(
        {QString(), QStringLiteral("DOE"), QStringLiteral("Sweep"), QStringLiteral("Single")});
    typeRow->addWidget(simTypeCombo_);
    typeRow->addStretch();
    layout->addLayout(typeRow);

    doeSweepTable_ = new harlo::CpTableWidget(this);
    // Rows are addressed by number while they are filled cell by cell. With sorting on, a row
    // could move as soon as its first cell is set, and the remaining cells would land in another
    // one.
    doeSweepTable_->setSortingEnabled(false);
    doeSweepTable_->verticalHeader()->setVisible(false);
    doeSweepTable_->setAlternatingRowColors(true);
    doeSweepTable_->horizontalHeader()->setSectionsClickable(true);
    doeSweepTable_->horizontalHeader()->setStretchLastSection(true);
    doeSweepTable_->setItemDelegate(new NoCommaDelegate(doeSweepTable_));
    layout->addWidget(doeSweepTable_);

    auto* splitRow = new QHBoxLayout;
    splitRow->addWidget(new QLabel(tr("Load values from split:"), this));
    splitSpinBox_ = new QSpinBox(this);
    splitRow->addWidget(splitSpinBox_);
    loadButton_ = new QPushButton(tr("Load"), this);
    loadButton_->setCheckable(false);
    loadButton_->setToolTip(
        tr("Loads values of selected split from variables table to Single/Fixed column"));
    splitRow->addWidget(loadButton_);
    createButton_ = new QPushButton(tr("Create Table"), this);
    splitRow->addWidget(createButton_, 1);
    layout->addLayout(splitRow);

    connect(createButton_, &QPushButton::clicked, this, &DOESweepTable::generateDOESweep);
    connect(simTypeCombo_, &QComboBox::currentTextChanged, this, &DOESweepTable::onSimTypeChanged);
    connect(doeSweepTable_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &DOESweepTable::onSectionClicked);
    connect(doeSweepTable_, &QTableWidget::cellChanged, this, &DOESweepTable::onDOECellChanged);
    connect(loadButton_, &QPushButton::clicked, this, &DOESweepTable::onLoadValuesFromSplit);
}

DOESweepTable::~DOESweepTable() = default;

// The create button also depends on a running generation, so opening a project during a run does
// not enable it early. The stored state is what OnGeneratorFinished uses to set the button
// afterwards.
void DOESweepTable::setProjectOpen(bool open) {
    projectOpen_ = open;
    createButton_->setEnabled(open && !generating_);
    for (QWidget* control : {static_cast<QWidget*>(loadButton_),
                             static_cast<QWidget*>(simTypeCombo_),
                             static_cast<QWidget*>(splitSpinBox_)})
        control->setEnabled(open);
}

// The parent counts only for the call that creates the widget; later calls return the existing one
// under its first parent.
DOESweepTable* DOESweepTable::instance(QWidget* parent) {
    QPointer<DOESweepTable>& instance = InstanceSlot();
    if (instance.isNull()) new DOESweepTable(parent);
    return instance.data();
}

harlo::DoeSimType DOESweepTable::SimType() const {
    return harlo::DoeSimTypeFromText(simTypeCombo_->currentText());
}

// A cell without an item reads as empty text, so callers need not tell the two apart.
QString DOESweepTable::CellText(int row, int column) const {
    const QTableWidgetItem* item = doeSweepTable_->item(row, column);
    return item ? item->text() : QString();
}

// Sets new items for the whole row; the table takes ownership of them and deletes the ones they
// replace. Callers block the table's signals first, because setItem reports a changed cell.
void DOESweepTable::FillRow(int row, const harlo::DoeSweepRow& values,
                            Qt::ItemFlags selectionFlags) {
    // The position in this array is the column number, so its order has to match the column
    // constants. The second entry is empty because the selection column shows only a check box.
    const QString texts[] = {values.name,   QString(),     values.single,    values.doeMin,
                             values.doeTyp, values.doeMax, values.sweepRange};
    for (int column = kVariable; column <= kSweepRange; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        if (column == kVariable) item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        if (column == kSelection) {
            item->setFlags(selectionFlags);
            item->setCheckState(Qt::Unchecked);
        }
        item->setToolTip(values.name);
        doeSweepTable_->setItem(row, column, item);
    }
}

// Stored rows are loaded before the variables are compared, so a variable that still exists keeps
// its values and only missing ones get blank rows. The boxes start unticked here; onSimTypeChanged
// ticks them from the stored lists when a type is chosen. The unique connection lets init() run
// again for the same split table without the handler being called twice per change.
void DOESweepTable::init() {
    config_ = Configuration::instance();
    doeSweepTable_->setColumnCount(7);
    doeSweepTable_->setHorizontalHeaderLabels({tr("Variable"), tr("Selection"), tr("Single/Fixed"),
                                               tr("DOE Min"), tr("DOE Typ"), tr("DOE Max"),
                                               tr("Sweep Range")});
    doeSweepTable_->horizontalHeaderItem(kSweepRange)
        ->setToolTip(tr("format: min:step:max or semicolon separated strings/numbers"));

    harlo::DoeSweepSection section;
    if (harlo::ReadDoeSweepSection(config_->document()->documentElement(), &section)) {
        doeVariables_ = section.doeVariables;
        sweepVariables_ = section.sweepVariables;
        // Filling the boxes must not reach the list handlers: the stored lists would be lost.
        const QSignalBlocker quiet(doeSweepTable_);
        doeSweepTable_->setRowCount(section.rows.size());
        for (int row = 0; row < section.rows.size(); ++row)
            FillRow(row, section.rows.at(row), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    }
    if (config_->project()) {
        splitTable_ = config_->splitVariablesTable();
        if (splitTable_)
            connect(splitTable_, &harlo::SplitVariablesTable::Changed, this,
                    &DOESweepTable::onChangesInVariableTable, Qt::UniqueConnection);
    }
    onChangesInVariableTable();
    doeSweepTable_->resizeColumnsToContents();
}

// Compares names in both directions: with rows a, b, c and variables b, c, d, the row of a is
// removed and one for d is added, while b and c keep what was typed in. The sets are sorted, so
// new rows are appended in name order.
void DOESweepTable::onChangesInVariableTable() {
    if (!splitTable_) return;
    std::set<QString> wanted;
    for (const QString& name : splitTable_->VariableNames())
        if (harlo::IsDoeSweepVariable(name)) wanted.insert(name);
    std::set<QString> present;
    for (int row = 0; row < doeSweepTable_->rowCount(); ++row)
        present.insert(CellText(row, kVariable));
    QStringList stale;
    for (const QString& name : present)
        if (wanted.count(name) == 0) stale << name;
    QStringList added;
    for (const QString& name : wanted)
        if (present.count(name) == 0) added << name;
    syncVariableRows(stale, true);
    syncVariableRows(added, false);

    // The upper end follows the number of splits. Without splits or variables the range 1 to 0 is
    // given, which QSpinBox turns into the single value 1.
    if (splitTable_->SplitCount() > 0 && splitTable_->VariableCount() > 0)
        splitSpinBox_->setRange(1, splitTable_->SplitCount());
    else
        splitSpinBox_->setRange(1, 0);
}

// Does both jobs with one pass over the rows. When removing, it deletes each row whose name is
// listed. When adding, it strikes the names that already have a row, so that only the rest are
// appended. Empty names are dropped first, so a row without a name is left alone.
void DOESweepTable::syncVariableRows(QStringList names, bool remove) {
    names.removeAll(QString());
    if (names.isEmpty()) return;
    // This silences the signals of the table widget only; its model still tells the view to
    // repaint.
    const QSignalBlocker quiet(doeSweepTable_);
    // Runs from the last row up, so removing a row does not shift those still to be visited.
    for (int row = doeSweepTable_->rowCount() - 1; row >= 0 && !names.isEmpty(); --row) {
        const QString name = CellText(row, kVariable);
        if (!names.contains(name)) continue;
        if (remove)
            doeSweepTable_->removeRow(row);
        else
            names.removeAll(name);
    }
    if (remove) return;
    for (const QString& name : names) {
        const int row = doeSweepTable_->rowCount();
        doeSweepTable_->insertRow(row);
        harlo::DoeSweepRow values;
        values.name = name;
        FillRow(row, values, Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    }
}

// Replaces the whole flag set of each cell from the first to the last column, both included, and
// skips cells without an item.
void DOESweepTable::SetValueFlags(int row, int firstColumn, int lastColumn, Qt::ItemFlags flags) {
    for (int column = firstColumn; column <= lastColumn; ++column)
        if (QTableWidgetItem* item = doeSweepTable_->item(row, column)) item->setFlags(flags);
}

// Redraws boxes and locks for the new type without touching the lists. A variable ticked for DOE
// but not for Sweep loses its tick when Sweep is chosen and gets it back on returning to DOE.
// Locking a cell does not erase its text, so values typed for one type survive a switch to
// another.
void DOESweepTable::onSimTypeChanged(QString type) {
    if (doeSweepTable_->rowCount() == 0) return;
    const harlo::DoeSimType simType = harlo::DoeSimTypeFromText(type);
    const QSignalBlocker quiet(doeSweepTable_);
    for (int row = 0; row < doeSweepTable_->rowCount(); ++row) {
        QTableWidgetItem* box = doeSweepTable_->item(row, kSelection);
        const QString name = CellText(row, kVariable);
        if (box && simType == harlo::DoeSimType::Doe)
            box->setCheckState(doeVariables_.contains(name) ? Qt::Checked : Qt::Unchecked);
        if (box && simType == harlo::DoeSimType::Sweep)
            box->setCheckState(sweepVariables_.contains(name) ? Qt::Checked : Qt::Unchecked);
        // Read after the box has been set from the list, so the locks below follow the new type.
        // For the other types the box keeps the state it had.
        const bool checked = box && box->checkState() == Qt::Checked;
        switch (simType) {
            case harlo::DoeSimType::None:
                SetValueFlags(row, kSingle, kSweepRange, kEditable | Qt::ItemIsUserCheckable);
                break;
            case harlo::DoeSimType::Single:
                SetValueFlags(row, kSingle, kSingle, kEditable);
                // Adds to the flags rather than replacing them, so the DOE and sweep cells that
                // another type had locked can be edited again.
                for (int column = kDoeMin; column <= kSweepRange; ++column)
                    if (QTableWidgetItem* item = doeSweepTable_->item(row, column))
                        item->setFlags(item->flags() | kEditable);
                break;
            case harlo::DoeSimType::Doe:
                // A ticked variable is varied, so its fixed value is locked and its three DOE
                // cells open; an unticked one is the other way round. The sweep range is locked in
                // both cases.
                SetValueFlags(row, kSingle, kSingle, checked ? kNoFlags : kEditable);
                SetValueFlags(row, kDoeMin, kDoeMax, checked ? kEditable : kNoFlags);
                SetValueFlags(row, kSweepRange, kSweepRange, kNoFlags);
                break;
            case harlo::DoeSimType::Sweep:
                SetValueFlags(row, kSingle, kSingle, checked ? kNoFlags : kEditable);
                SetValueFlags(row, kDoeMin, kDoeMax, kNoFlags);
                SetValueFlags(row, kSweepRange, kSweepRange, checked ? kEditable : kNoFlags);
                break;
        }
    }
}

void DOESweepTable::onDOECellChanged(int row, int col) {
    // Also ends the recursion: SetValueFlags below changes value cells, and each of those changes
    // calls this slot again with another column.
    if (col != kSelection) return;
    const harlo::DoeSimType type = SimType();
    if (type != harlo::DoeSimType::Doe && type != harlo::DoeSimType::Sweep) return;
    const QTableWidgetItem* box = doeSweepTable_->item(row, kSelection);
    if (!box) return;
    const bool checked = box->checkState() == Qt::Checked;
    const QString name = CellText(row, kVariable);
    const bool doe = type == harlo::DoeSimType::Doe;
    // A reference, so the edit below reaches the stored list of the current type and leaves the
    // other type's list as it is.
    QStringList& list = doe ? doeVariables_ : sweepVariables_;
    const int first = doe ? kDoeMin : kSweepRange;
    const int last = doe ? kDoeMax : kSweepRange;
    SetValueFlags(row, kSingle, kSingle, checked ? kNoFlags : kEditable);
    SetValueFlags(row, first, last, checked ? kEditable : kNoFlags);
    // The check for an existing entry keeps each name in the list once, however often the box is
    // reported as changed.
    if (checked && !list.contains(name)) list << name;
    if (!checked) list.removeAll(name);
}

// A click on the selection header ticks or unticks all rows in turn. Signals are left on here, so
// each box that changes passes through onDOECellChanged, which updates the list and the locks.
void DOESweepTable::onSectionClicked(int column) {
    if (column == kSelection) {
        allSelected_ = !allSelected_;
        for (int row = 0; row < doeSweepTable_->rowCount(); ++row)
            if (QTableWidgetItem* box = doeSweepTable_->item(row, kSelection))
                box->setCheckState(allSelected_ ? Qt::Checked : Qt::Unchecked);
    }
    // A header click selects the whole column; this takes that selection away again, whichever
    // column was clicked.
    doeSweepTable_->clearSelection();
}

void DOESweepTable::onLoadValuesFromSplit(bool) {
    if (!config_ || config_->projectFilePath().isEmpty() || !config_->project()) return;
    config_->project()->DumpSplitTable();
    const QString split = splitSpinBox_->text();
    const QDomElement variables = config_->variablesElement();
    const QDomElement varList = variables.firstChildElement(QStringLiteral("var_list"));
    QDomElement splitRow;
    const QDomNodeList rows = variables.elementsByTagName(QStringLiteral("row"));
    // Stops at the first row whose `no` equals the text of the spin box. If there is none, the
    // table stays unchanged.
    for (int i = 0; i < rows.count() && splitRow.isNull(); ++i)
        if (rows.item(i).toElement().attribute(QStringLiteral("no")) == split)
            splitRow = rows.item(i).toElement();
    if (splitRow.isNull()) return;
    for (int row = 0; row < doeSweepTable_->rowCount(); ++row) {
        const QString name = CellText(row, kVariable);
        if (name.isEmpty()) continue;
        // Goes from name to attribute to value: if the list has value2="width" and the row of
        // split 3 has value2="10", the fixed value of width becomes 10. Variables the list does
        // not name keep their cell, while a listed one without a value in this split is set to
        // empty.
        const QString attribute = harlo::VariableAttribute(varList, name);
        QTableWidgetItem* cell = doeSweepTable_->item(row, kSingle);
        if (attribute.isEmpty() || !cell) continue;
        cell->setText(splitRow.attribute(attribute));
    }
}

// Takes a snapshot of the table in row order, including the text of locked cells. Both the
// generator input and the saved section are built from it.
QVector<harlo::DoeSweepRow> DOESweepTable::Rows() const {
    QVector<harlo::DoeSweepRow> rows;
    for (int row = 0; row < doeSweepTable_->rowCount(); ++row) {
        harlo::DoeSweepRow values;
        values.name = CellText(row, kVariable);
        const QTableWidgetItem* box = doeSweepTable_->item(row, kSelection);
        values.selected = box && box->checkState() == Qt::Checked;
        values.single = CellText(row, kSingle);
        values.doeMin = CellText(row, kDoeMin);
        values.doeTyp = CellText(row, kDoeTyp);
        values.doeMax = CellText(row, kDoeMax);
        values.sweepRange = CellText(row, kSweepRange);
        rows.append(values);
    }
    return rows;
}

void DOESweepTable::ShowGeneratorError(const QString& text) {
    harlo::CurrentLinkEditorPrompts()->ShowCritical(this, kGeneratorError, text);
}

// Runs its checks from cheap to costly and changes files only after they have passed: no other
// run, a chosen type, some value, valid input, a usable program. Each failure ends the run at
// once, leaving the table as it is.
void DOESweepTable::generateDOESweep() {
    // A second run for the same project would use the same two file names and overwrite the files
    // of the first.
    if (generating_) {
        logger()->warning()->Write(
            QStringLiteral("A DOE/Sweep generation is still running; wait for it to end.\n"));
        return;
    }
    const harlo::DoeSimType type = SimType();
    if (type == harlo::DoeSimType::None) {
        ShowGeneratorError(
            QStringLiteral("Please select a simulation type for DOE/Sweep generation"));
        return;
    }
    const QVector<harlo::DoeSweepRow> rows = Rows();
    // One filled value cell in any row is enough here, whatever the type and whether or not the
    // row is ticked. The finer test is left to CheckGeneratorInput.
    bool anyValue = false;
    for (const harlo::DoeSweepRow& row : rows)
        for (const QString* text :
             {&row.single, &row.doeMin, &row.doeTyp, &row.doeMax, &row.sweepRange})
            anyValue = anyValue || !text->isEmpty();
    if (!anyValue) {
        ShowGeneratorError(
            QStringLiteral("Please fill the table with Single/DOE/Sweep information."));
        return;
    }
    Configuration* config = config_ ? config_ : Configuration::instance();
    // baseName() ends at the first dot, so a project file "chip.v2.prj" gives
    // "chip_doesweep_in.csv" and "chip_doesweep_out.csv" in the work directory.
    const QString base = QFileInfo(config->projectFilePath()).baseName();
    const QString input =
        QStringLiteral("%1/%2_doesweep_in.csv").arg(config->workDirectory(), base);
    const QString output =
        QStringLiteral("%1/%2_doesweep_out.csv").arg(config->workDirectory(), base);

    // Everything that can refuse the run is checked before the old files go.
    const QString problem = harlo::CheckGeneratorInput(type, rows);
    if (!problem.isEmpty()) {
        logger()->fatal()->Write(problem);
        return;
    }
    const QString program = harlo::DoeGeneratorProgram();
    const QFileInfo programFile(program);
    // A relative name would be looked up from the current folder, which need not be the folder the
    // process is started in. isFile() is tested as well because a directory can also count as
    // executable.
    if (!programFile.isAbsolute() || !programFile.isFile() || !programFile.isExecutable()) {
        logger()->error()->Write(
            QStringLiteral("The DOE generator '%1' is not an executable file named by an absolute "
                           "path (installation setting doe/generator_program).\n")
                .arg(program));
        logger()->error()->Write(QStringLiteral("Could not generate DOE/Sweep\n"));
        return;
    }
    // The old output has to go, because OnGeneratorFinished takes an existing output file as a
    // sign of success and would otherwise accept the result of an earlier run.
    for (const QString& old : {output, input}) {
        if (QFileInfo::exists(old) && !QFile::remove(old)) {
            logger()->fatal()->Write(QStringLiteral("Failed to remove file %1\n").arg(old));
            return;
        }
    }
    // If saving the input fails, nothing is launched, and the files of the previous run are
    // already gone by then.
    if (!harlo::SaveStringToFileMaybeEncrypted(harlo::GeneratorInputText(type, rows), input,
                                               logger(), false))
        return;
    StartGenerator(input, output);
}

// Returns as soon as the process has started; the outcome arrives later in OnGeneratorFinished. A
// failed start returns false before `generating_` is set, so the button stays usable for another
// try.
bool DOESweepTable::StartGenerator(const QString& input, const QString& output) {
    logger()->info()->Write(QStringLiteral("Launching DOE generator\n"));
    // Without a parent the process object goes once its child has ended.
    auto* process = new harlo::ExternalProcess(nullptr);
    process->setWorkingDirectory(QCoreApplication::applicationDirPath());
    process->setLogger(logger());
    process->setProgram(harlo::DoeGeneratorProgram());
    process->setArguments({input, output});
    // Runs on a pool thread so the interface does not wait for it. It is queued before the start,
    // so it also runs when the start fails.
    QThreadPool::globalInstance()->start([] { harlo::ReportUsage(QStringLiteral("DOE")); });
    if (!process->Start()) {
        logger()->error()->Write(QStringLiteral("Could not generate DOE/Sweep\n"));
        return false;
    }
    generating_ = true;
    createButton_->setEnabled(false);
    // With `this` as context the connection ends when the widget is destroyed, so the lambda
    // cannot run on a deleted table. The output path is captured by value and stays that of this
    // run even if another project is opened meanwhile.
    connect(process, &harlo::ExternalProcess::finished, this,
            [this, output](int exitCode, QProcess::ExitStatus) {
                OnGeneratorFinished(exitCode, output);
            });
    return true;
}

// Ends the busy state first, on success and on failure alike. The button follows the stored
// project state, so it stays disabled if the project was closed during the run.
void DOESweepTable::OnGeneratorFinished(int exitCode, const QString& output) {
    generating_ = false;
    createButton_->setEnabled(projectOpen_);
    // Both signs are needed: an exit code of 0 without an output file counts as a failure.
    if (exitCode == 0 && QFileInfo::exists(output)) {
        emit updateVarTableWithDOE(output);
        logger()->info()->Write(
            QStringLiteral("Updated variable table with DOE/Sweep information\n"));
        return;
    }
    logger()->error()->Write(QStringLiteral("Could not generate DOE/Sweep\n"));
}

// Falls back to the shared configuration when init() has not set one yet.
void DOESweepTable::saveToProject() {
    Configuration* config = config_ ? config_ : Configuration::instance();
    writeSection(*config->document());
}

// Writes into the document it is given, which need not be the open project's. A document without a
// root element is left untouched. Both lists are stored, whichever type is chosen, so the
// selection of the other type is kept too.
void DOESweepTable::writeSection(QDomDocument document) const {
    if (document.documentElement().isNull()) return;
    harlo::DoeSweepSection section;
    section.doeVariables = doeVariables_;
    section.sweepVariables = sweepVariables_;
    section.rows = Rows();
    harlo::WriteDoeSweepSection(document, section, *logger());
}

void DOESweepTable::clear() {
    // QTableWidget::clear() removes items and headers but keeps the dimensions, so rows and
    // columns are set to 0 separately. init() sets up the columns again.
    doeSweepTable_->clear();
    doeSweepTable_->setRowCount(0);
    doeSweepTable_->setColumnCount(0);
    // Makes the next click on the selection header tick all rows rather than untick them.
    allSelected_ = false;
}
