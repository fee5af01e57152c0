/*
 * Gives the window's code one object through which it reaches the actions, panes and menus by
 * public pointer. setupUi fills the pointers and then calls retranslateUi, which can later be
 * called alone. Qt classes are only declared here, so code that uses a member must include that
 * class's header.
 */
#pragma once

// The window form: widgets by object name, built by setupUi and named by retranslateUi.

class QAction;
class QGraphicsView;
class QGridLayout;
class QHBoxLayout;
class QMainWindow;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QVBoxLayout;
class QWidget;

class DOESweepTable;
class VariablesTableWidget;

namespace harlo {
class CpTreeWidget;
}

// Owns nothing: the objects belong to their Qt parents, so the pointers dangle once the window is
// destroyed.
class Ui_MainWindow {
public:
    // Must run before any member is read, since the pointers have no initial value.
    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);

    QAction* actionOpen;
    QAction* actionSave;
    QAction* actionSaveAs;
    QAction* actionLoadResults;
    QAction* actionFixAbsPaths;
    QAction* actionExit;
    QAction* actionSingleColumnView;
    QAction* actionMultiColumnView;
    QAction* actionExternalCustomer;
    QAction* actionSignalingEng1;
    QAction* actionSignalingEng2;
    QAction* actionCircuitSE;
    QAction* actionJitterAnalysis;
    QAction* actionAdvanced;
    QAction* actionVELDRA;
    QAction* actionPELIX;
    QAction* actionAbout;
    QAction* actionVisitHomePage;
    QAction* actionSearch_help;
    QAction* actionGetting_Started;
    QAction* actionTraining;
    QAction* actionAdvanced_Topics;
    QAction* actionParameter_Reference;
    QAction* actionFile_bug;

    QWidget* centralwidget;
    QVBoxLayout* centrallayout;
    QSplitter* MainHor;
    QWidget* layoutaplitterwidget_tabs;
    QVBoxLayout* verticalLayout_tabs;
    QTabWidget* PluginViewTabs;
    // Also serves as the key by which the tab is found for naming and selection.
    QWidget* veldraTab;
    QGridLayout* gridLayout;
    QGraphicsView* veldraGraphicsView;
    QWidget* pelixTab;
    QWidget* layoutaplitterwidget_props;
    QVBoxLayout* verticalLayout_props;
    QSplitter* MainVer;
    QTabWidget* OptionTabs;
    QWidget* simOptionsTab;
    QVBoxLayout* verticalLayout_4;
    harlo::CpTreeWidget* simOptionsTree;
    QWidget* variablesTab;
    QHBoxLayout* horizontalLayout_4;
    VariablesTableWidget* varTableWidget;
    QWidget* DOESweepTab;
    QHBoxLayout* horizontalLayout_2;
    // The DOE table, placed on DOESweepTab.
    DOESweepTable* widget;
    QWidget* envSettingsTab;
    QHBoxLayout* horizontalLayout;
    harlo::CpTreeWidget* envTree;
    // The log pane, also read back when a load fails.
    QTextEdit* messageBox;
    QMenuBar* menubar;
    QMenu* menuFile;
    QMenu* menuPreferences;
    QMenu* menuUser_Profile;
    QMenu* menuTool;
    QMenu* menuHelp;
    QStatusBar* statusbar;
};
