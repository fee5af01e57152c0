/*
 * Puts the channel window together and steers it while it is open. The constructor goes from form
 * to logger to toolbar to scene, because the later steps dereference what the earlier ones made.
 * It then takes the channel document from the project, or from a template if the component has
 * none, and fills the options tree. Run actions pass through startRun to a set handler or to
 * runDOVEL, while a timer re-reads the document to decide whether the DOVEL step can be offered.
 * Closing sends the option rows through simOptionChanged once more, and the destructor stops the
 * farm thread before it cuts the signal connections.
 */
#include "channel_builder/window/ChannelBuilder.h"

#include "channel_builder/RunTimeValues.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelBuilderView.h"
#include "channel_builder/canvas/CompListWidget.h"
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"
#include "channel_builder/component_dialog/TerminalTables.h"
#include "channel_builder/connections/ConnectionDlg.h"
#include "channel_builder/window/ChannelBuilderForm.h"
#include "channel_builder/window/ChannelWindowLogic.h"
#include "channel_builder/wizard/CBSetupWizard.h"
#include "engine_runs/ExternalProcessMultiRun.h"
#include "framework/Configuration.h"
#include "framework/PathHelpers.h"
#include "framework/SplitVariablesTableModel.h"
#include "link_editors/VariablesTableWidget.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/HarloImages.h"
#include "widgets/LoggerToQTextEditWithFatalMessageBox.h"
#include "widgets/WidgetGeometry.h"
#include "widgets/WindowPlacement.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitWindowResources() {
    // Registers the icon collection by hand, since a linker may drop the automatic registration of
    // resources that sit in a static library.
    Q_INIT_RESOURCE(window_icons);
}

namespace {

// Restoring and saving the geometry must use the same group. It does not contain the component
// name, so all builder windows share one stored placement.
const QString kGeometryGroup = QStringLiteral("ChannelBuilder");
constexpr int kToolbarPeriodMs = 1000;

// Adapts the window's prompts to the fatal message box of its logger. A parentless process
// may still log after the window is gone; its prompts went with it.
class PromptsPresenter : public harlo::CriticalMessagePresenter {
public:
    PromptsPresenter(QObject* owner, cb_window::ChannelBuilderPrompts* prompts)
        : owner_(owner), prompts_(prompts) {}
    void ShowCritical(QWidget* parent, const QString& title, const QString& text) override {
        if (owner_) prompts_->ShowCritical(parent, title, text);
    }

private:
    // Turns null by itself when the window is destroyed. ShowCritical tests it first because
    // prompts_ may point at dialogPrompts_, a member of that window.
    QPointer<QObject> owner_;
    cb_window::ChannelBuilderPrompts* prompts_;
};

}  // namespace

ChannelBuilder::ResultsPathSync& MainResultsPathSyncHook() {
    // A function-local static is built at the first call, so the hook can be set before other
    // globals are ready. It is empty until then.
    static ChannelBuilder::ResultsPathSync sync;
    return sync;
}

void ChannelBuilder::SetMainResultsPathSync(ResultsPathSync sync) {
    MainResultsPathSyncHook() = std::move(sync);
}

// Returns a reference to the pointer so that the setter can assign through it. The slot does not
// own the prompts.
cb_window::ChannelBuilderPrompts*& DefaultPromptsSlot() {
    static cb_window::ChannelBuilderPrompts* prompts = nullptr;
    return prompts;
}

// The constructor copies this pointer into the window, so the object has to outlive the windows
// that took it.
void ChannelBuilder::SetDefaultPrompts(cb_window::ChannelBuilderPrompts* prompts) {
    DefaultPromptsSlot() = prompts;
}

// Prompts are chosen in this order: the argument, the shared default, the window's own message
// boxes. Only the address of dialogPrompts_ is taken here, which is allowed although that member
// is constructed after prompts_. wizardPrompts_ reads prompts_, so it must stay declared after it.
ChannelBuilder::ChannelBuilder(const QString& name, QWidget* parent,
                               cb_window::ChannelBuilderPrompts* prompts)
    : QMainWindow(parent),
      prompts_(prompts                ? prompts
               : DefaultPromptsSlot() ? DefaultPromptsSlot()
                                      : &dialogPrompts_),
      wizardPrompts_(prompts_) {
    configuration_ = Configuration::instance();
    // The default maker captures this window and hands out a pointer to its wizardPrompts_, so a
    // wizard must not outlive the window. setSetupWizardMaker replaces it.
    wizardMaker_ = [this](const SetupWizardArgs& args) -> std::unique_ptr<QDialog> {
        return std::make_unique<CBSetupWizard>(args.scene, args.resultDirectory, args.logger,
                                               args.portTrackingFile, nullptr, args.nameDigit,
                                               &wizardPrompts_);
    };
    name_ = name;
    // Paired by index with the labels below: entry 0 stores the attribute
    // windows_mapped_results_path under "Windows Mapped Result Directory". A new entry has to go
    // into both lists at the same position.
    const QStringList environment{QStringLiteral("windows_mapped_results_path"),
                                  QStringLiteral("linux_work_directory"),
                                  QStringLiteral("windows_mapped_work_directory")};
    const QStringList labels{QStringLiteral("Windows Mapped Result Directory"),
                             QStringLiteral("Linux Work Directory"),
                             QStringLiteral("Windows Mapped Work Directory")};
    for (int i = 0; i < labels.size(); ++i)
        environmentPaths_.insert(labels[i], configuration_->linuxTolvarAttribute(environment[i]));
    nameDigit_ = cb_window::NameDigit(name_);
    // If nameDigit_ is "2", the suffixes become "_stepResponse2" and "_cascadedSParameter2", which
    // keeps the output names of different builders apart.
    stepResponseSuffix_ = QStringLiteral("_stepResponse") + nameDigit_;
    cascadedSuffix_ = QStringLiteral("_cascadedSParameter") + nameDigit_;

    harlo::InitHarloImages();
    InitWindowResources();
    buildForm();
    // Needs form_->messageBox, so it follows buildForm. It also has to come before the scene and
    // the variables table are handed logger_.
    setLogger(std::make_shared<harlo::LoggerToQTextEditWithFatalMessageBox>(
        3, form_->messageBox, std::make_shared<PromptsPresenter>(this, prompts_)));
    form_->menuHelp->menuAction()->setVisible(false);
    setWindowModality(Qt::WindowModal);

    ChannelBuilderScene* scene = form_->view->builderScene();
    if (scene) {
        connect(form_->actionAddRow, &QAction::triggered, scene, &ChannelBuilderScene::addRow);
        connect(form_->actionAddColumn, &QAction::triggered, scene,
                &ChannelBuilderScene::addColumn);
        // Ctrl+C and Ctrl+V on the canvas; the tables and trees keep their own copy keys.
        for (QAction* action : scene->clipboardActions()) {
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            form_->view->addAction(action);
        }
    }
    connect(form_->actionClose, &QAction::triggered, this, &QWidget::close);
    // Creates connectionButton_ and deleteAction_, which the scene connections further down use,
    // so it cannot move below them.
    buildToolBar();
    connect(form_->actionNew, &QAction::triggered, this, &ChannelBuilder::onFileNew);
    connect(form_->actionOpen, &QAction::triggered, this, &ChannelBuilder::onFileOpen);
    connect(form_->actionSave, &QAction::triggered, this, &ChannelBuilder::onSave);
    connect(form_->actionSaveAs, &QAction::triggered, this, &ChannelBuilder::onSaveAs);
    connect(form_->actionExport_to, &QAction::triggered, this, &ChannelBuilder::onExport_to);

    scene_ = scene;
    // The scene is bound to its component and given its logger and dialogs before
    // loadFromDocument, so that loading finds them in place.
    if (scene_) {
        scene_->attachToProjectComponent(name_);
        scene_->setLogger(logger_);
        // With no makers given, all three canvas dialogs are the window's own.
        setDialogMakers({});
        // The button and the scene drive each other. This does not loop through the button,
        // because setChecked emits toggled only when the state really changes.
        connect(scene_, &ChannelBuilderScene::addConnectionModeToggled, connectionButton_,
                &QToolButton::setChecked);
        // Delete acts on the selection, so it is offered only while there is one.
        connect(scene_, &QGraphicsScene::selectionChanged, this,
                [this] { deleteAction_->setEnabled(!scene_->selectedItems().isEmpty()); });
        deleteAction_->setEnabled(false);
        scene_->loadFromDocument();
    }
    loadTemplateExternalFlags();
    // A component without a DOVEL element starts from the template. One that has it keeps its
    // document, and its options are refreshed from the template first and from the project second.
    if (!scene_ || scene_->dovelElement().isNull()) {
        createDocumentFromTemplate();
    } else {
        refreshOptionsFromTemplate();
        if (!updateOptionsFromProject())
            logger_->error()->Write(QStringLiteral("Failed to update options.\n"));
    }
    if (scene_) scene_->createSourceAndSink();

    engineProcess_ = new harlo::ExternalProcessMultiRun(this);

    // Built-in editing is off, so a double-click reaches only the two slots below. Qt calls them
    // in the order of connection: editItem, then setDelegateForItem.
    form_->optionsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(form_->optionsTree, &QTreeWidget::itemDoubleClicked, this, &ChannelBuilder::editItem);
    connect(form_->optionsTree, &QTreeWidget::itemDoubleClicked, this,
            &ChannelBuilder::setDelegateForItem);
    connect(form_->optionsTree, &QTreeWidget::itemChanged, this, &ChannelBuilder::simOptionChanged);
    checkResultsPathAtStart();
    populateOptionsTree();

    toolbarTimer_ = new QTimer(this);
    connect(toolbarTimer_, &QTimer::timeout, this, &ChannelBuilder::updateToolBar);
    toolbarTimer_->start(kToolbarPeriodMs);

    cb_data::SetRunTimeValue(cb_data::kCurrentChannelBuilder, name_);

    VariablesTableWidget* variables = form_->variables;
    variables->config_ = configuration_;
    variables->setLogger(logger_);
    connect(configuration_, &Configuration::DataReset, variables,
            &VariablesTableWidget::onDataReset);
    // The connection above reports later resets only, so the first fill is called directly. It
    // comes after config_ and the logger are set.
    variables->onDataReset();
    // Queued: an edit of a tree row changes the environment, and the refresh rebuilds the tree.
    connect(configuration_, &Configuration::EnvironmentChanged, this,
            &ChannelBuilder::updateEnvironmentOptions, Qt::QueuedConnection);
    // At first use: room for the canvas and the options, over the window that opened it.
    if (!harlo::RestoreWidgetGeometry(this, kGeometryGroup))
        harlo::PlaceWindowAtFirstUse(this, QSize(1150, 820),
                                     parentWidget() ? parentWidget()->window() : nullptr);

    currentFileChanged_ = [this](const QString& file) {
        form_->actionSave->setEnabled(!file.isEmpty());
    };
    // Run after the callback is set, so that the empty name disables Save until a file is chosen.
    setCurrentFile(QString());
    setWindowTitle(QStringLiteral("ChannelBuilder: ") + configuration_->projectFilePath());
}

ChannelBuilder::~ChannelBuilder() {
    // The farm worker reports to this window: ending its thread's event loop ends the polling.
    if (farmThread_) {
        // quit takes effect when the worker returns to its event loop, so wait blocks the window's
        // thread until a step in progress has ended.
        farmThread_->quit();
        farmThread_->wait();
    }
    // The children go after this part of the window, and some signal on the way out (the
    // scene's items are deleted, so its selection changes): none may reach a window whose
    // members are gone. The scene has no parent: the view, a child, deletes it.
    for (QObject* child : findChildren<QObject*>()) disconnect(child, nullptr, this, nullptr);
    if (scene_) disconnect(scene_, nullptr, this, nullptr);
}

// Gives a null node when there is no scene; callers test it with isNull().
QDomNode ChannelBuilder::dovelElement() const {
    return scene_ ? scene_->dovelElement() : QDomNode();
}

QTreeWidget* ChannelBuilder::optionsTree() const {
    return form_->optionsTree;
}

void ChannelBuilder::buildToolBar() {
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    deleteAction_ = toolBar->addAction(QIcon(QStringLiteral(":/images/delete.png")), tr("&Delete"));
    deleteAction_->setToolTip(tr("Delete item from canvas"));
    connect(deleteAction_, &QAction::triggered, this, &ChannelBuilder::onDeleteItem);

    connectionButton_ = new QToolButton(toolBar);
    connectionButton_->setCheckable(true);
    connectionButton_->setChecked(false);
    connectionButton_->setToolTip(tr("Add Connection"));
    connectionButton_->setIcon(QIcon(QStringLiteral(":/images/layer-shape-line.png")));
    connect(connectionButton_, &QToolButton::toggled, this, &ChannelBuilder::onAddConnection);
    toolBar->addWidget(connectionButton_);

    buildAction_ = new QAction(QIcon(QStringLiteral(":images/run.png")), tr("Build Channel"), this);
    buildAction_->setToolTip(tr("Synthesize Channel"));
    // Clicking the action builds at once, while the entries of its menu only choose the mode for
    // the next run.
    connect(buildAction_, &QAction::triggered, this, [this]() { startRun(false); });
    auto* modes = new QMenu(this);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    QAction* local = modes->addAction(tr("Local Synthesis"));
    modes->addSeparator();
    QAction* filesOnly = modes->addAction(tr("Save DOVEL files"));
    for (QAction* action : {local, filesOnly}) {
        action->setCheckable(true);
        group->addAction(action);
    }
    // setChecked does not emit triggered, so no slot runs here. The tick agrees with
    // synthesisMode_, which starts at 0.
    local->setChecked(true);
    filesOnly->setEnabled(!harlo::IsRunningOnLinux());
    connect(local, &QAction::triggered, this, &ChannelBuilder::setLocalSynthesis);
    connect(filesOnly, &QAction::triggered, this, &ChannelBuilder::setSaveDovelWithoutSynthesis);
    buildAction_->setMenu(modes);
    toolBar->addAction(buildAction_);

    runDovelAction_ =
        new QAction(QIcon(QStringLiteral(":images/control-double.png")), tr("Run DOVEL"), this);
    runDovelAction_->setToolTip(tr("Skip to DOVEL run"));
    // Stays off until updateToolBar finds the needed port options filled.
    runDovelAction_->setEnabled(false);
    connect(runDovelAction_, &QAction::triggered, this, [this]() { startRun(true); });
    toolBar->addAction(runDovelAction_);

    abortAction_ = new QAction(tr("Abort Synthesis"), this);
    abortAction_->setEnabled(false);
    connect(abortAction_, &QAction::triggered, this, &ChannelBuilder::abortSynthesis);
    toolBar->addAction(abortAction_);
    addToolBar(toolBar);
}

void ChannelBuilder::setCurrentFile(const QString& name) {
    // The callback runs before the member changes, so currentFile() still returns the old name
    // inside it.
    if (currentFileChanged_) currentFileChanged_(name);
    currentFile_ = name;
}

// Fills only the empty makers, so an owner can replace one dialog and keep the other two. Without
// a scene the makers are dropped.
void ChannelBuilder::setDialogMakers(cb_canvas::CanvasDialogMakers makers) {
    // The component, Source/Sink and connection dialogs sit in the tiers below: a double-click
    // always opens them.
    if (!makers.component) cb_dialog::AddComponentDialog(makers);
    if (!makers.terminal) cb_dialog::AddTerminalTables(makers);
    if (!makers.connection) cb_connections::RegisterConnectionDialog(&makers);
    if (scene_) scene_->setDialogMakers(std::move(makers));
}

void ChannelBuilder::setSplits(const QString& splits) {
    if (scene_) scene_->setSplits(splits);
}

void ChannelBuilder::setLocalSynthesis() {
    // The mode is a bare number: 0 for local synthesis, 1 for Tolvar, 2 for saving the DOVEL files
    // without synthesis. The three setters must keep to these values.
    synthesisMode_ = 0;
}
void ChannelBuilder::setTolvarSynthesis() {
    synthesisMode_ = 1;
}
void ChannelBuilder::setSaveDovelWithoutSynthesis() {
    synthesisMode_ = 2;
}

void ChannelBuilder::setTolvarOutput() {
    // Writes portCount_ as it stands, so the count must be set before this slot runs; it starts at
    // 0. The signal comes last, when listeners can already read the parameter.
    configuration_->SetParamValue(QString::number(portCount_), 69, name_);
    logger_->info()->Write(QStringLiteral("*************Channel Synthesis Finished************\n"));
    emit channelSynthFinishedSuccessfully();
}

void ChannelBuilder::onAddConnection(bool toggle) {
    // Checked: the pointer draws connections; unchecked: it selects and moves items again.
    if (scene_) scene_->setSelectMode(!toggle);
}

void ChannelBuilder::abortSynthesis() {
    // The child may be null or already finished, and then there is nothing to stop. The flag below
    // is set in either case, and this method does not clear it again.
    if (engineProcess_->child() && engineProcess_->child()->state() != QProcess::NotRunning)
        engineProcess_->Stop();
    abort_ = true;
    abortAction_->setEnabled(false);
    toolbarTimer_->start(kToolbarPeriodMs);
    buildAction_->setEnabled(true);
    logger_->info()->Write(QStringLiteral("Synthesis aborted\n"));
}

void ChannelBuilder::onRunButtonClicked() {
    startRun(false);
}

void ChannelBuilder::startRun(bool skip) {
    // A set handler replaces runDOVEL for both run actions and is not told the skip value.
    if (runHandler_) {
        runHandler_();
        return;
    }
    runDOVEL(skip);
}

// Offers the DOVEL run only when all four port options hold a value. For the bracketed lists "[]"
// strips to an empty string and counts as unset, while "[1,3]" becomes "1,3" and counts as filled.
// The local copy is stripped; the document keeps its brackets.
void ChannelBuilder::updateToolBar() {
    const QDomNode dovel = dovelElement();
    auto filled = [&](const char* label, bool stripBrackets) {
        QString value = cb_window::FindOptionParam(QString::fromLatin1(label), dovel)
                            .attribute(QStringLiteral("value"));
        if (stripBrackets) value.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        return !value.isEmpty();
    };
    runDovelAction_->setEnabled(filled("TX IL Ports", true) && filled("RX IL Ports", true) &&
                                filled("Number of Ports", false) &&
                                filled("TX Port Numbers", true));
}

void ChannelBuilder::UpdateHarloFromDovel() {
    // Holds back the window's own signals while the rows are handled, so listeners get one
    // optionsChanged at the end instead of a burst. The earlier state is restored, so if a caller
    // had already blocked signals, that last one stays silent too.
    const bool blocked = blockSignals(true);
    QTreeWidget* tree = form_->optionsTree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) simOptionChanged(tree->topLevelItem(i), 1);
    blockSignals(blocked);
    emit optionsChanged();
}

void ChannelBuilder::keyPressEvent(QKeyEvent* event) {
    // The conditions are tested left to right, so the question appears only for Delete with the
    // canvas in focus. The key goes on to the base class whatever the answer.
    if (event->key() == Qt::Key_Delete && scene_ && scene_->hasFocus() &&
        prompts_->AskYesNo(this, tr("Delete Items"),
                           tr("Do you want to delete selected item(s) from the canvas?"), false))
        deleteSelectedItems();
    QMainWindow::keyPressEvent(event);
}

void ChannelBuilder::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    harlo::SaveWidgetGeometry(this, kGeometryGroup);
}

void ChannelBuilder::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    harlo::SaveWidgetGeometry(this, kGeometryGroup);
}

void ChannelBuilder::closeEvent(QCloseEvent* event) {
    // Handles the option rows a last time before the window closes, so the project gets values
    // that are still only in the tree. The close is then accepted without a question here.
    UpdateHarloFromDovel();
    harlo::SaveWidgetGeometry(this, kGeometryGroup);
    event->accept();
    // The window this one blocked takes the keys again once it is gone, without a click on
    // its title bar first.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        const QPointer<QWidget> back(owner);
        // A zero delay runs this after the close event has returned. With owner as the context, Qt
        // drops the call if that window is destroyed first, and a hidden owner is not brought
        // forward.
        QTimer::singleShot(0, owner, [back] {
            if (!back || !back->isVisible()) return;
            back->raise();
            back->activateWindow();
        });
    }
}
