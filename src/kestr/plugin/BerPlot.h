#pragma once

#include "framework/LoggableObject.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QPainter;
class QVBoxLayout;
class QWidget;

namespace kestr {

class KestrQwtPlots;
class KestrUpDnQwtPlotItem;
class KestrBerGradientQwtPlotItem;

// Colour of a log10 BER on the fixed [-20, 0] scale of the BER colour map.
QColor BerColourAt(double log10Ber);

// The result plot of one result and load: the BER colour map with its contour line under the
// PDA and OS/US eye reference-voltage curves. Qwt stays inside the plot's own source file.
class KestrPlots : public QObject, public harlo::LoggableObject {
public:
    explicit KestrPlots(std::shared_ptr<harlo::Logger> logger, QObject* parent = nullptr);
    ~KestrPlots() override;

    // Loads the plot files of the result name in the folder for a zero-based load; true when
    // at least one of the three items loaded. The previous plot goes.
    bool PopulateData(const QString& folder, const QString& name, const QStringList& berLevels,
                      double xScale, int loadIndex);
    // Builds the plot inside the container, or re-shows every item of the existing plot.
    bool CreatePlotWidget(QWidget* container);
    // Hides every item; with drop also releases the plot and forgets the items.
    virtual void ClearPlots(bool drop);
    void RenderTo(QPainter* painter, int width, int height) const;
    // The plot drawn into an image of that size (GUI thread); null without a plot.
    QImage RenderToImage(const QSize& size) const;

    QWidget* plotWidget() const;
    bool hasPdaItem() const { return pda_ != nullptr; }
    bool hasOsUsItem() const { return osUs_ != nullptr; }
    bool hasBerItem() const { return ber_ != nullptr; }
    // Titles of the legend entries, in legend order; empty without a plot.
    QStringList LegendTitles() const;
    // Checks or unchecks a legend entry as a click would; false when no entry has that title.
    bool ClickLegend(const QString& title, bool on);
    // Bottom and left axis ranges of the plot as x0, x1, y0, y1.
    QVector<double> AxisRanges() const;

private:
    void ReleasePlot();

    KestrUpDnQwtPlotItem* pda_ = nullptr;
    KestrUpDnQwtPlotItem* osUs_ = nullptr;
    KestrBerGradientQwtPlotItem* ber_ = nullptr;
    // The container's layout owns the plot; these only watch, so neither is deleted twice.
    QPointer<KestrQwtPlots> plot_;
    QPointer<QVBoxLayout> layout_;
};

}  // namespace kestr
