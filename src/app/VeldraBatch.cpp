#include "app/VeldraBatch.h"

#include "app/BatchLogger.h"
#include "app/BatchProcesses.h"
#include "app/CachedEngineLookup.h"
#include "engine_runs/BlockingRuns.h"
#include "engine_runs/ExternalProcessMultiRun.h"
#include "framework/NumericHelpers.h"
#include "framework/UsageReporter.h"

#include <QFileInfo>

#include <cstdio>

namespace harlo {

namespace {

// The progress trail of a blocking run; never asks to abort.
bool PrintProgressDot() {
    std::fputs(".", stdout);
    std::fflush(stdout);
    return false;
}

}  // namespace

bool parseRangeOption(const QString& optionName, const QString& value, int& start, int& end) {
    int first = 0;
    int last = 0;
    // The shared parser accepts a reversed range by swapping it; here it is an error.
    const bool ok = ParseSplitRange(value, first, last) &&
                    value.section(':', 0, 0).trimmed().toInt() == first && first <= last;
    if (!ok) {
        batchLogger()->error()->Write(
            QStringLiteral("Incorrect parameter '%1' format:'%2'. Should be 'start:end' 2 non "
                           "zero positive numbers.\n")
                .arg(optionName, value));
        return false;
    }
    start = first;
    end = last;
    return true;
}

QString VeldraEngineInputName(const QString& projectFile) {
    const QFileInfo project(projectFile);
    QString base = project.baseName();
    base.replace(QStringLiteral("harlo"), QStringLiteral("veldra"));
    base.remove(QStringLiteral("__"));
    const bool encrypted = project.suffix() == QLatin1String("harloe");
    const QString suffix = encrypted ? QStringLiteral(".xmle") : QStringLiteral(".xml");
    QString name = QStringLiteral("%1/veldraxml_%2%3").arg(project.absolutePath(), base, suffix);
    if (name == project.absoluteFilePath())
        name.replace(suffix, QStringLiteral("_veldraxml_") + suffix);
    return name;
}

int convertAndRunVeldra(const BatchRunRequest& request) {
    const std::shared_ptr<Logger> log = batchLogger();
    if (!QFileInfo::exists(request.projectFile)) {
        log->fatal()->Write(QStringLiteral("Can't access harlo project file: '%1'. Exiting...\n")
                                .arg(request.projectFile));
        return -1;
    }
    QObject owner;
    auto* process = new ExternalProcessMultiRun(&owner);
    process->setLogger(log);
    registerBatchProcess(process);

    const QString converter = ConverterProgramPath(log.get());
    if (!QFileInfo::exists(converter)) {
        log->fatal()->Write(QStringLiteral("Can't find HARLO_converter executable. Exiting...\n"));
        return -1;
    }
    log->info()->Write(QStringLiteral("Converting harlo file to veldra xml.\n"));
    const QString engineInput = VeldraEngineInputName(request.projectFile);
    const QString engine =
        veldraEnginePath(request.useDefaultEngines ? QString() : request.projectFile, log);
    if (!QFileInfo::exists(engine)) {
        log->fatal()->Write(QStringLiteral("Can't find Veldra executable. Exiting...\n"));
        return -1;
    }

    process->setProgram(converter);
    process->setArguments({QStringLiteral("-b"), request.projectFile, engineInput});
    const int converted = RunProcessAndWait(process, 1000, &PrintProgressDot);
    if (converted == ExternalProcess::kWaitFailed) {
        log->fatal()->Write(QStringLiteral("HARLO converter failed to run. Exiting...\n"));
        return ExternalProcess::kWaitFailed;
    }
    if (converted != 0) {
        log->fatal()->Write(
            QStringLiteral("Converting harlo file to veldra xml failed. Exiting...\n"));
        return converted;
    }

    process->setProgram(engine);
    process->setArguments({engineInput, request.columnRange, request.splitRange});
    return RunProcessAndWait(process, 1000, &PrintProgressDot);
}

}  // namespace harlo
