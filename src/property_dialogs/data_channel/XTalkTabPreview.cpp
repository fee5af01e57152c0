// The preview of the victim's step response: which files it offers and the plotted waveform.
#include "framework/Configuration.h"
#include "framework/SplitVariablesTable.h"
#include "framework/StepResponceFile.h"
#include "property_dialogs/Plot.h"
#include "property_dialogs/data_channel/XTalkTab.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <memory>

using namespace QtCharts;

namespace {

// Reading and plotting a large response takes a moment; the events before and after keep the
// window painted.
class WaitCursor {
public:
    // Pending events are handled before the cursor changes, so other slots may run at this point.
    WaitCursor() {
        QApplication::processEvents();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Override cursors form a stack, so the nested use in loadStepResponseFile and
    // plotTransientResponse unwinds correctly as long as each object restores exactly once.
    ~WaitCursor() {
        QApplication::restoreOverrideCursor();
        QApplication::processEvents();
    }
    // A copy would restore the cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Point count requested from DecimatedCurve, which keeps drawing cheap for long responses.
constexpr int kPreviewPoints = 100;

}  // namespace

// Lists the preview files for a File cell and loads the first. "%resp%" with three splits offers
// up to three files; a plain path offers at most one.
void XTalkTab::plotStepResponse(const QString& text) {
    {
        // Filling the combo changes its index; with its signals held back, the file is loaded
        // once, by the explicit call below.
        const QSignalBlocker blocker(fileCombo_);
        fileCombo_->clear();
        if (text.size() > 1 && text.startsWith(QLatin1Char('%')) &&
            text.endsWith(QLatin1Char('%'))) {
            // A split variable: the file of every split.
            const QString name = QString(text).remove(QLatin1Char('%'));
            if (const harlo::SplitVariablesTable* splits = configuration_->splitVariablesTable())
                for (int split = 1; split <= splits->SplitCount(); ++split)
                    addPlotFile(splits->Get(name, split));
        } else {
            addPlotFile(text);
        }
        fileCombo_->setCurrentIndex(0);
        // Runs for an empty list too: the empty path then clears the waveform names and the chart.
        loadStepResponseFile(fileCombo_->currentText());
    }
}

// Adds a file if its suffix is exactly "tr0" or "csv", in lower case. Splits that resolve to the
// same path share one entry.
void XTalkTab::addPlotFile(const QString& path) {
    const QString resolved =
        QDir::toNativeSeparators(configuration_->ResolveWorkDirPath(path, 1));
    const int dot = resolved.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : resolved.mid(dot + 1);
    if (suffix != QLatin1String("tr0") && suffix != QLatin1String("csv")) return;
    if (fileCombo_->findText(resolved, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
    fileCombo_->addItem(resolved);
}

void XTalkTab::loadStepResponseFile(const QString& path) {
    WaitCursor cursor;
    {
        const QSignalBlocker blocker(wavesCombo_);
        // Cleared silently, so that no plot is attempted while the previous file is still loaded.
        wavesCombo_->clear();
    }
    preview_->SetFile(path);
    // With no waveform selected the index is -1, so this call just empties the old chart.
    plotTransientResponse();
    // Adding the first name selects it, and its index change plots it.
    if (!path.isEmpty() && !preview_->IsInvalid()) wavesCombo_->addItems(preview_->SignalNames());
}

void XTalkTab::plotTransientResponse() {
    WaitCursor cursor;
    QChart* shown = plot_->chart();
    // removeAxis hands the axis back to the caller, hence the delete; removeAllSeries deletes the
    // series itself.
    if (shown && !shown->axes().isEmpty()) {
        for (QAbstractAxis* axis : shown->axes()) {
            shown->removeAxis(axis);
            delete axis;
        }
        shown->removeAllSeries();
    }
    // Column 0 is time; a waveform that is not there leaves the emptied chart.
    const int column = wavesCombo_->currentIndex() + 1;
    // Index 0 is column 1, so a file with three columns allows indexes 0 and 1. Index -1 gives
    // column 0 and returns.
    if (column < 1 || column > preview_->ColumnCount() - 1) return;

    auto chart = std::make_unique<QChart>();
    chart->setTitle(QStringLiteral("Transient Response Plot"));
    QFont font = chart->titleFont();
    font.setWeight(75);
    chart->setTitleFont(font);
    chart->legend()->hide();
    chart->setAcceptHoverEvents(true);

    double firstX = 0.0;
    double lastX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    auto* series = new QLineSeries;
    // DecimatedCurve also fills in the four limits, so it has to run before the axis ranges are
    // set.
    series->replace(
        preview_->DecimatedCurve(column, kPreviewPoints, &firstX, &lastX, &minY, &maxY).toVector());
    series->setPen(QPen(Qt::red, 2));
    chart->addSeries(series);

    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("Time (seconds)"));
    x->setLabelFormat(QStringLiteral("%4.2e"));
    x->setGridLineVisible(true);
    x->setRange(firstX, lastX);
    chart->addAxis(x, Qt::AlignBottom);
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%4.2e"));
    y->setGridLineVisible(true);
    y->setRange(minY, maxY);
    chart->addAxis(y, Qt::AlignLeft);
    // A series can be attached only to axes its chart already holds, so addSeries and both addAxis
    // calls come first.
    series->attachAxis(x);
    series->attachAxis(y);

    Plot* view = plot_;
    plot_->replaceChart(chart.release());
    // With `view` as context, the connection ends when either the view or the series is destroyed,
    // so the captured pointers stay valid.
    connect(series, &QLineSeries::hovered, view, [view, series](const QPointF& point, bool state) {
        view->showTooltipFor(series, point, state);
    });
}

// The file is already held by preview_, so switching waveforms just plots again.
void XTalkTab::onWavesIndexChanged() {
    plotTransientResponse();
}

void XTalkTab::onTr0FileIndexChanged(const QString& filename) {
    loadStepResponseFile(filename);
}
