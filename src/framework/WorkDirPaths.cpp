/*
 * Converts paths to and from a form in which a leading "~" stands for a work folder, which the
 * caller passes in or, in ToWorkDirTildePath, the configuration supplies.
 */
#include "framework/WorkDirPaths.h"

#include "framework/Configuration.h"
#include "framework/PathHelpers.h"

#include <QDir>

namespace harlo {

bool IsWorkDirTildePath(const QString& path) {
    return path == QLatin1String("~") || path.startsWith(QLatin1String("~/")) ||
           path.startsWith(QLatin1String("~\\"));
}

QString WithForwardSlashes(const QString& path) {
    QString slashed = path;
    return slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString ExpandTildeWithWorkDir(const QString& path, const QString& workFolder,
                               const Logger* logger) {
    if (!IsWorkDirTildePath(path)) return path;
    if (workFolder.isEmpty()) {
        if (logger)
            logger->error()->Write(QStringLiteral(
                "Environment Settings::veldra_workdir(~) is empty. Please set a value.\n"));
        return path;
    }
    // Only the tilde is cut off, so "~/a" under "/w" first gives "/w//a"; collapsing makes it
    // "/w/a" and also absorbs a trailing slash of the folder.
    return CollapseRepeatedSlashes(workFolder + QLatin1Char('/') + path.mid(1));
}

QString CollapsePrefixToTilde(const QString& path, const QString& prefix) {
    const QString collapsedPath = CollapseRepeatedSlashes(path);
    const QString collapsedPrefix = CollapseRepeatedSlashes(prefix);
    // Every path starts with an empty prefix, so that case is excluded. Without a match the caller
    // gets its own text back, not the collapsed copy.
    if (collapsedPath.isEmpty() || collapsedPrefix.isEmpty() ||
        !collapsedPath.startsWith(collapsedPrefix))
        return path;
    return QLatin1Char('~') + collapsedPath.mid(collapsedPrefix.size());
}

QString ToWorkDirTildePath(const QString& path) {
    const QString workFolder = WithForwardSlashes(
        Configuration::instance()->environmentAttribute(QStringLiteral("veldra_workdir")));
    if (workFolder.isEmpty()) return path;
    const QString relative = MakeRelativePath(WithForwardSlashes(path), workFolder);
    // Only a leading "./" is dropped: ".hidden/x" names a file whose name starts with a dot.
    if (relative.startsWith(QLatin1String("./"))) return QStringLiteral("~/") + relative.mid(2);
    // Takes "../x" to "~/../x" and a plain "x" to "~/x". A result that is still absolute falls
    // through, and the original path returns with its backslashes.
    if (relative.startsWith(QLatin1Char('.')) || QDir::isRelativePath(relative))
        return QStringLiteral("~/") + relative;
    return path;
}

}  // namespace harlo
