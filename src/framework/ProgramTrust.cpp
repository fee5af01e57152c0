/*
 * Decides whether an engine program and its runtime folder may start without a question to the
 * user, and turns setting texts into the paths that are judged. ParseEngineSetting splits a
 * setting, CanonicalEngine resolves its parts, and EngineRunsWithoutAsking accepts parts that
 * belong to the installation, that an installation setting allows or that were confirmed earlier.
 * Confirmations sit in two sets that last as long as the process, share one mutex and are keyed by
 * canonical path, so storing and looking up must use the same conversion.
 */
#include "framework/ProgramTrust.h"

#include "framework/InstallSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

namespace harlo {

namespace {

QSet<QString>& ConfirmedPrograms() {
    static QSet<QString> programs;
    return programs;
}

QSet<QString>& ConfirmedRuntimeFolders() {
    static QSet<QString> folders;
    return folders;
}

// One lock covers both sets. It is not recursive, so a function holding it must not call another
// that takes it; RememberConfirmedEngine stays clear of this because its two calls lock one after
// the other.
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
    // A path that does not exist has no canonical form; cleaning it still makes "/opt/a/../b" and
    // "/opt/b" one key.
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

namespace {

// Only absolute PATH folders: an empty or relative entry would be the current folder, which for
// the window is the project's.
QStringList AbsolutePathFolders() {
    QStringList folders;
    for (const QString& folder :
         qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder)) folders << folder;
    return folders;
}

}  // namespace

// A bare name is looked up in PATH, a relative path with a slash is taken from workingFolder, or
// from the current folder when that is empty, and an absolute path is kept. Links are then
// resolved, so the result names the target file.
QString ProgramToStart(const QString& program, const QString& workingFolder) {
    if (program.isEmpty()) return program;
    QString path = program;
    if (!program.contains(QLatin1Char('/'))) {
        path = QStandardPaths::findExecutable(program, AbsolutePathFolders());
        // The bare name comes back unchanged, and IsStartableProgram refuses it as not absolute.
        if (path.isEmpty()) return program;
    } else if (QDir::isRelativePath(program)) {
        path = QDir(workingFolder.isEmpty() ? QDir::currentPath() : workingFolder)
                   .absoluteFilePath(program);
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

bool IsStartableProgram(const QString& resolved) {
    // Tests the form only: ProgramToStart can also return an absolute path for a file that does
    // not exist.
    return QDir::isAbsolutePath(resolved);
}

QString ProgramNotFoundText(const QString& program) {
    const QStringList folders = AbsolutePathFolders();
    return QStringLiteral(
               "The program '%1' was not found in the absolute folders of PATH (%2): name it by "
               "its full path.")
        .arg(program, folders.isEmpty() ? QStringLiteral("PATH holds none")
                                        : folders.join(QLatin1Char(':')));
}

bool IsThisProgram(const QString& program) {
    if (program.isEmpty() || !QCoreApplication::instance()) return false;
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // canonicalFilePath is empty for a missing file, so without the first test an unresolved own
    // path would equal any missing program.
    return !self.isEmpty() && QFileInfo(program).canonicalFilePath() == self;
}

QString ThisProgramIsNoEngineText(const QString& program) {
    return QStringLiteral("'%1' is this workbench itself (%2), not an engine")
        .arg(program, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

bool IsInstallationProgram(const QString& program) {
    if (program.isEmpty() || QDir::isRelativePath(program)) return false;
    const QFileInfo file(program);
    // Beside itself, the workbench is no program of the installation's to start.
    if (!file.isFile() || IsThisProgram(program)) return false;
    const QString canonical = file.canonicalFilePath();
    // A link is judged by the folder of its target, not by where it lies. Only the direct folder
    // counts: with /opt/e installed, /opt/e/run matches and /opt/e/sub/run does not.
    const QString folder = QFileInfo(canonical).absolutePath();
    QStringList folders{InstallSetting(QStringLiteral("engines/veldra_scripts_dir")).toString(),
                        InstallSetting(QStringLiteral("engines/dovel_scripts_dir")).toString()};
    if (QCoreApplication::instance()) folders << QCoreApplication::applicationDirPath();
    for (const QString& installed : folders) {
        // Only absolute folders: a relative one would be the current folder's.
        if (installed.isEmpty() || QDir::isRelativePath(installed)) continue;
        // `folder` is not empty, as the program is an existing file, so an installed folder that
        // does not exist cannot match.
        if (CanonicalFolder(installed) == folder) return true;
    }
    // These settings name single files, so the whole canonical path must match; other files in the
    // same folder gain nothing from them.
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
    // The path is resolved anew here: a link that now leads to another file gives another key, so
    // its earlier confirmation does not apply.
    return ConfirmedPrograms().contains(CanonicalProgramPath(program));
}

bool IsInstallationRuntimeFolder(const QString& folder) {
    if (folder.isEmpty() || QDir::isRelativePath(folder) || !QFileInfo(folder).isDir())
        return false;
    const QString installed = InstallSetting(QStringLiteral("engines/host_runtime_dir")).toString();
    if (installed.isEmpty() || QDir::isRelativePath(installed)) return false;
    const QString canonical = CanonicalFolder(installed);
    // Only the folder itself matches; a subfolder of the installed runtime folder does not count.
    return !canonical.isEmpty() && canonical == CanonicalFolder(folder);
}

bool RuntimeFolderRunsWithoutAsking(const QString& folder) {
    if (folder.isEmpty() || IsInstallationRuntimeFolder(folder) || ProjectProgramsAllowed())
        return true;
    QMutexLocker locker(&ConfirmedLock());
    return ConfirmedRuntimeFolders().contains(CanonicalProgramPath(folder));
}

void RememberConfirmedRuntimeFolder(const QString& folder) {
    if (folder.isEmpty()) return;
    QMutexLocker locker(&ConfirmedLock());
    ConfirmedRuntimeFolders().insert(CanonicalProgramPath(folder));
}

bool EngineRunsWithoutAsking(const EngineSetting& setting) {
    // Both parts must pass, so a confirmed program paired with a new, unconfirmed runtime folder
    // is not enough.
    return ProgramRunsWithoutAsking(setting.program) &&
           RuntimeFolderRunsWithoutAsking(setting.runtimeFolder);
}

void RememberConfirmedEngine(const EngineSetting& setting) {
    RememberConfirmedProgram(setting.program);
    RememberConfirmedRuntimeFolder(setting.runtimeFolder);
}

EngineSetting CanonicalEngine(const EngineSetting& setting) {
    EngineSetting canonical = setting;
    canonical.program = ProgramToStart(setting.program);
    if (!setting.runtimeFolder.isEmpty()) {
        const QString folder = QFileInfo(setting.runtimeFolder).canonicalFilePath();
        if (!folder.isEmpty()) canonical.runtimeFolder = folder;
    }
    return canonical;
}

QString EngineSettingWordsText(const QString& key, const QString& setting) {
    return QStringLiteral(
               "The project's %1 setting '%2' has too many words: it names the "
               "engine's launch script alone, or the script and, after a blank, its "
               "runtime folder.")
        .arg(key, setting.trimmed());
}

EngineSetting ParseEngineSetting(const QString& setting, const QString& projectFolder) {
    EngineSetting parsed;
    const QString text = setting.trimmed();
    if (text.isEmpty()) return parsed;
    // A relative setting names a file of the project's folder, never of the current one.
    const QString file = QDir::isAbsolutePath(text) ? text
                         : projectFolder.isEmpty()  ? QString()
                                                    : QDir(projectFolder).absoluteFilePath(text);
    // The whole text is tried as a file first, so an existing "/opt/my engine/run" is one program
    // rather than a program and a folder.
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        parsed.program = text;
        parsed.valid = true;
        return parsed;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    if (words.size() > 2) return parsed;
    // "/opt/run /opt/rt" gives a program and a runtime folder; a single word leaves the folder
    // empty, as value(1) yields an empty string past the end. The first word exists because a
    // blank text has already returned.
    parsed.program = words.at(0);
    parsed.runtimeFolder = words.value(1);
    parsed.valid = true;
    return parsed;
}

// Does not look into the folder itself; the second wording holds only once the caller has failed
// to find run_tarsa.py there.
QString InstalledEngineFolderClause() {
    const QString folder = InstallSetting(QStringLiteral("engines/veldra_scripts_dir")).toString();
    if (folder.isEmpty())
        return QStringLiteral(
            "the installation names no engine folder (setting engines/veldra_scripts_dir)");
    return QStringLiteral("the installation's engine folder %1 holds no run_tarsa.py")
        .arg(QDir::cleanPath(folder));
}

}  // namespace harlo
