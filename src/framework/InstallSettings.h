#pragma once

#include <QString>
#include <QVariant>

namespace harlo {

// Settings of one installation (outside programs, site folders): an INI file named by
// HARLO_SETTINGS_FILE, else etc/harlo.ini beside the program's folder. Read on every call,
// so a test or an administrator can change it without a restart.
QString InstallSettingsPath();
QVariant InstallSetting(const QString& key, const QVariant& defaultValue = QVariant());

}  // namespace harlo
