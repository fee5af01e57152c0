/*
 * Drives the CTLE page of the receiver dialog and checks the parameters it writes, the table files
 * it counts and the curves it plots. A test usually writes its table and sets the numbered
 * parameters first (80 mode, 81 table file, 86 peaking indices), since the dialog that Open builds
 * starts from them; it then works the widgets and reads the parameters back. One test calls the
 * response calculation directly on text lines, and most plot tests share a fixture that starts
 * with the plot window open.
 */
#include "property_dialogs/CtleTab.h"
#include "property_dialogs/CtleTable.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/Plot.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/tests/ReceiverDialogFixture.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>
#include <complex>

namespace harlo {
namespace {

using namespace QtCharts;
using testing_support::ReceiverDialogTest;

// A table of `points` frequency lines; index c has re = c - 1 and im = 1 at every point, so
// index 1 is the pure imaginary unit.
QByteArray Table(int pairs, int points) {
    // The header ends in \r\n and the data lines in \n, so a reader has to cope with both.
    // Table(3, 4) has seven fields a line, the first data line being "1e+08,0,1,1,1,2,1".
    QByteArray text = "freq";
    for (int c = 1; c <= pairs; ++c)
        text += ",re" + QByteArray::number(c) + ",im" + QByteArray::number(c);
    text += "\r\n";
    for (int i = 1; i <= points; ++i) {
        text += QByteArray::number(i * 1e8);
        for (int c = 1; c <= pairs; ++c) text += "," + QByteArray::number(c - 1) + ",1";
        text += "\n";
    }
    return text;
}

class CtleTabTest : public ReceiverDialogTest {
protected:
    // Each call points tab_ at the new dialog's page. The caller owns the dialog and has to hold
    // it in a variable, as a dropped result would leave tab_ dangling.
    std::unique_ptr<RXPropertyDlg> Open() {
        auto dialog = std::make_unique<RXPropertyDlg>(log_, "RX", false);
        tab_ = dialog->ctleTab();
        return dialog;
    }
    // Types a text into an edit and ends the editing, as a user does.
    static void Type(LineEdit* edit, const QString& text) {
        // setText does not emit editingFinished, which the page waits for before it checks and
        // stores a value.
        edit->setText(text);
        emit edit->editingFinished();
    }
    CTLETab* tab_ = nullptr;
};

TEST_F(CtleTabTest, PeakingCountFollowsHeaderFields) {
    struct Case {
        QByteArray header;
        int k;
    };
    // The count is (header fields - 1) / 2 rounded down: seven fields give 3, six give 2 with the
    // odd "x" left over, and a lone "f" gives 0. The data row has seven fields in each case, so it
    // is not what is counted.
    const Case cases[] = {{"f,r1,i1,r2,i2,r3,i3", 3}, {"f,r1,i1,r2,i2,x", 2}, {"f", 0}};
    for (const Case& c : cases) {
        WriteFile("t.csv", c.header + "\n1e9,1,0,1,0,1,0\n");
        Set(80, "frequency table");
        Set(81, "t.csv");
        const auto dialog = Open();
        EXPECT_EQ(tab_->peakingCount(), c.k) << c.header.constData();
        EXPECT_TRUE(tab_->plotButton()->isEnabled());
    }
}

TEST_F(CtleTabTest, IndexListIsCheckedAgainstTheTable) {
    WriteFile("t.csv", Table(3, 4));
    Set(81, "t.csv");
    const auto dialog = Open();
    ASSERT_EQ(tab_->peakingCount(), 3);
    struct Case {
        QString typed;
        QString stored;
        QString critical;
    };
    const QString title = "CTLE Peaking Index Error::";
    // With three pairs the valid indices are 1 to 3. One index outside that range empties the
    // whole list: "[0 2]" is stored as "[]" although 2 is valid, and the edit shows the same.
    const Case cases[] = {
        {"[1 3]", "[1 3]", ""},
        {"2:3", "2:3", ""},
        {"[4]", "[]", title + "Wrong index 4, should be in range [1:3]."},
        {"[0 2]", "[]", title + "Wrong index 0, should be in range [1:3]."},
    };
    for (const Case& c : cases) {
        prompts_.criticals.clear();
        Type(tab_->peakingEdit(), c.typed);
        EXPECT_EQ(Get(86), c.stored) << c.typed.toStdString();
        EXPECT_EQ(tab_->peakingEdit()->text(), c.stored);
        EXPECT_EQ(prompts_.criticals.join("|"), c.critical);
    }
    prompts_.criticals.clear();
    Type(tab_->peakingEdit(), "[1 x");
    EXPECT_EQ(Get(86), "[]");
    EXPECT_EQ(prompts_.criticals.size(), 1);
}

TEST_F(CtleTabTest, EncryptedTableReadsItsColumnCountAfterDeciphering) {
    const QString path = dir_.filePath("t.csve");
    ASSERT_TRUE(SaveStringToFileMaybeEncrypted(QString::fromLatin1(Table(3, 2)), path, log_, true));
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Read as a little-endian 16-bit count, less one for the frequency column, the first two bytes
    // must not come to 6, the value for three re/im pairs. The count of 3 below then has to come
    // from the deciphered text.
    const QByteArray head = raw.read(2);
    // The cipher bytes are not the column count; reading them would give another K.
    ASSERT_NE((quint8(head[0]) | quint8(head[1]) << 8) - 1, 6);
    Set(81, "t.csve");
    const auto dialog = Open();
    EXPECT_EQ(tab_->peakingCount(), 3);
    EXPECT_FALSE(tab_->plotButton()->isEnabled());
}

TEST_F(CtleTabTest, PathWithVariableIsNotCountedNorPlotted) {
    Set(81, "%DIR%/t.csv");
    Set(86, "[9]");
    const auto dialog = Open();
    // Here -1 stands for an unknown count. With no range to check against, index 9 stays stored,
    // where a known count of 3 would have emptied the list.
    EXPECT_EQ(tab_->peakingCount(), -1);
    EXPECT_EQ(Get(86), "[9]");
    EXPECT_FALSE(tab_->plotButton()->isEnabled());
}

TEST_F(CtleTabTest, TooShortTableIsReported) {
    // The blank second line is no data, so the count stays unknown even though the header names
    // one pair.
    WriteFile("t.csv", "f,r1,i1\n\n");
    Set(81, "t.csv");
    const auto dialog = Open();
    EXPECT_EQ(tab_->peakingCount(), -1);
    EXPECT_FALSE(tab_->plotButton()->isEnabled());
    EXPECT_TRUE(lines_.join("\n").contains("CTLE File Error::File '"));
}

TEST_F(CtleTabTest, EnableBoxAndModelRadiosSwitchTheMode) {
    const auto dialog = Open();
    ASSERT_TRUE(tab_->zeroPoleRadio()->isChecked());
    tab_->enableBox()->setChecked(false);
    EXPECT_EQ(Get(80), "none(disable)");
    EXPECT_FALSE(tab_->modelGroup()->isEnabled());
    // Ticking the box again restores the mode of the radio button that was checked before.
    tab_->enableBox()->setChecked(true);
    EXPECT_EQ(Get(80), "pole/zero");
    EXPECT_TRUE(tab_->modelGroup()->isEnabled());
    tab_->tableRadio()->click();
    EXPECT_EQ(Get(80), "frequency table");
    EXPECT_FALSE(tab_->gbwEdit()->isEnabled());
    EXPECT_TRUE(tab_->fileEdit()->isEnabled());
}

TEST_F(CtleTabTest, DisabledModeOpensUncheckedAndGroupDisabled) {
    Set(80, "none(disable)");
    const auto dialog = Open();
    EXPECT_FALSE(tab_->enableBox()->isChecked());
    EXPECT_FALSE(tab_->modelGroup()->isEnabled());
    EXPECT_EQ(Get(80), "none(disable)");
}

TEST_F(CtleTabTest, FrequenciesShowInGigahertz) {
    const auto dialog = Open();
    EXPECT_EQ(tab_->gbwEdit()->text(), "25");
    QStringList shown;
    for (LineEdit* edit : tab_->rangeEdits()) shown << edit->text();
    EXPECT_EQ(shown.join(" "), "1 0.5 4 0.1 0.1 0.5 20 1 30");
    // A typed zero frequency goes back in hertz, joined with its friends.
    tab_->rangeEdits()[2]->setText("8");
    PropertyDialog::saveWidgetValue(dialog.get(), tab_->rangeEdits()[2]);
    // The edit's text gets "e9" appended rather than being multiplied out, hence "0.5e9" and not
    // "5e8".
    EXPECT_EQ(Get(83), "[1e9 0.5e9 8e9]");
}

TEST(CtleTableTest, ResponseOfOnePoint) {
    struct Case {
        double re, im, db, degrees;
    };
    // Amplitude is 20 log10 |h|, so 0.1 gives -20 dB. The phase tolerance of 1e-8 is tighter than
    // the 1e-7 offset at 90 degrees, so a switch to the exact factor would fail here.
    const Case cases[] = {
        {1, 0, 0, 0}, {0, 1, 0, 90.0000001}, {-1, 0, 0, 180.0000002}, {0.1, 0, -20, 0}};
    for (const Case& c : cases) {
        const QStringList lines{"f,r,i", QString("1e9,%1,%2").arg(c.re).arg(c.im), "0,5,5",
                                "x,1,1"};
        const CtleResponse r = CtleResponseOf(lines, 1);
        ASSERT_EQ(r.frequency.size(), 1);  // zero and non-numeric frequencies are skipped
        EXPECT_NEAR(r.amplitude[0], c.db, 1e-9);
        // The phase factor is not 180 / pi: 90 degrees comes out 1e-7 high.
        EXPECT_NEAR(r.phase[0], c.degrees, 1e-8);
    }
}

class CtlePlotTest : public CtleTabTest {
protected:
    void SetUp() override {
        CtleTabTest::SetUp();
        WriteFile("t.csv", Table(3, 201));
        Set(80, "frequency table");
        Set(81, "t.csv");
        dialog_ = Open();
        tab_->showCTLEPlot();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // window without checking it again.
        ASSERT_NE(tab_->plotWindow(), nullptr);
    }
    // Rows count from 0 and indices from 1: rows {0, 2} plot "index 1" and "index 3". The
    // selection is cleared first so that rows chosen earlier do not add curves.
    void PlotRows(const QList<int>& rows) {
        tab_->plotIndexList()->clearSelection();
        for (int row : rows) tab_->plotIndexList()->item(row)->setSelected(true);
        tab_->plotCTLE();
    }
    static QList<QLineSeries*> Lines(QChart* chart) {
        QList<QLineSeries*> lines;
        for (QAbstractSeries* s : chart->series()) lines << qobject_cast<QLineSeries*>(s);
        return lines;
    }
    std::unique_ptr<RXPropertyDlg> dialog_;
};

TEST_F(CtlePlotTest, WindowShowsFilePointsAndIndices) {
    EXPECT_EQ(tab_->plotWindow()->windowTitle(), "CTLE Plot");
    EXPECT_EQ(tab_->pointsLabel()->text(), "200");
    EXPECT_EQ(tab_->plotFileLabel()->text(),
              "CTLE File: " + config_->ResolveWorkDirPath("t.csv", 1));
    ASSERT_EQ(tab_->plotIndexList()->count(), 3);
    EXPECT_EQ(tab_->plotIndexList()->item(2)->text(), "3");
}

// "Plot CTLE" opens the window on curves: those of the receiver's peaking indices, or of the
// first index when it names none.
TEST_F(CtleTabTest, PlotWindowOpensOnTheReceiversIndices) {
    WriteFile("t.csv", Table(3, 201));
    const struct {
        QString peaking;
        QStringList shown;
    } cases[] = {{"[]", {"index 1"}}, {"[2 3]", {"index 2", "index 3"}}, {"3", {"index 3"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peaking.toStdString());
        Set(80, "frequency table");
        Set(81, "t.csv");
        Set(86, c.peaking);
        const auto dialog = Open();
        ASSERT_TRUE(tab_->plotButton()->isEnabled());
        QTest::mouseClick(tab_->plotButton(), Qt::LeftButton);
        ASSERT_NE(tab_->plotWindow(), nullptr);
        for (Plot* view : {tab_->amplitudeView(), tab_->phaseView()}) {
            QStringList names;
            for (QAbstractSeries* series : view->chart()->series()) {
                names << series->name();
                EXPECT_GT(qobject_cast<QLineSeries*>(series)->count(), 100);
            }
            EXPECT_EQ(names, c.shown);
        }
        // An image is kept when HARLO_SHOT_DIR is set, and for the "[]" case alone, so the later
        // cases do not overwrite it.
        const QByteArray shots = qgetenv("HARLO_SHOT_DIR");
        if (!shots.isEmpty() && c.peaking == "[]")
            tab_->plotWindow()->grab().save(QString::fromLocal8Bit(shots) + "/ctle_plot_open.png");
    }
}

TEST_F(CtlePlotTest, ImaginaryUnitPlotsAtZeroDecibelAndNinetyDegrees) {
    // Row 0 is index 1, whose value is 0 + 1i on each line: a magnitude of 1 gives 0 dB, and the
    // phase is a quarter turn.
    PlotRows({0});
    const QList<QLineSeries*> amplitude = Lines(tab_->amplitudeView()->chart());
    const QList<QLineSeries*> phase = Lines(tab_->phaseView()->chart());
    ASSERT_EQ(amplitude.size(), 1);
    ASSERT_EQ(phase.size(), 1);
    EXPECT_EQ(phase[0]->name(), "index 1");
    // Guards the loops below, which would pass on an empty curve.
    ASSERT_GT(phase[0]->count(), 0);
    for (const QPointF& p : phase[0]->points()) EXPECT_NEAR(p.y(), 90.0000001, 1e-8);
    for (const QPointF& p : amplitude[0]->points()) EXPECT_NEAR(p.y(), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(amplitude[0]->points().front().x(), 1e8);
    EXPECT_DOUBLE_EQ(amplitude[0]->points().back().x(), 201e8);
}

TEST_F(CtlePlotTest, LegendMarkerHidesAndRestoresOneCurve) {
    PlotRows({0, 2});
    QChart* chart = tab_->amplitudeView()->chart();
    const QList<QLineSeries*> lines = Lines(chart);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->name(), "index 1");
    EXPECT_EQ(lines[1]->name(), "index 3");
    EXPECT_EQ(Lines(tab_->phaseView()->chart()).size(), 2);
    QLegendMarker* marker = chart->legend()->markers(lines[1]).value(0);
    ASSERT_NE(marker, nullptr);

    emit marker->clicked();
    EXPECT_FALSE(lines[1]->isVisible());
    EXPECT_TRUE(lines[0]->isVisible());
    // Qt Charts hides a marker along with its series, so the page has to show it again; without
    // the marker there would be nothing left to click to bring the curve back.
    EXPECT_TRUE(marker->isVisible());
    EXPECT_NEAR(marker->labelBrush().color().alphaF(), 0.5, 1e-3);
    EXPECT_NEAR(marker->pen().color().alphaF(), 0.5, 1e-3);

    emit marker->clicked();
    EXPECT_TRUE(lines[1]->isVisible());
    EXPECT_NEAR(marker->labelBrush().color().alphaF(), 1.0, 1e-3);
}

TEST_F(CtlePlotTest, ReplotKeepsOneConnectionPerMarker) {
    PlotRows({0});
    // Plots the same selection a second time. With two connections on a marker, one click would
    // hide the curve and show it again, leaving it visible.
    tab_->plotCTLE();
    QChart* chart = tab_->amplitudeView()->chart();
    QLineSeries* line = Lines(chart).value(0);
    ASSERT_NE(line, nullptr);
    emit chart->legend()->markers(line).value(0)->clicked();
    EXPECT_FALSE(line->isVisible());  // toggled once, not twice
}

// Zero-pole responses A (1 + jf/fz) / (1 + jf/fp)^2 with three peakings, as a table holds them.
QByteArray PeakingTable() {
    QByteArray text = "freq,r1,i1,r2,i2,r3,i3\n";
    // Makes 201 lines, 50 to a decade: i = 0 is 1e8 Hz, i = 50 is 1e9 and i = 200 is 1e12.
    for (int i = 0; i <= 200; ++i) {
        const double f = 1e8 * std::pow(10.0, i / 50.0);
        text += QByteArray::number(f);
        // The lower the zero frequency, the earlier the numerator rises and the higher the peak.
        // The factor 0.3 puts the three curves at about -10.5 dB at low frequencies.
        for (double fz : {4e9, 2.5e9, 1.5e9}) {
            const std::complex<double> pole(1.0, f / 1.6e10);
            const std::complex<double> h = std::complex<double>(1.0, f / fz) / (pole * pole);
            text +=
                "," + QByteArray::number(h.real() * 0.3) + "," + QByteArray::number(h.imag() * 0.3);
        }
        text += "\n";
    }
    return text;
}

TEST_F(CtlePlotTest, PlotWindowIsDrawn) {
    // Replaces the table after the window was opened; it again has three pairs, so rows 0 to 2
    // still fit.
    WriteFile("t.csv", PeakingTable());
    PlotRows({0, 1, 2});
    QDialog* window = tab_->plotWindow();
    window->resize(900, 900);
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 10);
    // The curves are drawn: both value axes got a real range.
    for (Plot* view : {tab_->amplitudeView(), tab_->phaseView()}) {
        const auto* axis = qobject_cast<QValueAxis*>(view->chart()->axes(Qt::Vertical).value(0));
        ASSERT_NE(axis, nullptr);
        EXPECT_LT(axis->min(), axis->max());
        // No curve leaves the axis range of another.
        for (QLineSeries* line : Lines(view->chart()))
            for (const QPointF& p : line->points()) {
                EXPECT_GE(p.y(), axis->min() - 1e-9);
                EXPECT_LE(p.y(), axis->max() + 1e-9);
            }
    }
    const QByteArray shots = qgetenv("HARLO_SHOT_DIR");
    if (!shots.isEmpty()) image.save(QString::fromLocal8Bit(shots) + "/ctle_plot.png");
}

TEST_F(CtleTabTest, MissingTableIsLoggedWhenPlotted) {
    Set(81, "gone.csv");
    const auto dialog = Open();
    // Drops whatever opening the dialog logged, so the message found below must come from
    // showCTLEPlot.
    lines_.clear();
    tab_->showCTLEPlot();
    EXPECT_EQ(tab_->plotWindow(), nullptr);
    EXPECT_TRUE(lines_.join("\n").contains("CTLE File Error::Can not read file gone.csv"));
}

}  // namespace
}  // namespace harlo
