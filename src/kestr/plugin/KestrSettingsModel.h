#pragma once

#include "engine_runs/ExternalProcess.h"
#include "framework/LoggableObject.h"
#include "kestr/KestrEarlierResults.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QTemporaryDir;
class QWidget;

namespace kestr {

class KestrEarlierResults;
class KestrPlugin;
class KestrResults;
class KestrSettingsData;
class KestrSettingsPanel;

// Runs a modal dialog and gives its result code; tests answer the dialog instead.
using DialogRunner = std::function<int(QDialog& dialog)>;

// The logic behind one settings panel: combo-box choices, output folder, file loads and runs.
class KestrSettingsModel : public QAbstractTableModel, public harlo::LoggableObject {
public:
    KestrSettingsModel(std::shared_ptr<KestrSettingsData> settings, QObject* parent,
                       std::shared_ptr<harlo::Logger> logger);
    ~KestrSettingsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void UpdateView();
    void OnSelectedBusChanged(const QString& bus);
    void OnSelectedSignalGroupChanged(const QString& bus, const QString& group);
    void RefreshSignalGroupTabs(KestrSettingsPanel* panel);

    // The output folder, made when missing; empty (after logging) when it cannot be made.
    QString OutputFolder();
    // The same folder, absolute against the project folder, neither made nor checked.
    QString OutputFolderPath();
    // Where a chooser of result files starts: the output folder of this project (split 1) when
    // it exists, else the project's folder.
    QString ResultsStartFolder();
    void SetOutputFolder(const QString& folder);
    QString ProjectFilePath() const;
    QString ResultFile() const;

    void PopulateConfigFile(const QString& path);
    void PopulatePlatformFile(const QString& path);
    // Starts a run (the earlier results of the output folder kept aside until it has written
    // its own; see CleanResultFolder), or null.
    harlo::ExternalProcess* RunCase();
    // Whether a case is loaded; when none is, says so in the words of the button pressed and
    // what to load first.
    bool CaseLoadedFor(const QString& button, const QString& consequence);
    // Moves the result files of the output folder aside; the run's end removes them when it
    // wrote results and puts them back when not. Null when the folder is not cleaned.
    // The mark of the kept files names `engineInput`, the run's input in that folder.
    std::shared_ptr<KestrEarlierResults> CleanResultFolder(const QString& engineInput = QString());
    // The started run has ended: its earlier results are settled now (those it replaced
    // removed, the others put back), before anyone reads the folder. What the run left there
    // and what became of the earlier files; all empty when the folder was not cleaned.
    KestrEarlierResults::Settled SettleEarlierResults(bool runSucceeded);
    // Earlier results a run kept aside and could not settle, the workbench having closed
    // before it ended, go back into the output folder (see KestrEarlierResults).
    void PutBackInterruptedResults();
    void OpenBatchFiles();

    KestrResults& results() { return *results_; }

    // How the modal dialogs of a run are run (the split range of a split run, the question
    // whether the installed engine runs in place of a refused one); null puts back exec.
    static void SetDialogRunner(DialogRunner runner);

private:
    KestrSettingsPanel* Panel() const;
    KestrPlugin* Plugin() const;
    // The plugin when it is bound to a framework; otherwise logs why not and gives null.
    KestrPlugin* BoundPlugin() const;
    // Saves the project, then loads the file through the plugin; logs a failure by name.
    void LoadIntoPlugin(bool (KestrPlugin::*load)(const QString&), const QString& path,
                        const QString& what);
    bool SaveProject();
    // The canonical path of the output folder `folder` when it is one whose results a run may
    // set aside; empty otherwise (`refused`, when given, names a folder refused as no results
    // folder).
    QString ResultsFolderToClean(const QString& folder, QString* refused = nullptr);
    // `engineInput`, when given, is the file made for the engine: it goes once the run ends.
    harlo::ExternalProcess* StartWithEarlierResultsAside(
        const std::function<harlo::ExternalProcess*()>& start,
        const QString& engineInput = QString());

    std::shared_ptr<KestrSettingsData> settings_;
    std::unique_ptr<KestrResults> results_;
    std::unique_ptr<QTemporaryDir> scratch_;
    // What the last started run kept aside, until its end settles it.
    std::weak_ptr<KestrEarlierResults> runEarlier_;
};

}  // namespace kestr
