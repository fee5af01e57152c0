/*
 * Gives code outside the form direct access to its widgets through plain pointers, while Qt's
 * parent chain under the tab owns and deletes the objects.
 */
#pragma once

// The form of a results tab: widgets by object name, built by setupUi and named by
// retranslateUi.

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace harlo {
class CpTableView;
class CpTreeWidget;
}  // namespace harlo

// The pointers have no initial values, so none may be read before setupUi has run, nor after the
// tab is destroyed.
class Ui_ResultsTab {
public:
    void setupUi(QWidget* tab);
    void retranslateUi(QWidget* tab);

    QVBoxLayout* verticalLayout_4;
    QVBoxLayout* verticalLayout_3;
    QHBoxLayout* horizontalLayout_2;
    QLabel* label;
    QLabel* resultsDirectoryLbl;
    QSplitter* ResultsVer;
    QSplitter* ResultsHor;
    // Upper pane of ResultsHor; parent of the spin boxes and the file tree.
    QWidget* layoutWidget;
    QVBoxLayout* verticalLayout_2;
    QHBoxLayout* horizontalLayout_3;
    QLabel* colLabel;
    QLabel* splitLabel;
    QHBoxLayout* horizontalLayout_14;
    QSpinBox* colSpinBox;
    QSpinBox* splitSpinBox;
    harlo::CpTreeWidget* outputTree;
    QWidget* layoutWidget1;
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout;
    QLabel* filterPatternLabel;
    QLineEdit* filterPatternLineEdit;
    harlo::CpTableView* csvResultsTable;
    QScrollArea* resultsSArea;
    QWidget* scrollAreaWidgetContents_4;
    QHBoxLayout* horizontalLayout_15;
    // Left empty by setupUi; its pages have to be added afterwards.
    QStackedWidget* plotsStackedWidget;
};
