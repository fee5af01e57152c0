/*
 * Checks that the setup function gives an empty window a layout with one tree view, joined to the
 * model and ready for sorting and multiple selection.
 */
#include "framework/DataFilteredOnComponentPathProfileAndColumnModel.h"
#include "widgets/CpTreeView.h"
#include "widgets/FilteredParamView.h"
#include "widgets/UniversalDataModelDelegate.h"

#include <gtest/gtest.h>
#include <QLayout>
#include <QWidget>

namespace harlo {
namespace {

TEST(FilteredParamView, LaysOutASortableCopyTreeOverTheModel) {
    QWidget window;
    DataFilteredOnComponentPathProfileAndColumnModel model(2);
    setupFilteredParamView(&window, &model);

    ASSERT_NE(window.layout(), nullptr);
    ASSERT_EQ(window.layout()->count(), 1);
    // The view is reached through the layout; the count check above ensures that item 0 exists
    // before it is used.
    auto* view = dynamic_cast<CpTreeView*>(window.layout()->itemAt(0)->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model(), &model);
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(view->allColumnsShowFocus());
    EXPECT_TRUE(view->isSortingEnabled());
    EXPECT_NE(dynamic_cast<UniversalDataModelDelegate*>(view->itemDelegate()), nullptr);
}

}  // namespace
}  // namespace harlo
