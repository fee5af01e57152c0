/*
 * Builds the editing page for one signal-group table and the tab set that holds these pages for a
 * case. Edits in the table view go straight to SignalGroupTableModel, while the path fields and
 * the two check boxes reach the same model through a QDataWidgetMapper placed on row 0. The two
 * boxes decide which file fields and columns are visible, and onSeparateRiseFallChanged applies
 * that choice and then submits the mapped fields. Selecting a node or load column sends a load
 * number up to the enclosing KestrSettingsPanel. SignalGroupTabsPanel rebuilds its pages from the
 * case whenever it is told that the tables changed.
 */
#include "kestr/plugin/SignalGroupTablePanel.h"

#include "kestr/KestrKeywords.h"
#include "kestr/plugin/CtleParamsPanel.h"
#include "kestr/plugin/DfeParamsPanel.h"
#include "kestr/plugin/FileAliasesTablePanel.h"
#include "kestr/plugin/KestrSettingsPanel.h"
#include "kestr/plugin/KestrTablePrompts.h"
#include "kestr/plugin/SignalGroupTableModel.h"
#include "kestr/plugin/TableRowsInView.h"
#include "widgets/ComboBoxDelegate.h"
#include "widgets/CpTableView.h"
#include "widgets/FileDialog.h"

#include <QCheckBox>
#include <QDataWidgetMapper>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace kestr {

// The order matters: the model must exist before DoLayout gives it to the view, the widgets before
// they are mapped, and the view's model before its selection model is connected. A null table
// throws, because nearly everything below reads from it.
SignalGroupTablePanel::SignalGroupTablePanel(std::shared_ptr<SignalGrpTable> signal_grp_table,
                                             QWidget* parent, std::shared_ptr<harlo::Logger> logger)
    : QWidget(parent), harlo::LoggableObject(logger), table_(std::move(signal_grp_table)) {
    nodeEditor_ = new DynamicListComboBoxDelegate(
        [this](const QModelIndex& index) -> QStringList {
            // Nodes are offered for columns 1 and 3, using the alias in the column just to the
            // left: 0 for rise, 2 for fall. An alias without nodes gives an empty list. The
            // delegate is created before the model, hence the check on model_.
            if (!index.isValid() || !model_ || (index.column() != 1 && index.column() != 3))
                return {};
            const QString alias =
                model_->index(index.row(), index.column() - 1).data(Qt::EditRole).toString();
            const auto nodes = model_->nodeNames(alias);
            return nodes ? *nodes : QStringList();
        },
        this);
    fileEditor_ = new DynamicListComboBoxDelegate(
        [this](const QModelIndex& index) -> QStringList {
            return index.isValid() && model_ ? model_->aliasNames() : QStringList();
        },
        this);
    // Tests the member, since the parameter has been moved from. The delegates made above are
    // children of this widget and are deleted with it when the constructor throws.
    if (!table_)
        throw std::invalid_argument(
            "SignalGroupTablePanel::constructor: invalid parameter signal_grp_table == 0");

    model_ = new SignalGroupTableModel(this, logger_, table_);
    mapper_ = new QDataWidgetMapper(this);
    mapper_->setModel(model_);
    DoLayout();
    mapper_->addMapping(riseEdit_, SignalGroupTableModel::kRisePathColumn);
    mapper_->addMapping(fallEdit_, SignalGroupTableModel::kFallPathColumn);
    // The single file field edits the rise path, so a combined file is stored as the rise file and
    // needs no column of its own.
    mapper_->addMapping(fileEdit_, SignalGroupTableModel::kRisePathColumn);
    mapper_->addMapping(separateBox_, SignalGroupTableModel::kHasFallColumn);
    mapper_->addMapping(sameFilesBox_, SignalGroupTableModel::kSameFilesColumn);
    mapper_->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    // Fills the fields from row 0 before the boxes are connected, so loading the stored flags
    // doesn't run the slots. The direct call that follows sets the initial layout instead.
    mapper_->toFirst();
    onSeparateRiseFallChanged(0);
    connect(separateBox_, &QCheckBox::stateChanged, this,
            &SignalGroupTablePanel::onSeparateRiseFallChanged);
    // Uses clicked, which user action triggers but setChecked doesn't. The confirmation is
    // therefore not asked when the mapper or the slot itself changes the box.
    connect(sameFilesBox_, &QCheckBox::clicked, this,
            &SignalGroupTablePanel::onUseSameFilesClicked);

    // A view doesn't take ownership of its delegates. They are children of this panel, which keeps
    // them alive as long as the view.
    view_->setItemDelegateForColumn(1, nodeEditor_);
    view_->setItemDelegateForColumn(3, nodeEditor_);
    view_->setItemDelegateForColumn(0, fileEditor_);
    view_->setItemDelegateForColumn(2, fileEditor_);
    QHeaderView* rows = view_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::ResizeToContents);
    rows->setDefaultSectionSize(8);
    rows->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rows, &QWidget::customContextMenuRequested, this,
            &SignalGroupTablePanel::customRowMenuRequested);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SignalGroupTablePanel::onHorizontalHeaderSelectionChanged);
}

void SignalGroupTablePanel::DoLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* switches = new QHBoxLayout;
    sameFilesBox_ = new QCheckBox(QStringLiteral("Use Same File(s) for all Signals"), this);
    sameFilesBox_->setToolTip(tr("Enables detailed view and set"));
    separateBox_ = new QCheckBox(QStringLiteral("Separate Raise and Fall"), this);
    separateBox_->setToolTip(tr("Separate Raise and Fall"));
    switches->addWidget(sameFilesBox_);
    switches->addWidget(separateBox_);
    switches->addStretch();
    layout->addLayout(switches);

    // Adds one labelled path field with a Browse button and returns the field for mapping. The
    // layout passed in must really be a QVBoxLayout, because the cast below isn't checked.
    auto fileRow = [this](QLayout* into, const QString& label, const QString& name,
                          const QString& caption) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label, this));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        row->addWidget(edit);
        auto* browse = new QPushButton(tr("Browse"), this);
        // Keeps Enter in a path field from pressing Browse when the panel sits inside a dialog.
        browse->setDefault(false);
        browse->setAutoDefault(false);
        // The field pointer and caption are captured by value, since the helper's locals are gone
        // by the time the button is clicked.
        connect(browse, &QPushButton::clicked, this,
                [this, edit, caption]() { onBrowseClicked(edit, caption); });
        row->addWidget(browse);
        static_cast<QVBoxLayout*>(into)->addLayout(row);
        return edit;
    };
    riseFallFrame_ = new QFrame(this);
    riseFallFrame_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* riseFall = new QVBoxLayout(riseFallFrame_);
    riseEdit_ = fileRow(riseFall, tr("<tt>Rise File</tt>"), QStringLiteral("Rise File"),
                        tr("Open Rise Step Response File"));
    fallEdit_ = fileRow(riseFall, tr("<tt>Fall File</tt>"), QStringLiteral("Fall File"),
                        tr("Open Fall Step Response File"));
    layout->addWidget(riseFallFrame_);
    singleFileFrame_ = new QFrame(this);
    singleFileFrame_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* single = new QVBoxLayout(singleFileFrame_);
    fileEdit_ =
        fileRow(single, tr("<tt>File</tt>"), QStringLiteral("File"), tr("Open Step Response File"));
    layout->addWidget(singleFileFrame_);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("KestrSigHor"));
    splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A table without an owning case is accepted; the alias panel is then given a null list.
    KestrData* owner = table_->owner();
    aliasPanel_ = new FileAliasesTablePanel(owner ? owner->aliases() : nullptr, splitter, logger_);
    splitter->addWidget(aliasPanel_);
    view_ = new harlo::CpTableView(splitter);
    splitter->addWidget(view_);
    // The signal rows matter more than the alias list; neither may vanish.
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);
    setStyleSheet(QStringLiteral("QSplitter::handle{background-color: #333;}"));

    // This also creates the selection model that the constructor connects to. Setting another
    // model later would replace it and drop that connection.
    view_->setModel(model_);
    // The signal rows of a group are read whole, or a long group scrolls.
    KeepRowsInView(view_, 6, true, kMinimumTableHeight);
    view_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view_->resizeColumnsToContents();
    view_->setFocus();
}

void SignalGroupTablePanel::onBrowseClicked(QLineEdit* edit, const QString& caption) {
    FileDialog dialog(this, QString(), QString(), QString());
    const QString chosen = dialog.getOpenFileName(
        caption, edit->text(), QStringLiteral("Step response file(*.tr0 *.csv)"));
    // An empty result means the dialog was cancelled, so the old path stays.
    if (chosen.isEmpty()) return;
    edit->setText(QDir::toNativeSeparators(chosen));
    const int column = mapper_->mappedSection(edit);
    // Setting the text from code doesn't trigger the mapper's automatic submit, which waits for
    // Enter or loss of focus, so the path is written to the model here.
    if (column >= 0) model_->setData(model_->index(0, column), edit->text(), Qt::EditRole);
}

// Recomputes the visible frames and columns from both boxes; the argument is ignored, so other
// methods can call it with 0. The alias list is shown only while rows choose their own files. With
// shared files, either the rise and fall fields or the single field take its place.
void SignalGroupTablePanel::onSeparateRiseFallChanged(int) {
    const bool same = sameFilesBox_->isChecked();
    const bool separate = separateBox_->isChecked();
    if (same) {
        riseFallFrame_->setVisible(separate);
        singleFileFrame_->setVisible(!separate);
        aliasPanel_->hide();
    } else {
        riseFallFrame_->hide();
        singleFileFrame_->hide();
        aliasPanel_->show();
        aliasPanel_->UpdateView();
    }
    // Hides everything first, then shows what the boxes call for. Own files with separate rise and
    // fall show columns 0 to 4, while shared files with a combined edge show just 1 and 4. Columns
    // past the loads stay hidden, as they exist for the mapper.
    for (int column = 0; column < SignalGroupTableModel::kColumnCount; ++column)
        view_->hideColumn(column);
    view_->showColumn(1);
    view_->showColumn(4);
    if (!same) view_->showColumn(0);
    if (separate) {
        view_->showColumn(3);
        if (!same) view_->showColumn(2);
    }
    // Shows as many load columns as the longest row has, so shorter rows have blank cells at the
    // end.
    const int loads = model_->loadColumnCount();
    for (int k = 0; k < loads; ++k) view_->showColumn(SignalGroupTableModel::kFirstLoadColumn + k);
    // Hidden columns would otherwise leave the view scrolled past the first visible one.
    view_->horizontalScrollBar()->setValue(0);
    // A clicked check box would otherwise wait for loss of focus before its value reached the
    // model. The resulting change signal refills the boxes with the values they already have, so
    // stateChanged doesn't fire again and the call doesn't loop.
    mapper_->submit();
}

void SignalGroupTablePanel::onUseSameFilesClicked(bool checked) {
    if (checked) {
        // Turning the option on overwrites the files of all rows, so it asks first. On refusal the
        // box is cleared and the model is left untouched.
        if (!KestrTablePrompts::Current().ConfirmSameFiles()) {
            sameFilesBox_->setChecked(false);
            return;
        }
        sameFilesBox_->setChecked(true);
        // Empty paths are skipped so that text already in a field isn't wiped.
        const QString rise = table_->RiseAliasPath();
        const QString fall = table_->FallAliasPath();
        if (!rise.isEmpty()) riseEdit_->setText(rise);
        if (!fall.isEmpty()) fallEdit_->setText(fall);
        model_->applySameFiles();
    } else {
        sameFilesBox_->setChecked(false);
    }
    // The flag goes in first: the submit's whole-table change would refill the box from the model.
    model_->setData(model_->index(0, SignalGroupTableModel::kSameFilesColumn),
                    sameFilesBox_->isChecked());
    onSeparateRiseFallChanged(0);
}

void SignalGroupTablePanel::customRowMenuRequested(const QPoint& pos) {
    QItemSelectionModel* selection = view_->selectionModel();
    // Needs exactly one fully selected row; with a few cells or several rows selected, no menu
    // appears.
    if (!selection || selection->selectedRows().size() != 1) return;
    const int row = view_->currentIndex().row();
    // The menu lives on the stack, and exec() blocks until it closes, so the chosen action has run
    // before the menu is destroyed.
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Duplicate the row")), &QAction::triggered, this,
            [this, row]() { model_->cloneRow(row, 1); });
    connect(menu.addAction(QStringLiteral("Remove the row")), &QAction::triggered, this,
            [this, row]() { model_->removeRows(row, 1); });
    menu.exec(view_->verticalHeader()->mapToGlobal(pos));
}

// Converts a column to the load number used by KestrSettingsPanel: column 6 gives 1 and column 105
// gives 100. The node columns 1 and 3 give 0, and -1 marks columns that stand for no load.
int SignalGroupTablePanel::LoadOfColumn(int column) {
    if (column >= SignalGroupTableModel::kFirstLoadColumn &&
        column <= SignalGroupTableModel::kLastLoadColumn)
        return column - SignalGroupTableModel::kFirstLoadColumn + 1;
    if (column == 1 || column == 3) return 0;
    return -1;
}

void SignalGroupTablePanel::onHorizontalHeaderSelectionChanged(const QItemSelection&,
                                                               const QItemSelection&) {
    // Contains just the columns selected from top to bottom, so clicking a single cell in a table
    // of several rows does nothing. With several columns selected, the first in the list decides.
    const QModelIndexList columns = view_->selectionModel()->selectedColumns();
    if (columns.isEmpty()) return;
    const int load = LoadOfColumn(columns.first().column());
    if (load < 0) return;
    // The settings panel is some levels up, beyond the tab widget, so the search climbs the
    // parents. If none is found, the selection has no further effect.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* settings = qobject_cast<KestrSettingsPanel*>(up)) {
            // Queued, so the slot runs from the event loop after the view has finished its
            // selection change. This matters if the slot replaces the tabs, which would delete
            // this panel during its own signal.
            QMetaObject::invokeMethod(settings, "onLoadChanged", Qt::QueuedConnection,
                                      Q_ARG(int, load));
            return;
        }
    }
}

// Creates the tab widget first, as the update called at the end fills it. A null case is allowed
// and leaves the tabs empty.
SignalGroupTabsPanel::SignalGroupTabsPanel(std::shared_ptr<KestrData> kase, QWidget* parent,
                                           std::shared_ptr<harlo::Logger> logger)
    : QWidget(parent), harlo::LoggableObject(std::move(logger)), case_(std::move(kase)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("KestrSignalGrpTabs"));
    layout->addWidget(tabs_);
    OnSignalGroupTablesUpdate();
}

// Discards all pages and builds new ones, so pointers to old pages must not be kept. The first tab
// is selected afterwards, whichever was open before.
void SignalGroupTabsPanel::OnSignalGroupTablesUpdate() {
    // Runs backwards so that removing a tab doesn't shift the indexes still to be visited.
    for (int i = tabs_->count() - 1; i >= 0; --i) {
        QWidget* page = tabs_->widget(i);
        tabs_->removeTab(i);
        // removeTab leaves the page alive, so it has to be deleted here. The delay lets a page
        // finish if this update was started from one of its own signals.
        page->deleteLater();
    }
    if (!case_) return;
    for (int type = 0; type <= 1; ++type) {
        // A type without a table gets no tab, so the panel's constructor never receives null here.
        if (const auto table = case_->table(type))
            tabs_->addTab(new SignalGroupTablePanel(table, tabs_, logger_), tableTypeName(type));
    }
    // The CTLE and DFE pages are added only when the case has at least one signal table. Created
    // without a parent, they are taken over by the tab widget in addTab.
    if (tabs_->count() > 0) {
        tabs_->addTab(new CtleParamsPanel(case_->ctle(), nullptr, logger_), QStringLiteral("CTLE"));
        tabs_->addTab(new DfeParamsPanel(case_->dfe(), nullptr, logger_), QStringLiteral("DFE"));
    }
    if (tabs_->count() > 0) tabs_->setCurrentIndex(0);
}

}  // namespace kestr
