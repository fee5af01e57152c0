#include "framework/InstallSettings.h"

#include <QCoreApplication>
#include <QSettings>

namespace harlo {

QString InstallSettingsPath() {
    const QString fromEnv = qEnvironmentVariable("HARLO_SETTINGS_FILE");
    if (!fromEnv.isEmpty()) return fromEnv;
    const QString appDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(".");
    return appDir + QStringLiteral("/../etc/harlo.ini");
}

QVariant InstallSetting(const QString& key, const QVariant& defaultValue) {
    QSettings settings(InstallSettingsPath(), QSettings::IniFormat);
    return settings.value(key, defaultValue);
}

}  // namespace harlo
