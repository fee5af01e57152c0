#include "framework/InstallSettings.h"

#include "framework/RegularFileRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace harlo {

namespace {

bool NamedByEnvironment() {
    return !qEnvironmentVariableIsEmpty("HARLO_SETTINGS_FILE");
}

// Text as an INI file holds it: valid UTF-8 without NUL or other control characters but TAB,
// LF and CR.
bool IsSettingsText(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7F) return false;
    }
    return true;
}

// Why the file cannot be used, in words that follow its name; empty when it can. Read through
// the safe reader first, so that QSettings never opens a FIFO or a device.
QString FileProblem(const QString& path) {
    const RegularFileRead read = ReadRegularFile(path, kMaxSettingsFileBytes);
    if (!read.ok()) return read.problem;
    if (!IsSettingsText(read.bytes)) return QStringLiteral("it is not a text file");
    return QString();
}

}  // namespace

QString InstallSettingsPath() {
    const QString fromEnv = qEnvironmentVariable("HARLO_SETTINGS_FILE");
    if (!fromEnv.isEmpty()) return fromEnv;
    const QString appDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(".");
    return appDir + QStringLiteral("/../etc/harlo.ini");
}

QVariant InstallSetting(const QString& key, const QVariant& defaultValue) {
    const QString path = InstallSettingsPath();
    if (!FileProblem(path).isEmpty()) return defaultValue;
    QSettings settings(path, QSettings::IniFormat);
    return settings.value(key, defaultValue);
}

QString InstallSettingsProblem() {
    const QString path = InstallSettingsPath();
    const bool named = NamedByEnvironment();
    if (!named && !QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return QString();
    const QString problem = FileProblem(path);
    if (problem.isEmpty()) return QString();
    return QStringLiteral(
               "The installation settings file %1%2 could not be used: %3; every "
               "setting took its default.")
        .arg(QDir::toNativeSeparators(path),
             named ? QStringLiteral(" named by HARLO_SETTINGS_FILE") : QString(), problem);
}

QString WithInstallSettingsProblem(const QString& text) {
    const QString problem = InstallSettingsProblem();
    return problem.isEmpty() ? text : text + QLatin1Char(' ') + problem;
}

}  // namespace harlo
