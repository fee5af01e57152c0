/*
 * Edits the column and categorical translation sections of the open project's DOM document. The
 * document is the model: handlers write each edit into it at once, and the load functions rebuild
 * the tables from it. ColumnSection and CategoricalSection look their section up for each use, and
 * the helpers from ColumnTranslation.h report null nodes back through checkDomResult. Filling a
 * table raises the same cellChanged signal as an edit by the user, so code that fills one blocks
 * its signals first; without that, loading would write back into the document.
 */
#include "link_editors/ColTranslationDlg.h"

#include "framework/Configuration.h"
#include "link_editors/ColumnTranslation.h"
#include "link_editors/LinkEditorPrompts.h"
#include "widgets/CpTableWidget.h"
#include "widgets/FileDialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDomNodeList>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

namespace {

const Qt::ItemFlags kReadOnly = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
const Qt::ItemFlags kEditable = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
// The `translate` elements start below three rows that hold no groups: element k is shown in row k
// + 3.
constexpr int kFirstTabRow = 3;

// Taken for the whole of a categorical CSV load, so two dialogs never read into the document
// at once.
std::mutex& CategoricalCsvMutex() {
    // A function-local static is created on first use and shared by all dialogs of the process.
    static std::mutex mutex;
    return mutex;
}

QString FirstCellText(const QTableWidget* table, int row) {
    // item() is null for a cell that was never filled, which counts as empty text here.
    const QTableWidgetItem* first = table->item(row, 0);
    return first ? first->text() : QString();
}

// The dialog passed as parent owns the button; the group only keeps the choice exclusive.
QRadioButton* AddRadioRow(QBoxLayout* row, QButtonGroup* group, const QString& text,
                          QWidget* parent) {
    auto* button = new QRadioButton(text, parent);
    group->addButton(button);
    row->addWidget(button);
    return button;
}

}  // namespace

ColTranslationDlg::ColTranslationDlg(QWidget* parent)
    : QDialog(parent), config_(Configuration::instance()) {
    auto* layout = new QVBoxLayout(this);

    auto* columnsRow = new QHBoxLayout;
    columnsRow->addWidget(new QLabel(tr("Columns: "), this));
    columnsSpinBox_ = new QSpinBox(this);
    columnsSpinBox_->setRange(1, 20);
    columnsRow->addWidget(columnsSpinBox_);
    auto* add = new QPushButton(tr("Add"), this);
    columnsRow->addWidget(add);
    columnsRow->addStretch();
    layout->addLayout(columnsRow);

    auto* columnRow = new QHBoxLayout;
    columnRow->addWidget(new QLabel(tr("Column translation: "), this));
    colTransGroup_ = new QButtonGroup(this);
    colTransGroup_->setExclusive(true);
    colEnable_ = AddRadioRow(columnRow, colTransGroup_, tr("Enable"), this);
    colDisable_ = AddRadioRow(columnRow, colTransGroup_, tr("Disable"), this);
    columnRow->addStretch();
    layout->addLayout(columnRow);

    // Starts without columns; loadColumnTranslation sets their number from the section.
    colTransTable_ = new harlo::CpTableWidget(7, 0, this);
    colTransTable_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                    QAbstractItemView::EditKeyPressed);
    colTransTable_->setAlternatingRowColors(true);
    colTransTable_->setVerticalHeaderLabels({tr("Translated Column Number"), QString(),
                                             tr("Sheet Name"), tr("Analytical"), tr("Data Channel"),
                                             tr("Empirical"), tr("Clock Channel")});
    // With this policy Qt builds the context menu from the table's own actions, so adding the
    // action is all the menu needs.
    colTransTable_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* addColumn = new QAction(tr("Add column"), colTransTable_);
    colTransTable_->addAction(addColumn);
    // All seven rows stay in sight; the categorical table below takes the rest.
    colTransTable_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    colTransTable_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(colTransTable_);

    auto* categoricalRow = new QHBoxLayout;
    categoricalRow->addWidget(new QLabel(tr("Categorical translation: "), this));
    catTransGroup_ = new QButtonGroup(this);
    catTransGroup_->setExclusive(true);
    catEnable_ = AddRadioRow(categoricalRow, catTransGroup_, tr("Enable"), this);
    catDisable_ = AddRadioRow(categoricalRow, catTransGroup_, tr("Disable"), this);
    auto* refresh = new QPushButton(tr("Refresh"), this);
    auto* loadCsv = new QPushButton(tr("Load from CSV"), this);
    categoricalRow->addWidget(refresh);
    categoricalRow->addWidget(loadCsv);
    categoricalRow->addStretch();
    layout->addLayout(categoricalRow);

    catTransTable_ = new harlo::CpTableWidget(1, 1, this);
    catTransTable_->verticalHeader()->setVisible(false);
    catTransTable_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                    QAbstractItemView::EditKeyPressed);
    catTransTable_->setAlternatingRowColors(true);
    catTransTable_->setHorizontalHeaderLabels({tr("Variable")});
    layout->addWidget(catTransTable_, 1);

    connect(add, &QPushButton::clicked, this, &ColTranslationDlg::onAddColBtnClicked);
    // buttonClicked answers to clicks, not to setChecked, so the load functions can set the radio
    // buttons without writing `enable` back. qOverload picks the variant that passes the button.
    connect(colTransGroup_, qOverload<QAbstractButton*>(&QButtonGroup::buttonClicked), this,
            &ColTranslationDlg::onColTransButtonClicked);
    connect(addColumn, &QAction::triggered, this, &ColTranslationDlg::onAddColToTransTable);
    // The double click only sorts out the cell's flags; the edited text arrives later through
    // cellChanged.
    connect(colTransTable_, &QTableWidget::cellDoubleClicked, this,
            &ColTranslationDlg::onColTransTableEdited);
    connect(colTransTable_, &QTableWidget::cellChanged, this,
            &ColTranslationDlg::onColTransTableChanged);
    connect(catTransGroup_, qOverload<QAbstractButton*>(&QButtonGroup::buttonClicked), this,
            &ColTranslationDlg::onCatTransButtonClicked);
    connect(catTransTable_, &QTableWidget::cellChanged, this,
            &ColTranslationDlg::onCatTransTableChanged);
    connect(refresh, &QPushButton::clicked, this, &ColTranslationDlg::onRefreshBtnClicked);
    connect(loadCsv, &QPushButton::clicked, this, &ColTranslationDlg::onLoadFromCsv);

    loadColumnTranslation();
    // False takes the variable names from the project's own list, not from the translation
    // section.
    loadCategoricalTable(false);
    setMinimumSize(500, 500);
}

ColTranslationDlg::~ColTranslationDlg() = default;

void ColTranslationDlg::closeEvent(QCloseEvent* event) {
    // Closing only hides the dialog; it lives on under its parent.
    event->accept();
}

// Given to the DOM helpers as their callback. It only warns: the step that produced the null node
// carries on.
void ColTranslationDlg::checkDomResult(const QDomNode& node) {
    if (node.isNull())
        harlo::CurrentLinkEditorPrompts()->ShowWarning(
            this, QStringLiteral("ColTranslationDlg"),
            QStringLiteral("Null QDomNode operation result."));
}

QDomElement ColTranslationDlg::ColumnSection() {
    return harlo::EnsureColumnTranslation(*config_->document(),
                                          [this](const QDomNode& node) { checkDomResult(node); });
}

QDomElement ColTranslationDlg::CategoricalSection() {
    return harlo::EnsureCategoricalTranslation(
        *config_->document(), [this](const QDomNode& node) { checkDomResult(node); });
}

// The table takes ownership of the item and deletes the one it replaces. setItem raises
// cellChanged, so callers hold a QSignalBlocker on the table.
void ColTranslationDlg::SetCell(harlo::CpTableWidget* table, int row, int column,
                                const QString& text, Qt::ItemFlags flags) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(flags);
    table->setItem(row, column, item);
}

void ColTranslationDlg::loadColumnTranslation() {
    // Silences the widget's own signals, which keeps onColTransTableChanged out, while the view
    // still follows its model.
    const QSignalBlocker quiet(colTransTable_);
    const QDomElement section = ColumnSection();
    (section.attribute(QStringLiteral("enable")) == QLatin1String("1") ? colEnable_ : colDisable_)
        ->setChecked(true);
    // A missing or unreadable size converts to 0 and leaves the table without columns.
    colTransTable_->setColumnCount(section.attribute(QStringLiteral("size")).toInt());
    const QDomNodeList tabs = section.elementsByTagName(QStringLiteral("translate"));
    // Seven rows less the first three leave room for four elements; further ones are not shown.
    for (int k = 0; k < tabs.count() && k + kFirstTabRow < colTransTable_->rowCount(); ++k) {
        const QDomElement tab = tabs.item(k).toElement();
        const int row = k + kFirstTabRow;
        for (int column = 0; column < colTransTable_->columnCount(); ++column) {
            // Attributes count from 1 and table columns from 0, so column 0 shows group1.
            auto* item =
                new QTableWidgetItem(tab.attribute(QStringLiteral("group%1").arg(column + 1)));
            item->setToolTip(FirstCellText(colTransTable_, row));
            colTransTable_->setItem(row, column, item);
        }
    }
    loadColumnTable();
}

void ColTranslationDlg::loadColumnTable() {
    // May run while loadColumnTranslation already blocks the table. A QSignalBlocker restores the
    // former state when it ends, so the outer block stays in force.
    const QSignalBlocker quiet(colTransTable_);
    const QStringList numbers = harlo::TranslatedColumnNumbers(ColumnSection());
    for (int column = 0; column < colTransTable_->columnCount(); ++column) {
        // value() gives an empty text where the list is shorter than the table.
        auto* item = new QTableWidgetItem(numbers.value(column));
        // Computed from the groups: an edit here would not be kept.
        item->setFlags(kReadOnly);
        item->setToolTip(tr("Translated Column Number"));
        colTransTable_->setItem(0, column, item);
    }
}

// Cells of a newly added column start read-only; a double click in a tab row makes them editable,
// and one in the rows above locks the cell.
void ColTranslationDlg::onColTransTableEdited(int row, int col) {
    QTableWidgetItem* item = colTransTable_->item(row, col);
    if (!item) return;
    // Only the tab rows hold groups; the rows above are computed or unused. A change of flags
    // is no edit of the text.
    const QSignalBlocker quiet(colTransTable_);
    item->setFlags(row >= kFirstTabRow ? kEditable : kReadOnly);
}

// Stores the text of a tab cell as its group attribute: row 4, column 2 goes to group3 of the
// second `translate` element. A row without an element is skipped.
void ColTranslationDlg::onColTransTableChanged(int row, int col) {
    if (row >= kFirstTabRow) {
        const QDomNodeList tabs = ColumnSection().elementsByTagName(QStringLiteral("translate"));
        QDomElement tab = tabs.item(row - kFirstTabRow).toElement();
        const QTableWidgetItem* item = colTransTable_->item(row, col);
        if (!tab.isNull() && item)
            tab.setAttribute(QStringLiteral("group%1").arg(col + 1), item->text());
    }
    // Runs for the upper rows too, so row 0 is computed afresh after any change and text put there
    // does not last.
    loadColumnTable();
}

void ColTranslationDlg::onAddColToTransTable() {
    const QSignalBlocker quiet(colTransTable_);
    // The old count is the index of the new last column; the count read again further down is that
    // column's number starting from 1.
    const int column = colTransTable_->columnCount();
    colTransTable_->insertColumn(column);
    // Every row gets an item, because onColTransTableEdited ignores cells that have none.
    for (int row = 0; row < colTransTable_->rowCount(); ++row) {
        SetCell(colTransTable_, row, column, QString(), kReadOnly);
        colTransTable_->item(row, column)->setToolTip(FirstCellText(colTransTable_, row));
    }
    harlo::AddTranslationColumn(ColumnSection(), colTransTable_->columnCount(),
                                [this](const QDomNode& node) { checkDomResult(node); });
}

void ColTranslationDlg::onColTransButtonClicked(QAbstractButton* button) {
    // A QDomElement is a handle to a shared node, so setting the attribute on the returned
    // temporary changes the document itself.
    ColumnSection().setAttribute(QStringLiteral("enable"),
                                 button == colEnable_ ? QStringLiteral("1") : QStringLiteral("0"));
}

void ColTranslationDlg::onAddColBtnClicked(bool) {
    // Adds to the project's columns, not to the translation table: 4 columns and a spin box value
    // of 3 ask for 7. The signal follows the call, so receivers run after it.
    config_->SetColumnCount(config_->columnCount() + columnsSpinBox_->value());
    emit columnCountChanged();
}

// Variable names and the number of splits come from the chosen source, but the cell values come
// from the translation section in both cases. Names and values are matched by attribute, value1
// with value1, so with the project as source both lists must be in step; onRefreshBtnClicked sees
// to that before it loads.
void ColTranslationDlg::loadCategoricalTable(bool fromCategorical) {
    const QSignalBlocker quiet(catTransTable_);
    // Removes the header labels as well as the cells, so the labels are set again once the column
    // count is known.
    catTransTable_->clear();
    const QDomElement section = CategoricalSection();
    (section.attribute(QStringLiteral("enable")) == QLatin1String("1") ? catEnable_ : catDisable_)
        ->setChecked(true);
    const QDomElement source =
        fromCategorical
            ? section
            : config_->document()->documentElement().firstChildElement(QStringLiteral("variables"));
    const QDomElement names = source.firstChildElement(QStringLiteral("var_list"));
    const int variables = harlo::VariableCount(names);
    const int splits = source.elementsByTagName(QStringLiteral("row")).count();
    catTransTable_->setRowCount(std::max(variables, 0));
    // Three splits give four columns, the first for the names. Without variables only the name
    // column remains.
    catTransTable_->setColumnCount(variables < 1 ? 1 : splits + 1);
    QStringList headers{tr("Variable")};
    for (int column = 1; column < catTransTable_->columnCount(); ++column)
        headers << QStringLiteral("Split%2").arg(column);
    catTransTable_->setHorizontalHeaderLabels(headers);

    const QDomNodeList rows = section.elementsByTagName(QStringLiteral("row"));
    for (int i = 1; i <= variables; ++i) {
        const QString attribute = QStringLiteral("value%1").arg(i);
        const QString name = names.attribute(attribute);
        SetCell(catTransTable_, i - 1, 0, name, kReadOnly);
        for (int r = 0; r < rows.count(); ++r) {
            const QDomElement split = rows.item(r).toElement();
            const int column = split.attribute(QStringLiteral("no")).toInt();
            // `no` is used directly as the table column. A missing or unreadable one converts to 0
            // and is skipped, since column 0 holds the names; so is a split beyond the last
            // column.
            if (column < 1 || column >= catTransTable_->columnCount()) continue;
            SetCell(catTransTable_, i - 1, column, split.attribute(attribute), kEditable);
            catTransTable_->item(i - 1, column)->setToolTip(name);
        }
    }
}

// Finds the attribute by the variable's name instead of its row number, because the section may
// list the variables in another order than the table. When no attribute is found, nothing is
// written.
void ColTranslationDlg::onCatTransTableChanged(int row, int col) {
    if (col == 0) return;
    QDomElement section = CategoricalSection();
    const QString attribute = harlo::VariableAttribute(
        section.firstChildElement(QStringLiteral("var_list")), FirstCellText(catTransTable_, row));
    const QTableWidgetItem* cell = catTransTable_->item(row, col);
    if (attribute.isEmpty() || !cell) return;
    // The column number is also the split number, as column 0 holds the names.
    harlo::SetCategoricalValue(section, attribute, col, cell->text(),
                               [this](const QDomNode& node) { checkDomResult(node); });
}

void ColTranslationDlg::onCatTransButtonClicked(QAbstractButton* button) {
    CategoricalSection().setAttribute(
        QStringLiteral("enable"), button == catEnable_ ? QStringLiteral("1") : QStringLiteral("0"));
}

// The order matters. Stale variables go first, then the table combines the project's names with
// the section's remaining values, and last the section is rebuilt from the table. The table
// carries the values across while the old rows are deleted, so it must be loaded before the
// rewrite.
void ColTranslationDlg::onRefreshBtnClicked() {
    harlo::DropStaleCategoricalVariables(
        CategoricalSection(),
        config_->document()->documentElement().firstChildElement(QStringLiteral("variables")));
    loadCategoricalTable(false);
    rewriteCategoricalRows();
}

void ColTranslationDlg::rewriteCategoricalRows() {
    const QSignalBlocker quiet(catTransTable_);
    QDomElement section = CategoricalSection();
    const QDomElement projectList = config_->document()
                                        ->documentElement()
                                        .firstChildElement(QStringLiteral("variables"))
                                        .firstChildElement(QStringLiteral("var_list"));
    const QDomElement oldList = section.firstChildElement(QStringLiteral("var_list"));
    // Works on a copy: inserting the original node would move the list out of the project's
    // `variables` element.
    const QDomNode copy = projectList.cloneNode(true);
    if (oldList.isNull())
        checkDomResult(section.appendChild(copy));
    else
        checkDomResult(section.replaceChild(copy, oldList));
    const QDomNodeList rows = section.elementsByTagName(QStringLiteral("row"));
    // The node list follows the document, so each removal shortens it; going from the end keeps
    // the remaining indexes valid.
    for (int i = rows.count() - 1; i >= 0; --i) section.removeChild(rows.item(i));
    for (int row = 0; row < catTransTable_->rowCount(); ++row)
        for (int column = 1; column < catTransTable_->columnCount(); ++column)
            onCatTransTableChanged(row, column);
}

void ColTranslationDlg::onLoadFromCsv() {
    FileDialog dialog(this, QString(), QString(), QString());
    const QString path =
        dialog.getOpenFileName(tr("Sweeps file"), QFileInfo(config_->projectFilePath()).path(),
                               tr("CSV Files(*.csv)"), nullptr, QFileDialog::Options(), false);
    // An empty path means that no file was chosen.
    if (path.isEmpty()) return;
    std::lock_guard<std::mutex> lock(CategoricalCsvMutex());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        harlo::CurrentLinkEditorPrompts()->ShowCritical(
            this, QStringLiteral("Input File Error"),
            QStringLiteral("Can not open categorical translation file for reading!"));
        return;
    }
    // The folder above the one holding the program: a binary in /opt/app/bin gives /opt/app.
    const QString installFolder =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    // Kept in a variable because the failure branch has to look at the content again.
    const QByteArray content = file.readAll();
    if (harlo::LoadCategoricalCsv(*config_->document(), content, installFolder,
                                  [this](const QDomNode& node) { checkDomResult(node); })) {
        // The names now come from the section itself, since the loaded file may list other
        // variables than the project.
        loadCategoricalTable(true);
    } else if (!content.trimmed().isEmpty()) {
        // Reached only when the refused file has content; an empty or blank one ends without a
        // message. The table is not reloaded in either case.
        harlo::CurrentLinkEditorPrompts()->ShowCritical(
            this, QStringLiteral("Input File Error"),
            QStringLiteral("The categorical translation file holds control characters; nothing "
                           "was loaded."));
    }
}
