/*
 * Handles the Copy key by sending the text that TableCopyText makes of the selection to the
 * clipboard.
 */
#include "widgets/CpTableView.h"

#include "widgets/TreeCopy.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace harlo {

void CpTableView::keyPressEvent(QKeyEvent* event) {
    // Without a model there is no selection to read, so the key goes to the base class.
    if (event->matches(QKeySequence::Copy) && model()) {
        CopySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CpTableView::CopySelection() {
    // Nothing selected: the clipboard keeps what it held.
    const QString text = TableCopyText(selectionModel());
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace harlo
