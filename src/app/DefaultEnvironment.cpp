#include "app/DefaultEnvironment.h"

#include "framework/Configuration.h"
#include "framework/InstallSettings.h"
#include "framework/PathHelpers.h"
#include "framework/ProgramTrust.h"
#include "mainwindow/EnvironmentSetters.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Empty for a file that does not exist, so two missing programs compare equal.
QString CanonicalFile(const QString& path) {
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

}  // namespace

EngineLocation dovelEngineLocation() {
    if (harlo::IsRunningOnLinux())
        return {QStringLiteral("run_dovel_*.sh"),
                harlo::InstallSetting(QStringLiteral("engines/dovel_scripts_dir")).toString()};
    return {QStringLiteral("kavro*"), QCoreApplication::applicationDirPath()};
}

QString hostRuntimeFolder() {
    return harlo::InstallSetting(QStringLiteral("engines/host_runtime_dir")).toString();
}

// The program of an entry, read as every engine setting is (the DOVEL entry carries the
// runtime folder after the program).
QString ProgramWord(const QString& entry) {
    if (entry.isEmpty() || QFileInfo::exists(entry)) return entry;
    return harlo::ParseEngineSetting(entry).program;
}

bool isDefaultEnginePath(const QString& entry, const EngineLocation& location) {
    const QString current = Configuration::instance()->environmentAttribute(entry);
    return CanonicalFile(ProgramWord(current)) == CanonicalFile(findNewestEngine(location));
}

void setDefaultEnginePath(const QString& entry, const EngineLocation& location) {
    QString value = CanonicalFile(findNewestEngine(location));
    if (harlo::IsRunningOnLinux() && entry == QLatin1String("dovel"))
        value += QLatin1Char(' ') + hostRuntimeFolder() + QLatin1Char(' ');
    setEnvironmentAttribute(entry, value);
}

bool isDefaultEnvironment() {
    return isDefaultEnginePath(QStringLiteral("veldra"), tarsaToolLocation()) &&
           isDefaultEnginePath(QStringLiteral("dovel"), dovelEngineLocation()) &&
           isDefaultEnginePath(QStringLiteral("kestr"), tarsaToolLocation());
}

void setDefaultEnvironment() {
    setDefaultEnginePath(QStringLiteral("veldra"), tarsaToolLocation());
    setDefaultEnginePath(QStringLiteral("dovel"), dovelEngineLocation());
    setDefaultEnginePath(QStringLiteral("kestr"), tarsaToolLocation());
}
