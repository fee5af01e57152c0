#pragma once

#include <QFileInfoList>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class Configuration;
class QGraphicsScene;
class QGraphicsView;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTreeWidgetItem;
class Ui_ResultsTab;

namespace QtCharts {
class QChartView;
}

// The results of one Veldra run, or of a results folder loaded from disk: for one column and
// split at a time the plot images in a tree, the selected image, the scalar results of the
// run's CSV file in a filterable table, and a chart of one value over all splits. Deletes
// itself when closed.
class ResultsTab : public QWidget {
    Q_OBJECT

public:
    // Warning boxes (title, text); tests put in one that records.
    using WarningPresenter = std::function<void(QWidget*, const QString&, const QString&)>;
    static void SetWarningPresenter(WarningPresenter presenter);

    ResultsTab(Configuration* configuration, QWidget* parent, QString resultsDir,
               QString resultHierarchy, QString plotType);
    ~ResultsTab() override;

    // Ranges of the spin boxes, set without a rebuild.
    void setColumnRange(int min, int max);
    void setSplitRange(int min, int max);
    void setResultHierarchy(const QString& hierarchy) { resultHierarchy_ = hierarchy; }
    void setPlotType(const QString& plotType) { plotType_ = plotType; }
    void setFloatPrecision(int precision) { floatPrecision_ = precision; }

    const QString& resultsDir() const { return resultsDir_; }
    const QString& resultHierarchy() const { return resultHierarchy_; }
    const QString& plotType() const { return plotType_; }
    Ui_ResultsTab* form() const { return ui_.get(); }
    QtCharts::QChartView* chartView() const { return chartView_; }
    QGraphicsView* plotView() const { return plotView_; }
    QSortFilterProxyModel* proxyModel() const { return proxyModel_.get(); }
    // Plot splits is offered for a table cell with text whose row has a value without blanks.
    bool plotSplitsOfferedAt(const QModelIndex& index) const;

protected:
    // Keeps the shown plot fitted when the view changes size.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void updateResultsTree(QString index);
    // Chart of the first selected row's value over every split.
    void plotSplitsForCSV();

private slots:
    void showPlot(QTreeWidgetItem* item, int column);
    void addFilesToTree(QFileInfoList entryList, QTreeWidgetItem* parent = nullptr);
    void filterChanged();
    void outputTreeItemSelectionChanged();
    void getCorrectValuesFromColumn(int column);
    void displayMenu(QPoint pos);

private:
    int Column() const;
    int Split() const;
    bool IsExternal() const;
    void FillTable(const QString& path);
    void Warn(const QString& title, const QString& text);

    std::unique_ptr<Ui_ResultsTab> ui_;
    Configuration* configuration_;
    // Made without a parent; the plot stack takes it, so it goes with the tab.
    QtCharts::QChartView* chartView_;
    QString resultsDir_;
    QString resultHierarchy_;
    QString plotType_;
    int floatPrecision_ = -1;
    QStandardItemModel* itemModel_ = nullptr;
    std::unique_ptr<QSortFilterProxyModel> proxyModel_;
    QGraphicsView* plotView_ = nullptr;
    QGraphicsScene* plotScene_ = nullptr;
};
