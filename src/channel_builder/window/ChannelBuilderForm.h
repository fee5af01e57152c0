#pragma once

#include "channel_builder/window/ChannelBuilder.h"

class QSplitter;
class VariablesTableWidget;

// The widgets and actions of the window, built in code with the object names users and tests
// look for.
struct ChannelBuilder::Form {
    void setupUi(QMainWindow* window);

    QWidget* centralwidget = nullptr;
    QSplitter* cbHor = nullptr;
    QSplitter* cbToolBoxVer = nullptr;
    ChannelBuilderView* view = nullptr;
    CompListWidget* palette = nullptr;
    QSplitter* cbVer = nullptr;
    QTabWidget* optionTabs = nullptr;
    harlo::CpTreeWidget* optionsTree = nullptr;
    VariablesTableWidget* variables = nullptr;
    QTextEdit* messageBox = nullptr;
    QMenu* menuFile = nullptr;
    QMenu* menuEdit = nullptr;
    QMenu* menuHelp = nullptr;
    QAction* actionNew = nullptr;
    QAction* actionOpen = nullptr;
    QAction* actionSave = nullptr;
    QAction* actionSaveAs = nullptr;
    QAction* actionExport_to = nullptr;
    QAction* actionClose = nullptr;
    QAction* actionAddRow = nullptr;
    QAction* actionAddColumn = nullptr;
};
