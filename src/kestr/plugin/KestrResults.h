#pragma once

#include "framework/LoggableObject.h"
#include "kestr/KestrResultTableModel.h"
#include "kestr/plugin/BerPlot.h"
#include "kestr/plugin/KestrReport.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace kestr {

class KestrData;

// The results of one run shown by the settings panel: the result file and its neighbours, the
// result table of one load, the plots, and the report writer whose ready flag keeps loads away.
class KestrResults : public harlo::LoggableObject {
public:
    enum class LoadStatus { Loaded, Failed, Busy };

    explicit KestrResults(std::shared_ptr<harlo::Logger> logger);
    ~KestrResults() override;

    // Loads the rows and plots of a result file (empty: the current one, else the default
    // "<output folder>/out_file_ber_meas.dat") for a load. A null case becomes a new empty
    // one. With a plots frame the plot is built in it. While a report is written nothing
    // changes and the answer is Busy.
    LoadStatus PopulateKestrResults(const QString& file, int load, std::shared_ptr<KestrData>& kase,
                                    const QString& outputFolder, QWidget* plotsFrame);

    // What a load works on, held by the settings model and panel.
    struct Inputs {
        std::shared_ptr<KestrData>* kase;
        QString outputFolder;
        QWidget* plotsFrame;
    };
    // The panel's three ways to a load; each keeps the panel's results-loaded flag and reports
    // its own failure. A refused (busy) load leaves the flag as it was.
    void LoadChosenFile(const QString& file, bool& resultsLoaded, const Inputs& inputs);
    void LoadPickedMeasurement(const QString& file, bool& resultsLoaded, const Inputs& inputs);
    // A load column was picked: reloads the current result for it, falling back to the default
    // load when it fails. Only while results are shown.
    void LoadChangedLoad(int load, bool& resultsLoaded, const Inputs& inputs);

    // After a failed load that the user did not pick (a run's end, a measurement file): the
    // failure goes to the log below its reason; a box says it unless the load showed one.
    void ReportFailedLoad(const QString& failure);

    const QString& resultFile() const { return resultFile_; }
    // After the result folder was cleaned the next load starts from the default file.
    void ClearResultFile() { resultFile_.clear(); }
    const QStringList& resultFiles() const { return resultFiles_; }
    // The model the result table shows; null before the first successful load.
    KestrResultTableModel* tableModel() const { return table_.get(); }
    KestrPlots& plots() { return plots_; }
    KestrReportTask& reports() { return reports_; }

private:
    // Loaded true, failed false, busy: the flag as it was.
    bool Reload(const QString& file, int load, bool wasLoaded, const Inputs& inputs);

    QString resultFile_;
    QStringList resultFiles_;
    std::unique_ptr<KestrResultTableModel> table_;
    KestrPlots plots_;
    KestrReportTask reports_;
};

}  // namespace kestr
