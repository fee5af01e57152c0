/*
 * Shows the results of one run, chosen by the column and split spin boxes, as a tree of plot
 * images, a filterable table of values and a plot area. A change in either box leads to
 * updateResultsTree, which empties the views, looks up folder, layout and plot type in the project
 * unless the results are external, and refills tree and table from disk. Selecting a tree row
 * shows its image; the table's menu draws one property over the splits as a chart. Both share a
 * stacked widget that shows one at a time.
 */
#include "mainwindow/ResultsTab.h"

#include "framework/Configuration.h"
#include "framework/ParamHelpers.h"
#include "framework/ProjectDocumentLayout.h"
#include "mainwindow/ResultFolders.h"
#include "mainwindow/ResultsTabForm.h"
#include "widgets/CpTableView.h"
#include "widgets/CpTreeWidget.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTextStream>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

using namespace QtCharts;

namespace {

// One presenter serves all tabs; while it is empty, Warn shows a message box.
ResultsTab::WarningPresenter& Presenter() {
    static ResultsTab::WarningPresenter presenter;
    return presenter;
}

// A null element reads as an empty text, which ValueOrEarlier takes as a gap to fill from an
// earlier column.
QString ColumnValue(const QDomElement& param, int column) {
    return FindColumnByNumber(param, column).attribute(QStringLiteral("value"));
}

// The column's value, else that of the nearest earlier column that has one.
QString ValueOrEarlier(const QDomElement& param, int column, QString value) {
    // Columns count from 1. An empty value at column 3 tries column 2 and then column 1; at column
    // 1 the loop does not run and the value stays empty.
    for (int earlier = column - 1; value.isEmpty() && earlier >= 1; --earlier)
        value = ColumnValue(param, earlier);
    return value;
}

}  // namespace

void ResultsTab::SetWarningPresenter(WarningPresenter presenter) {
    Presenter() = std::move(presenter);
}

ResultsTab::ResultsTab(Configuration* configuration, QWidget* parent, QString resultsDir,
                       QString resultHierarchy, QString plotType)
    : QWidget(parent),
      ui_(std::make_unique<Ui_ResultsTab>()),
      configuration_(configuration),
      chartView_(new QChartView),
      resultsDir_(std::move(resultsDir)),
      resultHierarchy_(std::move(resultHierarchy)),
      plotType_(std::move(plotType)),
      proxyModel_(std::make_unique<QSortFilterProxyModel>()) {
    ui_->setupUi(this);
    // Closing the tab deletes it, so it must be made with `new`, and a pointer to it is no longer
    // valid after close().
    setAttribute(Qt::WA_DeleteOnClose);

    QFont normal = QApplication::font();
    normal.setWeight(50);
    QFont bold = QApplication::font();
    bold.setWeight(75);
    setFont(normal);
    for (QWidget* child : findChildren<QWidget*>()) child->setFont(normal);
    chartView_->setFont(normal);
    ui_->label->setFont(bold);

    plotView_ = new QGraphicsView;
    // The scene rectangle is fixed here at the view's first size and does not grow with its
    // content. Images are scaled to it in showPlot, and fitInView then adapts it to the view's
    // real size.
    plotScene_ = new QGraphicsScene(0, 0, plotView_->width(), plotView_->height(), plotView_);
    plotView_->setScene(plotScene_);
    plotView_->installEventFilter(this);
    // The image is always fitted into the view; scroll bars would only cover part of it.
    plotView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plotView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(ui_->colSpinBox, &QSpinBox::textChanged, this, &ResultsTab::updateResultsTree);
    connect(ui_->splitSpinBox, &QSpinBox::textChanged, this, &ResultsTab::updateResultsTree);
    connect(ui_->outputTree, &QTreeWidget::itemSelectionChanged, this,
            &ResultsTab::outputTreeItemSelectionChanged);
    connect(ui_->csvResultsTable, &QWidget::customContextMenuRequested, this,
            &ResultsTab::displayMenu);
    connect(ui_->filterPatternLineEdit, &QLineEdit::textChanged, this, &ResultsTab::filterChanged);

    ui_->resultsDirectoryLbl->setText(resultsDir_);
    QTableView* table = ui_->csvResultsTable;
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);

    // The stack takes both views, so neither shows as a window of its own.
    ui_->plotsStackedWidget->addWidget(plotView_);
    ui_->plotsStackedWidget->addWidget(chartView_);

    // The source model belongs to the tab as a child, while the proxy between it and the table is
    // held by a smart pointer.
    itemModel_ = new QStandardItemModel(0, 2, this);

    const int width = parent ? parent->width() : this->width();
    ui_->ResultsVer->setSizes({width * 40 / 100, width * 60 / 100});
}

ResultsTab::~ResultsTab() = default;

// Fits the scene into the view again at each resize, so the image follows the splitter and the
// window. The event is passed on, so the view still does its own resize work.
bool ResultsTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == plotView_ && event->type() == QEvent::Resize)
        plotView_->fitInView(plotScene_->sceneRect(), Qt::KeepAspectRatio);
    return QWidget::eventFilter(watched, event);
}

void ResultsTab::setColumnRange(int min, int max) {
    // A new range can move the value and so send textChanged, which would reload the tab halfway
    // through its setup. The signal is held back, so the caller has to run updateResultsTree once
    // both ranges are set.
    const QSignalBlocker blocker(ui_->colSpinBox);
    ui_->colSpinBox->setRange(min, max);
}

void ResultsTab::setSplitRange(int min, int max) {
    const QSignalBlocker blocker(ui_->splitSpinBox);
    ui_->splitSpinBox->setRange(min, max);
}

int ResultsTab::Column() const {
    // Read from the shown text, so the spin box must have no prefix or suffix: either would make
    // the conversion fail and give 0. An empty text also gives 0, which updateResultsTree heads
    // off at its start.
    return ui_->colSpinBox->text().toInt();
}

int ResultsTab::Split() const {
    return ui_->splitSpinBox->text().toInt();
}

// The accessible name serves as the mark of a folder loaded from disk. It has to be set before the
// first updateResultsTree, or the tab looks up the project's paths instead of those given to the
// constructor.
bool ResultsTab::IsExternal() const {
    return accessibleName().contains(QStringLiteral("External Results"));
}

void ResultsTab::Warn(const QString& title, const QString& text) {
    if (Presenter())
        Presenter()(this, title, text);
    else
        QMessageBox::warning(this, title, text, QMessageBox::Ok);
}

void ResultsTab::updateResultsTree(QString) {
    // While a number is being typed over, the box can be empty for a moment; the old results stay
    // until there is a number again.
    if (ui_->splitSpinBox->text().isEmpty() || ui_->colSpinBox->text().isEmpty()) return;
    ui_->outputTree->clear();
    itemModel_->clear();
    // The proxy stays detached while the rows are added, so it need not filter each one as it
    // arrives. FillTable attaches it again once the file has been read.
    proxyModel_->setSourceModel(nullptr);
    // Clearing a QStandardItemModel removes its headers too, so they are set anew each time.
    itemModel_->setHorizontalHeaderLabels({tr("Property"), tr("Value")});
    plotScene_->clear();
    // Has to come before the listing below, which uses the folder, layout and plot type set here.
    // External results keep those they were made with.
    if (!IsExternal()) getCorrectValuesFromColumn(Column());
    ui_->resultsDirectoryLbl->setText(resultsDir_);

    for (const harlo::PlotFileGroup& group :
         harlo::ListPlotFiles(resultHierarchy_, resultsDir_, plotType_, Column(), Split())) {
        if (group.folderName.isEmpty()) {
            addFilesToTree(group.files);
            continue;
        }
        auto* folderRow = new QTreeWidgetItem(ui_->outputTree);
        folderRow->setText(0,
                           QString(group.folderName).replace(QLatin1Char('_'), QLatin1Char(' ')));
        // The tool tip keeps the name as it is on disk, while the visible text has its underscores
        // replaced. showPlot builds the path from the tool tip, so this is data and not just a
        // hint.
        folderRow->setToolTip(0, group.folderName);
        addFilesToTree(group.files, folderRow);
    }
    ui_->outputTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FillTable(harlo::ResultFilePath(resultHierarchy_, resultsDir_, Column(), Split()));
}

// An empty path comes from a layout text that ResultFilePath does not know. It takes the same way
// out as a file that cannot be opened: a warning, no rows and no context menu.
void ResultsTab::FillTable(const QString& path) {
    QTableView* table = ui_->csvResultsTable;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        table->setContextMenuPolicy(Qt::NoContextMenu);
        Warn(tr("CSV File"), tr("Can not open ") + path + tr(" file"));
        return;
    }
    table->setProperty("csvFile", path);
    QTextStream in(&file);
    for (bool first = true; !in.atEnd(); first = false) {
        const QString line = in.readLine();
        // Only the first line can be a heading; a later "x,Value" is kept as a row.
        if (first && harlo::IsResultHeading(line)) continue;
        const harlo::ResultRow row = harlo::ParseResultLine(line);
        itemModel_->appendRow(
            {new QStandardItem(row.property),
             new QStandardItem(harlo::FormatResultValue(row.value, floatPrecision_))});
    }
    proxyModel_->setSourceModel(itemModel_);
    table->setModel(proxyModel_.get());
    table->resizeColumnToContents(0);
    table->resizeColumnToContents(1);
    file.close();
    // The menu offers nothing but the plot over splits, which makes no sense with a single split.
    const bool severalSplits = ui_->splitSpinBox->maximum() > ui_->splitSpinBox->minimum();
    table->setContextMenuPolicy(severalSplits ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void ResultsTab::addFilesToTree(QFileInfoList entryList, QTreeWidgetItem* parent) {
    for (const QFileInfo& file : entryList) {
        // A flat or per-type folder holds the images of other runs too, so the names are checked
        // against the current column and split here.
        if (!harlo::IsPlotOfRun(file.fileName(), Column(), Split())) continue;
        auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui_->outputTree);
        row->setText(0, harlo::PlotLabel(file.fileName(), plotType_));
        // As with the folder rows, showPlot needs the real file name from here.
        row->setToolTip(0, file.fileName());
    }
}

void ResultsTab::outputTreeItemSelectionChanged() {
    const QList<QTreeWidgetItem*> selected = ui_->outputTree->selectedItems();
    if (!selected.isEmpty()) showPlot(selected.first(), 0);
}

// Rebuilds the path from the row's place in the tree: a row under a folder row lies in that
// folder, and a top-level row lies in the run's folder or directly in the results folder,
// depending on the layout.
void ResultsTab::showPlot(QTreeWidgetItem* item, int column) {
    plotScene_->clear();
    const QString name = item->toolTip(column);
    QString path;
    if (item->parent())
        path = resultsDir_ + QLatin1Char('/') + item->parent()->toolTip(column) + QLatin1Char('/') +
               name;
    else if (resultHierarchy_ == harlo::kRunFolders)
        path = resultsDir_ + QStringLiteral("/%1_%2/%3").arg(Column()).arg(Split()).arg(name);
    else
        path = resultsDir_ + QLatin1Char('/') + name;
    QPixmap image;
    // Selecting a folder row gives the path of a directory. The load fails, the pixmap stays null
    // and the plot area is simply empty.
    if (image.load(path))
        image = image.scaled(plotScene_->sceneRect().size().toSize(), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    plotScene_->addPixmap(image);
    plotView_->fitInView(plotScene_->sceneRect(), Qt::KeepAspectRatio);
    ui_->plotsStackedWidget->setCurrentWidget(plotView_);
}

// Matches the typed text as it stands, not as a pattern, anywhere in the property name; an empty
// text lets all rows through. The setting lives in the proxy, so it still holds after another run
// has been loaded.
void ResultsTab::filterChanged() {
    proxyModel_->setFilterKeyColumn(0);
    proxyModel_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxyModel_->setFilterFixedString(ui_->filterPatternLineEdit->text());
}

bool ResultsTab::plotSplitsOfferedAt(const QModelIndex& index) const {
    if (!index.isValid() || index.data().toString().isEmpty()) return false;
    // The value is fetched through the index's own model, so the row is right for a filtered table
    // as well. A value with a space in it counts as text: "0.35" can be plotted, "not available"
    // cannot.
    const QString value = index.model()->index(index.row(), 1).data().toString();
    return !value.isEmpty() && !value.contains(QLatin1Char(' '));
}

void ResultsTab::displayMenu(QPoint pos) {
    QTableView* table = ui_->csvResultsTable;
    if (!plotSplitsOfferedAt(table->indexAt(pos))) return;
    QMenu menu;
    QAction* plot =
        menu.addAction(QIcon(QStringLiteral(":images/chart-up.png")), tr("Plot splits"));
    // exec() returns null when the menu is dismissed, so nothing is plotted then. The position is
    // relative to the viewport, which is why indexAt takes it as it is and the viewport does the
    // mapping.
    if (menu.exec(table->viewport()->mapToGlobal(pos)) == plot) plotSplitsForCSV();
}

void ResultsTab::plotSplitsForCSV() {
    QItemSelectionModel* selection = ui_->csvResultsTable->selectionModel();
    const QModelIndexList selected = selection ? selection->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty()) return;
    // With a filter set, the first visible row may be the eighth in the file. The files are read
    // without the filter, so the row number has to be that of the source model.
    const QModelIndex source = proxyModel_->mapToSource(selected.first());
    const QString title = source.data().toString();
    const int row = source.row();

    QVector<double> values;
    for (int split = 1; split <= ui_->splitSpinBox->maximum(); ++split) {
        QFile file(harlo::ResultFilePath(resultHierarchy_, resultsDir_, Column(), split));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            Warn(tr("CSV File"), tr("Can not open .csv file"));
            continue;
        }
        if (const std::optional<double> value =
                harlo::SplitPlotValue(QString::fromUtf8(file.readAll()), row))
            values << *value;
    }
    const auto [low, high] = harlo::SplitPlotYRange(values);

    QChart* chart = chartView_->chart();
    // The chart that a new QChartView brings along has no axes, so the first plot replaces it;
    // later plots find their own axes and empty that chart instead.
    const bool reuse = chart && !chart->axes().isEmpty();
    if (reuse) {
        for (QAbstractAxis* axis : chart->axes()) {
            // removeAxis hands the axis back to the caller, so it must be deleted here;
            // removeAllSeries deletes the series itself.
            chart->removeAxis(axis);
            delete axis;
        }
        chart->removeAllSeries();
    } else {
        QChart* previous = chart;
        chart = new QChart;
        // Setting a new chart gives the old one back to the caller. It is deleted only afterwards,
        // when the view no longer uses it.
        chartView_->setChart(chart);
        delete previous;
    }
    auto* series = new QLineSeries;
    auto* axisX = new QValueAxis;
    axisX->setTitleText(tr("Splits"));
    axisX->setLabelFormat(QStringLiteral("%i"));
    axisX->setGridLineVisible(false);
    chart->addAxis(axisX, Qt::AlignBottom);
    auto* axisY = new QValueAxis;
    axisY->setTitleText(title);
    axisY->setGridLineVisible(false);
    chart->addAxis(axisY, Qt::AlignLeft);
    chart->legend()->hide();

    // An external folder knows its splits only from its names.
    int splits = IsExternal() ? ui_->splitSpinBox->maximum() : configuration_->splitCount();
    splits = std::max(splits, 1);
    // Bounded by both numbers, since fewer values may have been read than there are splits. Split
    // k stands at x = k.
    for (int k = 1; k <= splits && k <= values.size(); ++k) series->append(k, values.at(k - 1));
    // One split gets a range around it: an axis needs two ticks and a width.
    axisX->setTickCount(std::max(splits, 2));
    if (splits > 1)
        axisX->setRange(1, splits);
    else
        axisX->setRange(0, 2);
    axisY->setRange(low, high);

    QPen pen(Qt::red);
    pen.setWidth(2);
    series->setPen(pen);
    // The series has to be in the chart before it can be attached to the axes, and the axes were
    // added above for the same reason.
    chart->addSeries(series);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    ui_->plotsStackedWidget->setCurrentWidget(chartView_);
}

// Looks up the folder, layout and plot type in the parameters of the "outputs" group. An empty
// value is taken from an earlier column, so a setting made only in column 1 also serves column 3.
void ResultsTab::getCorrectValuesFromColumn(int column) {
    const QDomElement outputs =
        harlo::layout::SettingsGroupElement(*configuration_->document(), QStringLiteral("outputs"));
    for (QDomElement param = outputs.firstChildElement(QStringLiteral("param")); !param.isNull();
         param = param.nextSiblingElement(QStringLiteral("param"))) {
        const QString name = param.attribute(QStringLiteral("name"));
        if (name == QLatin1String("Results path")) {
            const QString value = QDir::fromNativeSeparators(
                configuration_->SubstituteSplit(ColumnValue(param, column), -1));
            resultsDir_ =
                configuration_->ResolveWorkDirPath(ValueOrEarlier(param, column, value), 1);
        } else if (name == QLatin1String("Result file hierarchy")) {
            resultHierarchy_ = ValueOrEarlier(param, column, ColumnValue(param, column));
        } else if (name == QLatin1String("Plot File Type")) {
            plotType_ = ValueOrEarlier(param, column, ColumnValue(param, column));
        }
        if (!resultsDir_.isEmpty() && !resultHierarchy_.isEmpty() && !plotType_.isEmpty()) break;
    }
}
