#pragma once

class QMessageBox;

namespace harlo {

// The save questions' buttons with their letters, one word each everywhere: "&Save",
// "&Discard" (drop the changes) and "&Cancel" (do nothing), for those the box has.
void LabelSaveQuestionButtons(QMessageBox& box);

}  // namespace harlo
