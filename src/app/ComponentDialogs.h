#pragma once

#include <QString>

class MainWindow;
class PropertyDialog;

namespace harlo {

// The property dialog of a topology component by its type: the transmitter's, the receiver's
// or the repeater's, owned by the window; null for a type without a dialog of its own, which
// the window then serves itself.
PropertyDialog* MakeComponentPropertyDialog(MainWindow* window, const QString& type,
                                            const QString& name, bool singleColumn);

// Hands MakeComponentPropertyDialog to the window; called before the window is made.
void InstallComponentDialogs();

}  // namespace harlo
