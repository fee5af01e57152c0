#pragma once

#include <QtCharts/QChartView>

class QGraphicsSimpleTextItem;
namespace QtCharts {
class QLineSeries;
}

// A chart view with rubber-band and keyboard zoom and a hover read-out of the plotted series.
class Plot : public QtCharts::QChartView {
    Q_OBJECT
public:
    explicit Plot(QWidget* parent = nullptr);
    ~Plot() override;

    // The read-out for a hovered point of the series; throws std::logic_error without a series.
    void showTooltipFor(QtCharts::QLineSeries* series, const QPointF& point, bool state);
    QGraphicsSimpleTextItem* hoverLabel() const { return label_; }
    // Puts a new chart in and deletes the old one (with the hover label it owned).
    void replaceChart(QtCharts::QChart* chart);

public slots:
    void showTooltip(const QPointF& point, bool state);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QGraphicsSimpleTextItem* label_ = nullptr;
};

// Draws the probability distribution of a Gaussian (sigma), uniform (U), bi-modal (B) and
// duty-cycle (D) part into the view; sigma 0 leaves an emptied chart.
void plotProbabilityDistribution(double sigma, double uniform, double bimodal, double dcd,
                                 Plot* view, const QString& xTitle, const QString& title);
