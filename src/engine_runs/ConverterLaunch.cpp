/*
 * Runs the converter program on one input file and reduces its ending to a small result code.
 * startProjectConverter finds the program, prepares its environment and starts it;
 * runProjectConverter builds on that, waits up to a time limit and judges the exit code and the
 * output file. The result is 0 for success, 1 for an ordinary failure, 2 when the converter is
 * missing, the wait failed or it ended with -1, and kConverterWroteNothing when the output file is
 * absent.
 */
#include "engine_runs/ConverterLaunch.h"

#include "framework/InstallSettings.h"
#include "framework/UsageReporter.h"

#include <QDir>
#include <QFileInfo>

namespace harlo {

int ConverterTimeLimitMs() {
    bool ok = false;
    const int limit =
        InstallSetting(QStringLiteral("converter/time_limit_ms"), kConverterTimeLimitMs).toInt(&ok);
    // Text that is not a number leaves ok false, and zero or a negative number is rejected as
    // well, so both fall back to the built-in limit.
    return ok && limit > 0 ? limit : kConverterTimeLimitMs;
}

QProcessEnvironment ConverterEnvironment(const QString& converterPath) {
    // QFileInfo would take quotes as part of the path, so they are removed first. For
    // "/opt/tool/bin/conv" the folder is /opt/tool/bin and the parent /opt/tool, and both go in
    // front of the inherited PATH, parent first.
    QString unquoted = converterPath;
    unquoted.remove(QLatin1Char('"'));
    const QString folder = QFileInfo(unquoted).absolutePath();
    const QString parent = QFileInfo(folder).absolutePath();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PATH takes the platform's own list separator, so the folders are really searched.
    const QStringList parts{QDir::toNativeSeparators(parent), QDir::toNativeSeparators(folder),
                            environment.value(QStringLiteral("PATH"))};
    environment.insert(QStringLiteral("PATH"), parts.join(QDir::listSeparator()));
    return environment;
}

ExternalProcess* startProjectConverter(const QString& inputFile, const QString& outputFile,
                                       const QStringList& extraArguments, const QString& runName,
                                       const std::shared_ptr<Logger>& logger,
                                       const QString& workingFolder) {
    const QString converter = ConverterProgramPath(logger.get());
    // A missing program is the one case that returns null, and it is logged here, so callers need
    // not report it again.
    if (converter.isEmpty()) {
        logger->fatal()->Write(ConverterMissingProblem() + QLatin1Char('\n'));
        return nullptr;
    }
    logger->info()->Write(QStringLiteral("******** %1 started *************\n").arg(runName));
    auto* process = new ExternalProcess(nullptr);
    process->setEnvironment(ConverterEnvironment(converter));
    process->setProgram(converter);
    process->setLogger(logger);
    process->setExpectedExitCode(0);
    process->setWorkingDirectory(workingFolder);
    // The extra arguments come first; the input and output files are always the last two.
    process->setArguments(extraArguments + QStringList{inputFile, outputFile});
    process->Start();
    return process;
}

int runProjectConverter(const QString& inputFile, const QString& outputFile,
                        const QStringList& extraArguments, const QString& runName,
                        const std::shared_ptr<Logger>& logger, const QString& workingFolder,
                        int timeLimitMs) {
    ExternalProcess* process = startProjectConverter(inputFile, outputFile, extraArguments, runName,
                                                     logger, workingFolder);
    if (!process) return 2;
    const int code = process->WaitForFinished(timeLimitMs);
    if (code == ExternalProcess::kWaitFailed) {
        // Ended before the failure is reported, so a late converter cannot write its output
        // (nor into a temporary folder that is gone by then).
        process->StopAndWait();
        logger->fatal()->Write(
            QStringLiteral("Converter Run Error::HARLO converter failed to run."));
        return 2;
    }
    // -1 from the converter arrives as 255 here (exit status is one byte).
    if (code == -1 || code == 255) {
        // Tested before the general non-zero case, which would otherwise return 1 for it.
        logger->error()->Write(
            QStringLiteral("******** %1: unexpected error *************\n").arg(runName));
        return 2;
    }
    // Other non-zero codes end here: an exit code of 3, for instance, is returned as 1.
    if (code != 0) {
        logger->error()->Write(QStringLiteral("******** %1: failed *************\n").arg(runName));
        return 1;
    }
    // An end without an error that wrote nothing has converted nothing; the log says so too.
    if (!outputFile.isEmpty() && !QFileInfo::exists(outputFile)) {
        // Reached only after exit code 0. An empty outputFile skips the check, so such a run
        // counts as finished.
        logger->error()->Write(
            QStringLiteral("******** %1: ended without an error but wrote no output *************\n")
                .arg(runName));
        return kConverterWroteNothing;
    }
    logger->info()->Write(
        QStringLiteral("******** %1: finished successfully *************\n").arg(runName));
    return 0;
}

}  // namespace harlo
