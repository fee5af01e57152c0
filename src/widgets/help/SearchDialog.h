#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;

namespace harlo {
class CpTreeWidget;
}

// The form of the help search dialog.
struct Ui_SearchDialog {
    QLabel* searchStringLbl = nullptr;
    QLineEdit* searchStringEdit = nullptr;
    QSpacerItem* resultsSpacer = nullptr;
    harlo::CpTreeWidget* resultsTree = nullptr;
    QPushButton* findBtn = nullptr;
    QPushButton* closeBtn = nullptr;

    void setupUi(QDialog* dialog);
};

// "Find": searches the help topic index; the help browser fills the results.
class SearchDialog : public QDialog {
    Q_OBJECT

public:
    explicit SearchDialog(QWidget* parent = nullptr);

    Ui_SearchDialog* form() { return &ui_; }
    // The spacer between the search row and the results: collapsed by an exact search.
    void CollapseSpacer();

signals:
    void findClicked();

public slots:
    void onFind() { emit findClicked(); }

private:
    Ui_SearchDialog ui_;
};
