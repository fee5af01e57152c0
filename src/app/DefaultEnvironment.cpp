#include "app/DefaultEnvironment.h"

#include "framework/Configuration.h"
#include "framework/InstallSettings.h"
#include "framework/PathHelpers.h"
#include "framework/ProgramTrust.h"
#include "mainwindow/EnvironmentSetters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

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
    const QString installed = CanonicalFile(findNewestEngine(location));
    // With nothing installed for it the entry stays as it is, so it is the default there is.
    if (installed.isEmpty()) return true;
    const QString current = Configuration::instance()->environmentAttribute(entry);
    return CanonicalFile(ProgramWord(current)) == installed;
}

bool setDefaultEnginePath(const QString& entry, const EngineLocation& location) {
    QString value = CanonicalFile(findNewestEngine(location));
    // Nothing to put there: the project's own entry (a script beside it, say) is kept.
    if (value.isEmpty()) return false;
    if (harlo::IsRunningOnLinux() && entry == QLatin1String("dovel"))
        value += QLatin1Char(' ') + hostRuntimeFolder() + QLatin1Char(' ');
    setEnvironmentAttribute(entry, value);
    return true;
}

bool isDefaultEnvironment() {
    return isDefaultEnginePath(QStringLiteral("veldra"), tarsaToolLocation()) &&
           isDefaultEnginePath(QStringLiteral("dovel"), dovelEngineLocation()) &&
           isDefaultEnginePath(QStringLiteral("kestr"), tarsaToolLocation());
}

void setDefaultEnvironment() {
    const struct {
        QString entry;
        QString shown;  // as the Environment Settings page names it
        EngineLocation location;
    } engines[] = {
        {QStringLiteral("veldra"), QStringLiteral("veldra"), tarsaToolLocation()},
        {QStringLiteral("dovel"), QStringLiteral("KAVRO"), dovelEngineLocation()},
        {QStringLiteral("kestr"), QStringLiteral("kestr"), tarsaToolLocation()},
    };
    QStringList set;
    QStringList kept;
    for (const auto& engine : engines) {
        if (setDefaultEnginePath(engine.entry, engine.location)) {
            set << QStringLiteral("%1 = %2").arg(
                engine.shown, Configuration::instance()->environmentAttribute(engine.entry));
            continue;
        }
        const QString where = engine.location.folder.isEmpty()
                                  ? QStringLiteral("the installation names no engine folder")
                                  : QStringLiteral("the installation has no %1 in %2")
                                        .arg(engine.location.nameFilter,
                                             QDir::toNativeSeparators(engine.location.folder));
        kept << QStringLiteral("%1 kept as \"%2\" (%3)")
                    .arg(engine.shown,
                         Configuration::instance()->environmentAttribute(engine.entry), where);
    }
    QString text = QStringLiteral("Default environment:");
    if (!set.isEmpty()) text += QStringLiteral(" set %1.").arg(set.join(QStringLiteral(", ")));
    if (!kept.isEmpty())
        text += QLatin1Char(' ') + kept.join(QStringLiteral("; ")) + QLatin1Char('.');
    Configuration::instance()->logger()->info()->Write(text + QLatin1Char('\n'));
}
