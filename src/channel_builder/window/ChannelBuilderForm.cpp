/*
 * Builds the channel builder window in code: the actions, the nested splitters with the canvas,
 * palette, option tabs and message pane, and the menu bar. buildForm creates the Form and lets
 * setupUi fill its pointers, and other ChannelBuilder methods then reach the widgets through
 * form_. Qt's parent-child tree owns the widgets and actions, so the Form holds plain pointers and
 * deletes nothing. No signal is connected here, so an action does nothing until it is connected
 * elsewhere.
 */
#include "channel_builder/window/ChannelBuilderForm.h"

#include "link_editors/VariablesTableWidget.h"

#include "channel_builder/canvas/ChannelBuilderView.h"
#include "channel_builder/canvas/CompListWidget.h"
#include "widgets/CpTreeWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Free functions have no tr() of their own, so texts are looked up in the ChannelBuilder
// translation context by name.
QString Tr(const char* text) {
    return QCoreApplication::translate("ChannelBuilder", text);
}

// The window becomes the action's parent and so its owner. A null shortcut or icon leaves that
// property unset, as for Export to and the two Add entries.
QAction* MakeAction(QMainWindow* window, const char* object, const char* text, const char* shortcut,
                    const char* icon) {
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(object));
    action->setText(Tr(text));
    if (shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    if (icon) action->setIcon(QIcon(QString::fromLatin1(icon)));
    return action;
}

}  // namespace

void ChannelBuilder::Form::setupUi(QMainWindow* window) {
    // A name given by the creator before this call is kept.
    if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("ChannelBuilder"));
    window->resize(800, 600);
    window->setWindowTitle(Tr("ChannelBuilder"));

    actionNew = MakeAction(window, "actionNew", "New", "Ctrl+N", ":/images/file.new.png");
    actionOpen = MakeAction(window, "actionOpen", "Open", "Ctrl+O", ":/images/file.open.png");
    actionSave = MakeAction(window, "actionSave", "Save", "Ctrl+S", ":/images/file.save.png");
    actionSaveAs =
        MakeAction(window, "actionSaveAs", "Save As", "Ctrl+Shift+S", ":/images/file.save.as.png");
    actionExport_to = MakeAction(window, "actionExport_to", "Export to", nullptr, nullptr);
    actionClose = MakeAction(window, "actionClose", "Close", "Ctrl+W", ":/images/file.exit.png");
    actionAddRow = MakeAction(window, "actionAddRow", "Add Row(s)", nullptr, nullptr);
    actionAddColumn = MakeAction(window, "actionAddColumn", "Add Column(s)", nullptr, nullptr);

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    auto* layout = new QVBoxLayout(centralwidget);
    layout->setObjectName(QStringLiteral("verticalLayout_3"));

    // Despite its name, cbHor stacks its two panes one above the other; cbToolBoxVer and cbVer
    // each lay theirs side by side.
    cbHor = new QSplitter(Qt::Vertical, centralwidget);
    cbHor->setObjectName(QStringLiteral("CBHor"));
    cbToolBoxVer = new QSplitter(Qt::Horizontal, cbHor);
    cbToolBoxVer->setObjectName(QStringLiteral("CBToolBoxVer"));
    view = new ChannelBuilderView(cbToolBoxVer);
    view->setObjectName(QStringLiteral("cBuilderView"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    // The new policy replaces the view's own, so its height-for-width flag is carried over first.
    policy.setHeightForWidth(view->sizePolicy().hasHeightForWidth());
    view->setSizePolicy(policy);
    palette = new CompListWidget(cbToolBoxVer);
    palette->setObjectName(QStringLiteral("compListWidget"));
    // 16777215 is Qt's own upper limit for a widget size, so only the width is really capped, at
    // 150 pixels.
    palette->setMaximumSize(QSize(150, 16777215));
    cbToolBoxVer->addWidget(view);
    cbToolBoxVer->addWidget(palette);

    cbVer = new QSplitter(Qt::Horizontal, cbHor);
    cbVer->setObjectName(QStringLiteral("CBVer"));
    optionTabs = new QTabWidget(cbVer);
    optionTabs->setObjectName(QStringLiteral("CBOptionTabs"));
    optionTabs->setTabPosition(QTabWidget::South);

    // The page starts without a parent; addTab hands it to the tab widget, which then owns it.
    auto* simTab = new QWidget();
    simTab->setObjectName(QStringLiteral("tabSimOptions"));
    auto* simLayout = new QVBoxLayout(simTab);
    simLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    optionsTree = new harlo::CpTreeWidget(simTab);
    optionsTree->setObjectName(QStringLiteral("simOptionsTreeWidget"));
    optionsTree->setHeaderLabels({Tr("Property"), Tr("Value")});
    optionsTree->setSelectionBehavior(QAbstractItemView::SelectItems);
    optionsTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    optionsTree->setAlternatingRowColors(true);
    optionsTree->setEditTriggers(QAbstractItemView::AllEditTriggers);
    simLayout->addWidget(optionsTree);
    optionTabs->addTab(simTab, Tr("Simulation Options"));

    auto* varTab = new QWidget();
    varTab->setObjectName(QStringLiteral("tabVariables"));
    auto* varLayout = new QVBoxLayout(varTab);
    varLayout->setObjectName(QStringLiteral("verticalLayout"));
    variables = new VariablesTableWidget(varTab);
    variables->setObjectName(QStringLiteral("varTableWidget"));
    varLayout->addWidget(variables);
    optionTabs->addTab(varTab, Tr("Variables"));
    optionTabs->setCurrentIndex(0);

    messageBox = new QTextEdit(cbVer);
    messageBox->setObjectName(QStringLiteral("messageBox"));
    messageBox->setReadOnly(true);
    // Editing the canvas writes nothing here; until a check or a run does, the empty pane
    // says what it is for.
    messageBox->setPlaceholderText(
        Tr("Messages of the channel builder appear here: its checks, synthesis runs and "
           "problems."));
    cbVer->addWidget(optionTabs);
    cbVer->addWidget(messageBox);
    cbHor->addWidget(cbToolBoxVer);
    cbHor->addWidget(cbVer);
    // Index 0 is the canvas pane and 1 the options pane, by the addWidget order above. Spare
    // height is shared 3 to 2 between them.
    cbHor->setStretchFactor(0, 3);
    cbHor->setStretchFactor(1, 2);
    layout->addWidget(cbHor);
    window->setCentralWidget(centralwidget);

    auto* menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    menubar->setGeometry(QRect(0, 0, 800, 21));
    // The "&" marks the menu's keyboard letter (Alt and it open the menu); it is not shown.
    menuFile = menubar->addMenu(Tr("&File"));
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuEdit = menubar->addMenu(Tr("&Edit"));
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    menuHelp = menubar->addMenu(Tr("&Help"));
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    for (QAction* action :
         {actionNew, actionOpen, actionSave, actionSaveAs, actionExport_to, actionClose})
        menuFile->addAction(action);
    menuEdit->addAction(actionAddRow);
    menuEdit->addAction(actionAddColumn);
    window->setMenuBar(menubar);
}

// Must run before anything that uses form_, such as reloadOptionsTree, which goes straight to
// form_->optionsTree.
void ChannelBuilder::buildForm() {
    form_ = std::make_unique<Form>();
    form_->setupUi(this);
}
