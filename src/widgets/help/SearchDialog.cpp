/*
 * Builds the form of the help search dialog by hand and passes clicks on Find to the outside. It
 * does no searching itself: HelpBrowser listens to findClicked, reads the search text through
 * form() and fills the results tree. The dialog has to be constructed before the form's pointers
 * can be used, as they are null until setupUi has run.
 */
#include "widgets/help/SearchDialog.h"

#include "widgets/CpTreeWidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_SearchDialog::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("SearchDialog"));
    dialog->resize(469, 261);
    dialog->setWindowTitle(QObject::tr("Find"));

    // Given the dialog as parent, this becomes the dialog's own layout. The nested layouts are
    // taken over as they are added, and the widgets belong to the dialog, so nothing here needs
    // deleting by hand.
    auto* outer = new QVBoxLayout(dialog);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);

    auto* left = new QVBoxLayout;
    auto* searchRow = new QHBoxLayout;
    searchStringLbl = new QLabel(QObject::tr("Search String:"), dialog);
    searchStringLbl->setObjectName(QStringLiteral("searchStringLbl"));
    searchStringEdit = new QLineEdit(dialog);
    searchStringEdit->setObjectName(QStringLiteral("searchStringEdit"));
    QSizePolicy editPolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    editPolicy.setHorizontalStretch(1);
    editPolicy.setVerticalStretch(1);
    searchStringEdit->setSizePolicy(editPolicy);
    searchRow->addWidget(searchStringLbl);
    searchRow->addWidget(searchStringEdit);
    left->addLayout(searchRow);
    // The pointer is kept for CollapseSpacer, though the layout owns the spacer once it is added.
    resultsSpacer = new QSpacerItem(0, 10, QSizePolicy::Expanding, QSizePolicy::Expanding);
    left->addItem(resultsSpacer);
    resultsTree = new harlo::CpTreeWidget(dialog);
    resultsTree->setObjectName(QStringLiteral("resultsTree"));
    resultsTree->setSelectionBehavior(QAbstractItemView::SelectItems);
    resultsTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Leaves the double click free for HelpBrowser, which opens the help page on it.
    resultsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QSizePolicy treePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    treePolicy.setHorizontalStretch(1);
    treePolicy.setVerticalStretch(1);
    resultsTree->setSizePolicy(treePolicy);
    // HelpBrowser fills exactly these two columns, the topic and its guide kind, so both places
    // must change together.
    resultsTree->setColumnCount(2);
    resultsTree->setHeaderLabels({QObject::tr("Results"), QObject::tr("Type")});
    left->addWidget(resultsTree);
    columns->addLayout(left);

    auto* right = new QVBoxLayout;
    findBtn = new QPushButton(QObject::tr("Find"), dialog);
    findBtn->setObjectName(QStringLiteral("findBtn"));
    closeBtn = new QPushButton(QObject::tr("Close"), dialog);
    closeBtn->setObjectName(QStringLiteral("closeBtn"));
    right->addWidget(findBtn);
    // Takes up the spare height, which keeps Find at the top and Close at the bottom.
    right->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    right->addWidget(closeBtn);
    columns->addLayout(right);
}

SearchDialog::SearchDialog(QWidget* parent) : QDialog(parent) {
    ui_.setupUi(this);
    setMinimumSize(300, 150);
    setFont(QApplication::font());
    connect(ui_.findBtn, &QPushButton::clicked, this, &SearchDialog::onFind);
    // Rejecting ends the exec() call in which HelpBrowser runs the dialog; the object remains,
    // with its results, for the next time.
    connect(ui_.closeBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void SearchDialog::CollapseSpacer() {
    // Changing the spacer does not make the layout work out its sizes again, hence the
    // invalidation after it. Nothing in this class expands the spacer again.
    ui_.resultsSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (layout()) layout()->invalidate();
}
