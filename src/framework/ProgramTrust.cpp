#include "framework/ProgramTrust.h"

#include "framework/InstallSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

namespace harlo {

namespace {

QSet<QString>& ConfirmedPrograms() {
    static QSet<QString> programs;
    return programs;
}

QMutex& ConfirmedLock() {
    static QMutex lock;
    return lock;
}

QString CanonicalFolder(const QString& folder) {
    if (folder.isEmpty()) return {};
    return QFileInfo(folder).canonicalFilePath();
}

}  // namespace

QString CanonicalProgramPath(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

bool IsInstallationProgram(const QString& program) {
    if (program.isEmpty() || QDir::isRelativePath(program)) return false;
    const QFileInfo file(program);
    if (!file.isFile()) return false;
    const QString canonical = file.canonicalFilePath();
    const QString folder = QFileInfo(canonical).absolutePath();
    QStringList folders{InstallSetting(QStringLiteral("engines/veldra_scripts_dir")).toString(),
                        InstallSetting(QStringLiteral("engines/dovel_scripts_dir")).toString()};
    if (QCoreApplication::instance()) folders << QCoreApplication::applicationDirPath();
    for (const QString& installed : folders) {
        // Only absolute folders: a relative one would be the current folder's.
        if (installed.isEmpty() || QDir::isRelativePath(installed)) continue;
        if (CanonicalFolder(installed) == folder) return true;
    }
    for (const char* key : {"channel_builder/tline_tool", "channel_builder/tline_runner"}) {
        const QString tool = InstallSetting(QString::fromLatin1(key)).toString();
        if (!tool.isEmpty() && QDir::isAbsolutePath(tool) &&
            QFileInfo(tool).canonicalFilePath() == canonical)
            return true;
    }
    return false;
}

bool ProjectProgramsAllowed() {
    return InstallSetting(QStringLiteral("engines/allow_project_engines"), false).toBool();
}

void RememberConfirmedProgram(const QString& program) {
    QMutexLocker locker(&ConfirmedLock());
    ConfirmedPrograms().insert(CanonicalProgramPath(program));
}

bool ProgramRunsWithoutAsking(const QString& program) {
    if (IsInstallationProgram(program) || ProjectProgramsAllowed()) return true;
    QMutexLocker locker(&ConfirmedLock());
    return ConfirmedPrograms().contains(CanonicalProgramPath(program));
}

EngineSetting ParseEngineSetting(const QString& setting) {
    EngineSetting parsed;
    const QString text = setting.trimmed();
    if (text.isEmpty()) return parsed;
    if (QFileInfo(text).isFile()) {
        parsed.program = text;
        parsed.valid = true;
        return parsed;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    if (words.size() > 2) return parsed;
    parsed.program = words.at(0);
    parsed.runtimeFolder = words.value(1);
    parsed.valid = true;
    return parsed;
}

QString InstalledEngineFolderClause() {
    const QString folder = InstallSetting(QStringLiteral("engines/veldra_scripts_dir")).toString();
    if (folder.isEmpty())
        return QStringLiteral(
            "the installation names no engine folder (setting engines/veldra_scripts_dir)");
    return QStringLiteral("the installation's engine folder %1 holds no run_tarsa.py")
        .arg(QDir::cleanPath(folder));
}

}  // namespace harlo
