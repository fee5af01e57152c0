/*
 * Works out where the user's cache lives and creates a folder two levels below it, checking both
 * levels on disk. PrivateCacheFolder vets the name, takes the base from CacheBase and passes the
 * outer, then the inner level to EnsurePrivateFolder. The first step that fails ends the call with
 * an empty path and its reason in *problem. Nothing is remembered between calls, so each one
 * repeats the checks.
 */
#include "engine_runs/PrivateCacheFolder.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace harlo {

namespace {

// A relative path counts as unset, since it would shift with the working directory: XDG_CACHE_HOME
// "cache" with HOME "/home/u" gives "/home/u/.cache".
QString CacheBase() {
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
        const passwd* entry = ::getpwuid(::geteuid());
        home = entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
    }
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) return {};
    return QDir::cleanPath(home + QStringLiteral("/.cache"));
}

// Makes one private folder level, or accepts an existing one only when it is really ours.
bool EnsurePrivateFolder(const QString& path, QString* problem) {
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is no failure here: whatever already has the name must pass the checks below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *problem = QStringLiteral("cannot create %1: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    // lstat describes a link itself, where stat would describe its target and hide the link.
    if (::lstat(native.constData(), &info) != 0) {
        *problem = QStringLiteral("cannot inspect %1: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        *problem = QStringLiteral("%1 is not a plain folder").arg(path);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *problem = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    // Mode 0755 & 077 leaves 055, so it is cut to 0700; 0700 leaves 0 and skips the chmod.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        *problem = QStringLiteral("cannot make %1 private").arg(path);
        return false;
    }
    return true;
}

}  // namespace

QString PrivateCacheFolder(const QString& name, QString* problem) {
    QString ignored;
    if (!problem) problem = &ignored;
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        *problem = QStringLiteral("'%1' is not a plain folder name").arg(name);
        return {};
    }
    const QString base = CacheBase();
    if (base.isEmpty()) {
        *problem = QStringLiteral("no home folder for the cache");
        return {};
    }
    // The cache base itself may be shared-readable as the desktop made it; the folders below
    // it are ours alone.
    if (!QDir().mkpath(base)) {
        *problem = QStringLiteral("cannot create %1").arg(base);
        return {};
    }
    const QString harloFolder = base + QStringLiteral("/harlo");
    const QString folder = harloFolder + QLatin1Char('/') + name;
    // The outer level comes first because mkdir creates one level only.
    if (!EnsurePrivateFolder(harloFolder, problem) || !EnsurePrivateFolder(folder, problem))
        return {};
    return folder;
}

}  // namespace harlo
