/*
 * Edits the CTLE settings as a table file with peaking indices or as a zero-pole description, and
 * plots the table's curves. loadFromProject binds the editors to the component's parameters and
 * fills them; later edits run through slots that check the text and hand the widget to WriteBack.
 * The file slot sets peakingCount_, which the peaking slot and the plot window's index list rely
 * on, so the file has to be handled before the indices. The plot window is built on first use, and
 * plotting reads the table again from disk.
 */
#include "property_dialogs/CtleTab.h"

#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/IndexList.h"
#include "framework/NumericHelpers.h"
#include "framework/SplitVariableReferences.h"
#include "property_dialogs/CtleTable.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/Plot.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/PropertyDialogPrompts.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/ReceiverBinding.h"
#include "widgets/FileDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYLegendMarker>

#include <algorithm>
#include <stdexcept>

using namespace harlo::rx;
using namespace QtCharts;

namespace {

// Ids 83 and 85 must agree with ComposeGroupValue, which writes those two groups in giga units.
constexpr int kMode = 80, kFile = 81, kGbw = 82, kZero = 83, kGain = 84, kBandwidth = 85,
              kPeaking = 86, kModelKind = 87;
// These texts are both compared with the stored mode and written back as it. Changing one would
// make loadFromProject treat projects saved with the old text as disabled.
const QString kPoleZero = QStringLiteral("pole/zero");
const QString kTable = QStringLiteral("frequency table");
const QString kDisabled = QStringLiteral("none(disable)");

// Turns hertz into the number shown beside a GHz label, to six significant digits: "2.5e9" shows
// as "2.5" and "12345678900" as "12.3457". Text that is no number, such as a variable reference,
// comes back unchanged.
QString Giga(const QString& hertz) {
    bool ok = false;
    const double value = hertz.toDouble(&ok);
    return ok ? QString::number(value / 1e9, 'g', 6) : hertz;
}

// Goes by the last suffix alone, in either case: "eq.CSVE" counts as encrypted, "eq.csve.csv" does
// not.
bool IsEncryptedTable(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("csve"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Builds the widgets first, connects the slots next and loads last, so a check state changed by
// loadFromProject already runs its slot. The setChecked call on the enable box comes before the
// connections and therefore writes nothing.
CTLETab::CTLETab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog)
    : harlo::LoggableObject(std::move(logger)),
      dialog_(dialog),
      config_(Configuration::instance()) {
    enable_ = new QCheckBox(tr("Enable built-in model"));
    enable_->setChecked(true);
    group_ = new QGroupBox;
    auto* outer = new QGridLayout(this);
    outer->addWidget(enable_, 0, 0, 1, 2);
    outer->addWidget(group_, 1, 1);
    outer->setRowStretch(2, 1);

    tableRadio_ = new RadioButton(tr("Tabular CTLE model"));
    zeroPoleRadio_ = new RadioButton(tr("Zero-pole model"));
    tableFrame_ = new QFrame;
    zeroPoleFrame_ = new QFrame;
    for (QFrame* frame : {tableFrame_, zeroPoleFrame_}) {
        frame->setFrameStyle(QFrame::Box);
        frame->setMinimumWidth(400);
    }
    auto* groupGrid = new QGridLayout(group_);
    // Both radios become children of group_, which is what makes Qt keep them exclusive. The
    // frames are separate parents, so a radio placed inside one would drop out of that pairing.
    groupGrid->addWidget(tableRadio_, 0, 0, 1, 3);
    groupGrid->addWidget(tableFrame_, 1, 2);
    groupGrid->addWidget(zeroPoleRadio_, 2, 0, 1, 3);
    groupGrid->addWidget(zeroPoleFrame_, 3, 2);

    file_ = new LineEdit;
    loadButton_ = new QPushButton(tr("Load"));
    loadButton_->setObjectName(QStringLiteral("Load CTLE file"));
    peaking_ = new LineEdit;
    plotButton_ = new QPushButton(tr("Plot CTLE"));
    for (QPushButton* button : {loadButton_, plotButton_}) {
        // A push button inside a dialog is auto-default, so Enter in one of the line edits could
        // press Load or Plot.
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    auto* tableGrid = new QGridLayout(tableFrame_);
    tableGrid->addWidget(new QLabel(tr("CTLE model file:")), 0, 0);
    tableGrid->addWidget(file_, 0, 1);
    tableGrid->addWidget(loadButton_, 0, 2);
    tableGrid->addWidget(new QLabel(tr("Peaking Index:")), 1, 0);
    tableGrid->addWidget(peaking_, 1, 1);
    tableGrid->addWidget(plotButton_, 2, 1);

    gbw_ = new LineEdit;
    auto* zpGrid = new QGridLayout(zeroPoleFrame_);
    zpGrid->addWidget(new QLabel(tr("GBW")), 0, 0);
    zpGrid->addWidget(gbw_, 0, 1);
    zpGrid->addWidget(new QLabel(tr("GHz")), 0, 2);
    zpGrid->addWidget(new QLabel(tr("min")), 1, 1);
    zpGrid->addWidget(new QLabel(tr("step")), 1, 2);
    zpGrid->addWidget(new QLabel(tr("max")), 1, 3);
    // The flag marks the rows shown in GHz. It has to match the flag for the same edits in
    // loadFromProject, or label and number would disagree.
    const std::tuple<QString, LineEdit**, bool> rows[] = {{tr("Zero-frequency"), zero_, true},
                                                          {tr("AC/DC gain range"), gain_, false},
                                                          {tr("AC BW"), bandwidth_, true}};
    // Rows 0 and 1 hold GBW and the min, step and max headings; the edits go into columns 1 to 3,
    // below those headings.
    int row = 2;
    for (const auto& [label, edits, ghz] : rows) {
        zpGrid->addWidget(new QLabel(label), row, 0);
        for (int i = 0; i < 3; ++i) {
            edits[i] = new LineEdit;
            zpGrid->addWidget(edits[i], row, 1 + i);
        }
        if (ghz) zpGrid->addWidget(new QLabel(tr("GHz")), row, 4);
        ++row;
    }

    connect(enable_, &QCheckBox::toggled, this, &CTLETab::ctleToggled);
    connect(loadButton_, &QPushButton::clicked, this, &CTLETab::loadCTLEFile);
    connect(plotButton_, &QPushButton::clicked, this, &CTLETab::showCTLEPlot);
    // The slot returns at once for an unmodified field, so the flag is raised here. Finishing the
    // edit then reads the file again even if its name is the same, which picks up a table changed
    // on disk.
    connect(file_, &QLineEdit::editingFinished, this, [this] {
        file_->setModified(true);
        ctleFileChanged();
    });
    connect(peaking_, &QLineEdit::editingFinished, this, [this] {
        peaking_->setModified(true);
        ctlePeakingChanged();
    });
    connect(zeroPoleRadio_, &QRadioButton::toggled, this, &CTLETab::zeroPoleToggled);
    connect(tableRadio_, &QRadioButton::toggled, this, &CTLETab::tabCTLEToggled);
    loadFromProject();
}

CTLETab::~CTLETab() = default;

// Gives the nine range edits in the order zero, gain, bandwidth, with min, step and max inside
// each group.
QList<LineEdit*> CTLETab::rangeEdits() const {
    QList<LineEdit*> edits;
    for (LineEdit* const* group : {zero_, gain_, bandwidth_})
        for (int i = 0; i < 3; ++i) edits << group[i];
    return edits;
}

QList<LineEdit*> CTLETab::valueEdits() const {
    return QList<LineEdit*>{file_, peaking_, gbw_} + rangeEdits();
}

// Text with a variable reference has no fixed value here, so callers use this to skip reading the
// file, checking the indices or plotting.
bool CTLETab::HasVariables(const QString& text) const {
    return !harlo::FindVariableReferences(text).empty();
}

// Fills the tab from the component's parameters. The mode comes first, then the file, then the
// peaking list, because the list can be checked only once the file has given the number of
// indices.
void CTLETab::loadFromProject() {
    const QString component = dialog_->componentName();
    const QString mode = Read(kMode, component);
    // Three widgets share the mode parameter. The radios hold a fixed mode text as their Value,
    // while the box's Value starts as the stored mode and is changed by ctleToggled.
    Bind(enable_, kMode, component, 2);
    enable_->setProperty("Value", mode);
    Bind(zeroPoleRadio_, kMode, component, 0);
    zeroPoleRadio_->setProperty("Value", kPoleZero);
    Bind(tableRadio_, kMode, component, 0);
    tableRadio_->setProperty("Value", kTable);
    if (mode == kPoleZero) {
        enable_->setChecked(true);
        zeroPoleRadio_->setChecked(true);
    } else if (mode == kTable) {
        enable_->setChecked(true);
        tableRadio_->setChecked(true);
    } else {
        // Any mode text other than the two models ends here, the empty one included, and leaves
        // both radios as they are.
        enable_->setChecked(false);
    }
    // A box that was already unchecked ran no toggle; the group follows the box either way.
    group_->setEnabled(enable_->isChecked());
    // Called directly because a radio that already has the right state emits no toggled signal.
    // With neither radio checked, both frames are disabled.
    zeroPoleToggled(zeroPoleRadio_->isChecked());
    tabCTLEToggled(tableRadio_->isChecked());

    Bind(file_, kFile, component, 1);
    file_->setText(Read(kFile, component));
    // setText clears the modified flag, and without it the slot below would return before reading
    // the table.
    file_->setModified(true);
    ctleFileChanged();
    Bind(peaking_, kPeaking, component, 1);
    peaking_->setText(Read(kPeaking, component));
    peaking_->setModified(true);
    ctlePeakingChanged();

    Bind(gbw_, kGbw, component, 1);
    gbw_->setText(Giga(Read(kGbw, component)));

    const std::tuple<int, LineEdit**, bool> ranges[] = {
        {kZero, zero_, true}, {kGain, gain_, false}, {kBandwidth, bandwidth_, true}};
    // A stored "[1e9 5e8 4e9]" loses its brackets, is split at the spaces and shows as 1, 0.5 and
    // 4. With fewer than three parts the remaining edits keep their text.
    for (const auto& [guiId, edits, ghz] : ranges) {
        QString value = Read(guiId, component);
        value.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        const QStringList parts = value.split(QLatin1Char(' '));
        for (int i = 0; i < 3 && i < parts.size(); ++i)
            edits[i]->setText(ghz ? Giga(parts[i]) : parts[i]);
        // The three edits of a range stand for one parameter, so each is given the whole group, in
        // the order in which the parts were read.
        const QVariantList friends{QVariant::fromValue<QObject*>(edits[0]),
                                   QVariant::fromValue<QObject*>(edits[1]),
                                   QVariant::fromValue<QObject*>(edits[2])};
        for (int i = 0; i < 3; ++i) {
            Bind(edits[i], guiId, component, 1);
            edits[i]->setProperty("FriendsList", friends);
            // This must stay the same single space that the value is split at above, or a written
            // range could not be read back into three fields.
            edits[i]->setProperty("ConcatenateWidgetValuesWith", QStringLiteral(" "));
        }
    }

    // Stands after the mode has been applied so that it overrides it: with analytical clocking and
    // the model kind "other" the box is unchecked whatever mode was stored. If it was checked,
    // ctleToggled runs and hands the disabled mode to WriteBack.
    if (config_->clockingMethod() == QLatin1String("analytical") &&
        config_->GetParamValue(kModelKind, component) == QLatin1String("other"))
        enable_->setChecked(false);
    // ctleFileChanged returns early for a name with variables, before it reaches the button, so
    // the button is set here for that case.
    if (IsEncryptedTable(file_->text()) || HasVariables(file_->text()))
        plotButton_->setEnabled(false);
}

// Derives the mode from the box and the radios. Unchecking the box leaves the radios alone, so
// checking it again brings back the model chosen before.
void CTLETab::ctleToggled(bool toggle) {
    group_->setEnabled(toggle);
    // If the box is checked while neither radio is, no branch applies and Value keeps the text it
    // had.
    if (!toggle)
        enable_->setProperty("Value", kDisabled);
    else if (zeroPoleRadio_->isChecked())
        enable_->setProperty("Value", kPoleZero);
    else if (tableRadio_->isChecked())
        enable_->setProperty("Value", kTable);
    WriteBack(enable_);
}

// Acts on the frame's child widgets, apart from the group's own state, which ctleToggled sets. An
// editor is therefore usable only when both its model and the box are on.
void CTLETab::zeroPoleToggled(bool on) {
    setChildWidgetsEnabled(zeroPoleFrame_, on);
}

void CTLETab::tabCTLEToggled(bool on) {
    setChildWidgetsEnabled(tableFrame_, on);
}

void CTLETab::loadCTLEFile() {
    FileDialog chooser(this, QString(), QString(), QString());
    const QString path = chooser.getOpenFileName(tr("CTLE model file"), file_->text(),
                                                 QStringLiteral("CTLE file(*.csv *.csve)"));
    // A cancelled chooser gives an empty path, and the field then keeps its file.
    if (!path.isEmpty()) {
        // Below the project's folder the model moves with the project, as its other files do.
        file_->setText(FileDialog::ProjectRelativePath(path));
        // The setText above cleared this flag, and ctleFileChanged does nothing without it.
        file_->setModified(true);
        ctleFileChanged();
    }
    file_->setFocus();
}

// Learns from the table's header how many peaking indices there are, then has the peaking list
// checked against that number. It runs on loading, on a finished edit and after the file chooser.
void CTLETab::ctleFileChanged() {
    if (!file_->isModified()) return;
    file_->setModified(false);
    // -1 means the count is unknown. It is set before any return, so a count from the previous
    // file cannot be used to judge the indices of the new one.
    peakingCount_ = -1;
    const QString text = file_->text();
    if (text.isEmpty() || HasVariables(text)) return;
    const QString path = config_->ResolveWorkDirPath(text, 1);
    if (IsEncryptedTable(path)) {
        // The header of an enciphered table is only readable after deciphering it; its first
        // bytes are cipher text, not the column count.
        int mode = harlo::kReadEncrypted;
        const QStringList lines = harlo::CtleTableLines(harlo::ReadTextFile(path, logger(), mode));
        // Without readable lines the count stays unknown and the peaking list is left unchecked.
        if (lines.isEmpty()) return;
        peakingCount_ = harlo::CtlePeakingCount(harlo::CtleHeaderFieldCount(lines));
        plotButton_->setEnabled(false);
    } else {
        int mode = harlo::kReadPlain;
        const QString content = harlo::ReadTextFile(path, logger(), mode);
        // An unreadable file is logged but does not end the method: the count stays -1, which
        // makes ctlePeakingChanged return early, and the typed path still goes to WriteBack.
        if (content.isEmpty()) {
            logger()->error()->Write(tr("CTLE File Error::Can not read file %1").arg(path));
        } else {
            const QStringList lines = harlo::CtleTableLines(content);
            // A header with no line below it has nothing to plot, so it is treated like an empty
            // file.
            if (lines.size() < 2) {
                plotButton_->setEnabled(false);
                logger()->fatal()->Write(tr("CTLE File Error::File '%1' is empty").arg(path));
            } else {
                peakingCount_ = harlo::CtlePeakingCount(harlo::CtleHeaderFieldCount(lines));
                plotButton_->setEnabled(true);
            }
        }
    }
    // The list itself was not edited, but the count may have changed, so the flag is raised to
    // force a new check.
    peaking_->setModified(true);
    ctlePeakingChanged();
    WriteBack(file_);
}

// Accepts a list only if it parses and its indices lie between 1 and peakingCount_. With a count
// of 4, index 4 passes and index 5 is refused.
void CTLETab::ctlePeakingChanged() {
    if (!peaking_->isModified()) return;
    peaking_->setModified(false);
    const QString kept = peaking_->text();
    // With a variable in the list or an unknown count there is nothing to check against, so the
    // text stays as typed and WriteBack is not reached.
    if (HasVariables(kept) || peakingCount_ == -1) return;
    // The field holds an empty list until the check has passed. A throw skips the line that
    // restores the text, so a refused list is written as "[]".
    peaking_->setText(QStringLiteral("[]"));
    try {
        // IndexList throws on text it cannot read, so syntax and range errors reach the user
        // through the same prompt.
        const IndexList list(kept);
        for (int index : list.indices())
            if (index < 1 || index > peakingCount_)
                throw std::invalid_argument(tr("Wrong index %1, should be in range [1:%2].")
                                                .arg(index)
                                                .arg(peakingCount_)
                                                .toStdString());
        peaking_->setText(kept);
    } catch (const std::exception& error) {
        harlo::CurrentPropertyDialogPrompts()->ShowCritical(this, tr("CTLE Peaking Index Error"),
                                                            QString::fromStdString(error.what()));
    }
    WriteBack(peaking_);
}

// ---------------------------------------------------------------- plots

QString CTLETab::PlottablePath() const {
    // An empty result means there is nothing to plot. showCTLEPlot and plotCTLE both ask here, so
    // keeping encrypted tables and names with variables out does not depend on the state of the
    // plot button.
    const QString text = file_->text();
    if (text.isEmpty() || IsEncryptedTable(text) || HasVariables(text)) return {};
    return config_->ResolveWorkDirPath(text, 1);
}

// Called once, when plotWindow_ is still null; the window is a child of the tab and is reused
// afterwards. The labels, the index list and both views are created here, so code that uses them
// must first know that the window exists.
void CTLETab::CreatePlotWindow() {
    plotWindow_ = new QDialog(this);
    plotWindow_->setWindowTitle(tr("CTLE Plot"));
    auto* layout = new QVBoxLayout(plotWindow_);
    fileLabel_ = new QLabel(plotWindow_);
    layout->addWidget(fileLabel_);

    auto* pointsRow = new QHBoxLayout;
    pointsLabel_ = new QLabel;
    QFont bold = pointsLabel_->font();
    bold.setWeight(75);
    pointsLabel_->setFont(bold);
    pointsRow->addWidget(new QLabel(tr("No. of frequency points: ")));
    pointsRow->addWidget(pointsLabel_, 1);
    layout->addLayout(pointsRow);

    auto* indexRow = new QHBoxLayout;
    indexList_ = new QListWidget;
    indexList_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Several indices can be selected together, and plotCTLE draws one curve for each in both
    // views.
    indexList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    indexList_->setMaximumSize(50, 100);
    auto* plot = new QPushButton(tr("Plot"));
    plot->setAutoDefault(false);
    indexRow->addWidget(new QLabel(tr("Choose CTLE indices to plot: ")));
    indexRow->addWidget(indexList_);
    indexRow->addWidget(plot);
    indexRow->addStretch();
    layout->addLayout(indexRow);

    amplitudeView_ = new Plot;
    phaseView_ = new Plot;
    layout->addWidget(amplitudeView_, 1);
    layout->addWidget(phaseView_, 1);
    connect(plot, &QPushButton::clicked, this, &CTLETab::plotCTLE);
}

void CTLETab::showCTLEPlot() {
    const QString path = PlottablePath();
    if (path.isEmpty()) return;
    if (!QFileInfo::exists(path)) {
        logger()->error()->Write(tr("CTLE File Error::Can not read file %1").arg(file_->text()));
        return;
    }
    if (!plotWindow_) CreatePlotWindow();
    plotWindow_->setMinimumSize(800, 800);
    plotWindow_->show();
    plotWindow_->raise();
    plotWindow_->activateWindow();
    fileLabel_->setText(tr("CTLE File: ") + path);
    {
        const QSignalBlocker blocker(indexList_);
        indexList_->clear();
        // Row c - 1 holds index c. With an unknown count the loop adds no row, and the charts come
        // up without curves.
        for (int c = 1; c <= peakingCount_; ++c) indexList_->addItem(QString::number(c));
        // The window opens on curves: the receiver's peaking indices, else the first one.
        std::vector<int> chosen;
        if (!HasVariables(peaking_->text())) {
            try {
                chosen = IndexList(peaking_->text()).indices();
            } catch (const std::invalid_argument&) {
                // An unreadable list picks nothing; the first index is shown.
            }
        }
        bool any = false;
        for (int c : chosen) {
            // QListWidget::item gives null past the last row, so an index the table does not have
            // is passed over.
            QListWidgetItem* item = c >= 1 ? indexList_->item(c - 1) : nullptr;
            if (!item) continue;
            item->setSelected(true);
            any = true;
        }
        if (!any && indexList_->count() > 0) indexList_->item(0)->setSelected(true);
    }
    plotCTLE();
}

// Draws the selected indices into two new charts, amplitude and phase, and puts them in place of
// the shown ones. Since the series are new too, a curve hidden through the legend is visible again
// after the next plot.
void CTLETab::plotCTLE() {
    if (!plotWindow_) return;
    const QString path = PlottablePath();
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QStringList lines = harlo::CtleTableLines(QString::fromUtf8(file.readAll()));
    file.close();

    // The charts have no parent until they are handed to their views at the end, so the early
    // returns stand above this line; a return below it would leak them.
    QChart* charts[2] = {new QChart, new QChart};
    QValueAxis* valueAxes[2] = {};
    QLogValueAxis* frequencyAxes[2] = {};
    const QString valueTitles[2] = {tr("Amplitude (dB)"), tr("Phase (degrees)")};
    for (int k = 0; k < 2; ++k) {
        QFont font = charts[k]->titleFont();
        font.setWeight(75);
        charts[k]->setTitleFont(font);
        charts[k]->setAcceptHoverEvents(true);
        frequencyAxes[k] = new QLogValueAxis;
        frequencyAxes[k]->setBase(10);
        frequencyAxes[k]->setTitleText(tr("Frequency (Hz)"));
        frequencyAxes[k]->setLabelFormat(QStringLiteral("%4.2e"));
        frequencyAxes[k]->setGridLineVisible(false);
        frequencyAxes[k]->setMinorGridLineVisible(false);
        valueAxes[k] = new QValueAxis;
        valueAxes[k]->setTitleText(valueTitles[k]);
        valueAxes[k]->setLabelFormat(QStringLiteral("%i"));
        valueAxes[k]->setGridLineVisible(false);
        charts[k]->addAxis(frequencyAxes[k], Qt::AlignBottom);
        charts[k]->addAxis(valueAxes[k], Qt::AlignLeft);
    }

    // The axes span every plotted curve, so no index is clipped by another's range.
    double firstF = 1, lastF = 1, minAmp = 0, maxAmp = 0, minPhase = 0, maxPhase = 0;
    // The first curve sets the ranges outright and later ones widen them. Merging the first with
    // the starting zeros would stretch the axes: amplitudes from 3 to 9 would be drawn on 0 to 9.
    bool first = true;
    QList<QLineSeries*> series[2];
    if (lines.size() >= 2) {
        // Two lines are not counted as points: a table of 102 lines shows 100.
        pointsLabel_->setText(QString::number(lines.size() - 2));
        for (const QListWidgetItem* item : indexList_->selectedItems()) {
            const int c = item->text().toInt();
            const harlo::CtleResponse response = harlo::CtleResponseOf(lines, c);
            if (response.frequency.isEmpty()) continue;
            const QVector<double>* values[2] = {&response.amplitude, &response.phase};
            double* lows[2] = {&minAmp, &minPhase};
            double* highs[2] = {&maxAmp, &maxPhase};
            Plot* views[2] = {amplitudeView_, phaseView_};
            for (int k = 0; k < 2; ++k) {
                // DecimateCurve fills these with the ends of the curve it returns, and they feed
                // the shared ranges below.
                double f0 = 0, f1 = 0, low = 0, high = 0;
                auto* line = new QLineSeries;
                line->append(
                    harlo::DecimateCurve(response.frequency, *values[k], 1000, f0, f1, low, high));
                line->setName(tr("index %1").arg(item->text()));
                connect(line, &QLineSeries::hovered, views[k], &Plot::showTooltip);
                series[k] << line;
                if (first) {
                    firstF = f0, lastF = f1, *lows[k] = low, *highs[k] = high;
                } else {
                    firstF = std::min(firstF, f0), lastF = std::max(lastF, f1);
                    *lows[k] = std::min(*lows[k], low), *highs[k] = std::max(*highs[k], high);
                }
            }
            // Cleared after both passes, because the amplitude and the phase range each need their
            // first assignment. Clearing it inside the loop would merge the first phase curve with
            // 0.
            first = false;
        }
    }
    // Both charts share one frequency span. If no curve was drawn the ends are still 1, since a
    // logarithmic axis has no place for 0.
    frequencyAxes[0]->setRange(firstF, lastF);
    frequencyAxes[1]->setRange(firstF, lastF);
    // A flat curve gives an empty range, which would hide the axis and the curve with it.
    if (minAmp == maxAmp) minAmp -= 1, maxAmp += 1;
    if (minPhase == maxPhase) minPhase -= 1, maxPhase += 1;
    valueAxes[0]->setRange(minAmp, maxAmp);
    valueAxes[1]->setRange(minPhase, maxPhase);

    Plot* views[2] = {amplitudeView_, phaseView_};
    for (int k = 0; k < 2; ++k) {
        for (QLineSeries* line : series[k]) {
            // A series must belong to the chart before an axis can be attached to it, and the
            // legend has markers only for series already added, so the marker loop follows this
            // one.
            charts[k]->addSeries(line);
            line->attachAxis(frequencyAxes[k]);
            line->attachAxis(valueAxes[k]);
        }
        for (QLegendMarker* marker : charts[k]->legend()->markers()) {
            // Disconnecting first keeps the slot connected once. With two connections a click
            // would hide the curve and show it again at once.
            disconnect(marker, &QLegendMarker::clicked, this, &CTLETab::handleMarkerClicked);
            connect(marker, &QLegendMarker::clicked, this, &CTLETab::handleMarkerClicked);
        }
        charts[k]->setTitle(tr("Frequency Response (click on legend)"));
        charts[k]->legend()->setVisible(true);
        charts[k]->legend()->setAlignment(Qt::AlignBottom);
        views[k]->replaceChart(charts[k]);
        views[k]->setRenderHint(QPainter::Antialiasing, true);
    }
}

// Toggles the curve whose legend entry was clicked. The entry is found through sender(), so a
// direct call, which has no sender, does nothing.
void CTLETab::handleMarkerClicked() {
    auto* marker = qobject_cast<QLegendMarker*>(sender());
    if (!marker) return;
    if (marker->type() != QLegendMarker::LegendMarkerTypeXY) {
        logger()->error()->Write(QStringLiteral("Unknown marker type\n"));
        return;
    }
    QAbstractSeries* line = marker->series();
    line->setVisible(!line->isVisible());
    // Hiding a series hides its marker as well; without this line there would be nothing left to
    // click to bring the curve back.
    marker->setVisible(true);
    // The entry of a hidden curve is drawn at half opacity. Label brush, brush and pen are fetched
    // as copies, so each has to be set back on the marker after its colour is changed.
    const qreal alpha = line->isVisible() ? 1.0 : 0.5;
    QBrush labelBrush = marker->labelBrush();
    QColor color = labelBrush.color();
    color.setAlphaF(alpha);
    labelBrush.setColor(color);
    marker->setLabelBrush(labelBrush);
    QBrush brush = marker->brush();
    color = brush.color();
    color.setAlphaF(alpha);
    brush.setColor(color);
    marker->setBrush(brush);
    QPen pen = marker->pen();
    color = pen.color();
    color.setAlphaF(alpha);
    pen.setColor(color);
    marker->setPen(pen);
}
