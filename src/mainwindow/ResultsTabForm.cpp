/*
 * Builds the widget tree of a results tab and then puts its texts on it. setupUi works from the
 * outside in: a heading row, then a horizontal splitter with a second, vertical splitter on its
 * left (file tree above, filtered table below) and a scroll area around a stack of plots on its
 * right. Small helpers create each object with parent and object name in one step, and the
 * pointers go into the form's members. The texts come last because retranslateUi writes to widgets
 * that must exist by then.
 */
#include "mainwindow/ResultsTabForm.h"

#include "widgets/CpTableView.h"
#include "widgets/CpTreeWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Parent is a separate template parameter so that a call can name it, as in Named<T,
// QWidget>(nullptr, ...); from a bare nullptr it could not be deduced.
template <typename T, typename Parent>
T* Named(Parent* parent, const char* name) {
    auto* object = new T(parent);
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// A widget of the splitter with a column of no margin.
QVBoxLayout* Pane(QWidget* splitter, QWidget** pane, const char* paneName, const char* columnName) {
    *pane = Named<QWidget>(splitter, paneName);
    auto* column = Named<QVBoxLayout>(*pane, columnName);
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

// Two widgets side by side, as one row of the column.
template <typename First, typename Second>
QHBoxLayout* Row(QVBoxLayout* column, QWidget* pane, const char* rowName, First** first,
                 const char* firstName, Second** second, const char* secondName) {
    // The row starts without a parent because addLayout gives it one below; its two widgets belong
    // to the pane from the start.
    auto* row = Named<QHBoxLayout, QWidget>(nullptr, rowName);
    *first = Named<First>(pane, firstName);
    *second = Named<Second>(pane, secondName);
    row->addWidget(*first);
    row->addWidget(*second);
    column->addLayout(row);
    return row;
}

// The context "ResultsTab" is part of the key for each translation, so changing it would lose the
// translated texts.
QString Tr(const char* text) {
    return QCoreApplication::translate("ResultsTab", text);
}

}  // namespace

void Ui_ResultsTab::setupUi(QWidget* tab) {
    if (tab->objectName().isEmpty()) tab->setObjectName(QStringLiteral("ResultsTab"));
    tab->resize(1116, 748);
    verticalLayout_4 = Named<QVBoxLayout>(tab, "verticalLayout_4");
    // Built without a parent, since a widget has a single top-level layout and verticalLayout_4
    // already has that place; addLayout takes this one in at the end.
    verticalLayout_3 = Named<QVBoxLayout, QWidget>(nullptr, "verticalLayout_3");
    horizontalLayout_2 = Named<QHBoxLayout, QWidget>(nullptr, "horizontalLayout_2");
    label = Named<QLabel>(tab, "label");
    QFont bold = label->font();
    bold.setBold(true);
    bold.setWeight(75);
    label->setFont(bold);
    horizontalLayout_2->addWidget(label);
    resultsDirectoryLbl = Named<QLabel>(tab, "resultsDirectoryLbl");
    resultsDirectoryLbl->setWordWrap(true);
    horizontalLayout_2->addWidget(resultsDirectoryLbl, 1);
    verticalLayout_3->addLayout(horizontalLayout_2);

    ResultsVer = Named<QSplitter>(tab, "ResultsVer");
    ResultsVer->setOrientation(Qt::Horizontal);
    ResultsHor = Named<QSplitter>(ResultsVer, "ResultsHor");
    ResultsHor->setOrientation(Qt::Vertical);

    // A splitter lines up its children in the order they are created, so this pane is the upper
    // one and layoutWidget1 the lower.
    verticalLayout_2 = Pane(ResultsHor, &layoutWidget, "layoutWidget", "verticalLayout_2");
    horizontalLayout_3 = Row(verticalLayout_2, layoutWidget, "horizontalLayout_3", &colLabel,
                             "colLabel", &splitLabel, "splitLabel");
    horizontalLayout_14 = Row(verticalLayout_2, layoutWidget, "horizontalLayout_14", &colSpinBox,
                              "colSpinBox", &splitSpinBox, "splitSpinBox");
    outputTree = Named<harlo::CpTreeWidget>(layoutWidget, "outputTree");
    outputTree->setSelectionBehavior(QAbstractItemView::SelectItems);
    outputTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalLayout_2->addWidget(outputTree);

    verticalLayout = Pane(ResultsHor, &layoutWidget1, "layoutWidget1", "verticalLayout");
    horizontalLayout = Row(verticalLayout, layoutWidget1, "horizontalLayout", &filterPatternLabel,
                           "filterPatternLabel", &filterPatternLineEdit, "filterPatternLineEdit");
    csvResultsTable = Named<harlo::CpTableView>(layoutWidget1, "csvResultsTable");
    verticalLayout->addWidget(csvResultsTable);

    resultsSArea = Named<QScrollArea>(ResultsVer, "resultsSArea");
    resultsSArea->setWidgetResizable(true);
    // No parent here either: setWidget hands the finished contents to the scroll area, which then
    // owns them.
    scrollAreaWidgetContents_4 = Named<QWidget, QWidget>(nullptr, "scrollAreaWidgetContents_4");
    scrollAreaWidgetContents_4->setGeometry(0, 0, 96, 463);
    horizontalLayout_15 = Named<QHBoxLayout>(scrollAreaWidgetContents_4, "horizontalLayout_15");
    plotsStackedWidget = Named<QStackedWidget>(scrollAreaWidgetContents_4, "plotsStackedWidget");
    horizontalLayout_15->addWidget(plotsStackedWidget);
    resultsSArea->setWidget(scrollAreaWidgetContents_4);

    verticalLayout_3->addWidget(ResultsVer, 1);
    verticalLayout_4->addLayout(verticalLayout_3);
    retranslateUi(tab);
}

// This also overwrites the directory label, so a path shown there has to be set after each call.
void Ui_ResultsTab::retranslateUi(QWidget* tab) {
    tab->setWindowTitle(Tr("Form"));
    label->setText(Tr("Results Directory:"));
    resultsDirectoryLbl->setText(Tr("TextLabel"));
    colLabel->setText(Tr("Column:"));
    splitLabel->setText(Tr("Split:"));
    outputTree->setHeaderLabel(Tr("Output Files"));
    filterPatternLabel->setText(Tr("Filter Pattern:"));
}
