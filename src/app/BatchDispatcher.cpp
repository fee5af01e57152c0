#include "app/BatchDispatcher.h"

#include "app/BatchLogger.h"
#include "app/BatchProcesses.h"
#include "app/CommandLine.h"
#include "app/ProjectActions.h"
#include "app/ReadFiles.h"
#include "app/RunFiles.h"
#include "app/RunMemory.h"
#include "app/VeldraBatch.h"
#include "engine_runs/SessionRemains.h"
#include "framework/EnterExitGuard.h"
#include "framework/FileHelpers.h"
#include "framework/ProjectCopySource.h"
#include "framework/RegularFileRead.h"
#include "framework/SaveFileWrite.h"
#include "mainwindow/MainWindowHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

namespace harlo {

namespace {

// Argument errors and the dispatcher's own lines go straight to the streams, unprefixed.
void ToStderr(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}
void ToStdout(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// The batch action's file that was being read when memory ran out, with its size and the
// process's address-space limit when one is set.
QString OutOfMemory(const CommandLineOptions& options) {
    const QString file = options.positionalArgument(0);
    QString text = QStringLiteral("Out of memory handling %1").arg(file);
    const QFileInfo info(file);
    if (info.isFile())
        text += QStringLiteral(" (%1 MB)").arg(double(info.size()) / (1024 * 1024), 0, 'f', 1);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        text += QStringLiteral(" under an address-space limit of %1 MB (ulimit -v)")
                    .arg(limit.rlim_cur / (1024 * 1024));
    QString output;
    if (options.isOptionSet("copy"))
        output = options.optionValue("copy");
    else if (options.isOptionSet("update"))
        output = options.positionalArgument(1);
    else if (options.isOptionSet("dump_split_table"))
        output = options.optionValue("dump_split_table");
    if (!output.isEmpty()) text += QStringLiteral("; %1 is left as it was").arg(output);
    return text + QStringLiteral(". Exiting...\n");
}

DispatchOutcome Ended(int code) {
    return {true, code, false};
}
DispatchOutcome Returned(bool accepted) {
    return {false, 0, accepted};
}

// Copy: the option's value is the destination, arg1 the source, copied byte for byte. The
// source must be a project this installation reads, a legacy engine spreadsheet, or (with a
// warning) a file enciphered under another key; the destination is replaced only by a complete
// copy, so a refusal or a failure leaves it as it was.
DispatchOutcome CopyProjectFile(const CommandLineOptions& options, const BatchRunRequest& request) {
    const QString destination = options.optionValue("copy");
    const QString source = options.positionalArgument(0);
    if (!options.hasPositional(0)) {
        ToStderr(
            QStringLiteral("--copy option requires 2 parameters: --copy <destination> "
                           "<source>.\n"));
        return Ended(-1);
    }
    if (!QFileInfo::exists(source)) {
        // A name that is there but leads nowhere (a symbolic link loop) says what it is.
        const QString problem = RegularFileProblem(source, kMaxDocumentBytes);
        ToStderr(problem == QLatin1String("it does not exist")
                     ? QStringLiteral("Failed to copy: the source project file %1 does not exist.\n")
                           .arg(source)
                     : QStringLiteral("Failed to copy: the source project file %1 cannot be "
                                      "read: %2.\n")
                           .arg(source, problem));
        return Ended(-1);
    }
    const QString readByUs = ReadOrRunFileAt(destination, request);
    if (!readByUs.isEmpty()) {
        ToStderr(ReadOrRunFileRefusal(destination, readByUs));
        return Ended(-1);
    }
    const CopySource kind = CheckCopySource(source, batchLogger());
    if (kind == CopySource::kRefused) {
        ToStderr(QStringLiteral("Failed to copy: %1 is not a HARLO project this installation "
                                "can read; %2 is left as it was.\n")
                     .arg(source, destination));
        return Ended(-1);
    }
    // A copy onto the source itself has nothing to do; the file already holds it.
    if (SameFile(source, destination)) return Ended(0);
    // Nothing is made or removed on the way for a destination that cannot take the copy.
    int stream = -1;
    QString reason = WholeFileProblem(destination, &stream);
    const bool folderMissing = stream < 0 && !QFileInfo(destination).absoluteDir().exists();
    if (folderMissing && reason.isEmpty() &&
        !QDir().mkpath(QFileInfo(ResolveCopyDestination(destination)).absolutePath()))
        reason = qt_error_string(errno);
    if (folderMissing && !reason.isEmpty()) {
        ToStderr(QStringLiteral("Failed to  create path for  %1: %2\n").arg(destination, reason));
        return Ended(-1);
    }
    if (!reason.isEmpty()) {
        const QFileInfo there(destination);
        ToStderr(QStringLiteral("Failed to copy to file %1: %2%3\n")
                     .arg(destination.isEmpty() ? QStringLiteral("''") : destination, reason,
                          there.exists() || there.isSymLink()
                              ? QStringLiteral("; it is left as it was.")
                              : QString()));
        return Ended(-1);
    }
    if (!CopyFileSafely(source, destination, &reason)) {
        // A stream the program was given (standard output) is written through as it is.
        ToStderr(QStringLiteral("Failed to copy to %1%2: %3\n")
                     .arg(stream >= 0 ? QString() : QStringLiteral("file "), destination, reason));
        return Ended(-1);
    }
    if (kind == CopySource::kOtherKey)
        batchLogger()->warning()->Write(
            QStringLiteral("%1 was copied to %2 byte for byte, unchecked: it does not decipher "
                           "under this installation's key file (it was written under another "
                           "key file, or it is not a HARLO file).\n")
                .arg(source, destination));
    return Ended(0);
}

DispatchOutcome Update(const CommandLineOptions& options, BatchRunRequest& request) {
    if (options.positionalCount() != 2) {
        ToStderr(
            QStringLiteral("--update option requires 2 parameteres: --update <harlo_project_file> "
                           "<updated_harlo_project_file>.\n"));
        return Ended(-1);
    }
    request.projectFile = options.positionalArgument(0);
    const int result = updateProject(request, options.positionalArgument(1));
    ToStderr(QStringLiteral("\n"));
    return Ended(result);
}

DispatchOutcome Dump(const CommandLineOptions& options, BatchRunRequest& request) {
    ToStdout(QStringLiteral("dump_split_table \n"));
    if (options.positionalCount() != 1) {
        ToStderr(QStringLiteral("dump_split_table  error: requires harlo file argument.\n"));
        return Ended(-1);
    }
    request.projectFile = options.positionalArgument(0);
    const int result = dumpSplitTable(request, options.optionValue("dump_split_table"));
    ToStdout(QStringLiteral("\n"));
    return Ended(result);
}

// The runs upgrade their project in place and save into it. A plain project keeps its file:
// the run works on an enciphered copy beside it (relative paths still resolve), removed after.
// When that copy cannot be made the run stops there, naming the copy and the reason, and the
// project is left as it was: false then.
bool PlainProjectWorkingCopy(BatchRunRequest& request, std::unique_ptr<QTemporaryFile>& copy) {
    if (DetectInputFileKind(request.projectFile) != kPlainProject) return true;
    const QFileInfo plain(request.projectFile);
    const QString pattern = plain.absolutePath() + QLatin1Char('/') + plain.completeBaseName() +
                            QStringLiteral("_run_XXXXXX.harloe");
    const auto refuse = [&](const QString& name, QString reason) {
        if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
        batchLogger()->fatal()->Write(
            QStringLiteral("Can't make the working copy %1 of the plain project %2: %3. The "
                           "project is left as it was. Exiting...\n")
                .arg(name, request.projectFile, reason));
        return false;
    };
    // A name too long for the folder would give an unnamed file here.
    const QString obstacle = WriteObstacle(pattern);
    if (!obstacle.isEmpty()) return refuse(pattern, obstacle);
    const EndingSignalsDeferred untilNotedAndWritten;
    auto made = std::make_unique<QTemporaryFile>(pattern);
    if (!made->open() || made->fileName().isEmpty()) return refuse(pattern, made->errorString());
    NoteRunFile(made->fileName());
    QDomDocument document;
    int mode = kReadPlain;
    if (!ReadXmlFile(request.projectFile, batchLogger(), document, mode))
        return refuse(made->fileName(), QStringLiteral("the project cannot be read"));
    QString reason;
    if (!WriteEncipheredText(document.toString(1).toUtf8(), made->fileName(), reason))
        return refuse(made->fileName(), reason);
    batchLogger()->info()->Write(
        QStringLiteral("Plain project %1 runs from its enciphered working copy %2\n")
            .arg(request.projectFile, made->fileName()));
    request.projectFile = made->fileName();
    copy = std::move(made);
    return true;
}

// The files a run of `projectFile` makes for itself beside it, with "XXXXXX" for their random
// parts: its working copy (of a plain project), the backup of its upgrade, the split-table
// copy, the engine's copy and the engine input.
QStringList RunFileNames(const QString& projectFile, bool veldra, bool splitTable) {
    const QFileInfo given(projectFile);
    const QString folder = given.absolutePath() + QLatin1Char('/');
    QString project = given.absoluteFilePath();
    QStringList names;
    if (DetectInputFileKind(projectFile) == kPlainProject) {
        project = folder + given.completeBaseName() + QStringLiteral("_run_XXXXXX.harloe");
        names << project;
    }
    // The most numbered backup names this many updates would take.
    names << project + QStringLiteral(".bak.99");
    if (!veldra) return names;
    QString copy = project;
    if (splitTable) {
        copy = folder + QStringLiteral("tmp_XXXXXX_") + QFileInfo(project).fileName();
        names << copy;
    }
    names << folder + QStringLiteral(".run_XXXXXX_") + QFileInfo(copy).fileName();
    const QFileInfo input(VeldraEngineInputName(copy));
    names << input.absolutePath() + QLatin1Char('/') + input.completeBaseName() +
                 QStringLiteral("_run_XXXXXX.") + input.suffix();
    return names;
}

// A run whose own files cannot be made stops before it changes anything, naming the first such
// file and why.
bool RunFilesCannotBeMade(const BatchRunRequest& request, bool veldra) {
    for (const QString& name :
         RunFileNames(request.projectFile, veldra, !request.splitTableFile.isEmpty())) {
        QString obstacle = WriteObstacle(name);
        if (obstacle.isEmpty()) continue;
        if (obstacle.endsWith(QLatin1Char('.'))) obstacle.chop(1);
        batchLogger()->fatal()->Write(
            QStringLiteral("Can't run on %1: the run's own file %2 cannot be made beside it: %3. "
                           "The project is left as it was. Exiting...\n")
                .arg(request.projectFile, name, obstacle));
        return true;
    }
    return false;
}

// A run ended by SIGKILL left its own files beside its project; what its mark proves its own
// goes before this run makes any.
void RemoveFilesOfKilledRuns(const QString& projectFile) {
    const QStringList removed = RemoveStaleRunFiles(QFileInfo(projectFile).absolutePath());
    if (removed.isEmpty()) return;
    batchLogger()->info()->Write(
        QStringLiteral("Removed the files a killed run left beside the project: %1\n")
            .arg(removed.join(QStringLiteral(", "))));
}

// A run that would outgrow the memory there is says so before it reads anything.
bool RunDoesNotFit(const QString& projectFile) {
    const QString problem = RunMemoryProblem(projectFile);
    if (problem.isEmpty()) return false;
    batchLogger()->fatal()->Write(problem);
    return true;
}

// The line after "requires harlo file argument": what was given in its place.
QString ProjectArgumentsGiven(const CommandLineOptions& options) {
    const int count = options.positionalCount();
    if (count == 0) return QStringLiteral("No project file was given.\n");
    QStringList given;
    for (int i = 0; i < count; ++i) given << options.positionalArgument(i);
    return QStringLiteral("One project file is run at a time; %1 arguments were given: %2.\n")
        .arg(count)
        .arg(given.join(QStringLiteral(", ")));
}

// Only a "digits:digits" somewhere in the value; the runs parse the full form.
bool LooksLikeRange(const QString& value) {
    static const QRegularExpression range(QStringLiteral("\\d+:\\d+"));
    return range.match(value).hasMatch();
}

DispatchOutcome RunTool(const CommandLineOptions& options, BatchRunRequest& request) {
    const QString tool = options.optionValue("run_tool");
    ToStdout(QStringLiteral("run_tool %1\n").arg(tool));
    const QString formatError =
        QStringLiteral("run_tool tool_name='%1' error: <%2> argument is wrongly formated.\n");
    if (options.isOptionSet("cols")) {
        request.columnRange = options.optionValue("cols");
        if (!LooksLikeRange(request.columnRange)) {
            ToStderr(formatError.arg(tool, QStringLiteral("cols")));
            return Ended(-1);
        }
    }
    if (options.isOptionSet("splits")) {
        request.splitRange = options.optionValue("splits");
        if (!LooksLikeRange(request.splitRange)) {
            ToStderr(formatError.arg(tool, QStringLiteral("splits")));
            return Ended(-1);
        }
    }
    if (options.isOptionSet("use_tr0")) {
        request.riseStepResponseFile = options.optionValue("use_tr0");
        request.fallStepResponseFile = options.optionValue("use_tr0");
    }
    if (options.isOptionSet("use_tr0_r"))
        request.riseStepResponseFile = options.optionValue("use_tr0_r");
    if (options.isOptionSet("use_tr0_f"))
        request.fallStepResponseFile = options.optionValue("use_tr0_f");
    if (options.isOptionSet("kestr_result_files_suffix"))
        request.resultFilesSuffix = options.optionValue("kestr_result_files_suffix");
    if (options.isOptionSet("no_default_env")) request.useDefaultEngines = false;
    if (options.isOptionSet("kestr_cfg")) request.kestrCfgFile = options.optionValue("kestr_cfg");

    const QString needsProject =
        QStringLiteral("run_tool tool_name='%1' error: requires harlo file argument.\n").arg(tool);
    // What the engine orphans comes to this process, not to init, so that it can be ended after
    // the engine (see ExternalProcess).
    BecomeChildSubreaper();
    // What the run made for itself beside the project goes on every way out, exceptions too.
    const EnterExitGuard removeRunFiles([] {}, [] { RemoveRunFiles(); });
    // Lives until the run has ended; see PlainProjectWorkingCopy.
    std::unique_ptr<QTemporaryFile> workingCopy;
    if (tool == QLatin1String("veldra")) {
        if (request.columnRange.isEmpty() || request.splitRange.isEmpty()) {
            ToStderr(QStringLiteral("run_tool tool_name='%1' error: requires --cols <start:end> "
                                    "and --splits <start:end> arguments.\n")
                         .arg(tool));
            return Ended(-1);
        }
        if (options.positionalCount() != 1) {
            ToStderr(needsProject + ProjectArgumentsGiven(options));
            return Ended(-1);
        }
        request.projectFile = options.positionalArgument(0);
        if (RunDoesNotFit(request.projectFile) || RunFilesCannotBeMade(request, true))
            return Ended(-1);
        SetRunProject(request.projectFile);
        RemoveFilesOfKilledRuns(request.projectFile);
        if (!PlainProjectWorkingCopy(request, workingCopy)) return Ended(-1);
        const int result = runVeldraBatch(request);
        ToStdout(QStringLiteral("\n"));
        return Ended(result);
    }
    if (tool == QLatin1String("kestr")) {
        if (options.positionalCount() != 1) {
            ToStderr(needsProject + ProjectArgumentsGiven(options));
            return Ended(-1);
        }
        request.projectFile = options.positionalArgument(0);
        if (RunDoesNotFit(request.projectFile) || RunFilesCannotBeMade(request, false))
            return Ended(-1);
        SetRunProject(request.projectFile);
        RemoveFilesOfKilledRuns(request.projectFile);
        if (!PlainProjectWorkingCopy(request, workingCopy)) return Ended(-1);
        const int result = runKestrBatch(request);
        ToStdout(QStringLiteral("\n"));
        return Ended(result);
    }
    ToStderr(QStringLiteral("run_tool tool_name='%1' error: unsupported tool_name.\n").arg(tool));
    return Ended(-1);
}

DispatchOutcome WindowActions(const CommandLineOptions& options, MainWindowHooks& window) {
    const QString arg1 = options.positionalArgument(0);
    if (options.isOptionSet("save_as")) {
        if (!options.hasPositional(0)) return Returned(false);
        // The window goes on with the copy; without one there is nothing to open it on.
        const QString copy = window.copyProjectWithExtension(options.optionValue("save_as"), arg1);
        if (!copy.isEmpty() && options.isOptionSet("channel_builder"))
            window.openChannelBuilderFromCommandLine();
    } else if (options.isOptionSet("channel_builder")) {
        if (options.hasPositional(0)) {
            window.openProjectFile(QFileInfo(arg1).absoluteFilePath());
            if (options.hasPositional(1))
                window.runChannelBuilderFromCommandLine(options.positionalArgument(1));
            else
                window.openChannelBuilderFromCommandLine();
        } else {
            window.openChannelBuilderFromCommandLine();
        }
    } else if (options.isOptionSet("column")) {
        if (options.hasPositional(0) && options.hasPositional(1)) {
            window.openProjectFile(QFileInfo(options.positionalArgument(1)).absoluteFilePath());
            window.runSimulationFromCommandLine(options.optionValue("column"), arg1);
        }
    } else if (options.hasPositional(0)) {
        window.openProjectFile(QFileInfo(arg1).absoluteFilePath());
    }
    return Returned(true);
}

}  // namespace

DispatchOutcome dispatchCommandLine(const CommandLineOptions& options, MainWindowHooks* window) {
    // A line that cannot mean one request gets none, before anything is read or written: a
    // part of it would be dropped unseen.
    const QString refusal = options.Refusal();
    if (!refusal.isEmpty()) {
        ToStderr(refusal);
        return Ended(-1);
    }
    BatchRunRequest request;
    if (options.isOptionSet("split_table"))
        request.splitTableFile = options.optionValue("split_table");
    // A project that cannot be loaded ends its action by an exception after its FATAL line has
    // been written; the batch run ends there with -1, as every other batch failure does.
    try {
        if (options.isOptionSet("copy")) {
            return CopyProjectFile(options, request);
        } else {
            if (options.isOptionSet("update")) return Update(options, request);
            if (options.isOptionSet("dump_split_table")) return Dump(options, request);
            if (options.isOptionSet("run_tool")) return RunTool(options, request);
        }
    } catch (const std::bad_alloc&) {
        // Reading a large project can need more than the process may take (an address-space
        // limit); say so instead of ending silently.
        std::fflush(stdout);
        batchLogger()->fatal()->Write(OutOfMemory(options));
        return Ended(-1);
    } catch (const std::exception&) {
        std::fflush(stdout);
        return Ended(-1);
    }
    if (!options.isOptionSet("copy") && window) return WindowActions(options, *window);
    return Returned(false);
}

DispatchOutcome dispatchCommandLine(MainWindowHooks* window) {
    return dispatchCommandLine(commandLine(), window);
}

}  // namespace harlo
