#include "app/ProcessFolder.h"
#include "framework/SaveFileWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cstring>

namespace harlo {

namespace {

// Room for the folder's path in a buffer the signal handler can read without allocation.
char signalRemovedFolder[4096];

// The start time (clock ticks after boot, field 22 of /proc/<pid>/stat) of a running process;
// empty when there is no such process.
QByteArray ProcessStartTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = stat.readAll();
    const int nameEnd = text.lastIndexOf(')');
    if (nameEnd < 0) return {};
    // Fields after the name start with the third (state); the start time is the 22nd.
    const QList<QByteArray> fields = text.mid(nameEnd + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

QByteArray PidNamespace() {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/ns/pid")).toUtf8();
}

QByteArray OwnMark() {
    const qint64 pid = QCoreApplication::applicationPid();
    return QByteArray::number(pid) + ' ' + ProcessStartTime(pid) + ' ' + PidNamespace() + '\n';
}

// getdents64(2) fills records laid out as dirent64; glibc offers no signal-safe directory
// reading.
using DirectoryRecord = struct dirent64;

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes `name` below the open folder `parent`: a folder with its content (links are removed,
// never followed), anything else as it is. System calls only.
void RemoveTreeAt(int parent, const char* name, int depth) {
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    alignas(8) char buffer[2048];
    // Removing entries while reading the folder may skip some: read again until a pass finds
    // nothing more to remove.
    for (int pass = 0; pass < 16; ++pass) {
        ::lseek(folder, 0, SEEK_SET);
        bool removed = false;
        for (;;) {
            const long length = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
            if (length <= 0) break;
            for (long at = 0; at < length;) {
                const auto* record = reinterpret_cast<const DirectoryRecord*>(buffer + at);
                at += record->d_reclen;
                if (IsDotEntry(record->d_name)) continue;
                bool isFolder = record->d_type == DT_DIR;
                if (record->d_type == DT_UNKNOWN) {
                    struct stat info {};
                    isFolder = ::fstatat(folder, record->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                               S_ISDIR(info.st_mode);
                }
                if (isFolder && depth < 16)
                    RemoveTreeAt(folder, record->d_name, depth + 1);
                else if (!isFolder)
                    ::unlinkat(folder, record->d_name, 0);
                removed = true;
            }
        }
        if (!removed) break;
    }
    ::close(folder);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Whether the folder is one of ours whose owner no longer runs.
bool StaleFolderOfOurs(const QFileInfo& folder, const QByteArray& ownNamespace) {
    if (!folder.isDir() || folder.isSymLink() || folder.ownerId() != ::getuid()) return false;
    const QFileInfo mark(folder.absoluteFilePath() + QLatin1Char('/') + ProcessFolderMarkName());
    if (!mark.isFile() || mark.isSymLink() || mark.ownerId() != ::getuid() || mark.size() > 512)
        return false;
    QFile file(mark.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> words = file.readAll().trimmed().split(' ');
    if (words.size() != 3 || words.at(2) != ownNamespace || ownNamespace.isEmpty()) return false;
    bool ok = false;
    const qint64 pid = words.at(0).toLongLong(&ok);
    if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid()) return false;
    const QByteArray started = ProcessStartTime(pid);
    // The process runs, or one of the same id started at the same time: still in use.
    return started.isEmpty() || started != words.at(1);
}

}  // namespace

QString ProcessFolderMarkName() {
    return QStringLiteral(".harlo-process");
}

bool MarkProcessFolder(const QString& folder) {
    return WriteFileWhole(folder + QLatin1Char('/') + ProcessFolderMarkName(), OwnMark());
}

QStringList RemoveStaleProcessFolders(const QString& parent) {
    static const QRegularExpression name(QStringLiteral("^harlo-[A-Za-z0-9]{6}$"));
    const QByteArray ownNamespace = PidNamespace();
    QStringList removed;
    const QFileInfoList entries =
        QDir(parent).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (!name.match(entry.fileName()).hasMatch()) continue;
        if (!StaleFolderOfOurs(entry, ownNamespace)) continue;
        if (QDir(entry.absoluteFilePath()).removeRecursively()) removed << entry.absoluteFilePath();
    }
    return removed;
}

void SetSignalRemovedFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (path.size() >= static_cast<int>(sizeof signalRemovedFolder)) {
        signalRemovedFolder[0] = '\0';
        return;
    }
    std::memcpy(signalRemovedFolder, path.constData(), static_cast<std::size_t>(path.size()));
    signalRemovedFolder[path.size()] = '\0';
}

void RemoveSignalRemovedFolder() {
    if (signalRemovedFolder[0] != '/') return;
    RemoveTreeAt(AT_FDCWD, signalRemovedFolder, 0);
}

}  // namespace harlo
