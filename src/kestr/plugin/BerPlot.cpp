// The result plot and its items. The only source file that includes Qwt.
#include "kestr/plugin/BerPlot.h"

#include "kestr/BerPlotData.h"

#include <qwt_color_map.h>
#include <qwt_interval.h>
#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_renderer.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_plot_zoomer.h>
#include <qwt_raster_data.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace harlo {

// Declared ahead because items point at their plot while the plot's list points at its items.
class HarloQwtPlot;

// A plot item of the system's plots: attaches its Qwt items when populated.
class HarloQwtPlotItem : public QObject, public LoggableObject {
public:
    explicit HarloQwtPlotItem(QObject* parent) : QObject(parent) {}
    // Attaches to plot_, so AddItem() has to come first. A false result makes the plot log a
    // warning and go on with the next item.
    virtual bool Populate() = 0;
    // The four bounds are read by KestrQwtPlots::Init() before Populate(), so they must be valid
    // as soon as the item is constructed.
    virtual double MaxX() const = 0;
    virtual double MaxY() const = 0;
    virtual double MinX() const = 0;
    virtual double MinY() const = 0;
    virtual QString Name() const = 0;
    void setPlot(HarloQwtPlot* plot) { plot_ = plot; }

protected:
    HarloQwtPlot* plot_ = nullptr;
};

// A Qwt plot over a list of items it does not own. Attached Qwt items are never deleted by the
// plot: each belongs to its item, which detaches it when it goes.
class HarloQwtPlot : public QwtPlot, public LoggableObject {
public:
    // By default QwtPlot deletes the items attached to it. Here those are members of other objects
    // or QObject children, so they would be freed twice.
    HarloQwtPlot() { setAutoDelete(false); }
    // Null is skipped, so a caller can pass the pointer of an item that did not load without
    // checking it.
    void AddItem(HarloQwtPlotItem* item) {
        if (!item) return;
        items_.append(item);
        item->setPlot(this);
    }
    // True when at least one item attached itself; an empty list gives false. An item destroyed
    // since AddItem() reads as null and ends the loop, so the items behind it are not attached.
    bool Populate() {
        bool populated = false;
        for (HarloQwtPlotItem* item : items_) {
            if (!item) {
                logger_->error()->Write(QStringLiteral("HarloQwtPlot::Populate() nullptr item.\n"));
                break;
            }
            if (item->Populate())
                populated = true;
            else
                logger_->warning()->Write(
                    QStringLiteral("HarloQwtPlot::Populate() item %1 Populate() failed.\n")
                        .arg(item->Name()));
        }
        return populated;
    }

protected:
    // Guarded pointers, as the items have another owner and may be destroyed while they are still
    // listed.
    QList<QPointer<HarloQwtPlotItem>> items_;
};

}  // namespace harlo

namespace kestr {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Stops are fractions of the interval the map is used with, from white at its low end to black at
// its high end. The same value therefore gets another colour when the interval changes.
class ColorMap : public QwtLinearColorMap {
public:
    ColorMap() : QwtLinearColorMap(Qt::white, Qt::black, QwtColorMap::RGB) {
        addColorStop(0.2, Qt::blue);
        addColorStop(0.3, Qt::green);
        addColorStop(0.4, Qt::yellow);
        addColorStop(0.7, Qt::red);
    }
};

class MyZoomer : public QwtPlotZoomer {
public:
    // The true argument replots first, so axis scales set just before take effect and become the
    // zoom base.
    explicit MyZoomer(QWidget* canvas) : QwtPlotZoomer(canvas, true) {}

protected:
    // The nearly opaque white behind the coordinates keeps them readable over the colour map.
    QwtText trackerTextF(const QPointF& position) const override {
        QwtText text = QwtPlotZoomer::trackerTextF(position);
        text.setBackgroundBrush(QBrush(QColor(255, 255, 255, 200)));
        return text;
    }
};

// Samples the shared matrix for the spectrogram; the matrix is const, so tiles rendered on the
// thread pool only read it.
class BerGradientPlotDataWrapper : public QwtRasterData {
public:
    // The intervals are read once here, so the matrix must be loaded beforehand. They also serve
    // as the BER item's axis bounds and as the range of the colour bar.
    explicit BerGradientPlotDataWrapper(std::shared_ptr<const BerGradientPlotData> data)
        : data_(std::move(data)) {
        setInterval(Qt::XAxis, QwtInterval(data_->XMin(), data_->XMax()));
        setInterval(Qt::YAxis, QwtInterval(data_->YMin(), data_->YMax()));
        setInterval(Qt::ZAxis, QwtInterval(data_->ZMin(), data_->ZMax()));
    }
    double value(double x, double y) const override { return data_->Value(x, y); }

private:
    std::shared_ptr<const BerGradientPlotData> data_;
};

}  // namespace

// Upper and lower curve of one eye; on the legend as one entry that draws nothing.
class KestrUpDnQwtPlotItem : public harlo::HarloQwtPlotItem, public QwtPlotItem {
public:
    // Turns the rows into curve samples once; later changes to the data do not reach the curves.
    KestrUpDnQwtPlotItem(const QString& title, std::shared_ptr<UpDnPlotData> data, double xScale,
                         QObject* parent)
        : harlo::HarloQwtPlotItem(parent),
          QwtPlotItem(QwtText(title)),
          title_(title),
          up_(QwtText(title)),
          dn_(QwtText(title)),
          data_(std::move(data)),
          xScale_(xScale) {
        QVector<QPointF> up;
        QVector<QPointF> dn;
        // A scale of 0 (a file whose abscissa ends at 0) leaves the abscissa as read.
        const bool scaled = xScale_ != 0 && std::isfinite(xScale_);
        for (const UpDnPlotData::Row& row : data_->rows()) {
            // With xScale 100, abscissas 0, 100 and 200 become -1, 0 and 1, which centres the eye
            // on 0.
            const double x = scaled ? row.x / xScale_ - 1 : row.x;
            up.append({x, row.up});
            dn.append({x, row.dn});
        }
        up_.setSamples(up);
        dn_.setSamples(dn);
        // The curves stay off the legend and this item takes their place there, so one check box
        // switches both.
        up_.setItemAttribute(QwtPlotItem::Legend, false);
        dn_.setItemAttribute(QwtPlotItem::Legend, false);
        setItemAttribute(QwtPlotItem::Legend, true);
    }
    // Takes the curves and the legend entry off the plot while this object is still whole, so the
    // plot keeps no pointer into it.
    ~KestrUpDnQwtPlotItem() override {
        up_.detach();
        dn_.detach();
        detach();
    }

    void SetPen(const QColor& colour, qreal width, Qt::PenStyle style) {
        up_.setPen(colour, width, style);
        dn_.setPen(colour, width, style);
    }
    // Reached from the legend through showItem(). It passes the state to the curves and leaves
    // this item's own flag alone, as the item draws nothing.
    void setVisible(bool on) override {
        up_.setVisible(on);
        dn_.setVisible(on);
    }
    void draw(QPainter*, const QwtScaleMap&, const QwtScaleMap&, const QRectF&) const override {}

    // Attaching the item itself, besides its curves, is what gives the pair its legend entry.
    bool Populate() override {
        up_.setRenderHint(QwtPlotItem::RenderAntialiased, true);
        up_.setLegendAttribute(QwtPlotCurve::LegendShowLine, true);
        up_.setYAxis(QwtPlot::yLeft);
        up_.attach(plot_);
        dn_.setRenderHint(QwtPlotItem::RenderAntialiased, true);
        dn_.setYAxis(QwtPlot::yLeft);
        dn_.attach(plot_);
        attach(plot_);
        return true;
    }
    // The upper curve is enough for the x range, since both curves are built with the same
    // abscissas; the y range needs both.
    double MaxX() const override { return up_.boundingRect().right(); }
    double MinX() const override { return up_.boundingRect().left(); }
    double MaxY() const override { return std::max(up_.maxYValue(), dn_.maxYValue()); }
    double MinY() const override { return std::min(up_.minYValue(), dn_.minYValue()); }
    QString Name() const override { return title_; }

private:
    QString title_;
    QwtPlotCurve up_;
    QwtPlotCurve dn_;
    std::shared_ptr<UpDnPlotData> data_;
    double xScale_;
};

// Legend entry that switches one display of the BER item; draws nothing itself.
class BerItemHideDelegate : public QObject, public QwtPlotItem {
public:
    // The item is also the QObject parent, so it outlives this entry and item_ stays valid.
    BerItemHideDelegate(const QString& title, KestrBerGradientQwtPlotItem* item, bool contour);
    ~BerItemHideDelegate() override { detach(); }
    void setVisible(bool on) override;
    void draw(QPainter*, const QwtScaleMap&, const QwtScaleMap&, const QRectF&) const override {}

private:
    KestrBerGradientQwtPlotItem* item_;
    bool contour_;
};

// Colour map of log10 BER with its contour line.
class KestrBerGradientQwtPlotItem : public harlo::HarloQwtPlotItem {
public:
    // The delegates receive this object while it is still being built, which works because their
    // constructor just stores the pointer.
    KestrBerGradientQwtPlotItem(const QString& title,
                                std::shared_ptr<const BerGradientPlotData> data, QObject* parent)
        : harlo::HarloQwtPlotItem(parent),
          title_(title),
          raster_(new BerGradientPlotDataWrapper(std::move(data))),
          spectrogram_(QStringLiteral("missing title for spectrogram")),
          gradientDelegate_(new BerItemHideDelegate(QStringLiteral("BER Gradient "), this, false)),
          contourDelegate_(new BerItemHideDelegate(QStringLiteral("BER Contour "), this, true)) {
        // In Qwt a count of 0 means the ideal thread count of the system, so value() is called
        // from several threads.
        spectrogram_.setRenderThreadCount(0);
        // The two delegates stand in for the spectrogram on the legend, one per display mode.
        spectrogram_.setItemAttribute(QwtPlotItem::Legend, false);
        spectrogram_.setData(raster_);  // the spectrogram owns the adapter
    }
    // The delegates need no call here: they detach themselves when QObject deletes its children.
    ~KestrBerGradientQwtPlotItem() override { spectrogram_.detach(); }

    bool Populate() override {
        QwtPlot* plot = plot_;
        // The spectrogram and the colour bar each take ownership of their map, so they need
        // separate instances.
        spectrogram_.setColorMap(new ColorMap);
        spectrogram_.attach(plot);
        gradientDelegate_->attach(plot);
        contourDelegate_->attach(plot);
        const QwtInterval z = raster_->interval(Qt::ZAxis);
        QwtScaleWidget* bar = plot->axisWidget(QwtPlot::yRight);
        bar->setColorBarEnabled(true);
        bar->setColorMap(z, new ColorMap);
        // The right axis serves as the scale of the colour bar and shows the value range of the
        // matrix, not a position on the plot.
        plot->setAxisScale(QwtPlot::yRight, z.minValue(), z.maxValue());
        plot->enableAxis(QwtPlot::yRight);
        plot->plotLayout()->setAlignCanvasToScales(true);
        return true;
    }
    double MaxX() const override { return raster_->interval(Qt::XAxis).maxValue(); }
    double MaxY() const override { return raster_->interval(Qt::YAxis).maxValue(); }
    double MinX() const override { return raster_->interval(Qt::XAxis).minValue(); }
    double MinY() const override { return raster_->interval(Qt::YAxis).minValue(); }
    QString Name() const override { return title_; }

    // Levels are compared with the matrix values, so they use the same scale. The legend names the
    // first one: -12 gives "BER -12 Contour ". An empty list leaves the title as it was.
    void SetContourLevels(const QList<double>& levels) {
        spectrogram_.setContourLevels(levels);
        if (!levels.isEmpty())
            contourDelegate_->setTitle(
                QStringLiteral("BER %1 Contour ").arg(levels.first(), 0, 'g', 6));
    }
    QList<double> ContourLevels() const { return spectrogram_.contourLevels(); }
    void SetShowContour(bool on) {
        showContour_ = on;
        ApplyContourPen();
        spectrogram_.setDisplayMode(QwtPlotSpectrogram::ContourMode, on);
        // Hiding all items also hides the spectrogram itself, so a display mode switched on later
        // would not appear without this. With both modes off it is visible but draws nothing.
        spectrogram_.setVisible(true);
    }
    void SetShowGradient(bool on) {
        showGradient_ = on;
        spectrogram_.setDisplayMode(QwtPlotSpectrogram::ImageMode, on);
        ApplyContourPen();
        spectrogram_.setVisible(true);
    }
    // A negative alpha becomes -1, which leaves the alpha to the colour map; values above 255 are
    // capped.
    void SetAlpha(int alpha) { spectrogram_.setAlpha(alpha < 0 ? -1 : std::min(alpha, 255)); }

private:
    // The display mode, not this pen, hides the line: with Qt::NoPen Qwt picks a pen per contour
    // level instead of drawing none.
    void ApplyContourPen() {
        spectrogram_.setDefaultContourPen(showContour_ ? QPen(Qt::black, 2, Qt::SolidLine)
                                                       : QPen(Qt::NoPen));
    }

    QString title_;
    BerGradientPlotDataWrapper* raster_;  // owned by the spectrogram
    QwtPlotSpectrogram spectrogram_;
    bool showContour_ = false;
    bool showGradient_ = false;
    BerItemHideDelegate* gradientDelegate_;  // QObject children of this item
    BerItemHideDelegate* contourDelegate_;
};

BerItemHideDelegate::BerItemHideDelegate(const QString& title, KestrBerGradientQwtPlotItem* item,
                                         bool contour)
    : QObject(item), QwtPlotItem(QwtText(title)), item_(item), contour_(contour) {
    setItemAttribute(QwtPlotItem::Legend, true);
}

// Switches a display mode of the BER item instead of its own visibility. Defined down here because
// it needs the complete item class.
void BerItemHideDelegate::setVisible(bool on) {
    if (contour_)
        item_->SetShowContour(on);
    else
        item_->SetShowGradient(on);
}

// The plot with its canvas, grid, zoomer, panner and checkable legend.
class KestrQwtPlots : public harlo::HarloQwtPlot {
public:
    // The grid is a member and goes before the QwtPlot base, so it leaves the plot's item list
    // first.
    ~KestrQwtPlots() override { grid_.detach(); }

    // Sets up the plot once, after its items were added. The order matters: scales before the
    // zoomer, which takes them as its base, the canvas before the zoomer and panner that sit on
    // it, and Populate() before the items are shown.
    bool Init() {
        // Reversed infinities let the first item set both ends. Items spanning -1 to 1 and 0 to 2
        // together give -1 to 2.
        double minX = kInfinity, maxX = -kInfinity, minY = kInfinity, maxY = -kInfinity;
        for (const auto& item : items_) {
            if (!item) continue;
            minX = std::min(minX, item->MinX());
            maxX = std::max(maxX, item->MaxX());
            minY = std::min(minY, item->MinY());
            maxY = std::max(maxY, item->MaxY());
        }
        setAutoFillBackground(true);
        setAxisScale(QwtPlot::xBottom, minX, maxX);
        setAxisScale(QwtPlot::yLeft, minY, maxY);
        auto* canvas = new QwtPlotCanvas();
        canvas->setLineWidth(1);
        canvas->setFrameStyle(QFrame::Box | QFrame::Plain);
        canvas->setBorderRadius(15);
        setCanvas(canvas);
        grid_.attach(this);

        auto* zoomer = new MyZoomer(canvas);  // child of the canvas
        zoomer->setTrackerMode(QwtPicker::AlwaysOn);
        // In Qwt's zoomer the second pattern returns to the zoom base and the third goes back one
        // step, so Ctrl with the right button resets the zoom and the right button alone undoes
        // one zoom.
        zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton,
                                Qt::ControlModifier);
        zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton);
        zoomer->setRubberBandPen(QColor(Qt::darkBlue));
        zoomer->setTrackerPen(QColor(Qt::darkBlue));
        auto* panner = new QwtPlotPanner(canvas);
        // The right axis belongs to the colour bar, so dragging the canvas must not shift it.
        panner->setAxisEnabled(QwtPlot::yRight, false);
        panner->setMouseButton(Qt::MiddleButton);

        QwtScaleWidget* left = axisWidget(QwtPlot::yLeft);
        // Reserves room for a label as wide as "100.00", so the canvas does not change width when
        // zooming yields shorter labels.
        axisScaleDraw(QwtPlot::yLeft)
            ->setMinimumExtent(
                QFontMetrics(left->font()).horizontalAdvance(QStringLiteral("100.00")));
        legend_ = new QwtLegend();
        // Set before the items are attached, so that their entries are created with a check box
        // state.
        legend_->setDefaultItemMode(QwtLegendData::Checkable);
        insertLegend(legend_, QwtPlot::BottomLegend);

        if (!Populate()) {
            logger_->error()->Write(
                QStringLiteral("KestrQwtPlots::Init(): failed in calling Populate()\n"));
            return false;
        }
        // Has to follow Populate(), because the item list contains just what has been attached.
        ShowAllItems(true);
        QObject::connect(legend_, &QwtLegend::checked, this,
                         [this](const QVariant& info, bool on, int) { showItem(info, on); });
        return true;
    }

    // The virtual setVisible() decides what is switched: both curves for an eye, one display mode
    // for a BER entry.
    void showItem(const QVariant& itemInfo, bool on) {
        if (QwtPlotItem* item = infoToItem(itemInfo)) item->setVisible(on);
        replot();
    }

    // Covers every attached item, including the grid and others without a legend entry. The check
    // marks are set along with visibility, so legend and plot agree.
    void ShowAllItems(bool on) {
        for (QwtPlotItem* item : itemList()) {
            SetLegendChecked(item, on);
            item->setVisible(on);
        }
        replot();
    }

    // Null before Init() has made the legend and for items that have no entry on it.
    QwtLegendLabel* LabelOf(QwtPlotItem* item) const {
        return legend_ ? qobject_cast<QwtLegendLabel*>(legend_->legendWidget(itemToInfo(item)))
                       : nullptr;
    }

private:
    void SetLegendChecked(QwtPlotItem* item, bool on) {
        if (QwtLegendLabel* label = LabelOf(item)) label->setChecked(on);
    }

    QwtPlotGrid grid_;
    QwtLegend* legend_ = nullptr;  // owned by the plot
};

// On this scale -12 lies at (-12 + 20) / 20 = 0.4, the yellow stop. The map is built on the first
// call and reused.
QColor BerColourAt(double log10Ber) {
    static const ColorMap map;
    return QColor::fromRgba(map.rgb(QwtInterval(-20.0, 0.0), log10Ber));
}

KestrPlots::KestrPlots(std::shared_ptr<harlo::Logger> logger, QObject* parent)
    : QObject(parent), harlo::LoggableObject(std::move(logger)) {}

// The plot goes first, while the items it shows still exist; the items are children of this object
// and follow in the QObject destructor.
KestrPlots::~KestrPlots() {
    ReleasePlot();
}

// The guarded pointer turns null on deletion, so a second call, or one after the container deleted
// the plot, does nothing.
void KestrPlots::ReleasePlot() {
    delete plot_.data();  // leaves the container's layout on its own
}

QWidget* KestrPlots::plotWidget() const {
    return plot_.data();
}

// Each file that fails is logged and the others are still tried. This loads the items without
// building a widget; CreatePlotWidget() does that afterwards.
bool KestrPlots::PopulateData(const QString& folder, const QString& name,
                              const QStringList& berLevels, double xScale, int loadIndex) {
    ReleasePlot();
    delete pda_;
    delete osUs_;
    delete ber_;
    // Cleared before the folder check, so the early return leaves no pointers to deleted items.
    pda_ = osUs_ = nullptr;
    ber_ = nullptr;
    if (!QFileInfo(folder).isDir()) {
        logger_->error()->Write(QStringLiteral("KestrPlots::PopulateData the folder not exists: "));
        logger_->error()->Write(folder);
        logger_->error()->Write(QStringLiteral("\n"));
        return false;
    }
    auto loadEye = [&](const QString& path, const QString& title, const QString& failure) {
        auto data = std::make_shared<UpDnPlotData>(logger_);
        if (QFileInfo::exists(path) && data->LoadFromFile(path, loadIndex)) {
            // xScale is captured by reference, so the first eye that loads fixes the scale for the
            // second too. Abscissas ending at 200 give 100.
            if (xScale == 0) xScale = data->MaxX() / 2;
            return new KestrUpDnQwtPlotItem(title, data, xScale, this);
        }
        logger_->error()->Write(failure.arg(path));
        // The cast gives both returns of the lambda the same type; a bare nullptr would not
        // compile.
        return static_cast<KestrUpDnQwtPlotItem*>(nullptr);
    };
    pda_ = loadEye(PdaEyeFilePath(folder, name), QStringLiteral("PDA "),
                   QStringLiteral("Failed to load PDA data from the file: %1"));
    osUs_ = loadEye(OsUsEyeFilePath(folder, name), QStringLiteral("OS/US "),
                    QStringLiteral("Failed to load OS/US data from the file: %1"));

    const QString base = BerMatrixBaseName(folder, name, loadIndex);
    auto ber = std::make_shared<BerGradientPlotData>(logger_);
    if (ber->LoadFromFile(base + QStringLiteral(".dat"), base + QStringLiteral(".bin"))) {
        ber_ = new KestrBerGradientQwtPlotItem(QStringLiteral("BER gradients"), ber, this);
        // Just the first level is drawn; text that is not a number counts as 0.
        if (!berLevels.isEmpty()) ber_->SetContourLevels({berLevels.first().toDouble()});
        ber_->SetShowContour(true);
        ber_->SetShowGradient(true);
        // Partly transparent, 180 of 255, so the colours are softened by what lies behind them.
        ber_->SetAlpha(180);
    } else {
        logger_->error()->Write(
            QStringLiteral(
                "Bad status returned from BerGradientPlotData::LoadFromFile on: %1.{dat,bin}\n")
                .arg(base));
    }
    return pda_ || osUs_ || ber_;
}

// While a plot exists the container argument is ignored, so a new container takes effect only
// after the plot has been released.
bool KestrPlots::CreatePlotWidget(QWidget* container) {
    if (plot_) {
        plot_->ShowAllItems(true);
        return true;
    }
    // Only the layout made here is replaced; other layouts of the container stay.
    if (!layout_ || layout_->parent() != container) {
        // A vertical layout already on the container is shared. Any other kind makes the cast
        // yield null, and the plot is then just parented to the container.
        if (container->layout()) {
            layout_ = qobject_cast<QVBoxLayout*>(container->layout());
        } else {
            layout_ = new QVBoxLayout(container);
        }
    }
    auto* plot = new KestrQwtPlots();
    // The plot is constructed without a logger, so it gets one before Init() has anything to
    // report.
    plot->setLogger(logger_);
    plot_ = plot;
    // Items attach in the order they are added, which puts the BER entries first on the legend,
    // then PDA, then OS/US. Items that did not load are null and are skipped.
    plot->AddItem(ber_);
    if (pda_) pda_->SetPen(Qt::magenta, 3, Qt::SolidLine);
    plot->AddItem(pda_);
    if (osUs_) osUs_->SetPen(Qt::blue, 3, Qt::SolidLine);
    plot->AddItem(osUs_);
    plot->setAxisTitle(QwtPlot::yLeft, QStringLiteral("Volts"));
    plot->setAxisTitle(QwtPlot::xBottom, QStringLiteral("UI"));
    plot->setAxisTitle(QwtPlot::yRight, QStringLiteral("BER"));
    // Comes after the AddItem() calls, since the axis ranges are computed from the items.
    plot->Init();
    plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    plot->setMinimumSize(100, 100);
    if (layout_)
        layout_->addWidget(plot);
    else
        plot->setParent(container);  // a container with another kind of layout
    return true;
}

// Without drop the hidden plot and its items stay, and CreatePlotWidget() shows them again without
// reading files. With drop the plot is deleted before the items, and PopulateData() is needed to
// get a plot with content.
void KestrPlots::ClearPlots(bool drop) {
    if (plot_) plot_->ShowAllItems(false);
    if (!drop) return;
    ReleasePlot();
    delete pda_;
    delete osUs_;
    delete ber_;
    pda_ = osUs_ = nullptr;
    ber_ = nullptr;
}

void KestrPlots::RenderTo(QPainter* painter, int width, int height) const {
    if (!plot_) return;
    QwtPlotRenderer().render(plot_.data(), painter, QRectF(0, 0, width, height));
}

QImage KestrPlots::RenderToImage(const QSize& size) const {
    if (!plot_) return QImage();
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is filled before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    RenderTo(&painter, size.width(), size.height());
    return image;
}

// The attribute test leaves out the grid, the spectrogram and the single curves. Titles are
// returned as stored, with their trailing space, as in "PDA ".
QStringList KestrPlots::LegendTitles() const {
    QStringList titles;
    if (!plot_) return titles;
    for (QwtPlotItem* item : plot_->itemList())
        if (item->testItemAttribute(QwtPlotItem::Legend)) titles << item->title().text();
    return titles;
}

// The title must match exactly, trailing space included, so pass one taken from LegendTitles().
bool KestrPlots::ClickLegend(const QString& title, bool on) {
    if (!plot_) return false;
    for (QwtPlotItem* item : plot_->itemList()) {
        if (!item->testItemAttribute(QwtPlotItem::Legend) || item->title().text() != title)
            continue;
        QwtLegendLabel* label = plot_->LabelOf(item);
        if (!label) return false;
        // Qwt blocks the label's signal inside setChecked(), so this changes the check mark but
        // not the plot.
        label->setChecked(on);
        // The label's own signal goes through the legend to the plot, as a mouse click does.
        emit label->checked(on);
        return true;
    }
    return false;
}

// Gives the ranges now shown, so zooming or panning changes the result; empty without a plot.
QVector<double> KestrPlots::AxisRanges() const {
    if (!plot_) return {};
    const QwtInterval x = plot_->axisInterval(QwtPlot::xBottom);
    const QwtInterval y = plot_->axisInterval(QwtPlot::yLeft);
    return {x.minValue(), x.maxValue(), y.minValue(), y.maxValue()};
}

}  // namespace kestr
