#pragma once

class QSize;
class QWidget;

namespace harlo {

// A window with no stored geometry: the preferred size, kept within the screen it opens on,
// centred over `over` (its screen when null).
void PlaceWindowAtFirstUse(QWidget* window, const QSize& preferred, const QWidget* over);

}  // namespace harlo
