/*
 * Declares the widget that ties one case's settings to input fields, run and result controls, and
 * a replaceable panel of signal-group tabs. The settings object is shared, while the widgets and
 * the model are handed out as plain pointers through getters, so other classes can read or wire
 * them. Slots receive button clicks, the end of a QProcess and the load chosen in a signal-group
 * table. Two flags carry state between those events: whether a stop was asked for and whether
 * results are loaded.
 */
#pragma once

#include "framework/LoggableObject.h"

#include <QList>
#include <QMetaObject>
#include <QProcess>
#include <QWidget>

#include <memory>

// Forward declarations are enough because the header uses these classes through pointers. Code
// that calls a widget obtained from a getter must include that widget's own header.
class QCheckBox;
class QComboBox;
class QDataWidgetMapper;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace harlo {
// Declared inside its own namespace; the same line within kestr would name a different, unrelated
// type.
class CpTableView;
}

namespace kestr {

class KestrSettingsData;
class KestrSettingsModel;

// The KESTR tab: four steps to set a case up, the run buttons and the result area.
class KestrSettingsPanel : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    // Below these the BER plot's axes and legend, and a few table rows, no longer read.
    static constexpr int kMinimumPlotHeight = 200;
    static constexpr int kMinimumPlotWidth = 400;
    static constexpr int kMinimumTableHeight = 90;

    KestrSettingsPanel(std::shared_ptr<KestrSettingsData> settings, QWidget* parent,
                       std::shared_ptr<harlo::Logger> logger);
    ~KestrSettingsPanel() override;

    // Returns a reference to the member, so a caller that needs the settings beyond the panel's
    // life must copy the shared pointer.
    const std::shared_ptr<KestrSettingsData>& settings() const { return settings_; }
    KestrSettingsModel* model() const { return model_; }
    QComboBox* busCombo() const { return busCombo_; }
    QComboBox* signalGroupCombo() const { return groupCombo_; }
    QLineEdit* platformFileEdit() const { return platformEdit_; }
    QLineEdit* outputFolderEdit() const { return outputEdit_; }
    QPushButton* runButton() const { return runButton_; }
    QPushButton* clearAllButton() const { return clearButton_; }
    QPushButton* reportButton() const { return reportButton_; }
    QPushButton* loadResultsButton() const { return loadButton_; }
    QPushButton* batchFilesButton() const { return batchButton_; }
    QGroupBox* resultsGroup() const { return resultsGroup_; }
    QComboBox* measurementsCombo() const { return measurementsCombo_; }
    harlo::CpTableView* resultTable() const { return resultTable_; }
    QFrame* plotsFrame() const { return plotsFrame_; }
    bool keepStepResponses() const;
    bool resultsLoaded() const { return resultsLoaded_; }

    void ConnectSelectionSignals();
    void BlockSelectionSignals(bool block);
    // Deletes the current tabs panel, then shows the given one (null leaves the area empty).
    void ReplaceTabsPanel(QWidget* tabs);
    // The pointer goes stale once ReplaceTabsPanel runs, because that deletes the old panel. Ask
    // again instead of storing it, and expect null when the area is empty.
    QWidget* tabsPanel() const { return tabsPanel_; }

public slots:
    void ClearAll();
    void OnConfigFileBrowse();
    void OnPlatformFileBrowse();
    void OnOutputFileBrowse();
    void ClearOutput();
    void onLoadResultsClicked();
    void onGenerateReportClicked();
    void CleanResultsPanel();
    // The parameters match QProcess::finished(int, QProcess::ExitStatus), so the slot can be
    // connected to it directly.
    void onKestrProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void KestrFinishProcessFinished();
    void onRunCaseClicked();
    void onClearAllClicked();
    void onBatchFilesButtonClicked();
    // SignalGroupTablePanel calls this by its name as a string, through a queued invokeMethod.
    // Renaming it, changing the int parameter or moving it out of the slots still compiles but
    // breaks the call at run time. That caller sends 0 for a node column and 1 to 100 for a load
    // column.
    void onLoadChanged(int loadNum);

private:
    void BuildLayout();
    void OnMeasurementPicked(const QString& file);
    void ReturnToIdle();
    // Shows what the last successful load produced: table, measurement files, plots.
    void ShowLoadedResults();

    std::shared_ptr<KestrSettingsData> settings_;
    KestrSettingsModel* model_ = nullptr;
    QDataWidgetMapper* mapper_ = nullptr;
    QLineEdit* platformEdit_ = nullptr;
    QComboBox* busCombo_ = nullptr;
    QComboBox* groupCombo_ = nullptr;
    QCheckBox* keepCheck_ = nullptr;
    QWidget* tabsPanel_ = nullptr;
    QHBoxLayout* tabsLayout_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* reportButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* batchButton_ = nullptr;
    QGroupBox* resultsGroup_ = nullptr;
    QFrame* plotsFrame_ = nullptr;
    harlo::CpTableView* resultTable_ = nullptr;
    QList<QMetaObject::Connection> selectionConnections_;
    QMetaObject::Connection runConnection_;
    // The user pressed Stop during the current run.
    bool stopAsked_ = false;
    QLineEdit* outputEdit_ = nullptr;
    bool resultsLoaded_ = false;
    QComboBox* measurementsCombo_ = nullptr;
};

}  // namespace kestr
