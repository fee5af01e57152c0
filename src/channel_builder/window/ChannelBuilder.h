#pragma once

#include "channel_builder/CBTolvarWorker.h"
#include "channel_builder/CbSplitFiles.h"
#include "channel_builder/canvas/CanvasDialogs.h"
#include "channel_builder/window/ChannelBuilderPrompts.h"
#include "channel_builder/window/WizardPromptsOfWindow.h"
#include "framework/LoggableObject.h"

#include <QDomElement>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QMenu;
class QTabWidget;
class QTextEdit;
class QTableView;
class QThread;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class Configuration;
class ChannelBuilderScene;
class ChannelBuilderView;
class CompListWidget;

namespace cb_window {
class OptionComboBox;
}

namespace harlo {
class CpTreeWidget;
class ExternalProcessMultiRun;
}  // namespace harlo

// The window in which one channel component of the topology is drawn, checked and synthesised.
// Its channel document is the DOVEL child of that component in the project, so saving the
// project saves the channel.
class ChannelBuilder : public QMainWindow, public harlo::LoggableObject {
    Q_OBJECT

public:
    // Null prompts: real message boxes.
    ChannelBuilder(const QString& name, QWidget* parent,
                   cb_window::ChannelBuilderPrompts* prompts = nullptr);
    ~ChannelBuilder() override;

    // The question that offers to write the builder's results to the project's Results path
    // `projectFolder`, naming both folders as they are found on disk.
    QString resultsPathQuestion(const QString& projectFolder) const;
    // The user took the project's results path for the builder at its start-up question.
    bool resultsPathTakenAtStart() const { return resultsPathTakenAtStart_; }

    // How the main window takes a new results path: (path, ask, mapped). Without one the
    // window writes the "Results path" parameter itself.
    using ResultsPathSync = std::function<void(const QString&, bool, bool)>;
    static void SetMainResultsPathSync(ResultsPathSync sync);
    // The questions of windows made without prompts of their own; null: real message boxes.
    static void SetDefaultPrompts(cb_window::ChannelBuilderPrompts* prompts);
    // The dialogs opened from the canvas (component, connection, Source and Sink tables) come
    // from the tiers that build them; a maker left empty gets the window's own component and
    // connection dialogs.
    void setDialogMakers(cb_canvas::CanvasDialogMakers makers);
    // What the run actions start; the synthesis is wired in by its owner.
    void setRunHandler(std::function<void()> handler) { runHandler_ = std::move(handler); }

    // What the synthesis set-up wizard is built from. The window builds the "Channel Synthesis
    // Setup Wizard" unless another maker is set (tests).
    struct SetupWizardArgs {
        ChannelBuilderScene* scene;
        QString resultDirectory;
        std::shared_ptr<harlo::Logger> logger;
        QString portTrackingFile;
        QString nameDigit;
    };
    using SetupWizardMaker = std::function<std::unique_ptr<QDialog>(const SetupWizardArgs&)>;
    void setSetupWizardMaker(SetupWizardMaker maker) { wizardMaker_ = std::move(maker); }
    // Adjusts how the farm worker reaches the Linux host (tests: stand-ins, poll interval).
    using FarmRemoteAdjuster = std::function<void(CBTolvarWorker::Remote&)>;
    void setFarmRemoteAdjuster(FarmRemoteAdjuster adjuster) {
        farmRemoteAdjuster_ = std::move(adjuster);
    }

    // Synthesis.
    bool checkDovelBinary();
    // The project's DOVEL engine may run: the installation's, allowed, or the user said yes;
    // the same for the runtime folder the entry hands it.
    bool dovelProgramAllowed(const QString& entry);
    bool dovelLauncherAllowed(const QString& program);
    bool invokeDOVELEngineWithWaitCursor();
    QString writePortTrackingFile();
    bool replaceSplitVariablesInFile(const QString& path, int split);
    bool prepareSplitData(const QString& source, const QString& target, int split);
    bool saveDovelFilesWithoutSynthesis(const QString& runDocument, const QString& splits);
    bool submitTolvarSynthesis(const QString& runDocument, const QString& splits);
    bool writeResultsToProject(const QString& runDocument, const QString& splits);
    QString portTrackingFilePath() const;
    QString runDocumentPath() const;
    const QStringList& farmTouchstoneOutputs() const { return farmTouchstoneOutputs_; }
    const QStringList& farmStepOutputs() const { return farmStepOutputs_; }
    const QStringList& farmInputFiles() const { return farmInputFiles_; }
    const QStringList& farmOutputBases() const { return farmOutputBases_; }
    CBTolvarWorker* farmWorker() const { return farmWorker_; }
    const QString& dovelProgram() const { return dovelProgram_; }

    void setSplits(const QString& splits);
    void updateEnvironmentOptions();
    bool setOptionValue(const QString& value, const QString& label);
    bool validateChannel();
    bool updateOptionsFromProject();
    void reloadOptionsTree();
    QString prepareResultDirectory();
    QString toLinuxPath(const QString& path) const;
    QString toWindowsMappedPath(const QString& path) const;
    // Invokable: the main window reaches it through the data-channel dialog by name.
    Q_INVOKABLE void syncResultsPath(const QString& path, bool fromBuilder, bool mapped);

    // State the tests and the owners look at.
    QString currentFile() const { return currentFile_; }
    QString builderName() const { return name_; }
    QString nameDigit() const { return nameDigit_; }
    QString stepResponseSuffix() const { return stepResponseSuffix_; }
    QString cascadedSuffix() const { return cascadedSuffix_; }
    int synthesisMode() const { return synthesisMode_; }
    int portCount() const { return portCount_; }
    ChannelBuilderScene* scene() const { return scene_; }
    QDomNode dovelElement() const;
    QTreeWidget* optionsTree() const;
    QAction* runDovelAction() const { return runDovelAction_; }
    QAction* buildAction() const { return buildAction_; }
    QAction* abortAction() const { return abortAction_; }
    QAction* deleteAction() const { return deleteAction_; }
    const QMap<QString, QString>& templateExternalMap() const { return templateExternal_; }
    const QMap<QString, QString>& environmentPathMap() const { return environmentPaths_; }

signals:
    void channelSynthFinishedSuccessfully();
    void channelSynthesisFinished();
    void optionsChanged();
    void channelSynthesisStarted();
    void synthesizedChannelForSplit(int split);

public slots:
    void setLocalSynthesis();
    void setTolvarSynthesis();
    void onAddConnection(bool toggle);
    void onDeleteItem();
    void onFileNew();
    void onFileOpen();
    void OpenFile(QString fName);
    void onSave();
    void onSaveAs();
    void onExport_to();
    void UpdateHarloFromDovel();
    void save(QString filename);
    void SaveSubDovel(QString filename);
    void editItem(QTreeWidgetItem* item, int column);
    void abortSynthesis();
    void setSaveDovelWithoutSynthesis();
    void setTolvarOutput();
    void SimOptionCheckboxTreeChanged(QTreeWidgetItem* item, QTreeWidget* simOptionsTreeWidget,
                                      QDomElement paramElem);
    void simOptionChanged(QTreeWidgetItem* item, int column);
    void setDelegateForItem(QTreeWidgetItem* item, int column);
    void delegateIndexChanged(QString value);
    void comboBoxFocusOut();
    void updateToolBar();
    void onRunButtonClicked();
    void runDOVEL(bool skip = false);
    void runDOVELFromWizard();
    bool invokeDOVELEngine();
    bool BuildChannelLocally(QString splits);
    bool saveStepResponseCsvFile();
    bool saveCascadedSParameterFile();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Form;

    void buildForm();
    void buildToolBar();
    void setCurrentFile(const QString& name);
    QMessageBox::StandardButton askSaveChanges();
    void createDocumentFromTemplate();
    QDomElement projectComponentByName() const;
    void startConversion(const QString& input, const QString& chosen, bool nativeEngineFile);
    void reportUnsupportedInput(const QString& path);
    void copyOptionsToProject();
    void checkResultsPathOnOpen();
    void checkResultsPathAtStart();
    void deleteSelectedItems();

    // Options tree.
    void populateOptionsTree();
    void fillCheckboxTreeRow(const QDomElement& param, const QString& label, QTreeWidgetItem* row);
    bool handleProjectGroups(const QString& name, const QString& label, const QString& text);
    bool handleDirectoryRow(QTreeWidgetItem* row, const QString& text);
    void consolidateCombinedRow(QTreeWidgetItem* row, QDomElement param);

    // Options and project parameters.
    QDomNode endpointParamNode(int guiIndex, const QString& component) const;
    void writeOptionToProject(const QString& label, const QString& value);
    void loadTemplateExternalFlags();
    void refreshOptionsFromTemplate();

    // Synthesis.
    void startRun(bool skip);
    void endRunActions(bool restartTimer);
    cb_data::SplitFileInputs splitFileInputs() const;
    bool writeRunDocument(const QString& path, bool* built);
    bool checkFarmLinuxSettings(const QString& proxy);

    std::unique_ptr<Form> form_;
    QString currentFile_;
    std::function<void(const QString&)> currentFileChanged_;
    QString name_;
    QString nameDigit_;
    ChannelBuilderScene* scene_ = nullptr;
    int portCount_ = 0;
    QAction* abortAction_ = nullptr;
    QAction* buildAction_ = nullptr;
    harlo::ExternalProcessMultiRun* engineProcess_ = nullptr;
    int synthesisMode_ = 0;
    QString dovelProgram_;
    QStringList farmTouchstoneOutputs_;
    QStringList farmStepOutputs_;
    QStringList farmInputFiles_;
    QStringList farmOutputBases_;
    bool abort_ = false;
    bool settingUp_ = false;
    bool resultsPathTakenAtStart_ = false;
    Configuration* configuration_ = nullptr;
    QMap<QString, QString> environmentPaths_;
    cb_window::OptionComboBox* comboBox_ = nullptr;
    QTreeWidgetItem* editedRow_ = nullptr;
    QString stepResponseSuffix_;
    QString cascadedSuffix_;
    QAction* runDovelAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QToolButton* connectionButton_ = nullptr;
    QTimer* toolbarTimer_ = nullptr;
    QMap<QString, QString> templateExternal_;

    cb_window::ChannelBuilderPrompts* prompts_;
    cb_window::DialogChannelBuilderPrompts dialogPrompts_;
    cb_window::WizardPromptsOfWindow wizardPrompts_;
    std::function<void()> runHandler_;
    SetupWizardMaker wizardMaker_;
    FarmRemoteAdjuster farmRemoteAdjuster_;
    QPointer<CBTolvarWorker> farmWorker_;
    QPointer<QThread> farmThread_;
};
