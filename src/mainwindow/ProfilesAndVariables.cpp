// The window-wide choices that change what the editors show (user profile, tool scope,
// simulation methods, column view), the "Variables" and "DOE / Sweep" pages, the clean-up of
// references to undefined split variables and the diagnostic parameter tables.
#include "framework/Configuration.h"
#include "framework/DataFilteredOnComponentPathProfileAndColumnModel.h"
#include "framework/DataGlobalModel.h"
#include "framework/HarloProjectXml.h"
#include "framework/TreeDataAccessorLegacyDom.h"
#include "link_editors/ColTranslationDlg.h"
#include "link_editors/DOESweepTable.h"
#include "link_editors/GraphicsScene.h"
#include "link_editors/VariableReferenceScan.h"
#include "link_editors/VariablesTableWidget.h"
#include "link_model/GuiConfiguration.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/WindowPrompts.h"
#include "property_dialogs/AdvancedTab.h"
#include "property_dialogs/PropertyDialog.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/FilteredParamView.h"
#include "widgets/TableParamView.h"

#include <QAction>
#include <QActionGroup>
#include <QGraphicsItem>
#include <QGraphicsView>

namespace {

// Checks the action of the list that carries the configuration's clocking and signaling; a pair
// that no action offers leaves none checked.
void CheckMethodAction(const QList<QAction*>& actions, const Configuration& configuration) {
    // The first action with both properties equal is checked and the search ends there, so the
    // loop below runs only for a pair that no action carries.
    for (QAction* action : actions) {
        if (action->property("clocking").toString() == configuration.clockingMethod() &&
            action->property("signaling").toString() == configuration.signalingMethod()) {
            action->setChecked(true);
            return;
        }
    }
    // Without this, an action checked earlier would go on showing a method that the configuration
    // no longer holds.
    for (QAction* action : actions) action->setChecked(false);
}

// Accepts null and a dialog without an advanced tab, so callers can pass window members and the
// result of a failed `qobject_cast` without a test of their own.
void RedisplayAdvancedTab(PropertyDialog* dialog) {
    if (dialog && dialog->advancedTab()) dialog->advancedTab()->displayProperties();
}

}  // namespace

// Stores the new level in the configuration before the refresh, since ShowSimulationMethodsInMenu
// reads it back from there to pick the menu. The refresh of visibility, dialogs and options comes
// after that and needs an open project.
void MainWindow::userProfileChanged(QAction* action) {
    ui_->simOptionsTree->clear();
    ForgetDelegateCell();
    Configuration* configuration = Configuration::instance();
    const int level = getUserProfile(action);
    configuration->SetUserProfile(level);
    ShowSimulationMethodsInMenu();
    // With no project open the options tree stays empty, as cleared above; the level and the menu
    // are already up to date.
    if (projectFileName_.isEmpty()) return;
    guiConfiguration_->updateAllComponentVisibility();
    RedisplayAdvancedTab(dataChannelDialog_);
    for (PropertyDialog* dialog : {txDialog_, rxDialog_, repeaterDialog_})
        if (dialog) dialog->loadXmlValuesToWidgets();
    // An entry whose dialog is no PropertyDialog casts to null, which RedisplayAdvancedTab skips.
    for (auto& entry : componentDialogs_)
        RedisplayAdvancedTab(qobject_cast<PropertyDialog*>(entry.second.dialog));
    displaySimOptions();
    UpdateConnectionVisibility();
    // The area is gathered after UpdateConnectionVisibility, so items hidden by the new profile no
    // longer count. Uniting a null rectangle with another gives the other, so the first visible
    // item sets the starting area.
    QRectF shown;
    if (scene_) {
        for (QGraphicsItem* item : scene_->items())
            if (item->isVisible()) shown = shown.united(item->sceneBoundingRect());
    }
    // With no visible item the rectangle is still null, and a view given a null rectangle falls
    // back to the rectangle of its scene.
    ui_->veldraGraphicsView->setSceneRect(shown);
}

// Follows the same path as userProfileChanged, but also rebuilds the variables and environment
// pages and does not itself reload the property dialogs. A null action leaves the options tree
// cleared and the scope as it was.
void MainWindow::toolSelectionChanged(QAction* action) {
    ui_->simOptionsTree->clear();
    ForgetDelegateCell();
    if (!action) return;
    // The stored scope is the action's visible text in lower case, so renaming or translating the
    // menu entry would change the value that the configuration gets.
    Configuration::instance()->SetToolScope(action->text().toLower());
    if (projectFileName_.isEmpty()) return;
    guiConfiguration_->updateAllComponentVisibility();
    displaySimOptions();
    displayVariables();
    displayEnvironment();
    UpdateConnectionVisibility();
}

void MainWindow::ShowSimulationMethodsInMenu() {
    const Configuration* configuration = Configuration::instance();
    // Jitter analysis and empirical clocking need the clocking method in the menu as well.
    if (configuration->userProfile() < 4 &&
        configuration->clockingMethod() != QLatin1String("empirical")) {
        // Menu and action list have to be switched as a pair. Profile 3 with a clocking method
        // other than "empirical" gets the signaling menu; profile 4, or "empirical" at any
        // profile, gets the combined one.
        ui_->actionVELDRA->setMenu(signalingMenu_);
        CheckMethodAction(signalingActions_, *configuration);
    } else {
        ui_->actionVELDRA->setMenu(clockingSignalingMenu_);
        CheckMethodAction(clockingSignalingActions_, *configuration);
    }
}

// The choice travels as two properties of the group. SyncSimulationMethods takes `false` here to
// write them to the project, while SimulationMethodEdited passes `true` for the opposite
// direction.
void MainWindow::ApplySimulationMethods(QActionGroup* group, QAction* chosen) {
    // A null action keeps the two properties that the group already has.
    if (chosen) {
        group->setProperty("clocking", chosen->property("clocking"));
        group->setProperty("signaling", chosen->property("signaling"));
    }
    Configuration::instance()->SyncSimulationMethods(group, false);
    // The two method rows of "Simulation Options" show what the menu has just written.
    if (!projectFileName_.isEmpty()) RedisplaySimOptionsKeepingGroups();
    // The dialogs load their widgets from the project's values, so they have to come after the
    // sync above.
    for (PropertyDialog* dialog : {rxDialog_, txDialog_, repeaterDialog_})
        if (dialog) dialog->loadXmlValuesToWidgets();
    if (!rxDialog_ && !txDialog_) guiConfiguration_->salientDataSummary();
}

void MainWindow::SimulationMethodEdited() {
    // Read back from the document, so the menu checks the method the options pane now holds.
    Configuration::instance()->SyncSimulationMethods(signalingGroup_, true);
    // Has to follow the sync, because it reads both methods from the configuration. It may also
    // swap the menu itself, for example after an edit to "empirical".
    ShowSimulationMethodsInMenu();
}

void MainWindow::signalingModeChanged(QAction* chosen) {
    ApplySimulationMethods(signalingGroup_, chosen);
}

void MainWindow::clockingSignalingModeChanged(QAction* chosen) {
    ApplySimulationMethods(clockingSignalingGroup_, chosen);
}

// Runs again at each change of the tool scope, so its steps must stand repetition.
// Qt::UniqueConnection works for member functions but not for lambdas, which is why
// loadGeneratedSplits is a slot of its own.
void MainWindow::displayVariables() {
    DOESweepTable* table = DOESweepTable::instance(ui_->DOESweepTab);
    table->setLogger(logger_);
    table->init();
    // One generated file is loaded once, however many projects were shown.
    connect(table, &DOESweepTable::updateVarTableWithDOE, this, &MainWindow::loadGeneratedSplits,
            Qt::UniqueConnection);
}

void MainWindow::loadGeneratedSplits(QString file) {
    ui_->varTableWidget->loadVarFile(file, false);
}

// Values can refer to variables by name, so a changed variable may alter what the options, the
// summary and the open components show. The options tree is emptied and built anew instead of
// being patched.
void MainWindow::onVariableValueChanged() {
    ui_->simOptionsTree->clear();
    displaySimOptions();
    guiConfiguration_->salientDataSummary();
    reloadComponentProperties();
}

void MainWindow::applyColumnViewToDialogs() {
    const bool singleColumn = ui_->actionSingleColumnView->isChecked();
    QList<PropertyDialog*> dialogs;
    for (auto& entry : componentDialogs_)
        dialogs << qobject_cast<PropertyDialog*>(entry.second.dialog);
    dialogs << dataChannelDialog_ << txDialog_ << rxDialog_ << repeaterDialog_;
    for (PropertyDialog* dialog : dialogs) {
        // The list can hold null for a window dialog that is not open and for a component dialog
        // of another class; both are skipped here, in one place.
        if (!dialog || !dialog->advancedTab()) continue;
        dialog->advancedTab()->displayProperties();
        dialog->setSingleColumnView(singleColumn);
    }
}

// True when nothing was missing or the references were removed. False means that the user declined
// and the document was left as it is, so a caller can stop there.
bool MainWindow::clearMissingVariableReferences() {
    const QStringList missing = ui_->varTableWidget->getMissingVariablesList();
    if (missing.isEmpty()) return true;
    // The references are the user's text: they go only with the user's consent.
    const QString question =
        QStringLiteral(
            "The variable(s) \"%1\" are referenced but are not defined. Do you want "
            "to remove the references?")
            .arg(missing.join(QLatin1Char(',')));
    if (!prompts_->AskYesNo(this, QStringLiteral("Undefined Variables"), question)) return false;
    // The result counts changed values, not variables: one undefined variable named in three
    // values is logged as 3.
    const int changed =
        harlo::RemoveVariableReferences(*Configuration::instance()->document(), missing);
    logger_->info()->Write(
        QStringLiteral("-I- Removed references to undefined variables from %1 value(s): %2\n")
            .arg(changed)
            .arg(missing.join(QLatin1Char(','))));
    return true;
}

void MainWindow::ShowTableParamView() {
    Configuration* configuration = Configuration::instance();
    if (configuration->document()->isNull() || !configuration->project()) return;
    // The views walk the parameter tree; an inconsistent one would show rows without data.
    if (!configuration->project()->dataTreeAccessor()->IsConsistent()) {
        logger_->error()->Write(QStringLiteral(
            "The project's parameter tree is inconsistent; the parameter tables are not shown.\n"));
        return;
    }
    QAbstractItemModel* global = configuration->globalModel();
    if (!global) return;
    using Filter = harlo::DataFilteredOnComponentPathProfileAndColumnModel;
    // Pairs a window title with the step that narrows the model for it. Two select by component,
    // the third by path: the `^` lets "settings/outputs/x" through but not "tx/settings/x".
    const std::pair<QString, std::function<void(Filter*)>> views[] = {
        {QStringLiteral("RX"), [](Filter* model) { model->setComponent(QStringLiteral("RX")); }},
        {QStringLiteral("TX"), [](Filter* model) { model->setComponent(QStringLiteral("TX")); }},
        {QStringLiteral("Settings"),
         [](Filter* model) { model->setPathRegExp(QStringLiteral("^settings/.*$")); }}};
    // Each window gets a filter model of its own over the one global model, so narrowing one
    // window leaves the rows of the others alone.
    for (const auto& view : views) {
        auto* model = new Filter(0, this);
        model->setLogger(logger_);
        model->setSourceModel(global);
        model->setDynamicSortFilter(true);
        model->setSortCaseSensitivity(Qt::CaseInsensitive);
        view.second(model);
        // The signals connected below report only later changes, so the present profile, default
        // column and column view have to be set by hand first.
        model->setProfile(configuration->userProfile());
        model->setDefaultColumn(configuration->defaultColumn());
        model->setSingleColumnView(configuration->singleColumnView());
        connect(configuration, &Configuration::UserProfileChanged, model, &Filter::setProfile);
        connect(configuration, &Configuration::DefaultColumnChanged, model,
                &Filter::setDefaultColumn);
        connect(configuration, &Configuration::SingleColumnViewOn, model,
                &Filter::setSingleColumnView);
        auto* dialog = new harlo::TableParamView(this, logger_);
        harlo::setupFilteredParamView(dialog, model);
        dialog->setWindowTitle(view.first);
        dialog->show();
    }
    // This last window shows the global model without a filter, so a row that the other windows
    // leave out can still be found.
    auto* dialog = new harlo::TableParamView(this, logger_);
    harlo::setupParamView(dialog, global);
    dialog->setWindowTitle(QStringLiteral("Global Model"));
    dialog->show();
}

void MainWindow::showColTranslationDlg() {
    if (Configuration::instance()->document()->isNull()) return;
    auto* dialog = new ColTranslationDlg(this);
    // show() returns at once, so a new column count reaches the window through this signal and not
    // as a return value.
    connect(dialog, &ColTranslationDlg::columnCountChanged, this, &MainWindow::refreshColumnView);
    dialog->show();
}
