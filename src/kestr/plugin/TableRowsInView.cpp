#include "kestr/plugin/TableRowsInView.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>

namespace kestr {
namespace {

void Fit(QTableView* view, int rows, bool scrollBar, int atLeast) {
    int height = 2 * view->frameWidth();
    QHeaderView* header = view->horizontalHeader();
    if (!header->isHidden()) height += std::max(header->sizeHint().height(), header->height());
    const int count = view->model() ? std::min(rows, view->model()->rowCount()) : 0;
    // The rows as they are drawn, not as first guessed.
    view->resizeRowsToContents();
    const QAbstractItemView* rowsOf = view;  // the row hint is public there
    for (int row = 0; row < count; ++row)
        height += std::max(view->rowHeight(row), rowsOf->sizeHintForRow(row));
    // An empty table still shows one row's room, so it reads as a table.
    if (count == 0) height += view->verticalHeader()->defaultSectionSize();
    if (scrollBar) height += view->horizontalScrollBar()->sizeHint().height();
    view->setMinimumHeight(std::max(height, atLeast));
}

}  // namespace

void KeepRowsInView(QTableView* view, int rows, bool scrollBar, int atLeast) {
    QAbstractItemModel* model = view->model();
    Fit(view, rows, scrollBar, atLeast);
    if (!model) return;
    QPointer<QTableView> guarded(view);
    const auto refit = [guarded, rows, scrollBar, atLeast] {
        if (guarded) Fit(guarded, rows, scrollBar, atLeast);
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, refit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, refit);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, refit);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, view, refit);
}

}  // namespace kestr
