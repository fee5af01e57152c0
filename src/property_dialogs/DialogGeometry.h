#pragma once

#include <QString>

class QWidget;

// Window geometry of a dialog in the settings store, in the group named by its title, with the
// keys size, pos, fullScreen, screens and prim_s_geom. Restored only when the screen count and
// the primary-screen geometry are unchanged; true when it restored.
bool RestoreDialogGeometry(QWidget* widget, const QString& group);
void SaveDialogGeometry(QWidget* widget, const QString& group);
