#include "widgets/CpTreeView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <map>
#include <optional>
#include <set>

namespace harlo {

namespace {

// Writes the selected cells grouped by parent: each cell followed by "\t", a line break where
// the row changes, and the selected children of a cell right after it between line breaks.
class TreeCopyWriter {
public:
    explicit TreeCopyWriter(const QModelIndexList& selected) {
        for (const QModelIndex& index : selected) {
            groups_[index.parent()].append(index);
            selected_.insert(index);
        }
    }

    QString Text() {
        for (const auto& group : groups_) {
            // A group under a selected cell is written after that cell; walking it here too
            // would put its cells on the clipboard twice.
            if (group.first.isValid() && selected_.count(group.first)) continue;
            for (const QModelIndex& index : group.second)
                if (!done_.count(index)) WriteWithChildren(index);
        }
        return text_;
    }

private:
    void WriteCell(const QModelIndex& index) {
        if (!row_) row_ = index.row();
        if (index.row() != *row_) {
            row_ = index.row();
            text_ += "\n";
        }
        text_ += index.data(Qt::DisplayRole).toString() + "\t";
        done_.insert(index);
    }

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

    // QModelIndex ordering: row, column, internal id, model; the invalid root comes first.
    std::map<QModelIndex, QModelIndexList> groups_;
    std::set<QModelIndex> selected_;
    std::set<QModelIndex> done_;
    std::optional<int> row_;
    QString text_;
};

}  // namespace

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
    QApplication::clipboard()->setText(TreeCopyWriter(selectionModel()->selectedIndexes()).Text());
}

}  // namespace harlo
