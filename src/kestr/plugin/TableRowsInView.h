#pragma once

class QTableView;

namespace kestr {

// Keeps the view at least as tall as its header and its first `rows` rows (and a horizontal
// scroll bar when `scrollBar` is set), and never below `atLeast`, refitted whenever the model's
// rows change, so that a short table is read whole instead of one row at a time.
void KeepRowsInView(QTableView* view, int rows, bool scrollBar, int atLeast = 0);

}  // namespace kestr
