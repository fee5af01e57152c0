/*
 * Shows a job-splitting record in a panel and carries edits back to it. A one-row model exposes
 * six integers of the record by pointer, and a data widget mapper ties its columns to five spin
 * boxes and a combo box. Values flow from record through model and mapper into the widgets when
 * the mapper loads row 0, and back the same way when someone submits the mapper. The record's
 * limits and editable flags are read once, in the panel's constructor, so they must be set before
 * the panel is built.
 */
#include "engine_runs/widgets/CommandParamsAndSplitPanel.h"

#include "engine_runs/CommandParamsAndSplit.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace harlo {

// The order of fields_ is the column numbering that the panel's mappings rely on: 0 and 1 splits,
// 2 and 3 columns, 4 mode, 5 N. The pointers aim into the record, and record_ shares ownership so
// that they stay valid as long as the model lives.
CommandParamsAndSplitModel::CommandParamsAndSplitModel(
    const std::shared_ptr<CommandParamsAndSplit>& record, QObject* parent)
    : QStandardItemModel(1, 6, parent), record_(record), fields_{&record->splitStart.value,
                                                                 &record->splitEnd.value,
                                                                 &record->columnStart.value,
                                                                 &record->columnEnd.value,
                                                                 &record->splitMode,
                                                                 &record->n} {}

// Row and column counts are fixed to match fields_ and do not depend on the items stored by the
// base class, which data() and setData() bypass.
int CommandParamsAndSplitModel::rowCount(const QModelIndex&) const {
    return 1;
}
int CommandParamsAndSplitModel::columnCount(const QModelIndex&) const {
    return 6;
}
bool CommandParamsAndSplitModel::hasChildren(const QModelIndex&) const {
    return false;
}

QVariant CommandParamsAndSplitModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    if (index.column() < 0 || index.column() >= int(fields_.size())) return QVariant();
    return *fields_[index.column()];
}

bool CommandParamsAndSplitModel::setData(const QModelIndex& index, const QVariant& value,
                                         int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    if (index.column() < 0 || index.column() >= int(fields_.size())) return false;
    *fields_[index.column()] = value.toInt();  // not a number: 0
    return true;
}

// No editable flag, so an item view would not open an editor here; the mapper calls setData()
// directly and is not held back by this.
Qt::ItemFlags CommandParamsAndSplitModel::flags(const QModelIndex&) const {
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

namespace {

QSpinBox* MakeBox(QWidget* parent, int minimum, int maximum) {
    auto* box = new QSpinBox(parent);
    box->setRange(minimum, maximum);
    return box;
}

// Label above a row of start box, a spacing of 32 and end box.
QWidget* RangeGroup(QWidget* parent, const QString& text, QSpinBox* start, QSpinBox* end) {
    auto* group = new QWidget(parent);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(text, group));
    auto* row = new QHBoxLayout();
    row->addWidget(start);
    row->addSpacing(32);
    row->addWidget(end);
    // Adding the row moves both spin boxes, created as children of the panel, under the group, so
    // hiding the group hides its boxes as well.
    column->addLayout(row);
    return group;
}

}  // namespace

CommandParamsAndSplitPanel::CommandParamsAndSplitPanel(
    const std::shared_ptr<CommandParamsAndSplit>& record, QWidget* parent, int visibleParts)
    : QWidget(parent), record_(record), visibleParts_(visibleParts) {
    model_ = new CommandParamsAndSplitModel(record_, this);
    model_->setLogger(logger_);

    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QLineEdit { width: 10em; }"));
    auto* layout = new QVBoxLayout(this);
    heading_ = new QLabel(tr("<em>Command splits</em>"), this);
    heading_->setTextFormat(Qt::RichText);
    heading_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(heading_, 0, Qt::AlignLeft);

    // Start and end box of a range share the same limits, from the start's minimum to the end's
    // maximum. A start above the end is therefore not ruled out here.
    splitStart_ = MakeBox(this, record_->splitStart.minimum, record_->splitEnd.maximum);
    splitEnd_ = MakeBox(this, record_->splitStart.minimum, record_->splitEnd.maximum);
    columnStart_ = MakeBox(this, record_->columnStart.minimum, record_->columnEnd.maximum);
    columnEnd_ = MakeBox(this, record_->columnStart.minimum, record_->columnEnd.maximum);
    // The runs of the whole project, in 64 bits so a huge project cannot wrap.
    const qint64 runs = qint64(record_->columnEnd.maximum) * record_->splitEnd.maximum;
    // The upper limit is columns times splits, kept within 1 and the largest int: 3 columns and
    // 200 splits allow 600, while 100000 by 100000 is cut to 2147483647. A product of 0 still
    // leaves the valid range 1 to 1.
    n_ = MakeBox(this, 1, int(qBound<qint64>(1, runs, std::numeric_limits<int>::max())));
    columnStart_->setEnabled(record_->columnStartEditable);
    columnEnd_->setEnabled(record_->columnEndEditable);
    splitMode_ = new QComboBox(this);
    // The modes must be in the box before the mapper loads it, since an index into an empty combo
    // box selects nothing.
    splitMode_->addItems(record_->splitModes);

    auto* row = new QHBoxLayout();
    auto* rangeFrame = new QFrame(this);
    rangeFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* rangeRow = new QHBoxLayout(rangeFrame);
    QWidget* splitGroup =
        RangeGroup(rangeFrame, tr("Splits range[startSplit:endSplit]"), splitStart_, splitEnd_);
    QWidget* columnGroup =
        RangeGroup(rangeFrame, tr("Column range[startCol:endCol]"), columnStart_, columnEnd_);
    rangeRow->addWidget(splitGroup);
    rangeRow->addSpacing(32);
    rangeRow->addSpacing(20);
    rangeRow->addWidget(columnGroup);
    rangeRow->addStretch();

    auto* jobFrame = new QFrame(this);
    jobFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* jobRow = new QHBoxLayout(jobFrame);
    jobRow->addWidget(splitMode_);
    jobRow->addSpacing(32);
    jobRow->addWidget(new QLabel(tr("N approx:"), jobFrame));
    jobRow->addSpacing(16);
    jobRow->addWidget(n_);
    jobRow->addStretch();

    row->addWidget(rangeFrame);
    row->addStretch();
    row->addWidget(jobFrame);
    layout->addLayout(row);

    // The mask is tested bit by bit. With 5 (SplitRange and JobSplitting) the column group is
    // hidden, but the range frame stays because 5 & 3 is 1; with 4 the whole frame goes. Hidden
    // widgets remain mapped, so a submit writes their values too.
    splitGroup->setVisible(visibleParts_ & SplitRange);
    columnGroup->setVisible(visibleParts_ & ColumnRange);
    jobFrame->setVisible(visibleParts_ & JobSplitting);
    rangeFrame->setVisible(visibleParts_ & (SplitRange | ColumnRange));

    mapper_ = new QDataWidgetMapper(this);
    mapper_->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper_->setModel(model_);
    mapper_->addMapping(splitEnd_, 1);
    mapper_->addMapping(splitStart_, 0);
    mapper_->addMapping(columnEnd_, 3);
    mapper_->addMapping(columnStart_, 2);
    // The property is named because a combo box otherwise maps its text, which setData() would
    // turn into 0 instead of the chosen index.
    mapper_->addMapping(splitMode_, 4, "currentIndex");
    mapper_->addMapping(n_, 5);
    mapper_->toFirst();
}

// The constructor hands its logger to the model alone; the record gets one through this call. As
// the record is shared, its other holders log there too.
void CommandParamsAndSplitPanel::setLogger(const std::shared_ptr<Logger>& logger) {
    LoggableObject::setLogger(logger);
    record_->setLogger(logger);
    model_->setLogger(logger);
}

}  // namespace harlo
