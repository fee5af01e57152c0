#include "widgets/CpTableView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace harlo {

void CpTableView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && model()) {
        CopySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CpTableView::CopySelection() {
    if (!selectionModel()) return;
    const QItemSelection selection = selectionModel()->selection();
    // Nothing selected: the clipboard keeps what it held.
    if (selection.isEmpty()) return;
    const QItemSelectionRange& range = selection.first();
    QString text;
    for (int row = range.top(); row <= range.bottom(); ++row) {
        QStringList cells;
        for (int column = range.left(); column <= range.right(); ++column)
            cells << model()->index(row, column).data(Qt::DisplayRole).toString();
        text += cells.join("\t") + "\n";
    }
    QApplication::clipboard()->setText(text);
}

}  // namespace harlo
