/*
 * Converts paths between absolute and relative form and finds installed files. Both install
 * lookups end in ResolveUnderRoots, which tries the parent of the program's folder before
 * HARLO_INSTALL_DIR and returns the first existing match, so a file present in both places comes
 * from the first.
 */
#include "framework/PathHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace harlo {

QString MakeAbsolutePath(const QString& path, const QString& baseFolder) {
    if (path.contains(QLatin1Char('%'))) return path;
    // An empty path stays empty instead of turning into the base folder.
    if (path.isEmpty() || QDir::isAbsolutePath(path)) return QDir::cleanPath(path);
    return QDir::cleanPath(QDir(baseFolder).absoluteFilePath(path));
}

QString MakeRelativePath(const QString& path, const QString& baseFolder) {
    // A path that is already relative comes back as given, without cleaning.
    if (path.isEmpty() || QDir::isRelativePath(path)) return path;
    return QDir::cleanPath(QDir(baseFolder).relativeFilePath(path));
}

QString CollapseRepeatedSlashes(const QString& path) {
    const QString slashed = QDir::fromNativeSeparators(path);
    if (slashed.isEmpty()) return slashed;
    static const QRegularExpression repeated(QStringLiteral("/{2,}"));
    // Setting the first character aside saves one slash from the replacement: "//srv//a" splits
    // into "/" and "/srv//a" and ends as "//srv/a".
    return slashed.left(1) + slashed.mid(1).replace(repeated, QStringLiteral("/"));
}

namespace {

// The roots as the user reads them: "/opt/harlo", not "/opt/harlo/bin/..".
QStringList CleanRoots(const QStringList& roots) {
    QStringList cleaned;
    for (const QString& root : roots)
        cleaned << QDir::cleanPath(root.isEmpty() ? QStringLiteral("/") : root);
    return cleaned;
}

QString ResolveUnderRoots(const QString& relativePath, const QStringList& roots,
                          const Logger* logger) {
    QString relative = relativePath;
    // Quotes around or inside the path would become part of the file name and make the existence
    // test fail.
    relative.remove(QLatin1Char('"'));
    relative = QDir::fromNativeSeparators(relative);
    for (const QString& root : roots) {
        const QString candidate = root + QLatin1Char('/') + relative;
        if (QFileInfo::exists(candidate)) return QDir::cleanPath(candidate);
    }
    // Without a logger a miss is silent, and the empty result is the only sign of it.
    if (logger) {
        // The file, and each root as it was searched: an unset HARLO_INSTALL_DIR searched "/".
        QStringList shown = CleanRoots(roots);
        // Relies on ResolveInstalledProgramPath listing the environment variable's root last; a
        // new root added after it would break this note.
        if (roots.size() > 1 && roots.last().isEmpty())
            shown.last() += QStringLiteral(" (HARLO_INSTALL_DIR is not set)");
        logger->error()->Write(
            QStringLiteral("Failed to find requested path under HARLO install folder: %1 is in "
                           "none of:\n")
                .arg(relative) +
            shown.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
    return {};
}

QString ProgramFolder() {
    // applicationDirPath needs an application object to exist.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

}  // namespace

QString ResolveInstallPath(const QString& relativePath, const Logger* logger) {
    // Never the start-up folder's parent: anyone may write there.
    return ResolveInstalledProgramPath(relativePath, logger);
}

QString ResolveInstalledProgramPath(const QString& relativePath, const Logger* logger) {
    return ResolveUnderRoots(
        relativePath,
        {ProgramFolder() + QStringLiteral("/.."), qEnvironmentVariable("HARLO_INSTALL_DIR")},
        logger);
}

QString ProcessTemporaryFolder() {
    QString folder;
    // A property that was not set converts to an empty string, which selects the system folder
    // below.
    if (QCoreApplication::instance())
        folder = QCoreApplication::instance()->property("proc_temp_dir").toString();
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

bool IsRunningOnLinux() {
    return QSysInfo::kernelType().contains(QLatin1String("linux"), Qt::CaseInsensitive);
}

QString InsertIndexBeforeSuffix(const QString& fileName, int index) {
    // The suffix is the part after the last dot, so "a.b.csv" with index 3 becomes "a.b_3.csv".
    const QString suffix = QFileInfo(fileName).suffix();
    const QRegularExpression stemAndSuffix(QStringLiteral("(.*)(.%1)").arg(suffix));
    QString result = fileName;
    return result.replace(stemAndSuffix, QStringLiteral("\\1_%1\\2").arg(index));
}

}  // namespace harlo
