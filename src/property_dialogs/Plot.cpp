/*
 * Shows a chart that can be zoomed and scrolled from the keyboard and reads out the values under
 * the mouse. plotProbabilityDistribution clears the view, samples the distribution, builds a chart
 * with two axes and one line series, and links the series' hovered signal to showTooltipFor. That
 * method creates a text label as a child of the chart on first use and keeps it in label_. Because
 * the chart owns the label, charts have to be exchanged through replaceChart, which forgets the
 * label before deleting the old chart; a bare setChart would leave label_ tied to the previous
 * chart.
 */
#include "property_dialogs/Plot.h"

#include "property_dialogs/ProbabilityDistribution.h"

#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QLocale>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace QtCharts;

Plot::Plot(QWidget* parent) : QChartView(parent) {
    setRubberBand(QChartView::RectangleRubberBand);
    setMouseTracking(true);
}

Plot::~Plot() = default;

void Plot::replaceChart(QChart* chart) {
    QChart* old = this->chart();
    setChart(chart);
    // setChart leaves the old chart to the caller, so it is deleted here. Passing the current
    // chart again keeps both it and its label.
    if (old != chart) {
        label_ = nullptr;  // a child item of the old chart
        delete old;
    }
}

void Plot::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Plus:
            chart()->zoomIn();
            return;
        case Qt::Key_Minus:
            chart()->zoomOut();
            return;
        case Qt::Key_Z:
            if (event->modifiers() == Qt::ControlModifier) chart()->zoomReset();
            return;
        case Qt::Key_Left:
            chart()->scroll(-10, 0);
            return;
        case Qt::Key_Right:
            chart()->scroll(10, 0);
            return;
        case Qt::Key_Up:
            chart()->scroll(0, 10);
            return;
        case Qt::Key_Down:
            chart()->scroll(0, -10);
            return;
        default:
            QChartView::keyPressEvent(event);
    }
}

void Plot::showTooltip(const QPointF& point, bool state) {
    // Outside a signal delivery sender() is null; that is accepted for hiding the label but throws
    // when one is to be shown.
    showTooltipFor(qobject_cast<QLineSeries*>(sender()), point, state);
}

void Plot::showTooltipFor(QLineSeries* series, const QPointF& point, bool state) {
    if (!label_ && chart()) label_ = new QGraphicsSimpleTextItem(chart());
    if (!label_) return;
    if (!state) {
        label_->hide();
        return;
    }
    if (!series) throw std::logic_error("Plot::showTooltip::can't return nullpter.");
    const QVector<QPointF> points = series->pointsVector();
    auto found = std::find_if(points.begin(), points.end(),
                              [&point](const QPointF& p) { return p.x() >= point.x(); });
    const auto number = [](double v) {
        return QString::number(v, 'g', QLocale::FloatingPointShortest);
    };
    QString text;
    if (found == points.end()) {
        text = QStringLiteral("X: %1 \nY: %2 ").arg(number(point.x()), number(point.y()));
    } else if (found == points.begin()) {
        // Nothing to interpolate from before the first point: its own value.
        text = QStringLiteral("X: %1 \nY: %2\n").arg(number(point.x()), number(found->y()));
    } else {
        const QPointF p0 = *(found - 1);
        const QPointF p1 = *found;
        // found is the first point at or beyond the hovered x, so p0.x < x <= p1.x and the divisor
        // is above zero. Between (1, 10) and (3, 20), x = 2 gives 10 + 1 * 10 / 2 = 15.
        const double y = p0.y() + (point.x() - p0.x()) * (p1.y() - p0.y()) / (p1.x() - p0.x());
        text = QStringLiteral("X: %1 \nY: %2\n").arg(number(point.x()), number(y));
    }
    label_->setText(text);
    label_->setPos(chart()->mapToPosition(point, series));
    label_->setZValue(11);
    label_->show();
}

void plotProbabilityDistribution(double sigma, double uniform, double bimodal, double dcd,
                                 Plot* view, const QString& xTitle, const QString& title) {
    QChart* chart = view->chart();
    if (chart && !chart->axes().isEmpty()) {
        for (QAbstractAxis* axis : chart->axes()) {
            chart->removeAxis(axis);
            delete axis;
        }
        chart->removeAllSeries();
    }
    const DistributionSamples samples = SampleProbabilityDistribution(sigma, uniform, bimodal, dcd);
    // The old axes and series are already gone here, so values without samples leave an empty
    // chart instead of the previous curve.
    if (samples.points.isEmpty()) return;

    // The clearing above leaves no axes, so a redraw also takes this branch and starts from a new
    // chart.
    if (!chart || chart->axes().isEmpty()) {
        chart = new QChart();
        view->replaceChart(chart);
    }
    chart->setTitle(title);
    QFont font = chart->titleFont();
    font.setWeight(75);
    chart->setTitleFont(font);
    chart->legend()->hide();
    chart->setAcceptHoverEvents(true);

    auto* xAxis = new QValueAxis();
    const double w = -samples.points.first().x();
    xAxis->setRange(-w, w);
    xAxis->setTitleText(xTitle);
    xAxis->setGridLineVisible(false);
    chart->addAxis(xAxis, Qt::AlignBottom);

    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const QPointF& p : samples.points) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    QAbstractAxis* yAxis = nullptr;
    if (samples.linearAxis) {
        auto* linear = new QValueAxis();
        linear->setRange(1e-20, 1);
        if (std::isfinite(low) && std::isfinite(high)) linear->setRange(low, high);
        yAxis = linear;
    } else {
        auto* logAxis = new QLogValueAxis();
        logAxis->setBase(10);
        logAxis->setLabelFormat(QStringLiteral("%4.2g"));
        logAxis->setRange(1e-20, 1);
        if (std::isfinite(low) && std::isfinite(high)) logAxis->setRange(low, high);
        yAxis = logAxis;
    }
    yAxis->setTitleText(QStringLiteral("Probability Distribution"));
    yAxis->setGridLineVisible(false);
    chart->addAxis(yAxis, Qt::AlignLeft);

    auto* series = new QLineSeries();
    series->replace(samples.points);
    series->setPen(QPen(Qt::red, 2));
    chart->addSeries(series);
    // A series can be attached only to axes of the chart it belongs to, so addAxis and addSeries
    // have to come first.
    series->attachAxis(xAxis);
    series->attachAxis(yAxis);
    // With the view as context, the connection ends when either the series or the view is
    // destroyed, so the captured pointers are not used afterwards.
    QObject::connect(series, &QLineSeries::hovered, view,
                     [view, series](const QPointF& point, bool state) {
                         view->showTooltipFor(series, point, state);
                     });
}
