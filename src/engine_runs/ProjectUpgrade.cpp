/*
 * Makes an upgraded copy of a project by running the converter with "-u". The output path is
 * either the caller's or one built from the project's file name in a temporary folder, with the
 * current folder as fallback. The converter's result then decides between the output path and an
 * empty text, and both failure branches write their reason to the log first.
 */
#include "engine_runs/ProjectUpgrade.h"

#include "engine_runs/ConverterLaunch.h"
#include "engine_runs/TemporaryFile.h"
#include "outputs/OutputTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <sys/resource.h>

#include <cerrno>

namespace harlo {
namespace {

constexpr int kTempDirTries = 10;
constexpr int kTempDirWaitMs = 100;

QString TemporaryOutputPath(const QString& projectFilePath, const std::shared_ptr<Logger>& logger) {
    const QString name = QFileInfo(projectFilePath).fileName();
    // Parented to the application, so the folder and the copy go when the program ends.
    auto* folder = new TemporaryDir(QCoreApplication::instance());
    bool valid = false;
    // Ten checks with 100 ms after each failed one: an invalid folder holds the caller for about a
    // second before the fallback.
    for (int i = 0; i < kTempDirTries && !(valid = folder->isValid()); ++i)
        QThread::msleep(kTempDirWaitMs);
    QString output;
    if (valid) {
        output = QDir(folder->path()).filePath(name);
    } else {
        // With a parent the application deletes the folder object; without one nobody else would.
        if (!folder->parent()) delete folder;
        // The prefix keeps the copy apart from a project of the same name in the current folder:
        // "a.prj" becomes "tmp_a.prj".
        output = QDir::current().absoluteFilePath(QStringLiteral("tmp_") + name);
        logger->warning()->Write(
            QStringLiteral("Problems with creating temp direcotry. Using current.\n"));
    }
    logger->debug()->Write(QStringLiteral("Temporary upgraded project file: %1\n").arg(output));
    return output;
}

}  // namespace

QString UpgradeProjectFile(const QString& projectFilePath, const std::shared_ptr<Logger>& logger,
                           const QString& outputPath) {
    const QString output =
        outputPath.isEmpty() ? TemporaryOutputPath(projectFilePath, logger) : outputPath;
    const int result = runProjectConverter(
        projectFilePath, output, QStringList{"-u"},
        QStringLiteral("upgrading HARLO input to latest version"), logger, QString());
    // Tested ahead of the general failure, so that a run without an error but without a file gets
    // its own message.
    if (result == kConverterWroteNothing) {
        logger->error()->Write(
            QStringLiteral("%1: the HARLO converter ended without an error but wrote no upgraded "
                           "project.\n")
                .arg(QDir::toNativeSeparators(projectFilePath)));
        return QString();
    }
    if (result != 0) {
        // A copy of a project that does not fit under the file-size limit cannot be written:
        // that is the reason, whatever the converter said of it.
        rlimit limit{};
        const qint64 size = QFileInfo(projectFilePath).size();
        // Measured on the input file, as the copy may not exist. An unreadable or unlimited limit
        // never counts as the cause.
        const bool tooLarge = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                              limit.rlim_cur != RLIM_INFINITY &&
                              static_cast<rlim_t>(size) >= limit.rlim_cur;
        logger->error()->Write(
            QStringLiteral("Converter Error::HARLO converter failed to upgrade file %1.")
                .arg(projectFilePath) +
            (tooLarge ? QStringLiteral(" Its upgraded copy %1 of %2 bytes cannot be written: %3.")
                            .arg(output)
                            .arg(size)
                            .arg(QString::fromStdString(outputs::WriteErrorText(EFBIG)))
                      : QString()));
        return QString();
    }
    return output;
}

}  // namespace harlo
