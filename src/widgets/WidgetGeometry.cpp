#include "widgets/WidgetGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace harlo {

namespace {

QRect PrimaryScreenGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

}  // namespace

void SaveWidgetGeometry(QWidget* widget, const QString& group) {
    if (!widget) return;
    QSettings settings;
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("size"), widget->size());
    settings.setValue(QStringLiteral("pos"), widget->pos());
    settings.setValue(QStringLiteral("fullScreen"), widget->isFullScreen());
    settings.setValue(QStringLiteral("screens"), QGuiApplication::screens().size());
    settings.setValue(QStringLiteral("prim_s_geom"), PrimaryScreenGeometry());
    settings.endGroup();
}

bool RestoreWidgetGeometry(QWidget* widget, const QString& group) {
    if (!widget) return false;
    QSettings settings;
    settings.beginGroup(group);
    if (settings.value(QStringLiteral("screens"), 0).toInt() != QGuiApplication::screens().size())
        return false;
    if (settings.value(QStringLiteral("prim_s_geom"), QRect()).toRect() != PrimaryScreenGeometry())
        return false;
    if (settings.contains(QStringLiteral("size")))
        widget->resize(settings.value(QStringLiteral("size")).toSize());
    if (settings.contains(QStringLiteral("pos")))
        widget->move(settings.value(QStringLiteral("pos")).toPoint());
    if (settings.value(QStringLiteral("fullScreen"), widget->isFullScreen()).toBool())
        widget->showFullScreen();
    return true;
}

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
