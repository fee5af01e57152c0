#include "app/ProjectLock.h"

#include "app/BatchLogger.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace harlo {

namespace {

// Locks this process holds: by the file's canonical path, the descriptor and how deep.
struct Held {
    int fd = -1;
    int depth = 0;
};
QHash<QString, Held>& HeldLocks() {
    static QHash<QString, Held> held;
    return held;
}

// The process that holds a whole-file lock on the file of `info`, from the kernel's list; 0
// when none is listed.
long LockHolder(const struct stat& info) {
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return 0;
    char kind[32];
    char mode[32];
    char access[32];
    long pid = 0;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long inode = 0;
    char line[512];
    long holder = 0;
    while (std::fgets(line, sizeof line, locks)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:02:5678 0 EOF"; waiters carry "->".
        if (std::sscanf(line, "%*d: %31s %31s %31s %ld %x:%x:%llu", kind, mode, access, &pid,
                        &major, &minor, &inode) == 7 &&
            inode == info.st_ino && major == ::major(info.st_dev) &&
            minor == ::minor(info.st_dev) && pid > 0 && pid != ::getpid()) {
            holder = pid;
            break;
        }
    }
    std::fclose(locks);
    return holder;
}

QString ProgramOf(long pid) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly)) return QString();
    QByteArray text = cmdline.read(4096);
    text.replace('\0', ' ');
    return QString::fromLocal8Bit(text.trimmed());
}

}  // namespace

ProjectLock::ProjectLock(const QString& projectFile) {
    // The folder is locked, not the file: an update puts its new file in place by a rename, and
    // a lock on the old file would not hold off an action that opens the new one.
    // A symlinked project is saved through the link, so its renames are in the target's folder.
    const QString target = QFileInfo(projectFile).canonicalFilePath();
    const QString key =
        QFileInfo(target.isEmpty() ? QFileInfo(projectFile).absolutePath()
                                   : QFileInfo(target).absolutePath())
            .canonicalFilePath();
    if (key.isEmpty()) return;  // no folder: nothing there to lose
    auto held = HeldLocks().find(key);
    if (held != HeldLocks().end()) {
        ++held->depth;
        key_ = key;
        return;
    }
    const int fd = ::open(QFile::encodeName(key).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;  // a folder that cannot be read cannot be written either
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            ::close(fd);
            return;
        }
        struct stat folder {};
        const long holder = ::fstat(fd, &folder) == 0 ? LockHolder(folder) : 0;
        const QString who = holder > 0
                                ? QStringLiteral("process %1 (%2)").arg(holder).arg(ProgramOf(holder))
                                : QStringLiteral("another process");
        batchLogger()->info()->Write(
            QStringLiteral("Waiting for %1 to finish changing a project in %2 before %3 is read.\n")
                .arg(who, key, projectFile));
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        batchLogger()->info()->Write(QStringLiteral("%1 is free again; going on.\n").arg(key));
    }
    key_ = key;
    HeldLocks().insert(key, Held{fd, 1});
}

ProjectLock::~ProjectLock() {
    if (key_.isEmpty()) return;
    auto held = HeldLocks().find(key_);
    if (held == HeldLocks().end()) return;
    if (--held->depth > 0) return;
    ::close(held->fd);
    HeldLocks().erase(held);
}

}  // namespace harlo
