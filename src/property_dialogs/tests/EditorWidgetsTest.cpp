/*
 * Drives the editing widgets of the property dialogs with real key, mouse and focus events and
 * compares the result with the loaded project. The tests on the fixture put their widgets on a
 * page inside a PropertyDialog, bind them through the "DomNode" property and read the outcome back
 * with Value(). Focus is the main trigger here: an edit or table writes when it loses the focus,
 * so most of these tests end by focusing a second edit. The distribution and plot tests are plain
 * TESTs without a project; they check the sampled curve first and then the chart built from such
 * samples.
 */
#include "property_dialogs/ComboBox.h"
#include "property_dialogs/DomElementMetaType.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/ParamHelp.h"
#include "property_dialogs/Plot.h"
#include "property_dialogs/ProbabilityDistribution.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/TableWidget.h"
#include "property_dialogs/tests/PropertyDialogFixture.h"

#include <QApplication>
#include <QGraphicsSimpleTextItem>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>

#include <cmath>

using namespace QtCharts;

namespace harlo {
namespace {

using testing_support::PropertyDialogTest;

// Knows a page for a single parameter name, so a test can tell the two ways to help apart: a known
// name ends up in `shown` as its page, a refused one as a text made from the name.
class RecordingHelp : public ParamHelpBrowser {
public:
    bool FindHelp(const QString& name, QString* page) override {
        looked << name;
        // The whole name must match, case included. On a refusal *page stays untouched, so the
        // return value decides whether it may be read.
        if (name != "output swing") return false;
        *page = "swing.html";
        return true;
    }
    void InvokeUrlTail(const QString& tail) override { shown << tail; }
    QStringList looked;
    QStringList shown;
};

// Two edits on the first page of a shown dialog. edit_ is bound to parameter 30 of "TX"; other_
// has no binding and is the place to send the focus when edit_ has to lose it.
class EditorWidgetsTest : public PropertyDialogTest {
protected:
    void SetUp() override {
        PropertyDialogTest::SetUp();
        dialog_ = std::make_unique<PropertyDialog>(log_, "TX", false);
        // Made without a parent, as insertTab hands the page to the tab widget. The page, both
        // edits and the widgets that tests create on it are therefore deleted with dialog_, and
        // the raw pointers are dangling after that.
        page_ = new QWidget();
        auto* layout = new QVBoxLayout(page_);
        edit_ = new LineEdit(page_);
        other_ = new LineEdit(page_);
        layout->addWidget(edit_);
        layout->addWidget(other_);
        dialog_->tabWidget()->insertTab(0, page_, "Page");
        dialog_->tabWidget()->setCurrentIndex(0);
        // A binding by gui index and component name. The F1 test stores a QDomElement under the
        // same property instead; both forms are accepted there.
        edit_->setProperty("DomNode", QVariant::fromValue(gui_id_comp_name_pair(30, "TX")));
        edit_->setProperty("Type", 1);
        dialog_->show();
        // Focus events are delivered in an active window, so the dialog has to be exposed and
        // activated before the first setFocus().
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
        dialog_->activateWindow();
        edit_->setFocus();
    }
    void TearDown() override {
        // The help object of the F1 test lives on that test's stack and is already gone here, so
        // the registered pointer is cleared first. The dialog goes next, before the base drops the
        // project its widgets are bound to.
        SetParamHelpBrowser(nullptr);
        dialog_.reset();
        PropertyDialogTest::TearDown();
    }

    std::unique_ptr<PropertyDialog> dialog_;
    QWidget* page_ = nullptr;
    LineEdit* edit_ = nullptr;
    LineEdit* other_ = nullptr;
};

TEST_F(EditorWidgetsTest, LineEditWritesOnceOnFocusOutAfterTyping) {
    // Clearing is a change made in code; the three key clicks after it are what makes the text
    // count as typed.
    edit_->clear();
    QTest::keyClicks(edit_, "750");
    other_->setFocus();
    EXPECT_EQ(Value(30, "TX"), "750");
    EXPECT_TRUE(dialog_->isModified());

    // Changed elsewhere; leaving the edit again without typing must not write it back.
    config_->SetParamValue("760", 30, "TX", 1);
    // 750 was the last text typed, so a write on this round trip of the focus would overwrite the
    // 760 set behind the edit's back.
    edit_->setFocus();
    other_->setFocus();
    EXPECT_EQ(Value(30, "TX"), "760");

    // Text set in code is not committed either.
    edit_->setFocus();
    edit_->setText("code");
    other_->setFocus();
    EXPECT_EQ(Value(30, "TX"), "760");
}

// A slot on editingFinished reads the project at the moment of the signal. Finding 720 there shows
// that the value is stored first, an order on which handlers of that signal can rely.
TEST_F(EditorWidgetsTest, EnterWritesBeforeEditingFinished) {
    // Stays empty if the signal does not arrive, so the comparison fails in that case too.
    QString seenAtFinish;
    QObject context;  // ends the connection with the test
    QObject::connect(edit_, &QLineEdit::editingFinished, &context,
                     [this, &seenAtFinish] { seenAtFinish = Value(30, "TX"); });
    edit_->clear();
    QTest::keyClicks(edit_, "720");
    QTest::keyClick(edit_, Qt::Key_Return);
    EXPECT_EQ(seenAtFinish, "720");
}

// Same binding as edit_, but with no PropertyDialog among its parents. The project keeps its 800
// although a key was typed and Return pressed.
TEST_F(EditorWidgetsTest, LineEditOutsideADialogCommitsNothing) {
    LineEdit loose;
    loose.setProperty("DomNode", QVariant::fromValue(gui_id_comp_name_pair(30, "TX")));
    loose.setProperty("Type", 1);
    loose.show();
    loose.setFocus();
    QTest::keyClicks(&loose, "1");
    QTest::keyClick(&loose, Qt::Key_Return);
    EXPECT_EQ(Value(30, "TX"), "800");
}

TEST_F(EditorWidgetsTest, RadioButtonWritesItsValueWhenClicked) {
    auto* radio = new RadioButton("Random", page_);
    radio->setProperty("DomNode", QVariant::fromValue(gui_id_comp_name_pair(20, "TX")));
    radio->setProperty("Type", 0);
    // This property is what gets stored, not the label: a click on "Random" puts "enable" into the
    // project.
    radio->setProperty("Value", "enable");
    radio->show();
    QTest::mouseClick(radio, Qt::LeftButton);
    EXPECT_EQ(Value(20, "TX"), "enable");
    EXPECT_TRUE(dialog_->isModified());
}

TEST_F(EditorWidgetsTest, F1ShowsHelpOfABoundElement) {
    RecordingHelp help;
    SetParamHelpBrowser(&help);
    QDomElement swing = Param(30, "TX");
    edit_->setProperty("DomNode", QVariant::fromValue(swing));
    QTest::keyClick(edit_, Qt::Key_F1);
    EXPECT_EQ(help.shown, QStringList{"swing.html"});

    auto* radio = new RadioButton("Zero", page_);
    radio->setProperty("DomNode", QVariant::fromValue(Param(33, "TX")));
    // Sent directly because sendEvent() returns whether the event was handled, which
    // QTest::keyClick() does not report.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    EXPECT_TRUE(QApplication::sendEvent(radio, &f1)) << "F1 is consumed";
    // RecordingHelp refuses this name, so its words arrive through InvokeUrlTail(), joined by a
    // plus sign.
    EXPECT_EQ(help.shown, (QStringList{"swing.html", "Zero+level"}));

    // A pair binding names its parameter through the project; an unbound one shows nothing and
    // the key is still consumed.
    radio->setProperty("DomNode", QVariant::fromValue(gui_id_comp_name_pair(33, "TX")));
    EXPECT_TRUE(QApplication::sendEvent(radio, &f1));
    EXPECT_EQ(help.shown, (QStringList{"swing.html", "Zero+level", "Zero+level"}));
    radio->setProperty("DomNode", QVariant::fromValue(gui_id_comp_name_pair(9999, "TX")));
    EXPECT_TRUE(QApplication::sendEvent(radio, &f1));
    EXPECT_EQ(help.shown.size(), 3);
}

TEST_F(EditorWidgetsTest, ComboBoxReportsEscapeAndFocusLoss) {
    auto* combo = new ComboBox(page_);
    combo->addItems({"a", "b"});
    combo->show();
    QSignalSpy esc(combo, &ComboBox::escKeyPressed);
    QSignalSpy out(combo, &ComboBox::focusOut);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(esc.count(), 1);
    // Opening the list can move the focus away from the combo box itself. That must not count as
    // leaving the editor, or an owner that closes the editor on focusOut would close it under the
    // open list.
    combo->showPopup();
    EXPECT_EQ(out.count(), 0) << "the popup is part of the editor";
    combo->hidePopup();
    // Puts the focus back on the combo box, so that the next step is a real loss of focus.
    combo->setFocus();
    other_->setFocus();
    EXPECT_EQ(out.count(), 1);
    // other_ has the focus already, so nothing changes hands and the count stays at 1.
    other_->setFocus();
    EXPECT_EQ(out.count(), 1);
}

TEST_F(EditorWidgetsTest, TableWritesTheCodingFileOnFocusLoss) {
    auto* table = new TableWidget(1, 2, page_);
    table->setItem(0, 0, new QTableWidgetItem("1"));
    table->setItem(0, 1, new QTableWidgetItem("0"));
    table->setProperty("DomNode", QVariant::fromValue(gui_id_comp_name_pair(21, "TX")));
    table->setProperty("Type", 4);
    table->show();
    table->setFocus();
    other_->setFocus();
    // Parameter 21 receives the path of the file in the work directory, not the cell texts "1" and
    // "0".
    EXPECT_EQ(Value(21, "TX"), config_->workDirectory() + QDir::separator() + "codingFile.txt");
}

TEST(ProbabilityDistribution, GaussianUniformAndEmptyCases) {
    // sigma 1 alone: a Gaussian over -6..6 with its peak 1/sqrt(2 pi) at 0.
    const DistributionSamples gauss = SampleProbabilityDistribution(1, 0, 0, 0);
    // 601 points make 600 equal steps of 12/600 = 0.02, which puts index 300 at the mean, x = 0.
    ASSERT_EQ(gauss.points.size(), 601);
    EXPECT_FALSE(gauss.linearAxis);
    EXPECT_DOUBLE_EQ(gauss.points.first().x(), -6);
    EXPECT_NEAR(gauss.points.last().x(), 6, 1e-12);
    EXPECT_NEAR(gauss.points[300].y(), 1 / std::sqrt(2 * M_PI), 1e-12);
    // At six sigma the exponent is -(6*6)/2 = -18. The density there is about 6e-9, so the
    // tolerance has to be far smaller than the one used at the peak.
    EXPECT_NEAR(gauss.points.first().y(), std::exp(-18) / std::sqrt(2 * M_PI), 1e-20);

    // sigma 0.05 with U 2: flat 1/(2U) = 0.25 inside -2..2, 0 outside, on a linear axis.
    const DistributionSamples flat = SampleProbabilityDistribution(0.05, 2, 0, 0);
    EXPECT_TRUE(flat.linearAxis);
    for (const QPointF& p : flat.points) {
        // Samples between 1.99 and 2.01 are left out, since a point next to the edge may fall on
        // either side of the step.
        if (std::abs(p.x()) < 1.99) {
            EXPECT_DOUBLE_EQ(p.y(), 0.25) << p.x();
        } else if (std::abs(p.x()) > 2.01) {
            EXPECT_DOUBLE_EQ(p.y(), 0.0) << p.x();
        }
    }
    // Gaussian with uniform: the area is still 1 (trapezoid rule, step 2W/600).
    const DistributionSamples both = SampleProbabilityDistribution(1, 2, 0.5, 0.1);
    double area = 0;
    for (int i = 1; i < both.points.size(); ++i)
        area += (both.points[i].x() - both.points[i - 1].x()) *
                (both.points[i].y() + both.points[i - 1].y()) / 2;
    EXPECT_NEAR(area, 1.0, 1e-3);

    // Sigma 0 gives no samples even with a uniform part. Sigma 0.05 was drawn as a flat density
    // with U 2 above; with U 0 nothing is left to draw.
    EXPECT_TRUE(SampleProbabilityDistribution(0, 3, 0, 0).points.isEmpty());
    EXPECT_TRUE(SampleProbabilityDistribution(0.05, 0, 0, 0).points.isEmpty());
}

TEST(PlotView, DrawsTheDistributionOnTheRightAxis) {
    Plot plot;
    plot.resize(500, 350);
    plotProbabilityDistribution(1, 0, 0, 0, &plot, "Jitter (ps)", "Jitter Plot");
    QChart* chart = plot.chart();
    // ASSERT rather than EXPECT, because first() on an empty list is not allowed.
    ASSERT_EQ(chart->series().size(), 1);
    auto* series = qobject_cast<QLineSeries*>(chart->series().first());
    EXPECT_EQ(series->count(), 601);
    EXPECT_EQ(series->pen().color(), QColor(Qt::red));
    EXPECT_EQ(chart->title(), "Jitter Plot");
    auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    EXPECT_DOUBLE_EQ(x->min(), -6);
    EXPECT_DOUBLE_EQ(x->max(), 6);
    EXPECT_EQ(x->titleText(), "Jitter (ps)");
    // The samples for sigma 1 alone have linearAxis false, which shows here as a logarithmic axis.
    auto* y = qobject_cast<QLogValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(y, nullptr);
    EXPECT_DOUBLE_EQ(y->base(), 10);
    EXPECT_EQ(y->titleText(), "Probability Distribution");

    // Redrawn as a uniform noise density on a linear axis.
    plotProbabilityDistribution(0.05, 2, 0, 0, &plot, "Noise (mV)", "Noise Plot");
    // One series, not two: a redraw replaces the earlier curve. The chart is fetched again because
    // the pointer taken before the redraw need not be valid any more.
    ASSERT_EQ(plot.chart()->series().size(), 1);
    // A logarithmic axis is not a QValueAxis, so the cast would give null if the axis had stayed
    // as it was.
    EXPECT_NE(qobject_cast<QValueAxis*>(plot.chart()->axes(Qt::Vertical).value(0)), nullptr);

    // Sigma 0 empties the chart.
    plotProbabilityDistribution(0, 2, 0, 0, &plot, "Noise (mV)", "Noise Plot");
    EXPECT_TRUE(plot.chart()->series().isEmpty());
    EXPECT_TRUE(plot.chart()->axes().isEmpty());
}

TEST(PlotView, HoverReadOutInterpolatesAndShowsBeyondTheLastPoint) {
    Plot plot;
    plot.resize(400, 300);
    auto* chart = new QChart();
    auto* series = new QLineSeries();
    series->append({QPointF(0, 0), QPointF(1, 10), QPointF(3, 30)});
    chart->addSeries(series);
    chart->createDefaultAxes();
    plot.replaceChart(chart);

    // The 99 lies far off the curve. Within the series the read-out takes y from the points and
    // ignores the y passed in.
    plot.showTooltipFor(series, QPointF(1, 99), true);  // exactly on the second point
    ASSERT_NE(plot.hoverLabel(), nullptr);
    EXPECT_EQ(plot.hoverLabel()->text(), "X: 1 \nY: 10\n");
    EXPECT_TRUE(plot.hoverLabel()->isVisible());
    plot.showTooltipFor(series, QPointF(2, 99), true);  // halfway: 10 + (2-1)*(30-10)/2
    EXPECT_EQ(plot.hoverLabel()->text(), "X: 2 \nY: 20\n");
    // Past the last point at x = 3 there is no segment to interpolate on, so the y passed in is
    // shown as it is. This text ends in a blank where the others end in a line break.
    plot.showTooltipFor(series, QPointF(4, 7.5), true);
    EXPECT_EQ(plot.hoverLabel()->text(), "X: 4 \nY: 7.5 ");
    // Leaving the series hides the label but keeps it, so hoverLabel() can still be dereferenced.
    plot.showTooltipFor(series, QPointF(4, 7.5), false);
    EXPECT_FALSE(plot.hoverLabel()->isVisible());
    EXPECT_THROW(plot.showTooltipFor(nullptr, QPointF(1, 1), true), std::logic_error);
}

TEST(PlotView, KeyboardZoomAndResetOnlyWithCtrlZ) {
    Plot plot;
    plot.resize(500, 350);
    plotProbabilityDistribution(1, 0, 0, 0, &plot, "Jitter (ps)", "Jitter Plot");
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    // Width of the visible x range, 12 at the start (-6..6). The axis is looked up on each call,
    // so the result does not depend on an axis object surviving a zoom.
    auto range = [&plot] {
        auto* x = qobject_cast<QValueAxis*>(plot.chart()->axes(Qt::Horizontal).value(0));
        return x->max() - x->min();
    };
    const double full = range();
    QTest::keyClick(&plot, Qt::Key_Plus);
    const double zoomed = range();
    EXPECT_LT(zoomed, full);
    // Neither Z alone nor Ctrl+Shift+Z may reset the zoom; the modifiers have to be exactly Ctrl.
    QTest::keyClick(&plot, Qt::Key_Z);
    QTest::keyClick(&plot, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(range(), zoomed);
    QTest::keyClick(&plot, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NEAR(range(), full, 1e-9);

    // A drawn chart is not blank.
    const QImage image = plot.grab().toImage();
    // Counted after the reset, with the full curve in view. The loose colour limits also accept
    // pixels blended at the line's edge, and the threshold of 100 keeps a few stray ones from
    // passing.
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
        }
    EXPECT_GT(red, 100) << "the red curve is drawn";
}

}  // namespace
}  // namespace harlo
