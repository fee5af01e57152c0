#pragma once

class QMargins;
class QRect;
class QSize;
class QWidget;

namespace harlo {

// A window with no stored geometry: the preferred size, kept within the screen it opens on,
// centred over `over` (its screen when null).
void PlaceWindowAtFirstUse(QWidget* window, const QSize& preferred, const QWidget* over);

// The available area of the screen the window shows on (its parent's when it has none yet).
QRect AvailableArea(const QWidget* window);
// What the window system adds around the window: its frame once framed, else a title bar's
// worth above and thin borders.
QMargins FrameAllowance(const QWidget* window);

// Keeps a window, frame included, within the available area of its screen. A dialog whose
// content needs more room than that gets its content inside a scroll area, with its button row
// kept below it in sight; minimum size and size are bounded by the room, and the window moves
// onto the screen where it reaches past an edge. A window that fits is left as it is.
void FitWindowToScreen(QWidget* window);
// From now on every window and dialog of the application is fitted as it is shown, and again
// when it grows later.
void FitWindowsWhenShown();

}  // namespace harlo
