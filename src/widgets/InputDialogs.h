#pragma once
// Small modal questions whose window shows its whole title.
#include <QString>

#include <memory>

class QInputDialog;
class QWidget;

namespace harlo {

// Room a window manager takes beside a title for its icon and buttons, in pixels.
constexpr int kTitleBarRoom = 140;

// The width a top-level window needs to show its whole title in its title bar.
int TitleWidth(const QWidget* window);
// Widens the window's minimum to that width: a window manager elides a title that does not fit,
// and a one-line question is otherwise as narrow as its label ("Enter …e right").
void FitTitleWidth(QWidget* window);

// A one-line text question, wide enough for its title.
std::unique_ptr<QInputDialog> MakeTextInputDialog(QWidget* parent, const QString& title,
                                                  const QString& label, const QString& initial);
// Asks that question modally; false when cancelled (the text is then left as it was).
bool AskTextInput(QWidget* parent, const QString& title, const QString& label,
                  const QString& initial, QString* text);

}  // namespace harlo
