// The KESTR page at the window's first-use size, 1200 by 850, as the program starts it: on the
// shipped example with its results loaded, the file aliases and every result row are in view,
// and so is the plot.
#include "JourneyFixture.h"

#include "kestr/plugin/FileAliasesTablePanel.h"
#include "kestr/plugin/KestrSettingsPanel.h"
#include "kestr/plugin/SignalGroupTablePanel.h"
#include "widgets/CpTableView.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QRegion>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>

#include <qwt_plot.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include "QStringPrinter.h"

namespace journey {
namespace {

class KestrPageLayout : public WorkbenchJourney {
protected:
    // The shipped example with its files, in a folder of the test, and `aliases` further file
    // aliases; opened with File > Open, its results loaded with Load Results as the README says.
    kestr::KestrSettingsPanel* OpenExampleWithResults(int aliases) {
        const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
        EXPECT_TRUE(QDir().mkpath(folder_.filePath("kestr/results")));
        for (const QFileInfo& info : QDir(examples + "/kestr/results").entryInfoList(QDir::Files))
            QFile::copy(info.absoluteFilePath(),
                        folder_.filePath("kestr/results/" + info.fileName()));
        for (const char* file : {"kestr/ddr_platform.xml", "kestr/dq_byte0_steps.csv"})
            QFile::copy(examples + "/" + file, folder_.filePath(file));
        QString text = ExampleText("kestr_link.harlo");
        QString more;
        for (int a = 1; a <= aliases; ++a)
            more += QString("<cfg>ALIAS extra_%1.csv kestr/dq_byte0_steps.csv</cfg>").arg(a);
        text.replace("<cfg>UI ", more + "<cfg>UI ");
        OpenWithMenu(text, "kestr_link.harloe");
        EXPECT_TRUE(ClickTab(window_->form()->PluginViewTabs, "KESTR"));
        QCoreApplication::processEvents();
        kestr::KestrSettingsPanel* panel = nullptr;
        for (auto* shown : window_->findChildren<kestr::KestrSettingsPanel*>())
            if (shown->isVisible()) panel = shown;
        if (!panel) return nullptr;
        chooser_->answers << folder_.filePath("kestr/results/out_file_ber_meas.dat");
        QTest::mouseClick(panel->loadResultsButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        return panel;
    }
    // The rows of a view that are not wholly in sight: inside its viewport and not clipped by
    // anything around it.
    static QStringList HiddenRows(QTableView* view) {
        QStringList hidden;
        const QRegion visible = view->viewport()->visibleRegion();
        QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QRect rect;
            for (int column = 0; column < model->columnCount(); ++column)
                if (!view->isColumnHidden(column)) {
                    rect = view->visualRect(model->index(row, column));
                    break;
                }
            if (rect.isEmpty() || !QRegion(rect).subtracted(visible).isEmpty())
                hidden << QString::number(row);
        }
        return hidden;
    }
};

TEST_F(KestrPageLayout, AliasesAndEveryResultRowAreInViewAtTheFirstUseSize) {
    for (int aliases : {0, 1}) {
        SCOPED_TRACE(aliases);
        window_->resize(1200, 850);
        QCoreApplication::processEvents();
        kestr::KestrSettingsPanel* panel = OpenExampleWithResults(aliases);
        ASSERT_NE(panel, nullptr) << LogText().toStdString();
        ASSERT_TRUE(panel->resultsLoaded()) << LogText().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        QCoreApplication::processEvents();

        auto* aliasPanel = panel->findChild<kestr::FileAliasesTablePanel*>();
        ASSERT_NE(aliasPanel, nullptr);
        ASSERT_EQ(aliasPanel->view()->model()->rowCount(), 1 + aliases);
        EXPECT_EQ(HiddenRows(aliasPanel->view()), QStringList());

        // The ISI table: the victim and its two aggressors.
        auto* dataTable = panel->findChild<kestr::SignalGroupTablePanel*>();
        ASSERT_NE(dataTable, nullptr);
        EXPECT_EQ(HiddenRows(dataTable->view()), QStringList());

        // Node, Load 1 and Load 2, three measurements each; Load 2 fails.
        QAbstractItemModel* results = panel->resultTable()->model();
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->rowCount(), 9);
        EXPECT_EQ(results->index(8, 0).data().toString(), "Load 2");
        EXPECT_EQ(HiddenRows(panel->resultTable()), QStringList());
        // The plot keeps a height its axes and legend read at.
        EXPECT_GE(panel->plotsFrame()->height(), kestr::KestrSettingsPanel::kMinimumPlotHeight);
        const QRect plot(panel->plotsFrame()->mapTo(panel, QPoint()), panel->plotsFrame()->size());
        EXPECT_TRUE(panel->rect().contains(plot));
        KeepShot(window_, QString("kestr_page_1200x850_aliases_%1").arg(aliases));
    }
}

// The tick labels of one axis, each where the axis draws it, that run into their neighbour.
QStringList OverlappingLabels(QwtPlot* plot, int axis) {
    QStringList overlapping;
    const QwtScaleWidget* scale = plot->axisWidget(axis);
    const QwtScaleDraw* draw = scale->scaleDraw();
    const QList<double> ticks = draw->scaleDiv().ticks(QwtScaleDiv::MajorTick);
    QList<QRectF> rects;
    // A label's rectangle is given around its own position on the axis.
    for (double tick : ticks)
        rects << draw->labelRect(scale->font(), tick).translated(draw->labelPosition(tick));
    for (int i = 1; i < rects.size(); ++i)
        if (rects[i - 1].intersects(rects[i]))
            overlapping << QString::number(ticks[i - 1]) + "|" + QString::number(ticks[i]);
    return overlapping;
}

// At 800 by 600 with the results loaded, the window can still be made that small: the page
// scrolls instead of holding the window's height, the step-1 buttons are whole and the plot's
// axis labels stand apart.
TEST_F(KestrPageLayout, ResultsAtEightHundredBySixHundredScrollAndNothingIsCut) {
    window_->resize(800, 600);
    QCoreApplication::processEvents();
    kestr::KestrSettingsPanel* panel = OpenExampleWithResults(0);
    ASSERT_NE(panel, nullptr) << LogText().toStdString();
    ASSERT_TRUE(panel->resultsLoaded()) << LogText().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    QCoreApplication::processEvents();
    KeepShot(window_, "kestr_page_800x600_results");
    EXPECT_LE(window_->minimumSizeHint().height(), 600);
    EXPECT_LE(window_->minimumSizeHint().width(), 800);
    EXPECT_EQ(window_->size(), QSize(800, 600));

    auto* page = panel->findChild<QScrollArea*>("KestrPage");
    ASSERT_NE(page, nullptr);
    int stepOneButtons = 0;
    for (QPushButton* button : panel->findChildren<QPushButton*>()) {
        const bool browse = button->text() == "Browse" &&
                            (button->objectName() == "Platform File" ||
                             button->objectName() == "Output Folder");
        if (button->text() != "Load Config" && !browse) continue;
        ++stepOneButtons;
        SCOPED_TRACE(button->text().toStdString() + " " + button->objectName().toStdString());
        EXPECT_GE(button->width(), button->sizeHint().width());
        // Scrolled into sight as the user would, it shows whole.
        page->ensureWidgetVisible(button);
        QCoreApplication::processEvents();
        EXPECT_TRUE(QRegion(button->rect()).subtracted(button->visibleRegion()).isEmpty());
    }
    EXPECT_EQ(stepOneButtons, 3);

    auto* plot = panel->plotsFrame()->findChild<QwtPlot*>();
    ASSERT_NE(plot, nullptr);
    EXPECT_GE(plot->width(), kestr::KestrSettingsPanel::kMinimumPlotWidth - 20);
    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft), int(QwtPlot::yRight)}) {
        SCOPED_TRACE(axis);
        EXPECT_EQ(OverlappingLabels(plot, axis), QStringList());
    }
}

}  // namespace
}  // namespace journey
