/*
 * Handles the Copy key by passing the selected indexes and a function that reads one cell to
 * TreeCopyText.
 */
#include "widgets/CpTreeView.h"

#include "widgets/TreeCopy.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace harlo {

void CpTreeView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CpTreeView::CopySelection() {
    if (!model() || !selectionModel()) return;
    // The display role gives the text as the tree shows it, not the edit value.
    QApplication::clipboard()->setText(TreeCopyText(
        selectionModel()->selectedIndexes(),
        [](const QModelIndex& index) { return index.data(Qt::DisplayRole).toString(); }));
}

}  // namespace harlo
