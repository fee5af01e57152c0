// The results tab of the last run, results folders loaded from disk, the precision of result
// tables and the "Plot all" switches of the outputs.
#include "framework/Configuration.h"
#include "framework/ProjectDocumentLayout.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/ResultFolders.h"
#include "mainwindow/ResultsTab.h"
#include "mainwindow/RunWindowPrompts.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/FileDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QDomNamedNodeMap>
#include <QTabWidget>

namespace {

// "n" gives n..n, "a:b" gives a..b.
std::pair<int, int> RangeOf(const QString& range) {
    // A single number serves as both ends, so "7" gives 7..7 and "2:5" gives 2..5. Text that toInt
    // cannot parse counts as 0, which makes an empty range 0..0.
    if (!range.contains(QLatin1Char(':'))) return {range.toInt(), range.toInt()};
    const QStringList pieces = range.split(QLatin1Char(':'));
    return {pieces.at(0).toInt(), pieces.at(1).toInt()};
}

}  // namespace

void MainWindow::createResultsTab() {
    // The old tab has to go before the new one is stored: its destroyed signal runs
    // cleanResultsTab, which would otherwise clear the pointer to the new tab.
    if (resultsTab_) {
        delete resultsTab_;
        resultsTab_ = nullptr;
    }
    auto* tab = new ResultsTab(configuration_, this, resultsDir_, resultHierarchy_, plotType_);
    tab->setObjectName(QStringLiteral("Results_panel"));
    // Covers a tab destroyed from elsewhere, so that resultsTab_ does not dangle and the next call
    // here does not delete it twice.
    connect(tab, &QObject::destroyed, this, &MainWindow::cleanResultsTab);
    resultsTab_ = tab;
    ui_->PluginViewTabs->addTab(tab, tr("Results"));
    ui_->PluginViewTabs->setCurrentWidget(tab);
    // Precision and both ranges are handed over before the tree is refreshed; loadExternalResults
    // keeps the same order.
    tab->setFloatPrecision(floatPrecision_);
    const auto [firstColumn, lastColumn] = RangeOf(columnRange_);
    tab->setColumnRange(firstColumn, lastColumn);
    const auto [firstSplit, lastSplit] = RangeOf(splitRange_);
    tab->setSplitRange(firstSplit, lastSplit);
    tab->updateResultsTree(QString());
}

void MainWindow::cleanResultsTab() {
    resultsTab_ = nullptr;
}

// The tab made here is not stored in resultsTab_, so createResultsTab leaves it in place and
// several external folders can be open side by side.
void MainWindow::loadExternalResults() {
    FileDialog dialog(this, QString(), QString(), QString());
    const QString folder =
        dialog.getExistingDirectory(tr("Open Directory"), QString(),
                                    QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled dialog returns an empty string.
    if (folder.isEmpty()) return;
    const harlo::ResultsFolderScan scan = harlo::ScanResultsFolder(folder);
    // A minimum above its maximum marks a range for which the scan has no result; one such range,
    // column or split, is enough to reject the folder.
    if (scan.columnMin > scan.columnMax || scan.splitMin > scan.splitMax) {
        TellWhatIsMissing(
            tr("Load External Results"),
            tr("%1 holds no Veldra results. Choose the results folder of a run: it holds the "
               "result files <column>_<split>.csv, directly or in one folder per result type, "
               "or one folder <column>_<split> per run.")
                .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // Cleared only once the folder is accepted, so cancelling or picking an unsuitable folder
    // keeps the previous plot type. After a flat folder it stays empty.
    plotType_.clear();
    auto* tab = new ResultsTab(configuration_, this, folder, QString(), QString());
    tab->setObjectName(QStringLiteral("External_Results_panel"));
    tab->setAccessibleName(QStringLiteral("External Results"));
    tab->setFloatPrecision(floatPrecision_);
    const int index = ui_->PluginViewTabs->addTab(tab, tr("External Results"));
    ui_->PluginViewTabs->setTabToolTip(index, folder);
    ui_->PluginViewTabs->setCurrentIndex(index);

    tab->setResultHierarchy(scan.layout);
    tab->setPlotType(scan.plotType);
    // The window keeps the plot type of a folder with sub-folders until the next run.
    if (scan.layout != harlo::kFlatResults) plotType_ = scan.plotType;
    tab->setColumnRange(scan.columnMin, scan.columnMax);
    tab->setSplitRange(scan.splitMin, scan.splitMax);
    tab->updateResultsTree(QString());
}

QString MainWindow::getPlotType(QFileInfo subDir) {
    return harlo::PlotTypeOfFolder(subDir.absoluteFilePath());
}

// The prompt works on a copy, and the member changes only when it returns true. The value is
// clamped to -1..10, so 15 becomes 10. Tabs already open are not updated here; the create and load
// methods pass the value on to new ones.
void MainWindow::formatFloatingPointResults() {
    int precision = floatPrecision_;
    if (runPrompts_->AskPrecision(this, precision)) floatPrecision_ = std::clamp(precision, -1, 10);
}

void MainWindow::AddPlotAllRow(QTreeWidgetItem* outputsRow) {
    auto* row = new QTreeWidgetItem;
    // The row must be in the tree before setItemWidget is called below, since the tree ignores
    // items it does not own. Hence outputsRow must already belong to simOptionsTree.
    outputsRow->insertChild(0, row);
    row->setText(0, tr("Plot all"));
    QFont bold = row->font(0);
    bold.setBold(true);
    row->setFont(0, bold);
    // Column 0 holds the row's name, so configuration columns count from 1.
    for (int column = 1; column <= configuration_->columnCount(); ++column) {
        auto* box = new QCheckBox;
        box->setChecked(false);
        box->setProperty("column", column);
        ui_->simOptionsTree->setItemWidget(row, column, box);
        // The column is captured by value because the loop variable is gone by the time a box is
        // toggled.
        connect(box, &QCheckBox::toggled, this,
                [this, column](bool on) { onPlotAllToggled(column, on); });
    }
}

// Reads the document to find which outputs can be plotted, then changes only the text of their
// tree rows. Switching column 2 on writes "plot" into column 2 of each such row found.
void MainWindow::onPlotAllToggled(int column, bool toggle) {
    const QDomElement outputs =
        harlo::layout::SettingsGroupElement(*configuration_->document(), QStringLiteral("outputs"));
    for (QDomElement param = outputs.firstChildElement(QStringLiteral("param")); !param.isNull();
         param = param.nextSiblingElement(QStringLiteral("param"))) {
        const QDomNamedNodeMap values =
            param.firstChildElement(QStringLiteral("value_list")).attributes();
        bool offersPlot = false;
        // This is a substring test over the attribute values, so "no plot" matches as well. A
        // param without a value_list has no attributes and is skipped.
        for (int i = 0; i < values.count() && !offersPlot; ++i)
            offersPlot = values.item(i).nodeValue().contains(QStringLiteral("plot"));
        if (!offersPlot) continue;
        // The search is recursive because output rows are nested, and it compares the full name in
        // column 0.
        const QList<QTreeWidgetItem*> rows = ui_->simOptionsTree->findItems(
            param.attribute(QStringLiteral("name")),
            Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive, 0);
        // An output without a row in the tree is passed over; with several matches only the first
        // is changed.
        if (!rows.isEmpty())
            rows.first()->setText(column,
                                  toggle ? QStringLiteral("plot") : QStringLiteral("no plot"));
    }
}
