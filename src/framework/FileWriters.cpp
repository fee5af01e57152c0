#include "framework/EncryptedFile.h"
#include "framework/FileHelpers.h"
#include "framework/SaveFileWrite.h"
#include "outputs/OutputTarget.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <unistd.h>

#include <cerrno>

namespace harlo {

namespace {

constexpr int kConfirmAttempts = 20;
constexpr int kConfirmWaitMs = 500;
constexpr qint64 kModifiedSlackMs = 10000;
constexpr int kTemporarySuffixBytes = 7;

QString WriteFailure(const QString& path) {
    return QStringLiteral(
               "File Write Error::Write operation failed. User might have no write permissions "
               "for the file\n '%1'")
        .arg(QDir::toNativeSeparators(path));
}

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Write permission as the kernel decides it for this user (root passes the mode bits, as its
// writes do); a folder also needs search permission to make a file in it.
bool MayWrite(const QString& path, bool folder) {
    return ::access(QFile::encodeName(path).constData(), folder ? W_OK | X_OK : W_OK) == 0;
}

// What stops the folder, made or not, from taking a new file: the first part of the path that
// exists, when it is a file or refuses writes.
QString FolderObstacle(const QString& folder) {
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const QString wanted = path;
    QString missing;  // the outermost folder that would have to be made
    while (!QFileInfo::exists(path)) {
        missing = path;
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path) return QString();
        path = parent;
    }
    if (!QFileInfo(path).isDir())
        return QStringLiteral("'%1' is a file, not a folder.").arg(Shown(path));
    if (!MayWrite(path, true)) {
        // Not a matter of permission: no one may write there.
        if (errno == EROFS)
            return QStringLiteral("The folder '%1' is on a read-only file system (%2).")
                .arg(Shown(path), qt_error_string(EROFS));
        if (missing.isEmpty())
            return QStringLiteral("User has no write permission for the folder '%1'.")
                .arg(Shown(path));
        return QStringLiteral(
                   "The folder '%1' cannot be made: user has no write permission for "
                   "the folder '%2'.")
            .arg(Shown(missing), Shown(path));
    }
    if (!missing.isEmpty())
        return QStringLiteral("The folder '%1' does not exist.").arg(Shown(wanted));
    return QString();
}

void ReportWriteFailure(const std::shared_ptr<Logger>& logger, const QString& deviceError,
                        const QString& path) {
    logger->error()->Write(deviceError + QStringLiteral("\n"));
    logger->fatal()->Write(WriteFailureText(path, QString()));
}

// The file is there and was modified at or after the start of the write (with slack for
// file systems whose clocks or time stamps lag).
bool WriteConfirmed(const QString& path, const QDateTime& start) {
    for (int attempt = 0; attempt < kConfirmAttempts; ++attempt) {
        const QFileInfo info(path);
        if (info.exists() && info.lastModified().addMSecs(kModifiedSlackMs) >= start) return true;
        QThread::msleep(kConfirmWaitMs);
    }
    return false;
}

}  // namespace

QString WriteObstacle(const QString& path) {
    const QFileInfo file(path);
    const QString folder = FolderObstacle(file.absolutePath());
    if (!folder.isEmpty()) return folder;
    if (file.isDir()) return QStringLiteral("'%1' is a folder, not a file.").arg(Shown(path));
    // A file is written under a temporary name beside it first (the name and ".XXXXXX").
    const long nameMax = ::pathconf(QFile::encodeName(file.absolutePath()).constData(), _PC_NAME_MAX);
    const int nameBytes = QFile::encodeName(file.fileName()).size();
    if (nameMax > 0 && nameBytes + kTemporarySuffixBytes > nameMax)
        return QStringLiteral(
                   "The file's name is %1 bytes long; the temporary file it is written to first "
                   "needs %2, more than the %3 bytes a name may have in this folder (%4).")
            .arg(nameBytes)
            .arg(nameBytes + kTemporarySuffixBytes)
            .arg(nameMax)
            .arg(qt_error_string(ENAMETOOLONG));
    if (file.exists() && !MayWrite(path, false))
        return QStringLiteral("User has no write permission for the file '%1'.").arg(Shown(path));
    // The whole path of that temporary file must fit as well as its name.
    const std::string whole = outputs::CreationProblem(
        QFile::encodeName(file.absoluteFilePath()).toStdString() + ".XXXXXX");
    if (!whole.empty())
        return QStringLiteral(
                   "The temporary file '%1.XXXXXX' it is written to first cannot be "
                   "made (%2).")
            .arg(Shown(file.absoluteFilePath()), QString::fromStdString(whole));
    return QString();
}

QString WriteFailureText(const QString& path, const QString& reason) {
    const QString obstacle = WriteObstacle(path);
    if (!obstacle.isEmpty())
        return QStringLiteral("File Write Error::Write operation failed for the file\n '%1'\n%2")
            .arg(Shown(path), obstacle);
    // With the system's reason there is no need to guess at permissions.
    return reason.isEmpty()
               ? WriteFailure(path)
               : QStringLiteral("File Write Error::Write operation failed for the file\n '%1'\n"
                                "Reason: %2")
                     .arg(Shown(path), reason);
}

bool CheckSaveTarget(const QString& text, const QString& path,
                     const std::shared_ptr<Logger>& logger) {
    if (text.isNull()) {
        logger->error()->Write(QStringLiteral("SaveStringToFile parameter text is empty.\n"));
        return false;
    }
    if (path.isNull()) {
        logger->error()->Write(QStringLiteral("SaveStringToFile parameter filepath is empty.\n"));
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        const QString obstacle = FolderObstacle(QFileInfo(path).absolutePath());
        logger->fatal()->Write(
            QStringLiteral("File Write Error::Can not create folders to the file: %1\n")
                .arg(QDir::toNativeSeparators(path)) +
            (obstacle.isEmpty() ? QString() : obstacle + QLatin1Char('\n')));
        return false;
    }
    if (!IsPrintableText(text)) {
        logger->fatal()->Write(
            QStringLiteral(
                "File Read Error::Unprintable characters were found in the content of file: %1\n")
                .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

bool SaveStringToFile(const QString& text, const QString& path,
                      const std::shared_ptr<Logger>& logger) {
    if (!CheckSaveTarget(text, path, logger)) return false;
    const QDateTime start = QDateTime::currentDateTime();
    if (path.isEmpty()) {
        ReportWriteFailure(logger, QStringLiteral("No file name specified"), path);
        return false;
    }
    // Written beside the target and renamed over it on commit, so a failed or partial write
    // leaves the old file as it was. UTF-8, the encoding the readers take.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        ReportWriteFailure(logger, file.errorString(), path);
        return false;
    }
    QString error;
    if (!WriteAndCommit(file, text.toUtf8(), &error)) {
        ReportWriteFailure(logger, error, path);
        return false;
    }
    if (!WriteConfirmed(path, start)) {
        logger->fatal()->Write(WriteFailureText(path, QString()));
        return false;
    }
    return true;
}

bool SaveStringToFileMaybeEncrypted(const QString& text, const QString& path,
                                    const std::shared_ptr<Logger>& logger, bool encrypted) {
    if (!encrypted) return SaveStringToFile(text, path, logger);
    if (!CheckSaveTarget(text, path, logger)) return false;
    std::string fileError;
    if (WriteEncryptedFile(text.toUtf8().toStdString(), path.toUtf8().toStdString(), &fileError))
        return true;
    if (ReportCipherKeyProblem(logger, QStringLiteral("File Write Error"))) return false;
    // The file could not be written (a read-only folder, a full disk): the system's words and
    // the path, in the log and in the box, so the user knows what to change.
    const QString reason = fileError.empty() ? QStringLiteral("the file could not be written")
                                             : QString::fromStdString(fileError);
    const QString obstacle = WriteObstacle(path);
    logger->error()->Write(
        QStringLiteral("Could not write %1: %2\n")
            .arg(QDir::toNativeSeparators(path), obstacle.isEmpty() ? reason : obstacle));
    logger->fatal()->Write(WriteFailureText(path, reason));
    return false;
}

}  // namespace harlo
