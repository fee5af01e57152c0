/*
 * Builds the main window's widget tree in code, then puts the texts on it. setupUi makes the
 * actions first, because the menus it fills near its end refer to them, and in between builds the
 * central area from the outside in: plug-in tabs above, option tabs and the message log below,
 * with splitters between them. Tabs, menus and actions start without text; retranslateUi, called
 * once everything exists, supplies it. Each object gets a Qt parent, which deletes it, so nothing
 * here is freed by hand.
 */
#include "mainwindow/MainWindowForm.h"

#include "link_editors/DOESweepTable.h"
#include "link_editors/VariablesTableWidget.h"
#include "widgets/CpTreeWidget.h"

#include <QAction>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The window becomes the parent and so owns the action. Text and shortcut are left to
// retranslateUi; an action added without a line there would appear blank in its menu.
QAction* NewAction(QMainWindow* window, const char* name, bool checkable = false) {
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(checkable);
    return action;
}

// Gives a bare container page or pane. When the parent is a QSplitter, construction alone already
// inserts the widget as a pane, so the order of creation counts as well as the later addWidget
// calls.
QWidget* NewWidget(QWidget* parent, const char* name) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Both option trees: item selection, extended, alternating rows, "Property" and "Value".
harlo::CpTreeWidget* NewOptionTree(QWidget* parent, const char* name) {
    auto* tree = new harlo::CpTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setSelectionBehavior(QAbstractItemView::SelectItems);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setAlternatingRowColors(true);
    // Two columns are the starting state only: cleanMainWindow drops simOptionsTree to zero
    // columns when a project goes, while envTree keeps its columns.
    tree->setColumnCount(2);
    return tree;
}

// Constructing a layout with a parent installs it on that widget, so no setLayout call follows. A
// widget holds one layout, so use this once per parent.
template <typename Layout>
Layout* NewLayout(QWidget* parent, const char* name) {
    auto* layout = new Layout(parent);
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

}  // namespace

// Call once per window, before any member is read: the pointers are unset until then, and a second
// call would build a second set of children.
void Ui_MainWindow::setupUi(QMainWindow* window) {
    // A name already given by the caller is kept.
    if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(556, 527);

    actionOpen = NewAction(window, "actionOpen");
    actionSave = NewAction(window, "actionSave");
    actionSave->setIcon(QIcon(QStringLiteral(":images/file.save.png")));
    actionSaveAs = NewAction(window, "actionSaveAs");
    actionSaveAs->setIcon(QIcon(QStringLiteral(":images/file.save.as.png")));
    actionLoadResults = NewAction(window, "actionLoadResults");
    actionLoadResults->setIcon(QIcon(QStringLiteral(":/images/folder-import.png")));
    actionFixAbsPaths = NewAction(window, "actionFixAbsPaths");
    actionExit = NewAction(window, "actionExit");
    actionExit->setIcon(QIcon(QStringLiteral(":images/file.exit.png")));
    // Checkable only gives each action its own on/off state. Making a set exclusive takes a
    // QActionGroup, which is not created here.
    actionSingleColumnView = NewAction(window, "actionSingleColumnView", true);
    actionMultiColumnView = NewAction(window, "actionMultiColumnView", true);
    actionExternalCustomer = NewAction(window, "actionExternalCustomer", true);
    actionSignalingEng1 = NewAction(window, "actionSignalingEng1", true);
    actionSignalingEng2 = NewAction(window, "actionSignalingEng2", true);
    actionCircuitSE = NewAction(window, "actionCircuitSE", true);
    actionJitterAnalysis = NewAction(window, "actionJitterAnalysis", true);
    actionAdvanced = NewAction(window, "actionAdvanced", true);
    // Hidden actions still join the User Profile menu below. Their entries appear as soon as an
    // action is made visible, without rebuilding the menu.
    for (QAction* hidden : {actionSignalingEng1, actionSignalingEng2, actionCircuitSE,
                            actionJitterAnalysis, actionAdvanced})
        hidden->setVisible(false);
    actionVELDRA = NewAction(window, "actionVELDRA", true);
    // Agrees with the plug-in tab selected at the end of this method, the VELDRA page at index 0.
    actionVELDRA->setChecked(true);
    actionPELIX = NewAction(window, "actionPELIX", true);
    actionAbout = NewAction(window, "actionAbout");
    actionAbout->setIcon(QIcon(QStringLiteral(":/images/information.png")));
    actionVisitHomePage = NewAction(window, "actionVisitHomePage");
    actionSearch_help = NewAction(window, "actionSearch_help");
    actionSearch_help->setIcon(QIcon(QStringLiteral(":/images/magnifier.png")));
    actionGetting_Started = NewAction(window, "actionGetting_Started");
    actionTraining = NewAction(window, "actionTraining");
    actionTraining->setIcon(QIcon(QStringLiteral(":/images/book-question.png")));
    actionAdvanced_Topics = NewAction(window, "actionAdvanced_Topics");
    actionParameter_Reference = NewAction(window, "actionParameter_Reference");
    actionFile_bug = NewAction(window, "actionFile_bug");
    actionFile_bug->setIcon(QIcon(QStringLiteral(":/images/bug.png")));
    for (QAction* hidden :
         {actionVisitHomePage, actionSearch_help, actionGetting_Started, actionTraining,
          actionAdvanced_Topics, actionParameter_Reference, actionFile_bug})
        hidden->setVisible(false);

    centralwidget = NewWidget(window, "centralwidget");
    centrallayout = NewLayout<QVBoxLayout>(centralwidget, "centrallayout");
    // The orientation is the direction in which panes follow each other: Vertical stacks them,
    // here the plug-in tabs over the lower pane.
    MainHor = new QSplitter(Qt::Vertical, centralwidget);
    MainHor->setObjectName(QStringLiteral("MainHor"));

    // A splitter takes widgets, not layouts, so the tab widget sits in a plain pane that carries
    // the layout.
    layoutaplitterwidget_tabs = NewWidget(MainHor, "layoutaplitterwidget_tabs");
    verticalLayout_tabs = NewLayout<QVBoxLayout>(layoutaplitterwidget_tabs, "verticalLayout_tabs");
    // Without this the style's default margins would inset the tabs from the splitter's edges.
    verticalLayout_tabs->setContentsMargins(0, 0, 0, 0);
    PluginViewTabs = new QTabWidget(layoutaplitterwidget_tabs);
    PluginViewTabs->setObjectName(QStringLiteral("PluginViewTabs"));
    PluginViewTabs->setTabPosition(QTabWidget::West);
    veldraTab = NewWidget(PluginViewTabs, "veldraTab");
    gridLayout = NewLayout<QGridLayout>(veldraTab, "gridLayout");
    veldraGraphicsView = new QGraphicsView(veldraTab);
    veldraGraphicsView->setObjectName(QStringLiteral("veldraGraphicsView"));
    // Qt treats a zero minimum as unset, so the view's own minimum size hint still applies.
    veldraGraphicsView->setMinimumSize(0, 0);
    // Row 0 stays empty and takes no height, so the view fills the page.
    gridLayout->addWidget(veldraGraphicsView, 1, 0);
    // The title is blank until retranslateUi looks the page up and names it. A new tab needs a
    // line there too.
    PluginViewTabs->addTab(veldraTab, QString());
    pelixTab = NewWidget(PluginViewTabs, "pelixTab");
    PluginViewTabs->addTab(pelixTab, QString());
    verticalLayout_tabs->addWidget(PluginViewTabs);
    MainHor->addWidget(layoutaplitterwidget_tabs);

    layoutaplitterwidget_props = NewWidget(MainHor, "layoutaplitterwidget_props");
    verticalLayout_props =
        NewLayout<QVBoxLayout>(layoutaplitterwidget_props, "verticalLayout_props");
    verticalLayout_props->setContentsMargins(0, 0, 0, 0);
    // Horizontal sets the panes side by side: option tabs on the left, log on the right in a
    // left-to-right layout.
    MainVer = new QSplitter(Qt::Horizontal, layoutaplitterwidget_props);
    MainVer->setObjectName(QStringLiteral("MainVer"));

    OptionTabs = new QTabWidget(MainVer);
    OptionTabs->setObjectName(QStringLiteral("OptionTabs"));
    OptionTabs->setTabPosition(QTabWidget::South);
    simOptionsTab = NewWidget(OptionTabs, "simOptionsTab");
    verticalLayout_4 = NewLayout<QVBoxLayout>(simOptionsTab, "verticalLayout_4");
    simOptionsTree = NewOptionTree(simOptionsTab, "simOptionsTree");
    verticalLayout_4->addWidget(simOptionsTree);
    OptionTabs->addTab(simOptionsTab, QString());
    variablesTab = NewWidget(OptionTabs, "variablesTab");
    horizontalLayout_4 = NewLayout<QHBoxLayout>(variablesTab, "horizontalLayout_4");
    varTableWidget = new VariablesTableWidget(variablesTab);
    varTableWidget->setObjectName(QStringLiteral("varTableWidget"));
    horizontalLayout_4->addWidget(varTableWidget);
    OptionTabs->addTab(variablesTab, QString());
    // The project file code passes this page to DOESweepTable::instance to reach the table, rather
    // than going through the widget member.
    DOESweepTab = NewWidget(OptionTabs, "DOESweepTab");
    horizontalLayout_2 = NewLayout<QHBoxLayout>(DOESweepTab, "horizontalLayout_2");
    // The process-wide DOE table lives on this page.
    widget = new DOESweepTable(DOESweepTab);
    widget->setObjectName(QStringLiteral("widget"));
    horizontalLayout_2->addWidget(widget);
    OptionTabs->addTab(DOESweepTab, QString());
    envSettingsTab = NewWidget(OptionTabs, "envSettingsTab");
    horizontalLayout = NewLayout<QHBoxLayout>(envSettingsTab, "horizontalLayout");
    envTree = NewOptionTree(envSettingsTab, "envTree");
    horizontalLayout->addWidget(envTree);
    OptionTabs->addTab(envSettingsTab, QString());
    MainVer->addWidget(OptionTabs);

    // More than a display: ReportLoadFailure searches this log's text to decide which message to
    // show, so changes to what is written or cleared here can alter its answer.
    messageBox = new QTextEdit(MainVer);
    messageBox->setObjectName(QStringLiteral("messageBox"));
    // Otherwise the option pages' tab bar squeezes the log to a column of single letters.
    messageBox->setMinimumWidth(170);
    MainVer->addWidget(messageBox);
    verticalLayout_props->addWidget(MainVer);
    MainHor->addWidget(layoutaplitterwidget_props);
    // The diagram takes the larger share of the height and the option pages of the width; the
    // plug-in tabs always show their whole names.
    MainHor->setStretchFactor(0, 3);
    // Factors go by pane index, so both panes must already be in the splitter. They are no exact
    // shares: QSplitter weighs each factor by the pane's initial size, so 3 and 2 need not give 60
    // and 40 percent.
    MainHor->setStretchFactor(1, 2);
    MainVer->setStretchFactor(0, 3);
    MainVer->setStretchFactor(1, 2);
    // The tabs stand on the west side, so the room they ask for is height. Tabs added later, such
    // as results tabs, add to it.
    PluginViewTabs->setUsesScrollButtons(false);
    centrallayout->addWidget(MainHor);
    window->setCentralWidget(centralwidget);

    menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    // A starting rectangle only, as wide as the window's initial 556; the main window lays the bar
    // out itself once it is set.
    menubar->setGeometry(QRect(0, 0, 556, 34));
    menuFile = new QMenu(menubar);
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuPreferences = new QMenu(menubar);
    menuPreferences->setObjectName(QStringLiteral("menuPreferences"));
    menuUser_Profile = new QMenu(menubar);
    menuUser_Profile->setObjectName(QStringLiteral("menuUser_Profile"));
    menuTool = new QMenu(menubar);
    menuTool->setObjectName(QStringLiteral("menuTool"));
    menuHelp = new QMenu(menubar);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    window->setMenuBar(menubar);
    statusbar = new QStatusBar(window);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    window->setStatusBar(statusbar);

    // menuAction is the entry that opens a menu. The titles are still empty here, and setting them
    // later updates these same entries.
    for (QMenu* menu : {menuFile, menuPreferences, menuUser_Profile, menuTool, menuHelp})
        menubar->addAction(menu->menuAction());
    menuFile->addAction(actionOpen);
    menuFile->addAction(actionSave);
    menuFile->addAction(actionSaveAs);
    menuFile->addSeparator();
    menuFile->addAction(actionLoadResults);
    menuFile->addSeparator();
    menuFile->addAction(actionFixAbsPaths);
    menuFile->addSeparator();
    menuFile->addAction(actionExit);
    menuPreferences->addAction(actionSingleColumnView);
    menuPreferences->addAction(actionMultiColumnView);
    // The order follows the numbers 0 to 5 that begin the profile texts. With the five hidden
    // above, only number 0 shows at first.
    for (QAction* profile : {actionExternalCustomer, actionSignalingEng1, actionSignalingEng2,
                             actionCircuitSE, actionJitterAnalysis, actionAdvanced})
        menuUser_Profile->addAction(profile);
    menuTool->addAction(actionVELDRA);
    menuHelp->addAction(actionAbout);
    // QMenu by default collapses neighbouring separators and hides trailing ones, so the hidden
    // help entries leave no stray lines behind.
    menuHelp->addSeparator();
    menuHelp->addAction(actionVisitHomePage);
    menuHelp->addSeparator();
    menuHelp->addAction(actionSearch_help);
    menuHelp->addAction(actionGetting_Started);
    menuHelp->addSeparator();
    menuHelp->addAction(actionTraining);
    menuHelp->addAction(actionAdvanced_Topics);
    menuHelp->addAction(actionParameter_Reference);
    menuHelp->addSeparator();
    menuHelp->addAction(actionFile_bug);

    // Must follow the creation of all actions, tabs, trees and menus, since it dereferences them.
    retranslateUi(window);
    PluginViewTabs->setCurrentIndex(0);
    // Pages count from 0 in the order added: simulation options 0, variables 1, DOE 2, environment
    // settings 3. Inserting a page before the last changes which one opens first.
    OptionTabs->setCurrentIndex(3);
}

// Creates nothing, so it can run again after setupUi to renew the texts. A rerun also resets the
// window title, replacing the project path that MainWindow puts there.
void Ui_MainWindow::retranslateUi(QMainWindow* window) {
    // An "&" marks the keyboard letter of a menu or entry (underlined); the text shown is the
    // same without it.
    window->setWindowTitle(QMainWindow::tr("MainWindow"));
    // The letters marked for the File menu are O, S, A, L, F and X. Keep them distinct, as a
    // shared letter no longer triggers one entry directly.
    actionOpen->setText(QMainWindow::tr("&Open"));
    // Qt maps Ctrl in such a sequence to the Command key on macOS.
    actionOpen->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    actionSave->setText(QMainWindow::tr("&Save"));
    actionSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    actionSaveAs->setText(QMainWindow::tr("Save &As"));
    actionSaveAs->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    actionLoadResults->setText(QMainWindow::tr("&Load External Results"));
    actionLoadResults->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    actionFixAbsPaths->setText(QMainWindow::tr("&Fix Absolute Paths"));
    actionExit->setText(QMainWindow::tr("E&xit"));
    actionExit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    actionSingleColumnView->setText(QMainWindow::tr("&Single Column View"));
    actionMultiColumnView->setText(QMainWindow::tr("&Multi Column View"));
    actionExternalCustomer->setText(QMainWindow::tr("0.External Customer"));
    actionSignalingEng1->setText(QMainWindow::tr("1.Signaling Focused On Equalization"));
    actionSignalingEng2->setText(QMainWindow::tr("2.Signaling"));
    actionCircuitSE->setText(QMainWindow::tr("3.Circuit Specialized Equalization"));
    actionJitterAnalysis->setText(QMainWindow::tr("4.Jitter Analysis"));
    actionAdvanced->setText(QMainWindow::tr("5.Advanced"));
    actionVELDRA->setText(QMainWindow::tr("VELDRA"));
    // Screen text and code name differ: what users see as KESTR is actionPELIX and pelixTab here.
    actionPELIX->setText(QMainWindow::tr("KESTR"));
    actionAbout->setText(QMainWindow::tr("&About"));
    actionVisitHomePage->setText(QMainWindow::tr("Visit HARLO Home Page"));
    actionSearch_help->setText(QMainWindow::tr("Search VELDRA help links"));
    actionGetting_Started->setText(QMainWindow::tr("Getting Started with VELDRA"));
    actionTraining->setText(QMainWindow::tr("Training Documentation"));
    actionAdvanced_Topics->setText(QMainWindow::tr("Advanced Topics"));
    actionParameter_Reference->setText(QMainWindow::tr("Parameter Reference"));
    actionFile_bug->setText(QMainWindow::tr("File a bug report"));

    // Looking the index up by page keeps the names right if tabs are reordered. For a page no
    // longer present indexOf gives -1, and setTabText then changes nothing.
    PluginViewTabs->setTabText(PluginViewTabs->indexOf(veldraTab), QMainWindow::tr("VELDRA"));
    PluginViewTabs->setTabText(PluginViewTabs->indexOf(pelixTab), QMainWindow::tr("KESTR"));
    OptionTabs->setTabText(OptionTabs->indexOf(simOptionsTab),
                           QMainWindow::tr("Simulation Options"));
    OptionTabs->setTabText(OptionTabs->indexOf(variablesTab), QMainWindow::tr("Variables"));
    OptionTabs->setTabText(OptionTabs->indexOf(DOESweepTab), QMainWindow::tr("DOE / Sweep"));
    OptionTabs->setTabText(OptionTabs->indexOf(envSettingsTab),
                           QMainWindow::tr("Environment Settings"));
    // setHeaderLabels raises the column count when it is below the number of labels, so a rerun
    // gives a tree cut to zero columns its two columns back.
    for (harlo::CpTreeWidget* tree : {simOptionsTree, envTree})
        tree->setHeaderLabels({QMainWindow::tr("Property"), QMainWindow::tr("Value")});

    // The menu bar letters F, P, U, T and H are distinct for the same reason as those inside the
    // File menu.
    menuFile->setTitle(QMainWindow::tr("&File"));
    menuPreferences->setTitle(QMainWindow::tr("&Preferences"));
    menuUser_Profile->setTitle(QMainWindow::tr("&User Profile"));
    menuTool->setTitle(QMainWindow::tr("&Tool"));
    menuHelp->setTitle(QMainWindow::tr("&Help"));
}
