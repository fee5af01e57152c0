/*
 * Runs KestrPlots against result files written into a folder. PopulateData reads the files,
 * CreatePlotWidget then builds the plot inside a parent widget, and the checks read legend titles,
 * axis ranges, captured log lines and rendered images. That order matters, because populating
 * again drops the built plot. The last fixture adds simulated mouse input to check zoom, pan and
 * reset.
 */
#include "KestrResultsFixture.h"
#include "kestr/plugin/BerPlot.h"

#include <QVBoxLayout>
#include <QWidget>

namespace kestr {
namespace {

// GoogleTest builds a new fixture for each test, so no plot state carries over. The base class is
// constructed first, which means log_ exists before plots_ takes it.
class KestrResultPlotsTest : public kestr_test::ResultsFixture {
protected:
    QString Folder() { return dir_.filePath("res"); }
    KestrPlots plots_{log_};
};

TEST_F(KestrResultPlotsTest, ColourStopsOfTheBerScale) {
    const struct {
        double log10Ber;
        QColor colour;
    } stops[] = {{-20, Qt::white},  {-16, Qt::blue}, {-14, Qt::green},
                 {-12, Qt::yellow}, {-6, Qt::red},   {0, Qt::black}};
    // Comparing packed rgb() values avoids QColor equality, which also looks at the colour spec
    // and 16-bit components.
    for (const auto& stop : stops)
        EXPECT_EQ(BerColourAt(stop.log10Ber).rgb(), stop.colour.rgb()) << stop.log10Ber;
    // Halfway between yellow and red.
    const QColor mid = BerColourAt(-9);
    EXPECT_NEAR(mid.red(), 255, 1);
    // Yellow (255, 255, 0) sits at -12 and red (255, 0, 0) at -6, so at -9 red stays 255 and green
    // is half of 255, 127.5. The tolerance absorbs the rounding.
    EXPECT_NEAR(mid.green(), 128, 2);
}

TEST_F(KestrResultPlotsTest, FullResultShowsAllLegendEntriesAndRendersThePlot) {
    WriteRun();
    ASSERT_TRUE(plots_.PopulateData(Folder(), "run", {"-12", "-15"}, 0, 0));
    QWidget frame;
    frame.resize(900, 650);
    ASSERT_TRUE(plots_.CreatePlotWidget(&frame));
    // Only the first of the two levels appears in the legend. The trailing space belongs to each
    // title, and ClickLegend is given it too.
    EXPECT_EQ(plots_.LegendTitles(),
              (QStringList{"BER Gradient ", "BER -12 Contour ", "PDA ", "OS/US "}));
    // Curves map x 0 .. 2 onto -1 .. 1; the matrix spans the same range.
    const QVector<double> ranges = plots_.AxisRanges();
    // An assertion, because the indexing below needs all four values: minimum and maximum of x,
    // then of y.
    ASSERT_EQ(ranges.size(), 4);
    EXPECT_NEAR(ranges[0], -1, 1e-9);
    EXPECT_NEAR(ranges[1], 1, 1e-9);
    EXPECT_NEAR(ranges[2], -0.5, 1e-9);
    EXPECT_NEAR(ranges[3], 0.5, 1e-9);
    frame.show();
    const QImage image = plots_.RenderToImage(QSize(900, 650));
    SaveShot(image, "ber_plot.png");
    EXPECT_GT(DistinctColours(image), 50);
    // The -12 contour is a black ring inside the coloured eye, on the horizontal axis.
    int black = 0;
    // Scans one pixel row 20 above the middle and counts dark pixels. A row that cuts a closed
    // ring crosses it twice, hence at least 2.
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, image.height() / 2 - 20).value() < 40) ++black;
    EXPECT_GE(black, 2);
    // The eye centre is white (BER 1e-20), its edge reaches the red and black end.
    const QImage grabbed = plots_.plotWidget()->grab().toImage();
    SaveShot(grabbed, "ber_plot_widget.png");
    EXPECT_GT(DistinctColours(grabbed), 50);
    // A complete result must load and draw without logging anything.
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join("|");
}

TEST_F(KestrResultPlotsTest, ContourTitleFollowsTheFirstBerLevel) {
    WriteRun("m", false, true);
    const struct {
        QStringList levels;
        QString title;
    } cases[] = {
        {{"-12", "-15"}, "BER -12 Contour "}, {{}, "BER Contour "}, {{"x"}, "BER 0 Contour "}};
    // With no level the title has no number, and a level that is not a number, such as "x", shows
    // as 0.
    for (const auto& c : cases) {
        ASSERT_TRUE(plots_.PopulateData(Folder(), "m", c.levels, 0, 0));
        QWidget frame;
        plots_.CreatePlotWidget(&frame);
        EXPECT_EQ(plots_.LegendTitles(), (QStringList{"BER Gradient ", c.title}));
        EXPECT_FALSE(plots_.hasPdaItem());
        // Clears the plot while its frame is still alive, so the next case starts from an empty
        // controller.
        plots_.ClearPlots(true);
    }
}

TEST_F(KestrResultPlotsTest, MissingFilesOnlyRemoveTheirItems) {
    WriteEye("res/o.OS_US.eye_Vref.dat", 0.3);  // x 0 .. 2, no PDA file, no matrix
    // Missing result files do not make the load fail: it returns true with one of three sources
    // present. Only the missing folder further down gives false.
    ASSERT_TRUE(plots_.PopulateData(Folder(), "o", {}, 0, 0));
    EXPECT_EQ(lines_,
              (QStringList{
                  "ERROR: Failed to load PDA data from the file: " + Folder() + "/o.eye_Vref.dat",
                  "ERROR: Can't open file :" + Folder() + "/o_ber_mat.dat\n",
                  "ERROR: Bad status returned from BerGradientPlotData::LoadFromFile on: " +
                      Folder() + "/o_ber_mat.{dat,bin}\n"}));
    QWidget frame;
    plots_.CreatePlotWidget(&frame);
    EXPECT_EQ(plots_.LegendTitles(), QStringList{"OS/US "});
    // Half of the OS/US file's own largest x scales it to -1 .. 1.
    EXPECT_NEAR(plots_.AxisRanges().value(0), -1, 1e-9);
    EXPECT_NEAR(plots_.AxisRanges().value(1), 1, 1e-9);

    // Emptied so that the exact list below holds only the messages of the second call.
    lines_.clear();
    EXPECT_FALSE(plots_.PopulateData(dir_.filePath("nowhere"), "o", {}, 0, 0));
    EXPECT_EQ(lines_, (QStringList{"ERROR: KestrPlots::PopulateData the folder not exists: ",
                                   "ERROR: " + dir_.filePath("nowhere"), "ERROR: \n"}));
    EXPECT_EQ(plots_.plotWidget(), nullptr);  // the previous plot went
}

TEST_F(KestrResultPlotsTest, ZeroAbscissaScaleDoesNotDivideByZero) {
    WriteFile("res/z.eye_Vref.dat", "x,u,d\n0,0.2,-0.2\n0,0.3,-0.3\n");  // largest x is 0
    ASSERT_TRUE(plots_.PopulateData(Folder(), "z", {}, 0, 0));
    QWidget frame;
    plots_.CreatePlotWidget(&frame);
    const QVector<double> ranges = plots_.AxisRanges();
    // A scale of half the largest x would be 0 here, and dividing by it would give NaN or
    // infinity.
    for (double value : ranges) EXPECT_TRUE(std::isfinite(value)) << value;
    EXPECT_EQ(ranges.value(0), 0);
}

TEST_F(KestrResultPlotsTest, LegendClicksSwitchImageContourAndCurves) {
    WriteRun();
    ASSERT_TRUE(plots_.PopulateData(Folder(), "run", {"-12"}, 0, 0));
    QWidget frame;
    plots_.CreatePlotWidget(&frame);
    const QSize size(600, 450);
    const QImage all = plots_.RenderToImage(size);
    ASSERT_TRUE(plots_.ClickLegend("BER Gradient ", false));
    const QImage contourOnly = plots_.RenderToImage(size);
    SaveShot(contourOnly, "ber_contour_only.png");
    EXPECT_LT(DistinctColours(contourOnly), DistinctColours(all));
    ASSERT_TRUE(plots_.ClickLegend("BER -12 Contour ", false));
    ASSERT_TRUE(plots_.ClickLegend("PDA ", false));
    ASSERT_TRUE(plots_.ClickLegend("OS/US ", false));
    const QImage empty = plots_.RenderToImage(size);
    EXPECT_NE(empty, contourOnly);
    // An unknown title is reported by the return value.
    EXPECT_FALSE(plots_.ClickLegend("no such entry", true));
    // A second build re-shows every item of the same plot.
    QWidget* before = plots_.plotWidget();
    ASSERT_TRUE(plots_.CreatePlotWidget(&frame));
    EXPECT_EQ(plots_.plotWidget(), before);
    // Equality with the first image shows that the three entries switched off above are visible
    // again.
    EXPECT_EQ(plots_.RenderToImage(size), all);
}

TEST_F(KestrResultPlotsTest, PlotHasOneOwnerWhicheverGoesFirst) {
    WriteRun();
    {
        // The container goes first: the controller only watches the plot.
        auto frame = std::make_unique<QWidget>();
        ASSERT_TRUE(plots_.PopulateData(Folder(), "run", {}, 0, 0));
        plots_.CreatePlotWidget(frame.get());
        // Deleting the frame deletes its child plot, so plotWidget() must turn null rather than
        // dangle.
        frame.reset();
        EXPECT_EQ(plots_.plotWidget(), nullptr);
        // A new plot in a new container, then the controller goes first.
        QWidget other;
        auto* keep = new QVBoxLayout(&other);
        auto* label = new QWidget;
        keep->addWidget(label);
        auto controller = std::make_unique<KestrPlots>(log_);
        ASSERT_TRUE(controller->PopulateData(Folder(), "run", {}, 0, 0));
        controller->CreatePlotWidget(&other);
        EXPECT_EQ(other.layout(), keep);  // the container's own layout stays
        EXPECT_EQ(keep->count(), 2);
        controller.reset();
        // Deleting the controller deletes its plot, and Qt takes a deleted widget out of its
        // layout. Only the label is left.
        EXPECT_EQ(keep->count(), 1);
    }
    ASSERT_TRUE(plots_.PopulateData(Folder(), "run", {}, 0, 0));
    QWidget frame;
    plots_.CreatePlotWidget(&frame);
    ASSERT_TRUE(plots_.PopulateData(Folder(), "run", {}, 0, 1));  // replaces plot and items
    EXPECT_EQ(plots_.plotWidget(), nullptr);
    plots_.CreatePlotWidget(&frame);
    // A count of 1 shows that the replaced plot left nothing behind in the layout.
    EXPECT_EQ(frame.layout()->count(), 1);
}

}  // namespace
}  // namespace kestr

#include <QApplication>
#include <QMouseEvent>

namespace kestr {
namespace {

class KestrResultPlotsMouseTest : public KestrResultPlotsTest {
protected:
    // Finds the canvas by its class name, so no Qwt header is needed. Call it only after
    // CreatePlotWidget, since plotWidget() is dereferenced.
    QWidget* Canvas() {
        for (QWidget* child : plots_.plotWidget()->findChildren<QWidget*>())
            if (QByteArray(child->metaObject()->className()) == "QwtPlotCanvas") return child;
        return nullptr;
    }
    // button is the one that changed and held the ones down afterwards, as Qt expects: a move has
    // no changed button, a release no longer lists its own. sendEvent delivers at once, so the
    // event can live on the stack.
    void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
              Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, at, target->mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(target, &event);
    }
    void Drag(QWidget* canvas, QPoint from, QPoint to, Qt::MouseButton button) {
        Send(canvas, QEvent::MouseButtonPress, from, button, button);
        Send(canvas, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button);
        Send(canvas, QEvent::MouseMove, to, Qt::NoButton, button);
        Send(canvas, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
    }
};

TEST_F(KestrResultPlotsMouseTest, ZoomPanAndCtrlRightClickBackToFullRanges) {
    WriteRun();
    ASSERT_TRUE(plots_.PopulateData(Folder(), "run", {"-12"}, 0, 0));
    QWidget frame;
    frame.resize(800, 600);
    plots_.CreatePlotWidget(&frame);
    frame.show();
    // Lets the show and layout events run before the canvas size is read.
    QApplication::processEvents();
    QWidget* canvas = Canvas();
    ASSERT_NE(canvas, nullptr);
    const QVector<double> full = plots_.AxisRanges();
    const QPoint centre = canvas->rect().center();

    Drag(canvas, centre - QPoint(100, 80), centre + QPoint(100, 80), Qt::LeftButton);
    const QVector<double> zoomed = plots_.AxisRanges();
    ASSERT_EQ(zoomed.size(), 4);
    EXPECT_GT(zoomed[0], full[0]);
    EXPECT_LT(zoomed[1], full[1]);
    Drag(canvas, centre - QPoint(40, 30), centre + QPoint(40, 30), Qt::LeftButton);
    // The second drag spans 80 by 60 pixels inside the zoomed view, so the x range must shrink
    // again.
    EXPECT_LT(plots_.AxisRanges()[1] - plots_.AxisRanges()[0], zoomed[1] - zoomed[0]);

    // The middle button pans.
    const QVector<double> beforePan = plots_.AxisRanges();
    Drag(canvas, centre, centre + QPoint(60, 40), Qt::MiddleButton);
    QApplication::processEvents();
    EXPECT_NE(plots_.AxisRanges()[0], beforePan[0]);

    Send(canvas, QEvent::MouseButtonPress, centre, Qt::RightButton, Qt::RightButton,
         Qt::ControlModifier);
    Send(canvas, QEvent::MouseButtonRelease, centre, Qt::RightButton, Qt::NoButton,
         Qt::ControlModifier);
    // One click has to undo both zooms and the pan.
    const QVector<double> back = plots_.AxisRanges();
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(back[k], full[k], 1e-9) << k;
}

}  // namespace
}  // namespace kestr
