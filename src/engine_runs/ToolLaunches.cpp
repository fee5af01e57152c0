/*
 * Prepares runs of external tools for an open project. startDovelProcess creates, configures and
 * starts a process in one go, while PrepareORLA only configures a process the caller made and
 * leaves the start to the caller. prepareOrlaOutputFile works out where a model's table belongs
 * and makes its folder. They report failure differently: a null pointer, an exception and an empty
 * text, with the reason written to the log, except for a null process argument.
 */
#include "engine_runs/ToolLaunches.h"

#include "engine_runs/PrivateCacheFolder.h"
#include "framework/FileHelpers.h"
#include "framework/PathHelpers.h"
#include "framework/ProgramTrust.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <new>
#include <stdexcept>

namespace harlo {

namespace {

const char kSynthesisFailed[] = "TAB file synthesis failed.";

QString ApplicationFolder() {
    return QDir::fromNativeSeparators(QCoreApplication::applicationDirPath());
}

// A name from a definition file becomes a file name only as one plain path component, so it
// can neither leave the output folder nor name a file that the launch would then delete.
bool IsPlainFileName(const QString& name) {
    // "strip_50" passes and "../x" is refused for its slash; "." and ".." hold no separator and
    // need tests of their own. A null character would end the name early in system calls.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

// The reason goes to the log only; the exception carries the fixed text. As it does not return,
// callers can use it as a guard and rely on the tested condition afterwards.
[[noreturn]] void RefuseSynthesis(const std::shared_ptr<Logger>& logger, const QString& why) {
    logger->error()->Write(QStringLiteral("PrepareORLA::%1\n").arg(why));
    throw std::logic_error(kSynthesisFailed);
}

}  // namespace

ExternalProcess* startDovelProcess(const QString& inputFile, const QString& outputFile,
                                   const QStringList& argumentsBefore,
                                   const QStringList& argumentsAfter, const QString& runName,
                                   const std::shared_ptr<Logger>& logger,
                                   const QString& workingFolder, const ToolLaunchProject& project) {
    // A project without this attribute gives an empty program name, which is passed on to the
    // process as it is.
    const QString program = project.EnvironmentElement().attribute(QStringLiteral("dovel"));
    const QString folder = workingFolder.isEmpty() ? project.WorkDirectory() : workingFolder;
    logger->info()->Write(QStringLiteral("******** %1 started *************\n").arg(runName));
    // The nothrow form returns null when memory is short, which makes the test below meaningful;
    // plain new would throw instead.
    auto* process = new (std::nothrow) ExternalProcess(nullptr);
    if (!process) {
        logger->fatal()->Write(
            QStringLiteral("Memory Problem::Failled to allocate a memory for the new object."));
        return nullptr;
    }
    process->setProgram(program);
    process->setLogger(logger);
    process->setExpectedExitCode(0);
    process->setWorkingDirectory(folder);
    // The two files always stand together between the caller's lists: "-a" before and "-b" after
    // give "-a input output -b".
    process->setArguments(argumentsBefore + QStringList{inputFile, outputFile} + argumentsAfter);
    // A failed start that did make a child does not come here: the object is returned, as its end
    // can still be awaited.
    if (!process->Start() && !process->child()) {
        // Refused before any child was made: it would never end, so never free itself.
        delete process;
        return nullptr;
    }
    return process;
}

void PrepareORLA(ExternalProcess* process, const QString& definitionFile,
                 const QString& outputTableFile, const std::shared_ptr<Logger>& logger,
                 const QString& toolPathOverride, const ToolLaunchProject& project) {
    // A null process is a caller's mistake and has its own exception type; the refusals further
    // down throw std::logic_error with the fixed text.
    if (!process) throw std::invalid_argument("PrepareORLA::Null pointer process argument passed.");
    if (outputTableFile.isEmpty()) RefuseSynthesis(logger, QStringLiteral("No output table file."));

    // A copy of this program's environment: the tool inherits all of it, and the variable added
    // below does not change the environment of this program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList arguments;
    QString program;
    if (!IsRunningOnLinux()) {
        program = ApplicationFolder() + QStringLiteral("/TOVAN.exe");
    } else {
        QString problem;
        const QString cache = PrivateCacheFolder(QStringLiteral("zvrt"), &problem);
        if (cache.isEmpty())
            RefuseSynthesis(logger,
                            QStringLiteral("No private runtime cache folder: %1").arg(problem));
        environment.insert(QStringLiteral("ZVRT_CACHE_ROOT"), cache);
        program = ApplicationFolder() + QStringLiteral("/run_brisvel.sh");
        // A missing "linux_tolvar" element gives a null element, whose attribute is empty, so no
        // separate test is needed.
        const QString dovel = project.EnvironmentElement()
                                  .firstChildElement(QStringLiteral("linux_tolvar"))
                                  .attribute(QStringLiteral("dovel"));
        // Read as every engine setting is; the runtime folder the project hands the
        // installation's tool follows the engines' rule.
        const QString folder = ParseEngineSetting(dovel).runtimeFolder;
        // Must stay ahead of the use of the folder below: the project file names it, and the
        // installation's rule decides whether it may be used.
        if (!RuntimeFolderRunsWithoutAsking(folder))
            RefuseSynthesis(logger, QStringLiteral("The runtime folder '%1' of the project's "
                                                   "farm DOVEL setting is not the installation's "
                                                   "(engines/host_runtime_dir), and the "
                                                   "installation does not allow project engines "
                                                   "(engines/allow_project_engines).")
                                        .arg(folder));
        // An empty folder is left out altogether, so the definition file is then the only
        // argument; otherwise the folder comes first and the definition second.
        if (!folder.isEmpty())
            arguments << CanonicalEngine({QString(), folder, true}).runtimeFolder;
    }
    // An override that names no existing file is ignored without a message. It replaces the
    // program only: the cache and runtime folder checks have been passed by then, and the
    // arguments stay the same.
    if (!toolPathOverride.isEmpty() && QFileInfo(toolPathOverride).isFile())
        program = toolPathOverride;
    program = ProgramToStart(program);
    arguments << definitionFile;

    if (QFile::exists(outputTableFile) && !QFile::remove(outputTableFile)) {
        logger->info()->Write(QStringLiteral("Trying to remove file %1\n").arg(outputTableFile));
        QThread::msleep(1000);
        // Handlers of this program can run inside this call. Afterwards only existence counts, so
        // a table that has gone in the meantime is no error.
        QCoreApplication::processEvents();
        // A table left from an earlier run would be taken for this run's result.
        if (QFileInfo::exists(outputTableFile))
            RefuseSynthesis(logger, QStringLiteral("Can not remove the old table %1")
                                        .arg(QDir::toNativeSeparators(outputTableFile)));
    }
    // Any standard exception from the setup leaves with the same type and text as a refusal, so
    // callers need to handle just one kind.
    try {
        process->setEnvironment(environment);
        process->setProgram(program);
        process->setLogger(logger);
        process->setExpectedExitCode(0);
        process->setWorkingDirectory(ApplicationFolder());
        process->setArguments(arguments);
        logger->info()->Write(
            QStringLiteral("The output file will be created at: %1").arg(outputTableFile));
    } catch (const std::exception&) {
        throw std::logic_error(kSynthesisFailed);
    }
}

QString prepareOrlaOutputFile(const QString& definitionFile, const QString& fallbackModelName,
                              bool /*recordOutputFolder*/, const std::shared_ptr<Logger>& logger,
                              const ToolLaunchProject& project) {
    // The record request has no lasting effect: the definition is read into a document of
    // our own and nothing is written back.
    const QString resolved = project.ResolveWorkDirPath(definitionFile, 1);
    // The fallback serves only when the definition is missing or cannot be read. Once read, the
    // definition decides alone: without a modelname the name becomes empty and is refused below.
    QString modelName = fallbackModelName;
    QDomDocument definition;
    int mode = kReadPlain;
    if (QFileInfo(resolved).isFile() && ReadXmlFile(resolved, logger, definition, mode)) {
        modelName = definition.documentElement()
                        .firstChildElement(QStringLiteral("Definition"))
                        .attribute(QStringLiteral("modelname"));
    }
    if (!IsPlainFileName(modelName)) {
        logger->error()->Write(
            QStringLiteral("The model name '%1' of %2 is not a plain file name; the "
                           "transmission-line model is not made.\n")
                .arg(modelName, QDir::toNativeSeparators(resolved)));
        return {};
    }
    // "/proj/line.xml" with the model "strip" gives "/proj/ORLA_Output/strip.tab". Both values go
    // into one arg call, so a "%2" within the folder name is not taken for a placeholder.
    const QString output =
        QStringLiteral("%1/ORLA_Output/%2.tab").arg(QFileInfo(resolved).absolutePath(), modelName);
    // A folder that cannot be made is only logged and the path is returned all the same, so a
    // non-empty answer does not prove that the folder exists.
    const QString folder = QFileInfo(project.ResolveWorkDirPath(output, 1)).absolutePath();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        logger->error()->Write(QStringLiteral("Failed to create %1\n").arg(folder));
    return output;
}

}  // namespace harlo
