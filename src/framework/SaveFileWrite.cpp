/*
 * Writes files so that a failure leaves the old content in place, and writes to streams the
 * process already has open. WriteFileWhole is the usual way in: it first asks WholeFileProblem
 * what the name stands for, then hands the bytes to WriteToDescriptor for a stream or to
 * WriteAndCommit through a QSaveFile for a file. CopyFileSafely reads its source completely before
 * it takes the same path. Failures come back as false, with the reason in an optional error
 * string.
 */
#include "framework/SaveFileWrite.h"

#include "framework/RegularFileRead.h"
#include "outputs/OutputTarget.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace harlo {

bool WriteAndCommit(QSaveFile& file, const QByteArray& bytes, QString* error) {
    // A write cut short (a size limit, a disk filling up) returns the bytes it took without an
    // error; the next write of the rest, or the flush, brings the system's reason.
    int systemError = 0;
    // Counts the bytes taken so far, so the next write starts where a short one stopped. If 100
    // bytes are asked for and 60 are taken, the second write offers the last 40.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            systemError = errno;
            break;
        }
        done += written;
    }
    bool ok = done == bytes.size();
    // Flushed separately before the commit, so that bytes still held in the buffer can fail here,
    // while the rename has not happened yet.
    if (ok && !file.flush()) {
        systemError = errno;
        ok = false;
    }
    if (ok && !file.commit()) {
        systemError = errno;
        ok = false;
    }
    if (ok) return true;
    if (error) {
        // The device's own text, unless it has none to give: then the system's.
        *error = file.errorString();
        // Over the file-size limit the reason names the limit.
        if (systemError == EFBIG ||
            ((file.error() == QFileDevice::NoError || *error == QLatin1String("Unknown error")) &&
             systemError != 0))
            *error = QString::fromLocal8Bit(outputs::WriteErrorText(systemError).c_str());
        else if (file.error() == QFileDevice::NoError)
            *error =
                QStringLiteral("only %1 of %2 bytes could be written").arg(done).arg(bytes.size());
    }
    // The error text is read before this call; the cancelled save file then drops its temporary
    // and leaves the target alone.
    file.cancelWriting();
    return false;
}

bool CopyFileSafely(const QString& source, const QString& target, QString* error) {
    if (QFileInfo(source).isDir()) {
        if (error) *error = QStringLiteral("Is a directory");
        return false;
    }
    const RegularFileRead in = ReadRegularFile(source, kMaxDocumentBytes);
    if (!in.ok()) {
        if (error) *error = QStringLiteral("%1 cannot be copied: %2").arg(source, in.problem);
        return false;
    }
    return WriteFileWhole(target, in.bytes, error);
}

bool RemoveName(const QString& path) {
    const QFileInfo info(path);
    // exists() follows a link and is false for a dangling one, so isSymLink() is asked too;
    // otherwise a dangling link would count as nothing there.
    return (!info.exists() && !info.isSymLink()) || QFile::remove(path);
}

QString WholeFileProblem(const QString& path, int* stream) {
    const outputs::WholeFileTarget target =
        outputs::ResolveWholeFile(QFile::encodeName(path).toStdString());
    if (stream) *stream = target.stream;
    return QString::fromLocal8Bit(target.problem.c_str());
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* error) {
    int stream = -1;
    // Checked before the save file opens: it would write through a link into the file behind.
    const QString problem = WholeFileProblem(path, &stream);
    // A stream is tested first, so a descriptor wins over any problem text and no save file is
    // made for it.
    if (stream >= 0) return WriteToDescriptor(stream, bytes, error);
    if (!problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error) *error = out.errorString();
        return false;
    }
    return WriteAndCommit(out, bytes, error);
}

int OutputStreamDescriptor(const QString& path) {
    const outputs::OutputTarget target =
        outputs::ResolveOutputTarget(QFile::encodeName(path).toStdString());
    return target.kind == outputs::TargetKind::Stream ? target.descriptor : -1;
}

bool WriteToDescriptor(int fd, const QByteArray& bytes, QString* error) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        if (error)
            *error = flags < 0 ? QStringLiteral("descriptor %1 is not open").arg(fd)
                               : QStringLiteral("descriptor %1 is open for reading only").arg(fd);
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done,
                                        static_cast<std::size_t>(bytes.size() - done));
        // A signal that interrupts the write before any byte was taken is no failure, so the same
        // piece is tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that takes nothing sets no errno, so it is reported as a full disk and the
            // loop cannot spin forever.
            if (error) *error = qt_error_string(written < 0 ? errno : ENOSPC);
            return false;
        }
        done += written;
    }
    return true;
}

bool SameFile(const QString& a, const QString& b) {
    const QString first = QFileInfo(a).canonicalFilePath();
    // The canonical path of a missing file is empty, so without the first test two missing files
    // would count as the same one.
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

}  // namespace harlo
