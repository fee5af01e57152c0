// The tab's construction, its source modes, columns, file chooser and embedded channel
// builder. The table's mapping onto the parameters is in XTalkTabMapping.cpp, the step-response
// preview in XTalkTabPreview.cpp.
#include "property_dialogs/data_channel/XTalkTab.h"

#include "channel_builder/window/ChannelBuilder.h"
#include "framework/Configuration.h"
#include "framework/Logger.h"
#include "framework/ParamHelpers.h"
#include "framework/SplitVariablesTable.h"
#include "framework/StepResponceFile.h"
#include "link_model/GuiConfiguration.h"
#include "property_dialogs/AdvancedTab.h"
#include "property_dialogs/Plot.h"
#include "property_dialogs/PropertyDialogPrompts.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/data_channel/DCPropertyDlg.h"
#include "property_dialogs/data_channel/XTalkLists.h"
#include "widgets/ComboBoxDelegate.h"
#include "widgets/CpTableWidget.h"
#include "widgets/FileDialog.h"
#include "widgets/HarloImages.h"
#include "widgets/IconOrText.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

// Kept at file scope because Q_INIT_RESOURCE expands to a declaration that must not sit inside a
// namespace.
static void InitDataChannelResources() {
    Q_INIT_RESOURCE(data_channel_icons);
}

using harlo::gui_id_comp_name_pair;

namespace {

// The Node row means different things in the two pre-calculated modes; ApplyPrecalculatedMode
// swaps the header's tip between this one and kPortNodeTip.
const QString kStepNodeTip =
    QStringLiteral("Node should be of format 'string'(don't forget the single quotes) or int");
// This is the syntax ParsePortCell splits: "[3 4] >> [9 10]" gives the transmitter group "3 4" and
// the receiver group "9 10".
const QString kPortNodeTip = QStringLiteral("Node should be of format e.g. [3 4] >> [9 10]");
const QString kFileTip = QStringLiteral("Data insertion loss file path");

// A function-local static is built on first use, so a maker can be set at any time, even during
// static initialization. While it is empty, LaunchChannelBuilder constructs a plain
// ChannelBuilder.
XTalkTab::BuilderMaker& BuilderMakerSlot() {
    static XTalkTab::BuilderMaker maker;
    return maker;
}

// Works like BuilderMakerSlot: while the runner is empty, the context menu is run with its own
// exec.
XTalkTab::MenuRunner& MenuRunnerSlot() {
    static XTalkTab::MenuRunner runner;
    return runner;
}

}  // namespace

// The maker is shared by all tabs and consulted only when a tab has no builder yet, so setting it
// does not affect a builder already open. An empty function brings back the default.
void XTalkTab::SetBuilderMaker(BuilderMaker maker) {
    BuilderMakerSlot() = std::move(maker);
}

// The runner receives the menu and the global position and returns the picked action. Anything but
// the Plot action, null included, counts as no choice.
void XTalkTab::SetMenuRunner(MenuRunner runner) {
    MenuRunnerSlot() = std::move(runner);
}

// Order matters here. The widgets come first, the table's signals are connected once the table is
// set up, and the values are loaded last, because loading touches the radios, the table, the
// launch button and the output box together.
XTalkTab::XTalkTab(DCPropertyDlg* dialog)
    : QWidget(dialog),
      dialog_(dialog),
      configuration_(Configuration::instance()),
      preview_(std::make_unique<harlo::StepResponceFile>(
          std::make_shared<harlo::DevNullLogger>(), QString())) {
    harlo::InitHarloImages();
    InitDataChannelResources();

    auto* upper = new QWidget(this);
    auto* pane = new QVBoxLayout(upper);
    BuildSourceRow(pane);
    launchButton_ = new QPushButton(tr("Launch ChannelBuilder"), upper);
    // Passing false leaves the selected source alone; onSynthesizeChannel passes true, which also
    // checks the channel-building radio.
    connect(launchButton_, &QPushButton::clicked, this, [this] { LaunchChannelBuilder(false); });
    pane->addWidget(launchButton_);
    BuildTable();
    pane->addWidget(table_);
    BuildButtonRow(pane);
    BuildOutputFormatBox(pane);
    pane->addStretch(1);

    // Must exist before a source radio can be toggled, since ApplyPrecalculatedMode shows or hides
    // it.
    plotArea_ = BuildPlotArea();
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("DCHor"));
    splitter->addWidget(upper);
    splitter->addWidget(plotArea_);
    // The table keeps its rows when the dialog is small; extra height goes to the plot, and
    // neither pane can be dragged away.
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    setStyleSheet(QStringLiteral("QSplitter::handle{background-color: #333;}"));

    // Matches the initial state of the Show Advanced button, which starts unchecked.
    showAdvancedColumns(false);
    // From here on a changed cell is stored in the project, so any later code that only displays
    // values has to block the table's signals.
    ConnectTable();

    // Binding of the pre-calculated sources: the write-back puts the radio's Value into the
    // channel type; the channel-building and output-format radios are not bound.
    stepRadio_->setProperty("Type", 0);
    // The two Value texts must stay equal to those onCBOutputChanged writes for the same kinds of
    // channel; both end up in the same parameter.
    stepRadio_->setProperty("Value", QStringLiteral("Channel file"));
    sParamRadio_->setProperty("Type", 0);
    sParamRadio_->setProperty("Value", QStringLiteral("S-parameter synthesis"));

    // Also completes the radios' binding by setting their DomNode property next to Type and Value.
    loadValuesToWidget();
}

XTalkTab::~XTalkTab() = default;

void XTalkTab::BuildSourceRow(QVBoxLayout* pane) {
    stepRadio_ = new RadioButton(tr("Pre-calculated step response"), this);
    sParamRadio_ = new RadioButton(tr("Pre-calculated S-parameter"), this);
    buildRadio_ = new RadioButton(tr("Channel building"), this);
    sourceGroup_ = new QButtonGroup(this);
    sourceGroup_->setExclusive(true);
    auto* row = new QHBoxLayout;
    for (RadioButton* radio : {stepRadio_, sParamRadio_, buildRadio_}) {
        radio->setCheckable(true);
        sourceGroup_->addButton(radio);
        row->addWidget(radio);
        // Listens to toggled rather than clicked, so a setChecked from code, as in
        // LaunchChannelBuilder, takes the same path. Switching sources fires it for the radio
        // going off as well, which the handler ignores.
        connect(radio, &QRadioButton::toggled, this,
                [this, radio](bool on) { onChannelTypeChanged(radio, on); });
    }
    row->addStretch();
    pane->addLayout(row);
}

// Column 0 is the victim (ISI) and column n is aggressor n, so the table is one column wider than
// the count: a count of 3 gives four columns. An unreadable count gives 0 and leaves the ISI
// column alone.
void XTalkTab::BuildTable() {
    crosstalkCount_ = xtalk::ParseCount(
        configuration_->SubstituteSplit(Value(xtalk::kCrosstalkCount), 1));
    table_ = new harlo::CpTableWidget(xtalk::kRowCount, crosstalkCount_ + 1, this);
    table_->setVerticalHeaderLabels(xtalk::RowLabels());
    table_->verticalHeaderItem(xtalk::kNodeRow)->setToolTip(kStepNodeTip);
    // Rows as tall as their text; the table as tall as its rows, the rest goes to the plot.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With this policy Qt emits customContextMenuRequested instead of opening a menu itself.
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this,
            &XTalkTab::onContextMenuRequested);
    methodDelegate_ = new ComboBoxDelegate(QStringList(), table_);
}

void XTalkTab::BuildButtonRow(QVBoxLayout* pane) {
    addButton_ = new QPushButton(this);
    harlo::SetIconOrText(addButton_, QStringLiteral(":/images/add.png"), QStringLiteral("+"));
    addButton_->setFixedSize(20, 20);
    addButton_->setToolTip(tr("Add Cross-talk"));
    connect(addButton_, &QPushButton::clicked, this, &XTalkTab::addXTalk);

    removeButton_ = new QPushButton(this);
    harlo::SetIconOrText(removeButton_, QStringLiteral(":/images/delete.png"), QString(QChar(0x2212)));
    removeButton_->setFixedSize(20, 20);
    removeButton_->setToolTip(tr("Remove selected cross-talk"));
    connect(removeButton_, &QPushButton::clicked, this, &XTalkTab::removeXTalk);

    advancedButton_ = new QPushButton(tr("Show Advanced"), this);
    advancedButton_->setFixedSize(150, 30);
    advancedButton_->setCheckable(true);
    // For a checkable button, clicked carries the state after the click, so show is already the
    // new state and the label names what the next click will do.
    connect(advancedButton_, &QPushButton::clicked, this, [this](bool show) {
        advancedButton_->setText(show ? tr("Hide Advanced") : tr("Show Advanced"));
        showAdvancedColumns(show);
    });

    auto* row = new QHBoxLayout;
    row->addWidget(addButton_);
    row->addWidget(removeButton_);
    row->addStretch();
    row->addWidget(advancedButton_);
    pane->addLayout(row);
}

void XTalkTab::BuildOutputFormatBox(QVBoxLayout* pane) {
    outputBox_ = new QGroupBox(this);
    auto* box = new QVBoxLayout(outputBox_);
    box->addWidget(new QLabel(tr("<b>Channel Builder output format<\\b>"), outputBox_));
    timeDomainRadio_ = new RadioButton(tr("Time Domain"), outputBox_);
    freqDomainRadio_ = new RadioButton(tr("Frequency Domain"), outputBox_);
    outputGroup_ = new QButtonGroup(this);
    outputGroup_->setExclusive(true);
    auto* row = new QHBoxLayout;
    for (RadioButton* radio : {timeDomainRadio_, freqDomainRadio_}) {
        radio->setCheckable(true);
        outputGroup_->addButton(radio);
        row->addWidget(radio);
    }
    row->addStretch();
    box->addLayout(row);
    // Uses buttonClicked, which reacts to the user and to click() but not to setChecked. A click
    // on the radio that is already checked arrives too, which lets onChannelTypeChanged and
    // updateValues replay the stored format.
    connect(outputGroup_, qOverload<QAbstractButton*>(&QButtonGroup::buttonClicked), this,
            &XTalkTab::onCBOutputChanged);
    pane->addWidget(outputBox_);
}

QWidget* XTalkTab::BuildPlotArea() {
    auto* area = new QWidget(this);
    auto* label = new QLabel(QStringLiteral("Plotting "), area);
    label->setTextFormat(Qt::RichText);
    wavesCombo_ = new QComboBox(area);
    wavesCombo_->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    connect(wavesCombo_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &XTalkTab::onWavesIndexChanged);
    fileCombo_ = new QComboBox(area);
    // The slot wants the file name, not the index. When the combo becomes empty the index is -1
    // and the name passed on is empty.
    connect(fileCombo_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { onTr0FileIndexChanged(fileCombo_->itemText(index)); });
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(wavesCombo_);
    row->addWidget(new QLabel(QStringLiteral(" in "), area));
    row->addWidget(fileCombo_, 1);
    plot_ = new Plot(area);
    // Room for the axis titles and the exponent labels.
    plot_->setMinimumHeight(240);
    auto* layout = new QVBoxLayout(area);
    layout->addLayout(row);
    layout->addWidget(plot_);
    return area;
}

// A double click opens the file chooser, a changed cell is stored, and a press marks the dialog as
// modified. Texts set by code pass through cellChanged just like typed ones, which showFileDialog
// relies on to store its result.
void XTalkTab::ConnectTable() {
    connect(table_, &QTableWidget::cellDoubleClicked, this, &XTalkTab::showFileDialog);
    connect(table_, &QTableWidget::cellChanged, this, &XTalkTab::saveXTalkValue);
    connect(table_, &QTableWidget::cellPressed, this, &XTalkTab::itemEdited);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &XTalkTab::onHorizontalHeaderClicked);
}

// Null until a launch has succeeded, and again after dropChannelBuilder.
ChannelBuilder* XTalkTab::channelBuilder() const {
    return channelBuilder_;
}

QRadioButton* XTalkTab::stepResponseRadio() const {
    return stepRadio_;
}
QRadioButton* XTalkTab::sParameterRadio() const {
    return sParamRadio_;
}
QRadioButton* XTalkTab::channelBuildingRadio() const {
    return buildRadio_;
}
QRadioButton* XTalkTab::timeDomainRadio() const {
    return timeDomainRadio_;
}
QRadioButton* XTalkTab::frequencyDomainRadio() const {
    return freqDomainRadio_;
}

// Rebuilds the table from the project and discards what the cells held. The count is read again
// first because it decides the number of columns, and the columns must exist before the labels are
// set, since labels beyond the last column are ignored.
void XTalkTab::loadValuesToWidget() {
    table_->clearContents();
    crosstalkCount_ = xtalk::ParseCount(
        configuration_->SubstituteSplit(Value(xtalk::kCrosstalkCount), 1));
    table_->setColumnCount(crosstalkCount_ + 1);
    // Despite the property's name, this holds the parameter id with the component name, not an
    // element. Renewing it on each load keeps the radios bound to the dialog's current component.
    const QVariant binding = QVariant::fromValue(Param(xtalk::kChannelType));
    stepRadio_->setProperty("DomNode", binding);
    sParamRadio_->setProperty("DomNode", binding);

    // The number in a header equals its column index: a count of 2 gives ISI, Xtalk1, Xtalk2.
    QStringList headers{QStringLiteral("ISI")};
    for (int i = 1; i <= crosstalkCount_; ++i) headers << QStringLiteral("Xtalk%1").arg(i);
    table_->setHorizontalHeaderLabels(headers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(true);

    // Without the blocker, each cell filled by loadTable would fire cellChanged, and
    // saveXTalkValue would write back a half-loaded table.
    const QSignalBlocker blocker(table_);
    loadTable(crosstalkCount_);
    ShowBuilderControls();
}

void XTalkTab::ShowBuilderControls() {
    // A pre-calculated S-parameter file is the channel itself: no builder, no output format.
    // A step response may still be looked at beside the builder's time-domain output.
    const bool offered = !sParamRadio_->isChecked();
    launchButton_->setEnabled(offered);
    outputBox_->setVisible(offered);
    // The box's room comes and goes with it: the pane and the dialog follow.
    FitTableToRows();
}

// --- Choosing the source ------------------------------------------------------------------

void XTalkTab::ApplyPrecalculatedMode(int mode) {
    // Set before the callers refresh the rows. The file chooser and the context menu also read it
    // to decide which kind of file the File row holds.
    sourceMode_ = mode;
    if (QTableWidgetItem* header = table_->verticalHeaderItem(xtalk::kNodeRow))
        header->setToolTip(mode == kStepResponse ? kStepNodeTip : kPortNodeTip);
    plotArea_->setVisible(mode == kStepResponse);
}

// Adapts the Node and File rows to a new source mode. The signals are blocked so that what the two
// calls do to the cells is not taken for user edits and stored. Call it after the mode has been
// set.
void XTalkTab::RefreshNodeAndFileRows() {
    const QSignalBlocker blocker(table_);
    changeNodeColumn();
    changeFileColumn();
}

void XTalkTab::onChannelTypeChanged(QRadioButton* radio, bool toggle) {
    // The radio that loses its check reports too; only the one gaining it acts.
    if (!toggle) return;
    QDomElement type = ChannelTypeElement();
    // Shown before its radios are clicked: a hidden box takes no click.
    ShowBuilderControls();
    // Channel building has no mode of its own here. Clicking the radio that matches the stored
    // cb_output runs onCBOutputChanged, which sets channel type and mode. With neither TD nor FD
    // stored, both stay as they were.
    if (radio == buildRadio_) {
        const QString output = type.attribute(QStringLiteral("cb_output"));
        if (output == QLatin1String("TD"))
            timeDomainRadio_->click();
        else if (output == QLatin1String("FD"))
            freqDomainRadio_->click();
        // A built channel and a pre-calculated one can carry the same channel type, such as
        // "Channel file", so this attribute records which of the two it is.
        if (!type.isNull()) type.setAttribute(QStringLiteral("from_channel_builder"), "1");
        return;
    }
    ApplyPrecalculatedMode(radio == stepRadio_ ? kStepResponse : kSParameter);
    // Only the attribute is written here; the channel type itself follows through the radio's
    // binding.
    if (!type.isNull()) type.setAttribute(QStringLiteral("from_channel_builder"), "0");
    RefreshNodeAndFileRows();
}

// These radios are not bound, so the channel type is written here directly: Time Domain stores the
// same value as a step-response file, Frequency Domain the same as an S-parameter file. The tab
// then takes on the mode of that file kind.
void XTalkTab::onCBOutputChanged(QAbstractButton* button) {
    // Not while the dialog is hidden: a reload clicks these radios before anyone sees them.
    if (!outputBox_->isVisible()) return;
    if (button == timeDomainRadio_) {
        saveParamToDom(Param(xtalk::kChannelType), QStringLiteral("Channel file"));
        ApplyPrecalculatedMode(kStepResponse);
    } else if (button == freqDomainRadio_) {
        saveParamToDom(Param(xtalk::kChannelType), QStringLiteral("S-parameter synthesis"));
        ApplyPrecalculatedMode(kSParameter);
    } else {
        return;
    }
    RefreshNodeAndFileRows();
    dialog_->advancedTab()->refreshProperties();
    GuiConfiguration::instance()->salientDataSummary();
}

// Switches the mode without checking a radio, then has the radio belonging to that mode apply its
// changes.
void XTalkTab::showTrInput(bool toggle) {
    ApplyPrecalculatedMode(toggle ? kStepResponse : kSParameter);
    (toggle ? stepRadio_ : sParamRadio_)->applyChanges();
    RefreshNodeAndFileRows();
}

// Records the mode only; rows, tips and plot area stay as they are. In this mode the file chooser
// offers S-parameter files and the File row has no Plot menu, because both test for kStepResponse.
void XTalkTab::showChannelSynthesis() {
    sourceMode_ = kChannelBuilding;
}

// --- Rows and columns ---------------------------------------------------------------------

void XTalkTab::showAdvancedColumns(bool show) {
    // Relies on the order of xtalk::Row: everything from kScaleRow on counts as advanced, while
    // the unit interval, file and node rows stay visible. A row added before kScaleRow would
    // always be shown.
    for (int row = xtalk::kScaleRow; row < xtalk::kRowCount; ++row)
        table_->setRowHidden(row, !show);
    FitTableToRows();
}

void XTalkTab::FitTableToRows() {
    // Without a floor the plot area squeezes the rows to a scroll bar: keep every shown row at
    // the height of its text.
    int rowsHeight = 0;
    // Each shown row counts with the largest of its content hint, its header hint and the header's
    // minimum: 22, 24 and 20 give 24. The cast is needed because QTableView makes sizeHintForRow
    // protected while its base class has it public.
    for (int row = 0; row < table_->rowCount(); ++row)
        if (!table_->isRowHidden(row))
            rowsHeight +=
                std::max({static_cast<const QAbstractItemView*>(table_)->sizeHintForRow(row),
                          table_->verticalHeader()->sectionSizeHint(row),
                          table_->verticalHeader()->minimumSectionSize()});
    // Room for the horizontal scroll bar only when the columns need it: kept empty, it reads
    // as a blank row under the last one.
    const bool scrolls = table_->horizontalHeader()->length() > table_->viewport()->width();
    // For example, a header of 25, rows of 72, no scroll bar and a frame of 1 give 25 + 72 + 0 + 2
    // = 99.
    const int height = table_->horizontalHeader()->sizeHint().height() + rowsHeight +
                       (scrolls ? table_->horizontalScrollBar()->sizeHint().height() : 0) +
                       2 * table_->frameWidth();
    table_->setMinimumHeight(height);
    // Its size hint counts a scroll bar that is not shown: no taller than the rows either.
    table_->setMaximumHeight(height);

    // The dialog's own fixed minimum does not follow its layout: raise it to what the shown
    // rows need (back to the dialog's own when they are hidden again) and grow an open dialog
    // that no longer fits, as it is grown when it opens.
    QWidget* top = window();
    // Without a surrounding window that has a layout there is nothing further to fit; the table's
    // own height is already set.
    if (top == this || !top->layout()) return;
    // Taken once, before the minimum is first raised below. Reading it again later would return
    // the raised value, and the dialog could never go back to its own minimum.
    if (!dialogMinimum_.isValid()) dialogMinimum_ = top->minimumSize();
    // The new floor reaches the outer layouts only through posted events: drop their caches now.
    for (QWidget* w = table_; w != top; w = w->parentWidget()) {
        w->updateGeometry();
        if (w->layout()) w->layout()->invalidate();
    }
    top->layout()->invalidate();
    top->layout()->activate();
    // The larger value wins in each direction: an own minimum of 600 x 400 and a layout needing
    // 550 x 480 give 600 x 480.
    const QSize needed = dialogMinimum_.expandedTo(top->layout()->minimumSize());
    top->setMinimumSize(needed);
    // This only grows the dialog. Hiding rows lowers the minimum but leaves the current size, so a
    // dialog the user has enlarged is not shrunk.
    if (top->isVisible()) top->resize(top->size().expandedTo(needed));
}

void XTalkTab::onHorizontalHeaderClicked(int col) {
    // Column selection applies only to this call; afterwards single cells can be picked again. The
    // selected column is what removeXTalk acts on.
    table_->setSelectionBehavior(QAbstractItemView::SelectColumns);
    table_->selectColumn(col);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
}

// Runs on the press, before any text has changed, so a pressed cell is enough to mark the dialog
// as modified.
void XTalkTab::itemEdited() {
    dialog_->setModified(true);
}

// Appends an aggressor. With ISI and two aggressors the table grows from 3 to 4 columns, so k is
// 3, which is both the new column's index and the new count.
void XTalkTab::addXTalk() {
    table_->insertColumn(table_->columnCount());
    const int k = table_->columnCount() - 1;
    table_->setHorizontalHeaderItem(k, new QTableWidgetItem(QStringLiteral("Xtalk%1").arg(k)));
    // Must be stored before loadValuesToWidget, which reads the count back from the project; with
    // the old count it would drop the new column again.
    saveParamToDom(Param(xtalk::kCrosstalkCount), QString::number(k));
    crosstalkCount_ = k;
    loadValuesToWidget();
    removeButton_->setEnabled(true);
    // Saved after the load, because the load clears and refills all cells, those of the new column
    // included.
    saveXTalkColumn(k);
}

// Removes one aggressor per call, the one in the column of the first selected item, even when the
// selection spans several columns.
void XTalkTab::removeXTalk() {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty()) return;
    const int col = selected.first()->column();
    if (col == 0) return;  // the victim stays
    table_->removeColumn(col);
    // Counted after the removal and without the ISI column: four columns less one leave three,
    // hence two aggressors.
    const int count = table_->columnCount() - 1;
    saveParamToDom(Param(xtalk::kCrosstalkCount), QString::number(count));
    crosstalkCount_ = count;
    saveXTalkColumn(col);
}

// --- File chooser -------------------------------------------------------------------------

void XTalkTab::showFileDialog(int row, int col) {
    if (row != xtalk::kFileRow) return;
    const QString filter = sourceMode_ == kStepResponse
                               ? QStringLiteral("Step response file(*.tr0 *.csv)")
                               : QStringLiteral("S-parameter file(*.citi *.s*p)");
    // A cell that was never filled has no item; it then counts as an empty name.
    const QTableWidgetItem* named = table_->item(xtalk::kFileRow, col);
    const QString current = named ? named->text() : QString();
    FileDialog chooser(this, QString(), QString(), QString());
    const QStringList files =
        chooser.getOpenFileNames(tr("Open Channel File"), current, filter);
    // A cancelled chooser leaves the cell, the split variables and the plot untouched.
    if (files.isEmpty()) return;

    // Kept relative to the project when it lies below it, as the project's own names are.
    const QString chosen = FileDialog::ProjectRelativePath(files.first());
    // With one file the cell gets its name. With several it gets a variable reference named after
    // the column: "%_isifilename%" for ISI, "%_xtalkfilename2%" for the second aggressor.
    QString text = chosen;
    const QString variable = col > 0 ? QStringLiteral("_xtalkfilename%1").arg(col)
                                     : QStringLiteral("_isifilename");
    // Several files go to a split variable, filled per split by the user.
    if (files.size() > 1) text = QLatin1Char('%') + variable + QLatin1Char('%');
    // A name that follows the split variables is the sweep's: it ends only when the user says so.
    if (ContainsVariableReference(current) && text != current &&
        !harlo::CurrentPropertyDialogPrompts()->AskYesNo(
            this, tr("Open Channel File"),
            tr("The file name %1 follows the split variables: each split simulates its own file. "
               "Replace it with %2, ending that sweep?")
                .arg(current, QDir::toNativeSeparators(text))))
        return;
    // The variable is added only after the question above, so declining leaves no new variable
    // behind.
    if (files.size() > 1) {
        if (harlo::SplitVariablesTable* splits = configuration_->splitVariablesTable())
            splits->AddVariable(variable);
    }
    // Placed empty, then given its text, so the table's cellChanged stores it.
    auto* item = new QTableWidgetItem;
    item->setToolTip(kFileTip);
    // The table takes ownership of the new item and deletes the one it replaces, so named must not
    // be used from here on; current is a copy of its text.
    table_->setItem(xtalk::kFileRow, col, item);
    item->setText(text);

    // A step response belongs to its own column alone, so the port count and the other columns'
    // files below do not concern it.
    if (sourceMode_ == kStepResponse) {
        plotStepResponse(text);
        return;
    }
    // Read from the picked file rather than from text, which may be a variable reference:
    // "link.s12p" gives 12. Other names give nothing and keep the stored count.
    const QString ports = xtalk::PortCountOfFile(files.first());
    if (!ports.isEmpty()) {
        saveParamToDom(Param(xtalk::kPortCount), ports);
        dialog_->refreshAdvancedParam(Param(xtalk::kPortCount));
    }
    // One S-parameter file serves the victim and all aggressors, so its name goes into every
    // aggressor cell. Without item flags those cells take no edits or double clicks, which leaves
    // the ISI cell as the place to choose the file.
    for (int c = 1; c < table_->columnCount(); ++c) {
        QTableWidgetItem* cell = Cell(xtalk::kFileRow, c);
        cell->setToolTip(kFileTip);
        cell->setText(chosen);
        cell->setFlags(Qt::NoItemFlags);
    }
}

void XTalkTab::onContextMenuRequested(const QPoint& p) {
    // Only step-response files can be plotted, so in the other modes a right click does nothing.
    if (sourceMode_ != kStepResponse) return;
    const QModelIndex index = table_->indexAt(p);
    if (!index.isValid() || index.row() != xtalk::kFileRow) return;
    QMenu menu(table_);
    QAction* plot = menu.addAction(QIcon(QStringLiteral(":images/chart-up.png")), tr("Plot"));
    // For a scroll area the requested position is relative to the viewport, not to the table with
    // its headers, so the viewport does the mapping.
    const QPoint global = table_->viewport()->mapToGlobal(p);
    const MenuRunner& runner = MenuRunnerSlot();
    QAction* chosen = runner ? runner(&menu, global) : menu.exec(global);
    if (chosen != plot) return;
    // Fetched after the menu has closed: the menu runs its own event loop, and an item pointer
    // taken earlier might no longer be valid.
    const QTableWidgetItem* cell = table_->item(index.row(), index.column());
    if (cell && !cell->text().isEmpty()) plotStepResponse(cell->text());
}

// --- Embedded channel builder -------------------------------------------------------------

void XTalkTab::onSynthesizeChannel() {
    LaunchChannelBuilder(true);
}

void XTalkTab::LaunchChannelBuilder(bool checkChannelBuilding) {
    // Opening the builder brings its channel document up to date (options of the template,
    // values of the project); that alone is no edit of the dialog's.
    const bool unchanged = !checkChannelBuilding && !dialog_->holdsChanges();
    // Every way out from here has to call EndUpkeep, the failure returns included. Whether the
    // dialog already held changes is asked before this, while the document is still untouched.
    configuration_->BeginUpkeep();
    bool answeredAtStart = false;
    // When this changes the selection, it runs onChannelTypeChanged, which marks the channel as
    // coming from the builder.
    if (checkChannelBuilding) buildRadio_->setChecked(true);
    // An existing builder is reused and only shown and refreshed; construction and signal
    // connections happen once per builder, so no slot is connected twice.
    if (!channelBuilder_) {
        const QString name = dialog_->componentName();
        ChannelBuilder* builder = nullptr;
        try {
            const BuilderMaker& maker = BuilderMakerSlot();
            builder = maker ? maker(name, this) : new ChannelBuilder(name, this);
        } catch (const std::exception& e) {
            // The failure is logged and channelBuilder_ stays null, so the next launch tries
            // again.
            dialog_->logger()->error()->Write(
                QStringLiteral("The channel builder of %1 could not be opened: %2\n")
                    .arg(name, QString::fromLocal8Bit(e.what())));
            configuration_->EndUpkeep(false);
            return;
        }
        // A maker may decline by returning null, which ends the launch without a log entry.
        if (!builder) {
            configuration_->EndUpkeep(false);
            return;
        }
        channelBuilder_ = builder;
        // Only a newly made builder can report this. If it does, the launch no longer counts as
        // mere upkeep, and the component is not taken as saved below.
        answeredAtStart = builder->resultsPathTakenAtStart();
        // With direct connections the dialog's slots run inside the builder's emit, in the
        // emitting thread, and finish before the builder continues.
        connect(builder, &ChannelBuilder::synthesizedChannelForSplit, dialog_,
                &DCPropertyDlg::synthesizedChannelForSplit, Qt::DirectConnection);
        connect(builder, &ChannelBuilder::channelSynthesisStarted, dialog_,
                &DCPropertyDlg::channelSynthesisStarted, Qt::DirectConnection);
        connect(builder, &ChannelBuilder::channelSynthesisFinished, dialog_,
                &DCPropertyDlg::channelSynthesisFinished, Qt::DirectConnection);
        connect(builder, &ChannelBuilder::optionsChanged, dialog_,
                &DCPropertyDlg::dovelOptionsChanged);
        connect(builder, &ChannelBuilder::channelSynthFinishedSuccessfully, this,
                &XTalkTab::updateValues);
        // The dialog is brought forward first and the builder after it, so the builder ends up on
        // top.
        dialog_->showAndFocus();
        dialog_->raise();
        dialog_->activateWindow();
    }
    channelBuilder_->show();
    channelBuilder_->raise();
    channelBuilder_->activateWindow();
    // The options are updated before the tree is reloaded, so that the tree is built from the
    // updated ones.
    channelBuilder_->updateOptionsFromProject();
    channelBuilder_->reloadOptionsTree();
    if (unchanged && !answeredAtStart) dialog_->takeComponentAsSaved();
    configuration_->EndUpkeep(unchanged && !answeredAtStart);
    dialog_->setModified(true);
}

// Does nothing without a builder. The member is cleared before the delete, so code running during
// the destruction finds no builder instead of a dying one.
void XTalkTab::dropChannelBuilder() {
    if (!channelBuilder_) return;
    ChannelBuilder* builder = channelBuilder_;
    channelBuilder_ = nullptr;
    builder->setParent(nullptr);
    delete builder;
}

// Runs after a successful synthesis. The widgets are reloaded first; the click on the stored
// output format then applies the channel type and mode, and the aggressor columns are saved last,
// from the refreshed table.
void XTalkTab::updateValues() {
    dialog_->loadXmlValuesToWidgets();
    const QString output = ChannelTypeElement().attribute(QStringLiteral("cb_output"));
    if (output == QLatin1String("TD"))
        timeDomainRadio_->click();
    else if (output == QLatin1String("FD"))
        freqDomainRadio_->click();
    for (int col = 1; col <= crosstalkCount_; ++col) saveXTalkColumn(col);
    // Column 0 is the ISI victim, so removing makes sense only with at least one more column.
    removeButton_->setEnabled(table_->columnCount() > 1);
}

void XTalkTab::onDataReset() {
    // The builder goes before the reload so that none made for the earlier data stays open; the
    // next launch makes a new one.
    dropChannelBuilder();
    loadValuesToWidget();
}

// --- Parameter access ---------------------------------------------------------------------

gui_id_comp_name_pair XTalkTab::Param(int guiId) const {
    return {guiId, dialog_->componentName()};
}

// An empty component name finds the first parameter of the document with that id, as needed for
// ids such as the time step and the unit interval.
gui_id_comp_name_pair XTalkTab::Global(int guiId) const {
    return {guiId, QString()};
}

QString XTalkTab::Value(int guiId) const {
    return configuration_->GetParamValue(guiId, dialog_->componentName());
}

QString XTalkTab::GlobalValue(int guiId) const {
    return configuration_->GetParamValue(guiId, QString());
}

// Gives a null element when the parameter does not exist. Reading an attribute from it yields an
// empty string, and callers test isNull before writing.
QDomElement XTalkTab::ChannelTypeElement() const {
    return configuration_->FindParamNode(xtalk::kChannelType, dialog_->componentName())
        .toElement();
}

// Marks the dialog as modified on every call, even when the value equals the stored one, so it is
// meant for edits and not for loading.
void XTalkTab::saveParamToDom(const gui_id_comp_name_pair& domElem, const QString& value) {
    dialog_->setModified(true);
    configuration_->SetParamValue(value, domElem.gui_id, domElem.comp_name, -1);
}
