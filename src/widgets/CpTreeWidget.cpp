/*
 * Copies tree cells to the clipboard and pastes tab-separated lines back over existing rows. Both
 * directions go through CellLineEdit, so a cell with an embedded line edit is read and written
 * there. A paste works on one shared list of lines: PasteInto takes a line per row from its front,
 * and the loops end when the list or the rows run out. No rows are added.
 */
#include "widgets/CpTreeWidget.h"

#include "widgets/TreeCopy.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace harlo {

void CpTreeWidget::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteClipboard();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

QLineEdit* CpTreeWidget::CellLineEdit(QTreeWidgetItem* item, int column) const {
    QWidget* widget = item ? itemWidget(item, column) : nullptr;
    if (!widget) return nullptr;
    // The item widget may be the line edit itself or a container around one, in which case the
    // first found inside it counts.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit;
    return widget->findChild<QLineEdit*>();
}

void CpTreeWidget::CopySelection() {
    if (!model() || !selectionModel()) return;
    const CellText cellText = [this](const QModelIndex& index) {
        if (QLineEdit* edit = CellLineEdit(itemFromIndex(index), index.column()))
            return edit->text();
        return index.data(Qt::DisplayRole).toString();
    };
    QApplication::clipboard()->setText(TreeCopyText(selectionModel()->selectedIndexes(), cellText));
}

void CpTreeWidget::PasteClipboard() {
    if (!selectionModel()) return;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;

    // A "\r\n" break splits twice, and the empty part between is skipped, so blank lines use up no
    // row.
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]"));
    QList<QStringList> lines;
    for (const QString& line :
         QApplication::clipboard()->text().split(lineBreaks, Qt::SkipEmptyParts))
        lines.append(line.split('\t', Qt::SkipEmptyParts));

    const QModelIndex start = selected.first();
    const int column = start.column();
    QTreeWidgetItem* parentItem =
        start.parent().isValid() ? itemFromIndex(start.parent()) : invisibleRootItem();
    // Each call also consumes lines for the row's descendants: with three lines and a first row
    // that has two children, the second row gets nothing.
    for (int row = start.row(); row < parentItem->childCount() && !lines.isEmpty(); ++row)
        PasteInto(parentItem->child(row), column, lines);

    // Then the siblings of the parent that follow it; nothing above the parent's level.
    if (parentItem == invisibleRootItem()) return;
    QTreeWidgetItem* grandParent =
        parentItem->parent() ? parentItem->parent() : invisibleRootItem();
    for (int row = grandParent->indexOfChild(parentItem) + 1;
         row < grandParent->childCount() && !lines.isEmpty(); ++row)
        PasteInto(grandParent->child(row), column, lines);
}

void CpTreeWidget::PasteInto(QTreeWidgetItem* item, int column, QList<QStringList>& lines) {
    if (lines.isEmpty()) return;
    const QStringList cells = lines.takeFirst();
    // Cells beyond the last column are dropped: in three columns, four cells pasted from column 1
    // fill only columns 1 and 2.
    for (int k = 0; k < cells.size() && column + k < columnCount(); ++k)
        SetCell(item, column + k, cells.at(k));
    for (int child = 0; child < item->childCount() && !lines.isEmpty(); ++child)
        PasteInto(item->child(child), column, lines);
}

void CpTreeWidget::SetCell(QTreeWidgetItem* item, int column, const QString& text) {
    if (QLineEdit* edit = CellLineEdit(item, column)) {
        edit->setText(text);
        // Must follow setText, which clears the modified flag; the paste then counts as an edit by
        // the user.
        edit->setModified(true);
        return;
    }
    model()->setData(indexFromItem(item, column), text, Qt::EditRole);
}

}  // namespace harlo
