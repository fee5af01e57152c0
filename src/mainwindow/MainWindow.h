#pragma once

#include "framework/Logger.h"
#include "framework/ProgramTrust.h"
#include "mainwindow/MainWindowHooks.h"
#include "widgets/HarloPlugin.h"

#include <QDomElement>
#include <QFileInfo>
#include <QList>
#include <QMainWindow>
#include <QProcess>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class ComboBox;
class Component;
class Configuration;
class DCPropertyDlg;
class GraphicsScene;
class GuiConfiguration;
class PropertyDialog;
class QGraphicsSceneMouseEvent;
class TopologyGenerator;
class QAction;
class QActionGroup;
class QDialog;
class QGraphicsScene;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidgetItem;
class ResultsTab;
class SettingsGroup;
class Ui_MainWindow;

namespace harlo {
class RunWindowPrompts;
class WindowPrompts;
}  // namespace harlo

// The single top-level window of `harlo`: form, menus, toolbar, log pane and the plug-in host.
class MainWindow : public QMainWindow,
                   public harlo::HarloPluggableFramework,
                   public harlo::MainWindowHooks {
    Q_OBJECT

public:
    // Makes the plug-in shown on the "KESTR" page; called once per window, before any project
    // is loaded. The plug-in is a QObject that takes the window as its parent in `attach`.
    using PluginFactory = std::function<harlo::HarloPlugin*()>;

    // The process-wide window, made on the first call (later calls ignore `parent`). Once the
    // window has been closed and deleted the next call makes a new one; it never dangles.
    static MainWindow* instance(QWidget* parent = nullptr);
    // Set before the window is made.
    static void SetPluginFactory(PluginFactory factory);
    static void SetWindowPrompts(std::shared_ptr<harlo::WindowPrompts> prompts);
    // Makes the property dialog of a diagram component (type, name, single-column view), owned
    // by the window; the program sets it. Empty, or null for a type: the plain dialog.
    using ComponentDialogFactory = std::function<PropertyDialog*(
        MainWindow* window, const QString& type, const QString& name, bool singleColumn)>;
    static void SetComponentDialogFactory(ComponentDialogFactory factory);
    // Writes the default engine locations into the open project ("Set Default" of the
    // environment pane); set by the program at start-up.
    static void SetDefaultEnvironmentWriter(std::function<void()> writer);
    // Run control (MainWindowRunControl.cpp): its dialogs and questions, the installation's
    // engine program that a project's engine is compared with, and where usage texts go.
    static void SetRunWindowPrompts(std::shared_ptr<harlo::RunWindowPrompts> prompts);
    static void SetInstalledEngineLookup(std::function<QString()> lookup);
    static void SetUsageReportSink(std::function<void(const QString&)> sink);
    // What run control needs of the option panes; each pane installs its part.
    struct RunPaneHooks {
        std::function<QStringList()> missingVariables;
        std::function<void()> clearMissingVariableReferences;
        std::function<void(const QString& name, bool highlight, int place)> highlightOption;
        std::function<void()> displaySimOptions;
    };
    void setRunPaneHooks(RunPaneHooks hooks) { runPaneHooks_ = std::move(hooks); }

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    Ui_MainWindow* form() const { return ui_.get(); }
    const QString& projectFileName() const { return projectFileName_; }

    // harlo::HarloPluggableFramework
    QString projectFilePath() override;
    bool saveProject() override;
    void addDumpCallback(ProjectCallback callback) override;
    void addPopulateCallback(ProjectCallback callback) override;
    void addStateCallback(ProjectCallback callback) override;
    std::shared_ptr<harlo::Logger> logger() override { return logger_; }

    // harlo::MainWindowHooks: the command-line entry points.
    void openProjectFile(const QString& path) override;
    // Copies `source` to `target` (a project name, or a folder that takes the source's name)
    // and opens the copy; gives the copy's path, empty on failure.
    QString copyProjectWithExtension(const QString& target, const QString& source) override;
    void openChannelBuilderFromCommandLine() override;
    void runChannelBuilderFromCommandLine(const QString& splitRange) override;
    void runSimulationFromCommandLine(const QString& columnRange,
                                      const QString& splitRange) override;

    // Run control and results.
    QString convertProjectToEngineXml();
    ResultsTab* resultsTab() const { return resultsTab_; }
    QAction* simulateAction() const { return simulateAction_; }
    QAction* abortAction() const { return abortAction_; }
    const QString& lastTaskFile() const { return lastTaskFile_; }
    // The "Plot all" row under the outputs group of the options tree: one check box per column.
    void AddPlotAllRow(QTreeWidgetItem* outputsRow);
    // Writes "plot" or "no plot" into the column of every plotting output's row.
    void onPlotAllToggled(int column, bool toggle);

public slots:
    void init();
    void closeTabs(int index);
    void aboutToShowMenu() {}
    void onDebugProjectDumpOn() {}
    bool showMessageBox(const QString& title, const QString& errorMsg, int simulationType);
    QAction* getUserProfileAction(int level);
    int getUserProfile(QAction* action);
    void refreshColumnView();
    void setOneStepSim(bool oneStep) { oneStepSim_ = oneStep; }

    // Run control (MainWindowRunControl.cpp).
    void runSimulation();
    void abortSimulation();
    void invokeVELDRA(QString cols, QString rows);
    void onVeldraProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onChannelSynthesisStarted();
    void onChannelSynthesisFinished();
    void onSynthesizedChannelForSplit(int split);
    void onParallelSimulationClicked();
    void setLocalSim() { simulationLocation_ = 0; }
    void setTolvarSim() { simulationLocation_ = 1; }
    void setRunFromCommandLine(bool commandLine = false) { runFromCommandLine_ = commandLine; }

    // Farm submission (MainWindowFarm.cpp).
    bool invokeVELDRATolvar(QString cols, QString rows);
    bool invokeCBAndVELDRATolvar(QString cols, QString rows);

    // Results (MainWindowResults.cpp).
    void createResultsTab();
    void loadExternalResults();
    QString getPlotType(QFileInfo subDir);
    void formatFloatingPointResults();
    void cleanResultsTab();

    // Project files (MainWindowProjectFiles.cpp).
    void fileNew();
    void openFileDialog();
    void openRecentFile(const QString& path);
    void fileOpen(bool openFileDialog, QString newFileName = QString());
    void readInputFile(bool is_newFile);
    void fileSave();
    void fileSaveAs();
    int saveChangesDialog();
    void cleanMainWindow();
    bool ConvertFromXsl(QString filename, std::shared_ptr<harlo::Logger> logger);
    // Asks for a writable folder when a project is opened from a read-only one; empty when the
    // user gives none.
    QString InteractiveSetWorkingDir(QString dir, QWidget* parent_wondow = nullptr);
    void updateRecentFilesMenu();
    void prepareDocumentForSave();

    // About box, licences, help and the issue report (MainWindowAbout.cpp).
    void showAboutDlg();
    void onLicenseLinkActivated(const QString& link);
    void queryHelp();
    bool getStartingHelp();
    bool getTrainingHelp();
    bool getAdvancedHelp();
    bool getReferenceHelp();
    void reportAnIssue();

    // "Fix Absolute Paths" (MainWindowFixPaths.cpp).
    void fixAbsolutePaths();

    // The topology diagram and its components' property dialogs.
    void componentChanged(QString componentName, QGraphicsSceneMouseEvent* mouse_ev);
    void componentChanged(QString componentName);
    void deleteItem();
    void selectionChanged();
    void itemInserted(Component* item);
    void onLinePointerToggled(bool toggle);
    void addLabelToComponent();
    void loadComponent();
    void saveComponent();
    void readSubComponent(QDomElement& topology, QString componentType, QString componentName,
                          bool loadFromRepository);
    void writeSubComponent(QDomElement component);
    void onCompModelEdited();
    void updateSpecializedDialog();
    void updateSpecializedDlgAndSimOptions();
    void reloadComponentProperties();
    void setComponentFileName(bool openFileDialog, QString fileName);

    // The environment pane.
    void displayEnvironment();
    void envOptionChanged(QTreeWidgetItem* item, int column);

    // The "Simulation Options" page (SimOptionsPane.cpp).
    void displaySimOptions();
    void loadSettings(SettingsGroup* setting);
    void showSimColumns(bool singleColumn);
    void editItem(QTreeWidgetItem* item, int col);
    void setDelegateForItem(QTreeWidgetItem* item, int column);
    void comboBoxFocusOut();
    void delegateIndexChanged(const QString& value);
    void simOptionChanged(QTreeWidgetItem* item, int column);
    // A file parameter's line edit or "..." button; each carries its parameter and column.
    void textChanged(QLineEdit* edit);
    void browseBtnClicked(QPushButton* button);
    void UpdateCrossTalkUIsOnSettingsChange(int column);
    void setAdaptationOptimizationEngine();
    void HighlightErrorInSimulationOptionsTree(QString paramName, bool highlight, int gui_place);
    void onSetDefaultColumn();

    // Profiles, tools, simulation methods and the variables pages (ProfilesAndVariables.cpp).
    void userProfileChanged(QAction* action);
    void toolSelectionChanged(QAction* action);
    void signalingModeChanged(QAction* chosen);
    void clockingSignalingModeChanged(QAction* chosen);
    void displayVariables();
    void onVariableValueChanged();
    void ShowTableParamView();
    void showColTranslationDlg();
    void onCurrentTabChanged(int index);

public:
    GraphicsScene* topologyScene() const { return scene_; }
    TopologyGenerator* topologyGenerator() const { return generator_.get(); }
    QAction* deleteAction() const { return deleteAction_; }
    QToolButton* addConnectionButton() const { return addConnectionButton_; }
    // The open dialog of a component, null when none was opened.
    PropertyDialog* componentDialog(const QString& name) const;
    int simulationLocation() const { return simulationLocation_; }
    bool runFromCommandLine() const { return runFromCommandLine_; }

    // The results path changed in the window (fromMainWindow) or in a channel builder.
    void syncChannelBuilderResultsPath(QString path, bool fromMainWindow, bool windowsMapped);
    void applyColumnViewToDialogs();
    // After a load or New: the column view the user chose last, where the project has the
    // columns for it.
    void restoreColumnViewChoice();
    // Offers to take references to undefined split variables out of the project; false when
    // the user keeps them.
    bool clearMissingVariableReferences();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildSimulationMethodMenus();
    void BuildActionGroups();
    void BuildPreferencesActions();
    void BuildFileActions();
    void BuildToolBar();
    void ConnectForm();
    void AttachPlugin();
    void StorePreferences();
    void RunPopulateCallbacks();
    void LogUnavailable(const QString& what);
    void ConnectProjectFileActions();
    // The save-changes question before the open project is dropped; false: keep it.
    bool AskToSaveChanges();
    // The open document as it was after its load or last save: nothing to ask about then.
    bool ProjectUntouched() const;
    void MarkProjectUnchanged();
    void NoteUpkeepStart();
    void TakeUpkeepAsUnchanged(bool asUnchanged);
    // The open project as a save would write it now (before the plug-ins' sections).
    QString ProjectStateText() const;
    // Each diagram component's position into its `component` element of `document`.
    void WriteDiagramPositions(QDomDocument document) const;
    // The load sets HARLO_INSTALL_DIR in every split to this installation; the variable never
    // goes into the user's file.
    void SetInstallDirVariable();
    // A request that cannot go on for want of something: said in the log and in a box.
    void TellWhatIsMissing(const QString& title, const QString& text);
    // After a save: the title, the recent files and the log name the file really written.
    void ShowWrittenProject();
    // The box of a project read but not opened; `reasons` as the reading logged them.
    void ReportLoadFailure(const QString& readPath, QStringList reasons);
    // Save and Save As follow whether a project is open.
    void ShowProjectControls(bool projectOpen);
    // After a failed New or Open that emptied the window: no project, nothing to save.
    void CloseEmptiedProject();

    // Run control steps.
    void ConnectRunControl();
    void EndRun();
    // The engine's PRBS pattern files written from the project; false (run ended) on failure.
    bool WritePatternFilesForRun();
    bool PrepareRun(QString& bucket);
    bool SynthesiseChannelsForRun(int firstSplit, int lastSplit);
    bool SaveProjectForRun();
    void TakeResultSettings();
    // The engine a project names (its launcher and the runtime folder handed to it) runs when
    // the installation's own or trusted, else when the user says yes (remembered).
    bool EngineProgramAllowed(const harlo::EngineSetting& engine);
    void SubmitToFarm(const QString& bucket);
    bool FarmSshProgram(QString& program);
    bool StartFarmSubmission(const QString& remoteLine, const QString& host,
                             const QStringList& usageTexts);

    // The topology scene of each init, and the window's one-time links to it.
    void MakeTopologyScene();
    // Deletes the diagram and every property dialog of the project being closed.
    void DropProjectEditors();
    void CloseProjectTabs();
    void WireTopology();
    void ShowTopology();
    PropertyDialog* MakeComponentDialog(const QString& type, const QString& name);
    // The options pane's in-place combo box and its cell.
    void ForgetDelegateCell();
    QTreeWidgetItem* TakeDelegateCell(int* column);
    QLineEdit* AddFileCell(QTreeWidgetItem* row, int column, const QDomElement& param,
                           const QString& value);
    void ApplySimulationMethods(QActionGroup* group, QAction* chosen);
    // The engine action's submenu and its checked method follow the profile and the methods of
    // `Configuration`.
    void ShowSimulationMethodsInMenu();
    // A method row of "Simulation Options" was edited: the menu follows.
    void SimulationMethodEdited();
    // Rebuilds "Simulation Options" with the groups the user had open still open.
    void RedisplaySimOptionsKeepingGroups();
    void loadGeneratedSplits(QString file);
    QList<PropertyDialog*> TypedDialogs() const;
    // Opens the dialog of the component "DATA_CHANNEL" for the command-line hooks; null, with an
    // ERROR, when the project has none.
    DCPropertyDlg* OpenMainDataChannelDialog();
    // What run control needs of the options pane, bound to this window.
    RunPaneHooks OptionPaneHooks();
    void CloseComponentDialog(const QString& name);

    std::unique_ptr<Ui_MainWindow> ui_;
    Configuration* configuration_ = nullptr;
    GuiConfiguration* guiConfiguration_ = nullptr;
    QString projectFileName_;
    QMenu* signalingMenu_ = nullptr;
    QActionGroup* signalingGroup_ = nullptr;
    QList<QAction*> signalingActions_;
    QMenu* clockingSignalingMenu_ = nullptr;
    QActionGroup* clockingSignalingGroup_ = nullptr;
    QList<QAction*> clockingSignalingActions_;
    // The topology scene; owned (Qt child), remade by every init.
    GraphicsScene* scene_ = nullptr;
    std::unique_ptr<TopologyGenerator> generator_;
    PropertyDialog* txDialog_ = nullptr;
    PropertyDialog* dataChannelDialog_ = nullptr;
    PropertyDialog* secondDataChannelDialog_ = nullptr;
    PropertyDialog* rxDialog_ = nullptr;
    PropertyDialog* repeaterDialog_ = nullptr;
    struct DialogHolder {
        std::function<void(QWidget*)> deleter;
        QWidget* dialog = nullptr;
    };
    std::map<QString, DialogHolder> componentDialogs_;
    QAction* deleteAction_ = nullptr;
    QString resultsDir_;
    QString resultHierarchy_;
    QString plotType_;
    ResultsTab* resultsTab_ = nullptr;
    // The file the converter reads: the project file as saved for this run.
    QString runProjectSource_;
    std::shared_ptr<harlo::RunWindowPrompts> runPrompts_;
    RunPaneHooks runPaneHooks_;
    int simulationLocation_ = 0;
    int floatPrecision_ = 3;
    QDialog* aboutDialog_ = nullptr;
    QMenu* recentFilesMenu_ = nullptr;
    QString componentFileName_;
    QAction* abortAction_ = nullptr;
    bool aborted_ = false;
    QAction* simulateAction_ = nullptr;
    QAction* setDefaultColumnAction_ = nullptr;
    QString columnRange_ = QStringLiteral("1:1");
    QString splitRange_ = QStringLiteral("1:1");
    bool runFromCommandLine_ = false;
    bool oneStepSim_ = false;
    QString lastTaskFile_;
    QToolButton* addConnectionButton_ = nullptr;
    QToolButton* parallelSimulationButton_ = nullptr;
    // The tool-bar slot of the button, through which it is shown and hidden.
    QAction* parallelSimulationAction_ = nullptr;
    int currentPluginTab_ = 0;
    // The split of diagram and option pages before the KESTR page took more of the height.
    QList<int> splitBeforeKestr_;
    ComboBox* delegateComboBox_ = nullptr;
    QTreeWidgetItem* delegateItem_ = nullptr;
    int delegateColumn_ = 0;
    std::shared_ptr<harlo::Logger> logger_;
    QList<ProjectCallback> dumpCallbacks_;
    QList<ProjectCallback> populateCallbacks_;
    QList<ProjectCallback> stateCallbacks_;
    std::shared_ptr<harlo::WindowPrompts> prompts_;
    bool lastSaveFailed_ = false;
    QString unchangedText_;
    bool untouchedBeforeUpkeep_ = false;
    // False while a load has stopped before dropping the open project.
    bool loadReachedClean_ = false;
};
