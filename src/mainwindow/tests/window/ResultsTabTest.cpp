// The results tab over the three folder layouts: plot tree, result table, precision, filter,
// Plot splits, re-targeting by column, external folders, the "Plot all" switches and a grab.
#include "RunControlTestSupport.h"

#include "mainwindow/ResultFolders.h"
#include "mainwindow/ResultsTabForm.h"
#include "widgets/CpTableView.h"
#include "widgets/CpTreeWidget.h"

#include <QCheckBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

namespace harlo {
namespace testing_window {
namespace {

using namespace QtCharts;

// Fixture for tests that fill results_ by hand, open a ResultsTab over it with Tab() and read the
// tab's form back, without any simulation. Write and Plot have to come before Tab, because the tab
// reads the folder while updateResultsTree runs.
class ResultsTabTest : public RunControlFixture {
protected:
    // The base SetUp goes first, since results_ and OpenLink belong to it. A failed ASSERT in
    // SetUp keeps the test body from running, so no test works on a folder that could not be made.
    void SetUp() override {
        RunControlFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(results_));
        OpenLink(3);
    }
    // The path is relative to results_ and may name subfolders, such as 1_1/1_1.csv, which are
    // made on the way. A failing ASSERT leaves just this helper: the test is marked as failed but
    // carries on.
    void Write(const QString& relative, const QByteArray& bytes) {
        const QString path = results_ + "/" + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(WriteBytes(path, bytes));
    }
    // Stores a real picture, so that a plot the tab has loaded can be told from a null pixmap.
    // QImage::save picks the format from the suffix, so a name ending in .jpg gives a JPEG.
    void Plot(const QString& relative) {
        const QString path = results_ + "/" + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        ASSERT_TRUE(image.save(path));
    }
    // A tab as the window makes it after a run over columns 1..1 and the given splits.
    std::unique_ptr<ResultsTab> Tab(const QString& layout, const QString& plotType = "png",
                                    int splits = 3, int column = 1, int split = 1) {
        auto tab = std::make_unique<ResultsTab>(Configuration::instance(), nullptr, results_,
                                                layout, plotType);
        // Precision and both ranges are handed over before updateResultsTree, which fills the tree
        // and the table with them.
        tab->setFloatPrecision(precision_);
        tab->setColumnRange(column, column);
        tab->setSplitRange(1, splits);
        {
            // A spin box clamps a value to its range, so setSplitRange comes first. Signals are
            // held back so that the change of split does not start a refresh of its own; the
            // blocker ends with this scope, before the one update below.
            const QSignalBlocker blocker(tab->form()->splitSpinBox);
            tab->form()->splitSpinBox->setValue(split);
        }
        tab->updateResultsTree(QString());
        return tab;
    }
    // A set, because the order of the rows is no part of what these tests promise.
    static QSet<QString> TopLabels(ResultsTab& tab) {
        QSet<QString> labels;
        for (int i = 0; i < tab.form()->outputTree->topLevelItemCount(); ++i)
            labels << tab.form()->outputTree->topLevelItem(i)->text(0);
        return labels;
    }
    // Reads the model the view shows, so rows count after filtering. An index outside the model
    // also reads as an empty string; check rowCount first where an empty cell is expected.
    static QString Cell(ResultsTab& tab, int row, int column) {
        return tab.form()->csvResultsTable->model()->index(row, column).data().toString();
    }
    // Tab() passes this on, so a test has to change it before the call. With -1 the values show as
    // the file has them.
    int precision_ = -1;
};

TEST_F(ResultsTabTest, FlatFolderListsThePlotsOfTheRunAndItsValues) {
    // Four kinds of line: a number that is rounded to precision_, a text value, a line without a
    // comma, and a value with a unit followed by a surplus third field. The number 0.123456
    // becomes 0.123 at precision 3, while "1.5 ps" is left as it is.
    Write("1_2.csv", "Eye height,0.123456\nUnit,abc\nSplit note\nJitter,1.5 ps,extra\n");
    // The tab shows column 1, split 2 as png, so two names fit. The others are near misses:
    // eye_1_22 begins like a match, eye_11_2 ends in "1_2", and other_1_2 has the wrong suffix.
    for (const char* name :
         {"eye_1_2.png", "bathtub_curve_1_2.png", "eye_1_22.png", "eye_11_2.png", "other_1_2.jpg"})
        Plot(name);
    precision_ = 3;
    auto tab = Tab(harlo::kFlatResults, "png", 3, 1, 2);
    EXPECT_EQ(TopLabels(*tab), (QSet<QString>{"Eye", "Bathtub Curve"}));
    EXPECT_EQ(tab->form()->resultsDirectoryLbl->text(), results_);
    ASSERT_EQ(tab->form()->csvResultsTable->model()->rowCount(), 4);
    EXPECT_EQ(Cell(*tab, 0, 0), "Eye height");
    EXPECT_EQ(Cell(*tab, 0, 1), "0.123");
    EXPECT_EQ(Cell(*tab, 1, 1), "abc");
    // A line without "," is a property without a value.
    EXPECT_EQ(Cell(*tab, 2, 0), "Split note");
    EXPECT_EQ(Cell(*tab, 2, 1), "");
    EXPECT_EQ(Cell(*tab, 3, 1), "1.5 ps");
    EXPECT_EQ(tab->form()->csvResultsTable->property("csvFile").toString(), results_ + "/1_2.csv");
    EXPECT_TRUE(warnings_.isEmpty());

    // Choosing a plot shows the image, scaled into the view's scene.
    QTreeWidgetItem* eye = tab->form()->outputTree->findItems("Eye", Qt::MatchExactly).value(0);
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->toolTip(0), "eye_1_2.png");
    // Selecting the item in code raises the same selection signal as a click, so the tab's own
    // handler loads the picture.
    eye->setSelected(true);
    EXPECT_EQ(tab->form()->plotsStackedWidget->currentWidget(), tab->plotView());
    const QList<QGraphicsItem*> items = tab->plotView()->scene()->items();
    ASSERT_EQ(items.size(), 1);
    // The cast is unchecked and relies on the scene holding just the one item asserted above. A
    // picture that failed to load would leave a null pixmap.
    EXPECT_FALSE(static_cast<QGraphicsPixmapItem*>(items.first())->pixmap().isNull());
}

// Folder names turn into labels by changing underscores to blanks, without capitals: eye_diagram
// gives "eye diagram", while the plot inside it still reads "Eye". The csv folder supplies the
// table and gets no row.
TEST_F(ResultsTabTest, ResultTypeFoldersBecomeFolderRows) {
    Write("csv/1_1.csv", "Eye height,1\n");
    Plot("eye_diagram/eye_1_1.png");
    Plot("bathtub/bathtub_1_2.png");
    auto tab = Tab(harlo::kResultTypeFolders);
    // A folder row shows for a folder with plots of other runs as well.
    EXPECT_EQ(TopLabels(*tab), (QSet<QString>{"eye diagram", "bathtub"}));
    QTreeWidgetItem* folder =
        tab->form()->outputTree->findItems("eye diagram", Qt::MatchExactly).value(0);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->toolTip(0), "eye_diagram");
    ASSERT_EQ(folder->childCount(), 1);
    EXPECT_EQ(folder->child(0)->text(0), "Eye");
    folder->child(0)->setSelected(true);
    const QList<QGraphicsItem*> items = tab->plotView()->scene()->items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(static_cast<QGraphicsPixmapItem*>(items.first())->pixmap().isNull());
    EXPECT_EQ(Cell(*tab, 0, 1), "1");
}

// In this layout the plot and the value file share a folder named after column and split. The tab
// stands on 1_1, so the table takes its 2 from 1_1/1_1.csv.
TEST_F(ResultsTabTest, RunFoldersHoldThePlotsAndTheFileOfEachRun) {
    Write("1_1/1_1.csv", "Eye height,2\n");
    Plot("1_1/eye_1_1.png");
    Plot("1_2/eye_1_2.png");
    auto tab = Tab(harlo::kRunFolders);
    EXPECT_EQ(TopLabels(*tab), QSet<QString>{"Eye"});
    tab->form()->outputTree->topLevelItem(0)->setSelected(true);
    const QList<QGraphicsItem*> items = tab->plotView()->scene()->items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(static_cast<QGraphicsPixmapItem*>(items.first())->pixmap().isNull());
    EXPECT_EQ(Cell(*tab, 0, 1), "2");
}

// Tab() covers three splits by default, so the menu is off here because the file is missing and
// not because there is a single split.
TEST_F(ResultsTabTest, AMissingResultFileIsReportedAndOffersNoMenu) {
    auto tab = Tab(harlo::kFlatResults);
    EXPECT_EQ(warnings_, QStringList{"CSV File|Can not open " + results_ + "/1_1.csv file"});
    EXPECT_EQ(tab->form()->csvResultsTable->contextMenuPolicy(), Qt::NoContextMenu);
    warnings_.clear();
    // An unknown layout yields no path at all, which is why the expected message has two blanks
    // between "open" and "file". The temporary tab is gone after this statement, but its warning
    // stays in the fixture.
    Tab("no such layout");
    EXPECT_EQ(warnings_, QStringList{"CSV File|Can not open  file"});
}

// Two conditions are checked apart: the table has a menu when the range covers several splits, and
// a row offers the plot when its value is a bare number. So 0.5 qualifies, whereas "12.5 mV", an
// empty value and an invalid index do not.
TEST_F(ResultsTabTest, PlotSplitsIsOfferedForSeveralSplitsAndPlainValues) {
    Write("1_1.csv", "Eye height,0.5\nJitter,12.5 mV\nEmpty,\n");
    EXPECT_EQ(Tab(harlo::kFlatResults, "png", 1)->form()->csvResultsTable->contextMenuPolicy(),
              Qt::NoContextMenu);
    auto tab = Tab(harlo::kFlatResults, "png", 3);
    EXPECT_EQ(tab->form()->csvResultsTable->contextMenuPolicy(), Qt::CustomContextMenu);
    QAbstractItemModel* model = tab->form()->csvResultsTable->model();
    EXPECT_TRUE(tab->plotSplitsOfferedAt(model->index(0, 0)));
    EXPECT_FALSE(tab->plotSplitsOfferedAt(model->index(1, 0)));
    EXPECT_FALSE(tab->plotSplitsOfferedAt(model->index(2, 0)));
    EXPECT_FALSE(tab->plotSplitsOfferedAt(QModelIndex()));
}

// The pattern is matched against the property name and not the value: "Jitter,eye" drops out
// although its value contains the text. Two of the three rows remain, and row 1 of the filtered
// model is the third line of the file.
TEST_F(ResultsTabTest, TheFilterKeepsPropertiesInAnyCase) {
    Write("1_1.csv", "Eye height,1\nJitter,eye\nEYE width,2\n");
    auto tab = Tab(harlo::kFlatResults);
    tab->form()->filterPatternLineEdit->setText("EYE");
    QAbstractItemModel* model = tab->form()->csvResultsTable->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), "Eye height");
    EXPECT_EQ(model->index(1, 0).data().toString(), "EYE width");
}

// Values over the splits: the series, the X axis of the project's splits and the padded Y axis.
TEST_F(ResultsTabTest, PlotSplitsDrawsTheValueOfTheRowOverTheSplits) {
    // The expected Y range depends on the spread. Values 1 to 3 span 2 and get 0.25 at either end,
    // giving 0.75 to 3.25. Equal values have no span: 5 gets 10 on both sides and -2 gets 1.
    // Without points the axis runs from 0 to 1.
    const struct {
        QList<QByteArray> values;  // one per split; empty: no file
        QList<QPointF> points;
        double low;
        double high;
        int warnings;
    } cases[] = {
        {{"5", "5", "5"}, {{1, 5}, {2, 5}, {3, 5}}, -5, 15, 0},
        {{"-2", "-2", "-2"}, {{1, -2}, {2, -2}, {3, -2}}, -3, -1, 0},
        {{"1", "3", "3"}, {{1, 1}, {2, 3}, {3, 3}}, 0.75, 3.25, 0},
        // A missing split moves the later values one place to the left.
        {{"1", "", "3"}, {{1, 1}, {2, 3}}, 0.75, 3.25, 1},
        // No split gives a value: an empty chart, not a crash.
        {{"", "", ""}, {}, 0, 1, 2},
    };
    for (const auto& c : cases) {
        for (int split = 1; split <= 3; ++split) {
            const QString name = QStringLiteral("%1/1_%2.csv").arg(results_).arg(split);
            // The cases share one results folder, so a file left by the previous case would stand
            // in for a split that should be missing.
            QFile::remove(name);
            if (!c.values[split - 1].isEmpty())
                Write(QStringLiteral("1_%1.csv").arg(split),
                      "Heading,Value\nEye height," + c.values[split - 1] + "\n");
        }
        // The file of the split shown is there; its row holds no value.
        if (c.values[0].isEmpty()) Write("1_1.csv", "Heading,Value\nEye height\n");
        auto tab = Tab(harlo::kFlatResults);
        // Drops whatever opening the tab reported, so that the count below covers the plotting
        // alone.
        warnings_.clear();
        QTableView* table = tab->form()->csvResultsTable;
        // The heading line is the table's header: "Eye height" is its first row.
        ASSERT_EQ(table->model()->index(0, 0).data().toString(), "Eye height");
        // The plot is made for the selected row, so the selection has to be in place before the
        // call.
        table->selectionModel()->select(table->model()->index(0, 0), QItemSelectionModel::Select);
        tab->plotSplitsForCSV();
        EXPECT_EQ(tab->form()->plotsStackedWidget->currentWidget(), tab->chartView());
        QChart* chart = tab->chartView()->chart();
        ASSERT_EQ(chart->series().size(), 1);
        EXPECT_EQ(static_cast<QLineSeries*>(chart->series().first())->points(), c.points)
            << c.values.join(",").toStdString();
        auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
        auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
        ASSERT_TRUE(x && y);
        EXPECT_EQ(x->titleText(), "Splits");
        EXPECT_EQ(y->titleText(), "Eye height");
        // The X axis spans the project's three splits even when fewer points were found, as in the
        // cases with missing files.
        EXPECT_DOUBLE_EQ(x->min(), 1);
        EXPECT_DOUBLE_EQ(x->max(), 3);
        EXPECT_DOUBLE_EQ(y->min(), c.low) << c.values.join(",").toStdString();
        EXPECT_DOUBLE_EQ(y->max(), c.high) << c.values.join(",").toStdString();
        // One warning is due for each split without a file. In the last case split 1 has a file
        // without a value, so 2 are expected and not 3.
        EXPECT_EQ(warnings_.count("CSV File|Can not open .csv file"), c.warnings);
        // A second plot reuses the chart with fresh axes and one series.
        tab->plotSplitsForCSV();
        EXPECT_EQ(tab->chartView()->chart(), chart);
        EXPECT_EQ(chart->series().size(), 1);
        EXPECT_EQ(chart->axes().size(), 2);
    }
}

TEST_F(ResultsTabTest, TheColumnShownTakesItsOwnOutputSettings) {
    const QString second = folder_.filePath("column2");
    // Column 2 gets its own results folder and plot type, while the layout is left to the earlier
    // column. That lets the checks below tell a value of column 2 from an inherited one.
    Configuration::instance()->SetParamValue(second, 400, QString(), 2);
    Configuration::instance()->SetNodeValue(
        Configuration::instance()->FindParamNodeByName("Plot File Type", "outputs"), "svg", 2);
    // Hierarchy and plot type unknown: the whole walk runs, earlier columns fill gaps.
    auto open = std::make_unique<ResultsTab>(Configuration::instance(), nullptr, results_,
                                             QString(), QString());
    open->setColumnRange(2, 2);
    open->setSplitRange(1, 1);
    open->updateResultsTree(QString());
    EXPECT_EQ(open->resultsDir(), second);
    EXPECT_EQ(open->resultHierarchy(), harlo::kFlatResults);
    EXPECT_EQ(open->plotType(), "svg");

    // All three known: the walk stops after the first parameter.
    auto known = std::make_unique<ResultsTab>(Configuration::instance(), nullptr, "/elsewhere",
                                              harlo::kRunFolders, "jpg");
    known->setColumnRange(2, 2);
    known->setSplitRange(1, 1);
    known->updateResultsTree(QString());
    // The folder still moves to that of column 2, although "/elsewhere" was passed in. Layout and
    // plot type keep what the constructor got: jpg stays, in spite of the svg set for this column.
    EXPECT_EQ(known->resultsDir(), second);
    EXPECT_EQ(known->resultHierarchy(), harlo::kRunFolders);
    EXPECT_EQ(known->plotType(), "jpg");

    // An external tab keeps its folder.
    auto external = std::make_unique<ResultsTab>(Configuration::instance(), nullptr, "/loaded",
                                                 harlo::kFlatResults, "png");
    // The accessible name is what marks a tab as external, so it has to be set before
    // updateResultsTree. The window gives loaded tabs the same name.
    external->setAccessibleName("External Results");
    external->setColumnRange(2, 2);
    external->setSplitRange(1, 1);
    external->updateResultsTree(QString());
    EXPECT_EQ(external->resultsDir(), "/loaded");
}

TEST_F(ResultsTabTest, LoadExternalResultsReadsTheLayoutFromTheNames) {
    Write("1_1/1_1.csv", "Eye height,1\n");
    Write("1_2/1_2.csv", "Eye height,2\n");
    Plot("1_2/eye_1_2.png");
    // A folder counts through its name: 1_3.old holds no results, yet it raises the highest split
    // to 3, as the spin box maximum below shows.
    Write("1_3.old/notes.txt", "");
    chooser_->answers = QStringList{results_};
    window_->form()->actionLoadResults->trigger();
    EXPECT_EQ(chooser_->Captions(), QStringList{"Open Directory"});
    QTabWidget* tabs = window_->form()->PluginViewTabs;
    auto* tab = qobject_cast<ResultsTab*>(tabs->currentWidget());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->objectName(), "External_Results_panel");
    EXPECT_EQ(tab->accessibleName(), "External Results");
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "External Results");
    EXPECT_EQ(tabs->tabToolTip(tabs->currentIndex()), results_);
    EXPECT_EQ(tab->resultHierarchy(), harlo::kRunFolders);
    EXPECT_EQ(tab->plotType(), "png");
    EXPECT_EQ(tab->form()->splitSpinBox->minimum(), 1);
    EXPECT_EQ(tab->form()->splitSpinBox->maximum(), 3);
    // A loaded tab is not the window's run tab, so resultsTab() stays null.
    EXPECT_EQ(window_->resultsTab(), nullptr);
    // Cancelling the chooser adds nothing.
    const int count = tabs->count();
    window_->form()->actionLoadResults->trigger();
    EXPECT_EQ(tabs->count(), count);
}

// Column 0 of the tree holds the names, columns 1 and 2 hold the values. The new row goes in
// first, so "Eye plot" and "Bathtub" move to children 1 and 2.
TEST_F(ResultsTabTest, PlotAllSetsThePlottingOutputsOfOneColumn) {
    QTreeWidget* tree = window_->form()->simOptionsTree;
    tree->clear();
    tree->setColumnCount(3);
    auto* outputs = new QTreeWidgetItem(tree, QStringList{"outputs"});
    for (const char* name : {"Eye plot", "Bathtub"})
        new QTreeWidgetItem(outputs, QStringList{name, "x", "x"});
    window_->AddPlotAllRow(outputs);
    QTreeWidgetItem* plotAll = outputs->child(0);
    EXPECT_EQ(plotAll->text(0), "Plot all");
    EXPECT_TRUE(plotAll->font(0).bold());
    auto* second = qobject_cast<QCheckBox*>(tree->itemWidget(plotAll, 2));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->isChecked());
    EXPECT_EQ(second->property("column").toInt(), 2);

    // Of the two outputs just "Eye plot" follows the switch, and in column 2 alone. Switching off
    // writes "no plot" and does not bring back the earlier "x".
    second->setChecked(true);
    QTreeWidgetItem* eye = outputs->child(1);
    QTreeWidgetItem* bathtub = outputs->child(2);
    EXPECT_EQ(eye->text(2), "plot");
    EXPECT_EQ(eye->text(1), "x");
    EXPECT_EQ(bathtub->text(2), "x");
    second->setChecked(false);
    EXPECT_EQ(eye->text(2), "no plot");
}

// Distinct colours in a coarse sample: a blank page has one or two.
int Colours(const QImage& image) {
    // Every fourth pixel in both directions is enough: a grab of 1000 by 600 gives 250 times 150
    // samples.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    return colours.size();
}

TEST_F(ResultsTabTest, GrabShowsThePlotAndTheSplitChart) {
    // The values are 0.3, 0.6 and 0.11 for splits 1 to 3, so the chart has a line that rises and
    // falls.
    for (int split = 1; split <= 3; ++split)
        Write(QStringLiteral("1_%1.csv").arg(split),
              QStringLiteral("Eye height,0.%1\nEye width,0.7\nJitter,1.5 ps\n")
                  .arg(split * split + 2)
                  .toUtf8());
    Plot("eye_1_1.png");
    Plot("bathtub_curve_1_1.png");
    auto tab = Tab(harlo::kFlatResults);
    tab->resize(1000, 600);
    tab->show();
    tab->form()->outputTree->topLevelItem(0)->setSelected(true);
    // This grab has to come before plotSplitsForCSV, which switches the stacked widget from the
    // plot to the chart.
    const QImage plot = tab->grab().toImage();
    QTableView* table = tab->form()->csvResultsTable;
    table->selectionModel()->select(table->model()->index(0, 0), QItemSelectionModel::Select);
    tab->plotSplitsForCSV();
    const QImage chart = tab->grab().toImage();
    // The pictures are kept on request only. QImage::save makes no folders, so the named one must
    // exist; a failed save does not fail the test.
    if (!qEnvironmentVariableIsEmpty("HARLO_SHOT_DIR")) {
        plot.save(qEnvironmentVariable("HARLO_SHOT_DIR") + "/results_tab.png");
        chart.save(qEnvironmentVariable("HARLO_SHOT_DIR") + "/results_tab_chart.png");
    }
    EXPECT_GT(Colours(plot), 4);
    EXPECT_GT(Colours(tab->chartView()->grab().toImage()), 4);
}

}  // namespace
}  // namespace testing_window
}  // namespace harlo
