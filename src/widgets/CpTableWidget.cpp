#include "widgets/CpTableWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace harlo {

void CpTableWidget::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    // These tables do not paste; the key is swallowed so it has no other effect either.
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void CpTableWidget::CopySelection() {
    if (!model() || !selectionModel()) return;
    const QItemSelection selection = selectionModel()->selection();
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
