#pragma once

#include <QString>

class QWidget;

namespace harlo {

// Stores the widget's size, position and full-screen state with the screen arrangement of now
// under the settings group `group`.
void SaveWidgetGeometry(QWidget* widget, const QString& group);
// Puts the stored geometry back when the screens are the ones it was saved under; false (and
// nothing changed) for a null widget, an empty group or another screen arrangement.
bool RestoreWidgetGeometry(QWidget* widget, const QString& group);

}  // namespace harlo
