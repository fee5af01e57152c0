#pragma once

namespace cb_dialog {

// Registers the stack-up cross-section pictures; a static library's resources stay out of the
// program otherwise.
void InitTlinePictures();

}  // namespace cb_dialog
