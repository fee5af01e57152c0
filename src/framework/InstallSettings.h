#pragma once

#include <QString>
#include <QVariant>

namespace harlo {

// Settings of one installation (outside programs, site folders): an INI file named by
// HARLO_SETTINGS_FILE, else etc/harlo.ini beside the program's folder. Read on every call,
// so a test or an administrator can change it without a restart.
QString InstallSettingsPath();
// A file that cannot be used (below) gives every setting its default.
QVariant InstallSetting(const QString& key, const QVariant& defaultValue = QVariant());

// Why the settings file cannot be used, as a sentence naming the file and where its name came
// from: missing (when HARLO_SETTINGS_FILE names it), no regular file (a folder, a FIFO, a
// device), larger than the settings limit, or no text. Empty when it can be used, or when the
// installation's own file is simply absent. For the messages of failures that a setting
// decides, such as an engine that cannot be found.
QString InstallSettingsProblem();
// `text` followed by that sentence when there is one: what a setting decided is then seen to
// have been decided by a default.
QString WithInstallSettingsProblem(const QString& text);

}  // namespace harlo
