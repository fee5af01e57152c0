#include "widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace harlo {

void PlaceWindowAtFirstUse(QWidget* window, const QSize& preferred, const QWidget* over) {
    if (!window) return;
    const QScreen* screen = over ? over->screen() : window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    // A tenth of the screen stays free, so the frame and the task bar fit as well.
    const QSize size = preferred.boundedTo(available.size() * 0.9);
    window->resize(size);
    const QRect area = over && over->isVisible() ? over->frameGeometry() : available;
    QRect placed(QPoint(), size);
    placed.moveCenter(area.center());
    // Not off the screen where the area it is centred on reaches past it.
    placed.moveLeft(qBound(available.left(), placed.left(), available.right() - size.width()));
    placed.moveTop(qBound(available.top(), placed.top(), available.bottom() - size.height()));
    window->move(placed.topLeft());
}

}  // namespace harlo
