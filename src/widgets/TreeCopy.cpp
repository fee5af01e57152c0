/*
 * Turns selected cells into clipboard text, for trees and for plain tables. The tree form first
 * groups the selection by parent, then walks the groups and descends from each written cell into
 * its own selected children. The table form reads one rectangular range straight from the model.
 */
#include "widgets/TreeCopy.h"

#include <map>
#include <optional>
#include <set>

namespace harlo {

namespace {

class TreeCopyWriter {
public:
    TreeCopyWriter(const QModelIndexList& selected, const CellText& cellText)
        : cellText_(cellText) {
        for (const QModelIndex& index : selected) {
            // The parent is the key, so the selected children of a cell are found later by looking
            // up the cell itself.
            groups_[index.parent()].append(index);
            selected_.insert(index);
        }
    }

    QString Text() {
        for (const auto& group : groups_) {
            // A group under a selected cell is written after that cell; walking it here too
            // would put its cells on the clipboard twice.
            if (group.first.isValid() && selected_.count(group.first)) continue;
            // Cells in a group keep the order of the selection list. The done_ check keeps a cell
            // listed twice from being written twice.
            for (const QModelIndex& index : group.second)
                if (!done_.count(index)) WriteWithChildren(index);
        }
        return text_;
    }

private:
    void WriteCell(const QModelIndex& index) {
        // The first cell after a reset only sets the row, so no line break comes before it.
        if (!row_) row_ = index.row();
        if (index.row() != *row_) {
            row_ = index.row();
            text_ += "\n";
        }
        text_ += cellText_(index) + "\t";
        done_.insert(index);
    }

    // For A in row 0 with its child a in row 0, and B in row 1 beside A, all selected, the text is
    // "A\t\na\t\n\nB\t": one break after the child list and one for the change to row 1.
    void WriteWithChildren(const QModelIndex& index) {
        WriteCell(index);
        const auto children = groups_.find(index);
        if (children == groups_.end()) return;
        row_.reset();
        text_ += "\n";
        for (const QModelIndex& child : children->second)
            if (!done_.count(child)) WriteWithChildren(child);
        text_ += "\n";
    }

    // Held by reference, so the function must outlive the writer; TreeCopyText uses the writer
    // within one expression.
    const CellText& cellText_;
    // QModelIndex ordering: row, column, internal id, model; the invalid root comes first.
    std::map<QModelIndex, QModelIndexList> groups_;
    std::set<QModelIndex> selected_;
    std::set<QModelIndex> done_;
    std::optional<int> row_;
    QString text_;
};

}  // namespace

QString TreeCopyText(const QModelIndexList& selected, const CellText& cellText) {
    return TreeCopyWriter(selected, cellText).Text();
}

QString TableCopyText(const QItemSelectionModel* selection) {
    if (selection == nullptr || selection->model() == nullptr) return {};
    const QItemSelection ranges = selection->selection();
    if (ranges.isEmpty()) return {};
    const QItemSelectionRange& range = ranges.first();
    const QAbstractItemModel* model = selection->model();
    QString text;
    // Both bounds are inclusive: a range of two rows and two columns gives "a\tb\nc\td\n".
    for (int row = range.top(); row <= range.bottom(); ++row) {
        QStringList cells;
        for (int column = range.left(); column <= range.right(); ++column)
            cells << model->index(row, column).data(Qt::DisplayRole).toString();
        text += cells.join("\t") + "\n";
    }
    return text;
}

}  // namespace harlo
