#pragma once

class QWidget;

namespace harlo {

// Text typed into a field reaches what the field edits only when the field is left or Enter is
// pressed. Before a window judges or writes what the user edited (save, quit, open, run), the
// field of `window` that has the focus is left the way a click elsewhere leaves it: a cell
// editor of an item view hands its text to the model through its delegate, a line edit or spin
// box finishes its editing. The focus then returns (to the view when the cell's editor closed),
// unless the finished edit moved it elsewhere. Fields of other windows are not touched: leaving
// their window has finished them already.
void CommitTypedText(QWidget* window);

}  // namespace harlo
