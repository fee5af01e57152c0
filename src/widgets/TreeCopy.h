#pragma once

#include <QItemSelectionModel>
#include <QModelIndexList>
#include <QString>

#include <functional>

namespace harlo {

// The text of one copied cell; the display text unless a view knows better.
using CellText = std::function<QString(const QModelIndex&)>;

// The tree copy format: selected cells grouped by parent, each cell followed by "\t", a line
// break where the row changes, and the selected children of a cell listed right after it
// between line breaks.
QString TreeCopyText(const QModelIndexList& selected, const CellText& cellText);

// The table copy format: the first selected range, cells joined by "\t", each row ended by
// "\n". Empty when nothing is selected (the clipboard then keeps what it held).
QString TableCopyText(const QItemSelectionModel* selection);

}  // namespace harlo
