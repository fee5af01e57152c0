#include "widgets/CpTableWidget.h"

#include "widgets/TreeCopy.h"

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
    // Nothing selected: the clipboard keeps what it held.
    const QString text = TableCopyText(selectionModel());
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace harlo
