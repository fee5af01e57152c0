// Wires the File and Help menus to the project-file, About, help and fix-paths services.
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "widgets/help/HelpBrowser.h"

#include <QAction>

// Connects the form's File and Help actions to the window's slots and then updates the recent
// files menu. The form must be set up before, since the actions are read from it. Call it once per
// window: Qt keeps repeated connections, so a second call would run each slot twice per click.
void MainWindow::ConnectProjectFileActions() {
    // This action is looked up by its object name, so it may be absent; the menu then simply has
    // no New connection. Renaming the action breaks the link without a compile error.
    if (auto* newAction = findChild<QAction*>(QStringLiteral("actionNew")))
        connect(newAction, &QAction::triggered, this, &MainWindow::fileNew);
    connect(ui_->actionOpen, &QAction::triggered, this, &MainWindow::openFileDialog);
    connect(ui_->actionSave, &QAction::triggered, this, &MainWindow::fileSave);
    connect(ui_->actionSaveAs, &QAction::triggered, this, &MainWindow::fileSaveAs);
    connect(ui_->actionFixAbsPaths, &QAction::triggered, this, &MainWindow::fixAbsolutePaths);
    connect(ui_->actionAbout, &QAction::triggered, this, &MainWindow::showAboutDlg);
    connect(ui_->actionSearch_help, &QAction::triggered, this, &MainWindow::queryHelp);
    connect(ui_->actionGetting_Started, &QAction::triggered, this, &MainWindow::getStartingHelp);
    connect(ui_->actionTraining, &QAction::triggered, this, &MainWindow::getTrainingHelp);
    connect(ui_->actionAdvanced_Topics, &QAction::triggered, this, &MainWindow::getAdvancedHelp);
    connect(ui_->actionParameter_Reference, &QAction::triggered, this,
            &MainWindow::getReferenceHelp);
    // The browser is made on first use, so its downloads start only when help is wanted.
    connect(ui_->actionVisitHomePage, &QAction::triggered, this,
            [this] { HelpBrowser::instance(QString(), this)->invokeHomePage(); });
    connect(ui_->actionFile_bug, &QAction::triggered, this,
            [this] { HelpBrowser::instance(QString(), this)->invokeBugReportPage(); });
    updateRecentFilesMenu();
}
