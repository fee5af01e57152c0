#include "framework/RegularFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace harlo {

namespace {

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Size(qint64 bytes) {
    constexpr double kKilo = 1024.0;
    if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(bytes / kKilo, 0, 'f', 1);
    if (bytes < 1024LL * 1024 * 1024)
        return QStringLiteral("%1 MB").arg(bytes / (kKilo * kKilo), 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(bytes / (kKilo * kKilo * kKilo), 0, 'f', 1);
}

// What the status says of a file that is not one harlo reads; empty for a regular file within
// the limit.
QString StatusProblem(const struct stat& info, qint64 limit) {
    if (S_ISREG(info.st_mode)) {
        if (info.st_size <= limit) return QString();
        return QStringLiteral("it holds %1, more than the %2 harlo reads of such a file")
            .arg(Size(info.st_size), Size(limit));
    }
    if (S_ISDIR(info.st_mode)) return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("it is a FIFO (named pipe), not a regular file");
    if (S_ISCHR(info.st_mode))
        return QStringLiteral("it is a character device, not a regular file");
    if (S_ISBLK(info.st_mode)) return QStringLiteral("it is a block device, not a regular file");
    if (S_ISSOCK(info.st_mode)) return QStringLiteral("it is a socket, not a regular file");
    return QStringLiteral("it is not a regular file");
}

// The file opened without waiting (a FIFO put in its place after the check does not block),
// checked again once open, and set back to blocking reads; -1 with the problem otherwise.
int OpenChecked(const QString& path, qint64 limit, QString* problem) {
    *problem = RegularFileProblem(path, limit);
    if (!problem->isEmpty()) return -1;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *problem = QStringLiteral("it cannot be opened: %1").arg(SystemReason(errno));
        return -1;
    }
    struct stat info {};
    // Checked again on what was opened: the name may have been given to something else since.
    *problem = ::fstat(fd, &info) != 0
                   ? QStringLiteral("it cannot be looked at: %1").arg(SystemReason(errno))
                   : StatusProblem(info, limit);
    if (!problem->isEmpty()) {
        ::close(fd);
        return -1;
    }
    // A regular file never blocks; the flag only kept a FIFO from holding the open up.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Reads at most `wanted` bytes of the open file.
RegularFileRead ReadOpen(int fd, qint64 wanted) {
    RegularFileRead result;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        result.bytes.reserve(static_cast<int>(info.st_size < wanted ? info.st_size : wanted));
    char buffer[65536];
    while (result.bytes.size() < wanted) {
        const qint64 room = wanted - result.bytes.size();
        const std::size_t chunk =
            static_cast<std::size_t>(room < qint64(sizeof buffer) ? room : qint64(sizeof buffer));
        const ssize_t got = ::read(fd, buffer, chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result.bytes.clear();
            result.problem = QStringLiteral("it cannot be read: %1").arg(SystemReason(errno));
            return result;
        }
        if (got == 0) break;
        result.bytes.append(buffer, static_cast<int>(got));
    }
    return result;
}

RegularFileRead Read(const QString& path, qint64 limit, qint64 wanted) {
    RegularFileRead result;
    const int fd = OpenChecked(path, limit, &result.problem);
    if (fd < 0) return result;
    result = ReadOpen(fd, wanted);
    ::close(fd);
    return result;
}

}  // namespace

QString RegularFileProblem(const QString& path, qint64 limit) {
    if (path.isEmpty()) return QStringLiteral("no file is named");
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        struct stat link {};
        const bool isLink = ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode);
        if (isLink && error == ELOOP)
            return QStringLiteral("it is a symbolic link that leads round in a loop (%1)")
                .arg(SystemReason(error));
        if (isLink && error == ENOENT)
            return QStringLiteral("it is a symbolic link to %1, which does not exist")
                .arg(QFile::symLinkTarget(path).isEmpty() ? QStringLiteral("a missing file")
                                                          : QFile::symLinkTarget(path));
        if (error == ENOENT || error == ENOTDIR) return QStringLiteral("it does not exist");
        return QStringLiteral("it cannot be looked at: %1").arg(SystemReason(error));
    }
    return StatusProblem(info, limit);
}

RegularFileRead ReadRegularFile(const QString& path, qint64 limit) {
    // One byte past the limit, so that a file grown past it since the check shows.
    RegularFileRead result = Read(path, limit, limit + 1);
    if (result.ok() && result.bytes.size() > limit) {
        result.bytes.clear();
        result.problem =
            QStringLiteral("it grew past the %1 harlo reads of such a file while it was read")
                .arg(Size(limit));
    }
    return result;
}

RegularFileRead ReadRegularFileHead(const QString& path, qint64 limit, qint64 count) {
    return Read(path, limit, count < limit ? count : limit);
}

QString OpenRegularFile(QFile& file, const QString& path, qint64 limit, QIODevice::OpenMode mode) {
    file.close();
    file.setFileName(path);
    QString problem;
    const int fd = OpenChecked(path, limit, &problem);
    if (fd < 0) return problem;
    if (!file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QStringLiteral("it cannot be opened: %1").arg(file.errorString());
    }
    return QString();
}

}  // namespace harlo
