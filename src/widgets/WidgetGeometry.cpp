/*
 * Stores a widget's size, position and full-screen flag in QSettings beside the screen count and
 * the primary screen's rectangle, and applies them again only while both still match. Saving and
 * restoring must keep to the same key names.
 */
#include "widgets/WidgetGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace harlo {

namespace {

QRect PrimaryScreenGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen both sides use the null rectangle, so they still compare equal.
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
    // A group never written reads as 0 screens, which no session with a screen matches, so a first
    // run leaves the widget alone.
    if (settings.value(QStringLiteral("screens"), 0).toInt() != QGuiApplication::screens().size())
        return false;
    if (settings.value(QStringLiteral("prim_s_geom"), QRect()).toRect() != PrimaryScreenGeometry())
        return false;
    if (settings.contains(QStringLiteral("size")))
        widget->resize(settings.value(QStringLiteral("size")).toSize());
    if (settings.contains(QStringLiteral("pos")))
        widget->move(settings.value(QStringLiteral("pos")).toPoint());
    // showFullScreen also makes the widget visible; otherwise showing it is left to the caller.
    if (settings.value(QStringLiteral("fullScreen"), widget->isFullScreen()).toBool())
        widget->showFullScreen();
    return true;
}

}  // namespace harlo
