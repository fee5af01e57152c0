/*
 * Puts the main window together, keeps its column view in step with the open project, and stores
 * project and preferences on the way out. instance() makes the one window under a lock; the
 * constructor builds menus and tool bar, makes the logger, ties in the shared Configuration
 * through init(), connects the form and attaches the plug-in last. Other code takes part in
 * loading and saving through callbacks that the window keeps and runs. The plug-in factory and the
 * prompts wait in static slots, so they have to be set before the window is made.
 */
#include "mainwindow/MainWindow.h"

#include "framework/Configuration.h"
#include "framework/HarloProjectXml.h"
#include "framework/Preferences.h"
#include "framework/SplitVariablesTable.h"
#include "framework/UsageReporter.h"
#include "link_editors/DOESweepTable.h"
#include "link_editors/GraphicsScene.h"
#include "link_editors/VariablesTableWidget.h"
#include "link_model/Component.h"
#include "link_model/GuiConfiguration.h"
#include "mainwindow/EnvironmentSetters.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/ProjectSave.h"
#include "mainwindow/ResultsTab.h"
#include "mainwindow/WindowPrompts.h"
#include "property_dialogs/data_channel/DCPropertyDlg.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/HarloImages.h"
#include "widgets/LoggerToQTextEditWithFatalMessageBox.h"
#include "widgets/TypedText.h"
#include "widgets/WidgetGeometry.h"
#include "widgets/tables/GuiTables.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>
#include <mutex>

namespace {

// The log pane drops its oldest lines beyond this many.
constexpr int kLogPaneMaxBlocks = 8000;

// Held inside a function so that it is constructed on first use, whatever order static objects
// start in. While it is empty, AttachPlugin adds its page without a plug-in.
MainWindow::PluginFactory& PluginFactorySlot() {
    static MainWindow::PluginFactory factory;
    return factory;
}

// While this is null, a new window falls back to MessageBoxWindowPrompts.
std::shared_ptr<harlo::WindowPrompts>& PromptsSlot() {
    static std::shared_ptr<harlo::WindowPrompts> prompts;
    return prompts;
}

// The window in a weak pointer: once it has been deleted, instance() cannot hand it out.
QPointer<MainWindow>& WindowSlot() {
    static QPointer<MainWindow> window;
    return window;
}

std::mutex& WindowMutex() {
    static std::mutex mutex;
    return mutex;
}

// Sets the font on every descendant explicitly, because Qt's inheritance from the parent does not
// override a font that a child has set for itself.
void SetFontOnTree(QWidget* root, const QFont& font) {
    root->setFont(font);
    for (QWidget* child : root->findChildren<QWidget*>()) child->setFont(font);
}

}  // namespace

// parent counts only when a window has to be made. The window deletes itself on closing, so a call
// after that finds the pointer null and makes a new one. The mutex is not recursive and stays
// locked while the constructor runs, so nothing called from there, the plug-in's attach()
// included, may call instance() on the same thread.
MainWindow* MainWindow::instance(QWidget* parent) {
    std::lock_guard<std::mutex> lock(WindowMutex());
    QPointer<MainWindow>& window = WindowSlot();
    if (window.isNull()) window = new MainWindow(parent);
    return window.data();
}

// A window reads this slot while it is being constructed, so a factory set afterwards does not
// reach it.
void MainWindow::SetPluginFactory(PluginFactory factory) {
    PluginFactorySlot() = std::move(factory);
}

// The constructor copies the pointer, so prompts set later count only for a window made after
// that.
void MainWindow::SetWindowPrompts(std::shared_ptr<harlo::WindowPrompts> prompts) {
    PromptsSlot() = std::move(prompts);
}

// The order of the calls matters. setupUi makes the widgets that the builders use, the logger must
// exist before init() hands it to Configuration, and ConnectForm needs the configuration_ that
// init() sets.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui_MainWindow>()), prompts_(PromptsSlot()) {
    if (!prompts_) prompts_ = std::make_shared<harlo::MessageBoxWindowPrompts>();
    harlo::InitHarloImages();

    setAttribute(Qt::WA_DeleteOnClose);
    ui_->setupUi(this);
    setRunPaneHooks(OptionPaneHooks());

    // Reaches only the widgets and actions that exist by now. Actions are not widgets, so they get
    // a loop of their own.
    SetFontOnTree(this, QApplication::font());
    for (QAction* action : findChildren<QAction*>()) action->setFont(QApplication::font());
    setWindowTitle(harlo::ProgramLongName());

    BuildSimulationMethodMenus();
    BuildActionGroups();
    BuildPreferencesActions();
    BuildFileActions();

    logger_ =
        std::make_shared<harlo::LoggerToQTextEditWithFatalMessageBox>(3, ui_->messageBox, prompts_);
    init();
    ConnectForm();
    BuildToolBar();
    ConnectRunControl();
    WireTopology();

    ui_->messageBox->document()->setMaximumBlockCount(kLogPaneMaxBlocks);
    floatPrecision_ = harlo::Preferences::instance()->floatDigits().toInt();
    // The column actions are already connected, so checking Single Column View can run
    // refreshColumnView at once. That uses setDefaultColumnAction_, which is why
    // BuildPreferencesActions has to come earlier.
    if (harlo::Preferences::instance()->isMultiColumnView())
        ui_->actionMultiColumnView->setChecked(true);
    else
        ui_->actionSingleColumnView->setChecked(true);

    ui_->actionExternalCustomer->setChecked(true);
    // setChecked does not make an action group emit triggered, so the handler is called by hand.
    userProfileChanged(ui_->actionExternalCustomer);
    // Saving, running and the tables need an open project; each successful load enables them.
    ShowProjectControls(false);
    for (QTreeWidget* tree :
         {static_cast<QTreeWidget*>(ui_->simOptionsTree), static_cast<QTreeWidget*>(ui_->envTree)})
        tree->header()->setSectionsMovable(false);
    ui_->messageBox->setReadOnly(false);
    // Tab leaves the log pane as it leaves every other pane, instead of typing a tab into it.
    ui_->messageBox->setTabChangesFocus(true);
    for (QAction* hidden :
         {ui_->actionVisitHomePage, ui_->actionSearch_help, ui_->actionGetting_Started,
          ui_->actionTraining, ui_->actionAdvanced_Topics, ui_->actionParameter_Reference,
          ui_->actionFile_bug, ui_->menuUser_Profile->menuAction()})
        hidden->setVisible(false);

    // The page is chosen before currentChanged is connected, so this first choice does not touch
    // the splitter.
    currentPluginTab_ = ui_->PluginViewTabs->indexOf(ui_->veldraTab);
    ui_->PluginViewTabs->setCurrentIndex(currentPluginTab_);
    connect(ui_->PluginViewTabs, &QTabWidget::currentChanged, this,
            &MainWindow::onCurrentTabChanged);

    // Comes last so that the plug-in is given a window whose widgets, logger and configuration are
    // in place.
    AttachPlugin();
}

// The logger may outlive the window (the project singleton keeps it); its pane sinks hold the
// pane weakly, so lines written after the window is gone are dropped.
MainWindow::~MainWindow() {
    // The children are destroyed after this part of the window, and some signal on the way out
    // (a tree's model is reset, the results tab closes): nothing of theirs may reach a window
    // whose members are gone. The scene outlives the window for the same reason.
    for (QObject* child : findChildren<QObject*>()) disconnect(child, nullptr, this, nullptr);
    if (scene_) disconnect(scene_, nullptr, this, nullptr);
}

// Fills two menus from the same signaling methods: one with signaling alone, one with each
// signaling and clocking pair. ClockingMethods() must hold at least two entries and
// SignalingMethods() at least one, since they are accessed without a check.
void MainWindow::BuildSimulationMethodMenus() {
    const QStringList signaling = harlo::SignalingMethods().mid(0, 4);
    const QStringList clocking{harlo::ClockingMethods().at(0), harlo::ClockingMethods().at(1)};

    signalingMenu_ = new QMenu(this);
    signalingGroup_ = new QActionGroup(this);
    signalingGroup_->setExclusive(true);
    for (const QString& method : signaling) {
        QAction* action = signalingMenu_->addAction(method + QStringLiteral(" signaling"));
        action->setCheckable(true);
        // The methods travel with the action as properties, so a handler that receives only the
        // action need not parse its text. This menu offers no choice of clocking and fixes it to
        // "analytical".
        action->setProperty("clocking", QStringLiteral("analytical"));
        action->setProperty("signaling", method);
        signalingGroup_->addAction(action);
        signalingActions_.append(action);
    }
    ui_->actionVELDRA->setMenu(signalingMenu_);
    signalingActions_.first()->setChecked(true);
    connect(signalingGroup_, &QActionGroup::triggered, this, &MainWindow::signalingModeChanged);

    clockingSignalingMenu_ = new QMenu(this);
    clockingSignalingGroup_ = new QActionGroup(this);
    clockingSignalingGroup_->setExclusive(true);
    // Signaling is the outer loop, so signaling s with clocking c stands at 2 * s + c in
    // clockingSignalingActions_. The third signaling with the second clocking, for example, is at
    // 2 * 2 + 1 = 5. Swapping the loops would change these positions.
    for (const QString& signalingMethod : signaling) {
        for (const QString& clockingMethod : clocking) {
            QAction* action =
                clockingSignalingMenu_->addAction(clockingMethod + QStringLiteral(" clocking, ") +
                                                  signalingMethod + QStringLiteral(" signaling"));
            action->setCheckable(true);
            action->setProperty("clocking", clockingMethod);
            action->setProperty("signaling", signalingMethod);
            clockingSignalingGroup_->addAction(action);
            clockingSignalingActions_.append(action);
        }
    }
    connect(clockingSignalingGroup_, &QActionGroup::triggered, this,
            &MainWindow::clockingSignalingModeChanged);
}

void MainWindow::BuildActionGroups() {
    auto* toolGroup = new QActionGroup(this);
    toolGroup->setExclusive(true);
    toolGroup->addAction(ui_->actionVELDRA);
    toolGroup->addAction(ui_->actionPELIX);
    ui_->actionVELDRA->setChecked(true);
    connect(toolGroup, &QActionGroup::triggered, this, &MainWindow::toolSelectionChanged);

    auto* profileGroup = new QActionGroup(this);
    profileGroup->setExclusive(true);
    // Every profile is hidden first and External Customer alone is shown again, so a profile added
    // to the menu stays hidden unless it is made visible explicitly.
    for (QAction* profile : ui_->menuUser_Profile->actions()) {
        profileGroup->addAction(profile);
        profile->setChecked(false);
        profile->setVisible(false);
    }
    ui_->actionExternalCustomer->setChecked(true);
    ui_->actionExternalCustomer->setVisible(true);
    connect(profileGroup, &QActionGroup::triggered, this, &MainWindow::userProfileChanged);
    // Qt calls slots in the order they were connected, so userProfileChanged runs before
    // Configuration learns the new level.
    connect(profileGroup, &QActionGroup::triggered, this, [this](QAction* action) {
        Configuration::instance()->SetUserProfile(getUserProfile(action));
    });

    auto* columnGroup = new QActionGroup(this);
    columnGroup->addAction(ui_->actionSingleColumnView);
    columnGroup->addAction(ui_->actionMultiColumnView);
    // One action is enough to watch: the group is exclusive, so moving from either view to the
    // other toggles this one. refreshColumnView passes the new state to Configuration itself
    // before it redraws, because the connection below is served only after it.
    connect(ui_->actionSingleColumnView, &QAction::toggled, this, &MainWindow::refreshColumnView);
    connect(ui_->actionSingleColumnView, &QAction::toggled, Configuration::instance(),
            &Configuration::SetSingleColumnView);
}

void MainWindow::BuildPreferencesActions() {
    ui_->menuPreferences->addAction(tr("&Format results"))
        ->setObjectName(QStringLiteral("actionFormatResults"));
    // Stays disabled until refreshColumnView finds a project with more than one column.
    setDefaultColumnAction_ = ui_->menuPreferences->addAction(tr("Set GUI &default column"));
    setDefaultColumnAction_->setEnabled(false);
    connect(setDefaultColumnAction_, &QAction::triggered, this, &MainWindow::onSetDefaultColumn);
    QAction* oneStep = ui_->menuPreferences->addAction(tr("&One-step Simulation"));
    oneStep->setCheckable(true);
    oneStep->setEnabled(true);
    connect(oneStep, &QAction::toggled, this, &MainWindow::setOneStepSim);
}

void MainWindow::BuildFileActions() {
    auto* newAction = new QAction(QIcon(QStringLiteral(":images/file.new.png")), tr("&New"), this);
    newAction->setObjectName(QStringLiteral("actionNew"));
    newAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    // Placed ahead of Open, which also decides what BuildToolBar picks up, as that takes the first
    // entries of this menu.
    ui_->menuFile->insertAction(ui_->actionOpen, newAction);
    recentFilesMenu_ = new QMenu(tr("&Recent Files"), ui_->menuFile);
    ui_->menuFile->insertMenu(ui_->actionLoadResults, recentFilesMenu_);
    ui_->actionOpen->setIcon(QIcon(QStringLiteral(":images/file.open.png")));
    ui_->actionSave->setIcon(QIcon(QStringLiteral(":images/file.save.png")));
    ui_->actionSaveAs->setIcon(QIcon(QStringLiteral(":images/file.save.as.png")));
    ui_->actionExit->setIcon(QIcon(QStringLiteral(":images/file.exit.png")));
    // F10 opens the menu bar at File, as Alt and a menu's letter open that menu.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(ui_->menuFile->menuAction()); });
}

void MainWindow::BuildToolBar() {
    QToolBar* toolBar = addToolBar(tr("Tool Bar"));
    toolBar->setObjectName(QStringLiteral("toolBar"));
    // Takes the first four File entries by position, so BuildFileActions must have run, and an
    // entry inserted near the top of the menu changes the tool bar too.
    for (QAction* file : ui_->menuFile->actions().mid(0, 4)) toolBar->addAction(file);

    deleteAction_ = new QAction(QIcon(QStringLiteral(":/images/delete.png")), tr("&Delete"), this);
    deleteAction_->setShortcut(QKeySequence::Delete);
    deleteAction_->setToolTip(tr("Delete item from canvas"));
    // Nothing is selected yet (no project may be open): nothing to delete.
    deleteAction_->setEnabled(false);
    toolBar->addAction(deleteAction_);

    addConnectionButton_ = new QToolButton(toolBar);
    addConnectionButton_->setToolTip(tr("Add Connection"));
    addConnectionButton_->setCheckable(true);
    addConnectionButton_->setChecked(false);
    addConnectionButton_->setIcon(QIcon(QStringLiteral(":/images/layer-shape-line.png")));
    toolBar->addWidget(addConnectionButton_);

    simulateAction_ = toolBar->addAction(tr("Simulate"));
    abortAction_ = toolBar->addAction(tr("Abort Simulation"));
    abortAction_->setEnabled(false);

    parallelSimulationButton_ = new QToolButton(toolBar);
    parallelSimulationButton_->setToolTip(tr("Parallel Simulation"));
    parallelSimulationButton_->setCheckable(false);
    parallelSimulationButton_->setIcon(QIcon(QStringLiteral(":/images/arrow-switch.png")));
    parallelSimulationButton_->setEnabled(false);
    // A tool-bar widget is hidden through the action that holds it.
    parallelSimulationAction_ = toolBar->addWidget(parallelSimulationButton_);
    parallelSimulationAction_->setVisible(false);
}

// Needs init() to have run: the variables table is given configuration_ and logger_ here, and a
// connection is made from configuration_.
void MainWindow::ConnectForm() {
    connect(ui_->menuFile, &QMenu::aboutToShow, this, &MainWindow::aboutToShowMenu);
    ConnectProjectFileActions();
    connect(ui_->actionExit, &QAction::triggered, this, &QWidget::close);
    for (QTreeWidget* tree : {static_cast<QTreeWidget*>(ui_->simOptionsTree),
                              static_cast<QTreeWidget*>(ui_->envTree)}) {
        // Qt's own edit triggers are off, so a double click opens an editor only through the
        // handlers connected here.
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(tree, &QTreeWidget::itemDoubleClicked, this, &MainWindow::editItem);
    }
    // A second handler for the same double click; being connected later, it runs after editItem.
    connect(ui_->simOptionsTree, &QTreeWidget::itemDoubleClicked, this,
            &MainWindow::setDelegateForItem);
    // itemChanged is also emitted when code changes an item, not only when the user does, so
    // filling the tree reaches simOptionChanged unless signals are blocked.
    connect(ui_->simOptionsTree, &QTreeWidget::itemChanged, this, &MainWindow::simOptionChanged);
    // A cleared tree takes the in-place combo box's cell with it.
    connect(ui_->simOptionsTree->model(), &QAbstractItemModel::modelAboutToBeReset, this,
            &MainWindow::ForgetDelegateCell);
    ui_->actionSearch_help->setVisible(false);
    VariablesTableWidget* variables = ui_->varTableWidget;
    variables->config_ = configuration_;
    variables->setLogger(logger_);
    connect(variables, &VariablesTableWidget::varValueChanged, this,
            &MainWindow::onVariableValueChanged);
    connect(configuration_, &Configuration::DataReset, variables,
            &VariablesTableWidget::onDataReset);
    connect(ui_->PluginViewTabs, &QTabWidget::tabCloseRequested, this, &MainWindow::closeTabs);
}

// Binds the window to the Configuration and GuiConfiguration singletons and gives them a fresh
// start. Whatever is added here has to stand being run repeatedly. Qt::UniqueConnection works only
// with member functions as slots, so these connections cannot be turned into lambdas.
void MainWindow::init() {
    configuration_ = Configuration::instance();
    guiConfiguration_ = GuiConfiguration::instance();
    // init runs again for every new or opened project; one connection is enough.
    connect(configuration_, &Configuration::DataReset, guiConfiguration_,
            &GuiConfiguration::readTopology, Qt::UniqueConnection);
    // Opening the channel builder brings its channel up to date; only looking at it is no
    // change of the project to ask about on quitting.
    connect(configuration_, &Configuration::UpkeepStarting, this, &MainWindow::NoteUpkeepStart,
            Qt::UniqueConnection);
    connect(configuration_, &Configuration::UpkeepFinished, this,
            &MainWindow::TakeUpkeepAsUnchanged, Qt::UniqueConnection);
    // The scope is the action's visible text in lower case, so renaming the action changes the
    // scope as well.
    configuration_->SetToolScope(ui_->actionVELDRA->text().toLower());
    configuration_->SetUserProfile(0);
    MakeTopologyScene();
    configuration_->setLogger(logger_);
}

// Keeps currentPluginTab_ current and lends the KESTR page most of the height. splitBeforeKestr_
// is empty whenever there is no split to give back. With sizes {600, 400} the KESTR page gets
// {830, 170}, and the next other page gets {600, 400} again, even if the splitter was dragged in
// between.
void MainWindow::onCurrentTabChanged(int index) {
    currentPluginTab_ = index;
    // The KESTR page holds its set-up steps, its tables and a plot over the results; the
    // option pages below are the diagram's, so there they keep only room for the log. Back on
    // another page the split is what it was.
    constexpr int kPaneBelowKestr = 170;
    const QList<int> sizes = ui_->MainHor->sizes();
    if (sizes.size() != 2) return;
    const QWidget* page = ui_->PluginViewTabs->widget(index);
    // The name must match the one AttachPlugin gives the page. With no tab left the index is -1
    // and page is null, which counts as another page.
    if (page && page->objectName() == QLatin1String("KESTR_panel")) {
        const int total = sizes[0] + sizes[1];
        const int top = total - kPaneBelowKestr;
        // The lower pane is already 170 or less, so it is left alone and nothing is remembered:
        // {850, 150} gives top = 830, which is not above 850. A total below 170 makes top negative
        // and ends here too.
        if (top <= sizes[0]) return;
        // Only the first split is kept; a second change to this page must not overwrite it with
        // the enlarged one.
        if (splitBeforeKestr_.isEmpty()) splitBeforeKestr_ = sizes;
        ui_->MainHor->setSizes({top, total - top});
    } else if (!splitBeforeKestr_.isEmpty()) {
        ui_->MainHor->setSizes(splitBeforeKestr_);
        splitBeforeKestr_.clear();
    }
}

// Adds the KESTR page and drops the form's pelixTab. The page is added even when there is no
// factory or the factory returns null.
void MainWindow::AttachPlugin() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("KESTR_panel"));
    if (const PluginFactory& factory = PluginFactorySlot()) {
        if (harlo::HarloPlugin* plugin = factory()) {
            // attach() comes before the parent check, because the plug-in may take the window as
            // its parent there. A plug-in that is not a QObject gets no owner here.
            plugin->attach(this);
            // A plug-in that did not take the window as parent is still released with it.
            if (auto* object = dynamic_cast<QObject*>(plugin); object && !object->parent())
                object->setParent(this);
            plugin->setParentWidget(page);
        }
    }
    ui_->PluginViewTabs->addTab(page, tr("KESTR"));
    ui_->PluginViewTabs->removeTab(ui_->PluginViewTabs->indexOf(ui_->pelixTab));
    // removeTab only takes the page out of the tab widget and does not delete it. The pointer is
    // cleared so that later code cannot reach the deleted page.
    delete ui_->pelixTab;
    ui_->pelixTab = nullptr;
}

QString MainWindow::projectFilePath() {
    return Configuration::instance()->projectFilePath();
}

// Returns whether the project was written. The variable HARLO_INSTALL_DIR is taken out of the
// table for the duration of the save, so it does not go into the file with the other variables.
bool MainWindow::saveProject() {
    std::vector<ProjectDumpCallback> dumps;
    dumps.reserve(dumpCallbacks_.size());
    // Each callback is copied into its wrapper. Copies of a QDomDocument share one document, so
    // what a callback changes in its copy shows in the one being saved.
    for (const ProjectCallback& callback : dumpCallbacks_)
        dumps.emplace_back([callback](QDomDocument document) { return callback(document); });
    Configuration* configuration = Configuration::instance();
    harlo::SplitVariablesTable* table =
        configuration->project() ? configuration->project()->splitVariablesTable() : nullptr;
    const QString installDir = QStringLiteral("HARLO_INSTALL_DIR");
    const bool hidInstallDir = table && table->VariableNames().count(installDir) > 0;
    if (hidInstallDir) table->RemoveVariable(installDir);
    // The leading :: picks the free function; without it the name would mean this method.
    const bool saved = ::saveProject(dumps, logger_, [this] { prepareDocumentForSave(); });
    // Done before the result is looked at, so that a failed save does not leave the open project
    // without the variable.
    if (hidInstallDir) SetInstallDirVariable();
    // After a failed save the project keeps counting as changed, so closing still asks about it.
    if (saved) {
        ShowWrittenProject();
        MarkProjectUnchanged();
    }
    return saved;
}

// The window keeps the callback and runs it at every save, so whatever it captures must stay valid
// that long.
void MainWindow::addDumpCallback(ProjectCallback callback) {
    dumpCallbacks_.append(std::move(callback));
}

void MainWindow::addPopulateCallback(ProjectCallback callback) {
    populateCallbacks_.append(std::move(callback));
}

void MainWindow::addStateCallback(ProjectCallback callback) {
    stateCallbacks_.append(std::move(callback));
}

// Runs the callbacks in the order they were added. One that returns false is logged and does not
// stop the rest. A document must be loaded, as the pointer is dereferenced directly.
void MainWindow::RunPopulateCallbacks() {
    QDomDocument* document = Configuration::instance()->document();
    for (const ProjectCallback& populate : populateCallbacks_) {
        if (!populate(*document))
            logger_->error()->Write(QStringLiteral("Failure in plugin population.\n"));
    }
}

void MainWindow::LogUnavailable(const QString& what) {
    logger_->error()->Write(QStringLiteral("%1 is not available in this build.\n").arg(what));
}

// Returns the dialog for the component named DATA_CHANNEL, or null after logging an error. Both
// command-line entry points go through here, so they must be ready for null.
DCPropertyDlg* MainWindow::OpenMainDataChannelDialog() {
    // A dialog kept from an earlier project must not stand in for a channel this one lacks.
    NamedMap<Component>* registry = guiConfiguration_->componentRegistry();
    const Component* channel = registry ? registry->value(QStringLiteral("DATA_CHANNEL")) : nullptr;
    if (channel && channel->typeName() == QLatin1String("DATA_CHANNEL"))
        componentChanged(QStringLiteral("DATA_CHANNEL"));
    // Without a channel the stored dialog is not even looked at. qobject_cast also gives null when
    // nothing is stored or the dialog is of another class.
    auto* dialog = channel ? qobject_cast<DCPropertyDlg*>(dataChannelDialog_) : nullptr;
    if (!dialog)
        logger_->error()->Write(
            QStringLiteral("The project has no DATA_CHANNEL component with a channel builder.\n"));
    return dialog;
}

// Starts a new project when none is open. If there is still no file name after fileNew(), it gives
// up without opening the builder.
void MainWindow::openChannelBuilderFromCommandLine() {
    if (projectFileName_.isEmpty()) {
        fileNew();
        if (projectFileName_.isEmpty()) return;
    }
    if (DCPropertyDlg* dialog = OpenMainDataChannelDialog()) dialog->onSynthesizeChannel();
}

// Unlike openChannelBuilderFromCommandLine, this makes no project of its own and returns silently
// when none is open.
void MainWindow::runChannelBuilderFromCommandLine(const QString& splitRange) {
    if (projectFileName_.isEmpty()) return;
    DCPropertyDlg* dialog = OpenMainDataChannelDialog();
    if (dialog) dialog->onSynthesizeChannel();
    // A missing dialog and a failed run are reported by the same line on stderr.
    if (!dialog || !dialog->synthesizeChannel(splitRange, false))
        std::fputs("Channel Builder Failure::Channel Builder Run Failure.\n", stderr);
}

// Closes the page widget rather than removing the tab, so the page's own close handling decides
// what happens. An index out of range yields null and is ignored.
void MainWindow::closeTabs(int index) {
    if (QWidget* page = ui_->PluginViewTabs->widget(index)) page->close();
}

// The choice to ignore further messages is offered only for simulationType 1. For other types the
// result is false, whatever the prompt returned.
bool MainWindow::showMessageBox(const QString& title, const QString& errorMsg, int simulationType) {
    const bool ignoreAll = prompts_->ShowMessage(title, errorMsg, simulationType == 1);
    return simulationType == 1 && ignoreAll;
}

// level is the position in the profile menu; a level outside it gives null, which callers have to
// check.
QAction* MainWindow::getUserProfileAction(int level) {
    const QList<QAction*> actions = ui_->menuUser_Profile->actions();
    if (level < 0 || level >= actions.size()) return nullptr;
    return actions.at(level);
}

// The level is the position of the action's text in this list, so the menu texts must match it
// exactly: "4.Jitter Analysis" gives 4. A null action or an unlisted text gives 2.
int MainWindow::getUserProfile(QAction* action) {
    static const QStringList levels{"0.External Customer", "1.Signaling Focused On Equalization",
                                    "2.Signaling",         "3.Circuit Specialized Equalization",
                                    "4.Jitter Analysis",   "5.Advanced"};
    const int level = action ? levels.indexOf(action->text()) : -1;
    return level < 0 ? 2 : level;
}

// Brings preferences, Configuration, dialogs and the options tree in line with the checked column
// action. The preference is written first because the tree's layout is read back from it further
// down.
void MainWindow::refreshColumnView() {
    const bool multiColumn = Configuration::instance()->columnCount() > 1;
    ui_->actionMultiColumnView->setEnabled(multiColumn);
    setDefaultColumnAction_->setEnabled(multiColumn);
    // Only a project with several columns offers the choice; a one-column project leaves the
    // user's last choice for the next project and the next start.
    if (multiColumn)
        harlo::Preferences::instance()->SetMultiColumnView(ui_->actionSingleColumnView->isChecked()
                                                               ? QStringLiteral("false")
                                                               : QStringLiteral("true"));
    // Checking Multi Column View at start-up toggles nothing when neither was checked.
    Configuration::instance()->SetSingleColumnView(ui_->actionSingleColumnView->isChecked());
    applyColumnViewToDialogs();
    // Clearing resets the tree's model, which makes ForgetDelegateCell run before the cells are
    // gone.
    ui_->simOptionsTree->clear();
    showSimColumns(!harlo::Preferences::instance()->isMultiColumnView());
    displaySimOptions();
}

// Multi-column view needs both the stored wish and a project with several columns. With the wish
// set and a one-column project, single view is checked but the preference stays, so a later
// project with three columns opens in multi-column view again.
void MainWindow::restoreColumnViewChoice() {
    const bool multi = harlo::Preferences::instance()->isMultiColumnView() &&
                       Configuration::instance()->columnCount() > 1;
    (multi ? ui_->actionMultiColumnView : ui_->actionSingleColumnView)->setChecked(true);
    // Called explicitly because checking an action that is already checked emits nothing, and the
    // new project's columns still have to be shown.
    refreshColumnView();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Moving, resizing and closing all store under the same name, so it has to be changed in all
    // three places together.
    harlo::SaveWidgetGeometry(this, QStringLiteral("MainWindow"));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    harlo::SaveWidgetGeometry(this, QStringLiteral("MainWindow"));
}

// Copies settings of the open project into the preferences. An empty environment attribute is
// skipped, so a project that lacks one does not wipe the value stored earlier. Save() comes last,
// after all values are set.
void MainWindow::StorePreferences() {
    harlo::Preferences* preferences = harlo::Preferences::instance();
    const QString veldra = environmentAttribute(QStringLiteral("veldra"));
    if (!veldra.isEmpty()) preferences->SetBinary(veldra);
    const QString workDir = environmentAttribute(QStringLiteral("veldra_workdir"));
    if (!workDir.isEmpty()) preferences->SetWorkDir(workDir);
    preferences->SetFloatDigits(QString::number(floatPrecision_));
    preferences->SetUserProfile(QString::number(Configuration::instance()->userProfile()));
    preferences->SetDefaultColumn(QString::number(Configuration::instance()->defaultColumn()));
    const QString dovel = environmentAttribute(QStringLiteral("dovel"));
    if (!dovel.isEmpty()) preferences->SetDovelBinary(dovel);
    const QString kestr = environmentAttribute(QStringLiteral("kestr"));
    if (!kestr.isEmpty()) preferences->SetKestrBinary(kestr);
    preferences->Save();
}

// Asks about unsaved changes, stores the preferences and closes the application's windows. Cancel
// and a failed save leave early through event->ignore(), before any preference is stored.
void MainWindow::closeEvent(QCloseEvent* event) {
    harlo::SaveWidgetGeometry(this, QStringLiteral("MainWindow"));
    // A value still being typed is a change like any other.
    harlo::CommitTypedText(this);
    bool closeWithoutSaving = false;
    // No question is asked without a project or when nothing was changed. The typed text has to be
    // committed first, or ProjectUntouched() would not see it.
    if (!projectFileName_.isEmpty() && !ProjectUntouched()) {
        switch (prompts_->AskCloseApplication()) {
            case harlo::WindowPrompts::CloseAnswer::Save:
                // A failed save keeps the window open, so the changes are not lost.
                if (!saveProject()) {
                    logger_->error()->Write(QStringLiteral("Failed to save project.\n"));
                    event->ignore();
                    return;
                }
                break;
            case harlo::WindowPrompts::CloseAnswer::Close:
                closeWithoutSaving = true;
                break;
            case harlo::WindowPrompts::CloseAnswer::Cancel:
                event->ignore();
                return;
            case harlo::WindowPrompts::CloseAnswer::Other:
                break;
        }
    }
    StorePreferences();
    QApplication::closeAllWindows();
    // Discarding changes ends the event loop with exit code 1, which lets whoever started the
    // program tell it from an ordinary close.
    if (closeWithoutSaving) QCoreApplication::exit(1);
    QMainWindow::closeEvent(event);
}
