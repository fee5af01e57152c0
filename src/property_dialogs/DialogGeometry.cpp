/*
 * Keeps a widget's size, position and full-screen state in QSettings, together with the screen
 * count and primary-screen rectangle they were saved under. Saving writes all five keys of the
 * group; restoring first compares the two screen keys with the present setup and leaves the widget
 * untouched when they differ.
 */
#include "property_dialogs/DialogGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {

QRect PrimaryGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

}  // namespace

bool RestoreDialogGeometry(QWidget* widget, const QString& group) {
    if (!widget) return false;
    QSettings settings;
    settings.beginGroup(group);
    // A group that was never saved has no screens key and ends here, so the caller learns that
    // nothing was restored.
    if (!settings.contains(QStringLiteral("screens")) ||
        settings.value(QStringLiteral("screens")).toInt() != QGuiApplication::screens().size() ||
        settings.value(QStringLiteral("prim_s_geom")).toRect() != PrimaryGeometry())
        return false;
    if (settings.contains(QStringLiteral("size")))
        widget->resize(settings.value(QStringLiteral("size")).toSize());
    if (settings.contains(QStringLiteral("pos")))
        widget->move(settings.value(QStringLiteral("pos")).toPoint());
    if (settings.value(QStringLiteral("fullScreen"), widget->isFullScreen()).toBool())
        widget->showFullScreen();
    return true;
}

void SaveDialogGeometry(QWidget* widget, const QString& group) {
    if (!widget) return;
    QSettings settings;
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("size"), widget->size());
    settings.setValue(QStringLiteral("pos"), widget->pos());
    settings.setValue(QStringLiteral("fullScreen"), widget->isFullScreen());
    settings.setValue(QStringLiteral("screens"), QGuiApplication::screens().size());
    settings.setValue(QStringLiteral("prim_s_geom"), PrimaryGeometry());
}
