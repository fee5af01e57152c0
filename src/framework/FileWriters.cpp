#include "framework/EncryptedFile.h"
#include "framework/FileHelpers.h"
#include "framework/SaveFileWrite.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

namespace harlo {

namespace {

constexpr int kConfirmAttempts = 20;
constexpr int kConfirmWaitMs = 500;
constexpr qint64 kModifiedSlackMs = 10000;

QString WriteFailure(const QString& path) {
    return QStringLiteral(
               "File Write Error::Write operation failed. User might have no write permissions "
               "for the file\n '%1'")
        .arg(QDir::toNativeSeparators(path));
}

void ReportWriteFailure(const std::shared_ptr<Logger>& logger, const QString& deviceError,
                        const QString& path) {
    logger->error()->Write(deviceError + QStringLiteral("\n"));
    logger->fatal()->Write(WriteFailure(path));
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
        logger->fatal()->Write(
            QStringLiteral("File Write Error::Can not create folders to the file: %1\n")
                .arg(QDir::toNativeSeparators(path)));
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
        logger->fatal()->Write(WriteFailure(path));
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
    logger->error()->Write(
        QStringLiteral("Could not write %1: %2\n").arg(QDir::toNativeSeparators(path), reason));
    logger->fatal()->Write(WriteFailure(path) + QStringLiteral("\nReason: ") + reason);
    return false;
}

}  // namespace harlo
