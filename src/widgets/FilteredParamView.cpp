/*
 * Builds a sortable tree view over a parameter model and hands it to the given widget; the
 * filtered form only passes its model on.
 */
#include "widgets/FilteredParamView.h"

#include "framework/DataFilteredOnComponentPathProfileAndColumnModel.h"
#include "widgets/CpTreeView.h"
#include "widgets/UniversalDataModelDelegate.h"

#include <QVBoxLayout>

namespace harlo {

void setupFilteredParamView(QWidget* widget,
                            DataFilteredOnComponentPathProfileAndColumnModel* model) {
    setupParamView(widget, model);
}

void setupParamView(QWidget* widget, QAbstractItemModel* model) {
    auto* layout = new QVBoxLayout;
    auto* view = new CpTreeView;
    layout->addWidget(view);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setAllColumnsShowFocus(true);
    view->setModel(model);
    // The view does not take ownership of a delegate, so it is made the parent.
    view->setItemDelegate(new UniversalDataModelDelegate(view));
    // Sorts at once, hence after setModel.
    view->setSortingEnabled(true);
    // Makes `widget` the view's parent; it must not have a layout yet.
    widget->setLayout(layout);
}

}  // namespace harlo
