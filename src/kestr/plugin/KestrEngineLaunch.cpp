#include "kestr/plugin/KestrEngineLaunch.h"

#include "framework/Configuration.h"
#include "framework/InstallSettings.h"
#include "framework/ProgramTrust.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomElement>
#include <QFileInfo>

namespace kestr {
namespace {

std::function<QString()>& DefaultProgram() {
    static std::function<QString()> lookup;
    return lookup;
}

QString& SplitRunProgram() {
    static QString program;
    return program;
}

harlo::ExternalProcess* StartProcess(const QString& program, const QStringList& arguments,
                                     const QString& workingFolder,
                                     const std::shared_ptr<harlo::Logger>& logger) {
    auto* process = new harlo::ExternalProcess;
    process->setLogger(logger);
    process->setExpectedExitCode(0);
    process->setArguments(arguments);
    process->setWorkingDirectory(workingFolder);
    process->setProgram(program);
    if (program.isEmpty() || !process->Start()) {
        logger->error()->Write(QStringLiteral("Kestr appliction failed to start.\n"));
        delete process;
        return nullptr;
    }
    return process;
}

}  // namespace

void setKestrDefaultProgram(std::function<QString()> lookup) {
    DefaultProgram() = std::move(lookup);
}

void setKestrSplitRunProgram(const QString& program) {
    SplitRunProgram() = program;
}

QString resolveKestrProgram(const std::shared_ptr<harlo::Logger>& logger) {
    QString program;
    QString projectFolder;
    if (Configuration* config = Configuration::instance()) {
        const QString named = config->document()
                                  ->documentElement()
                                  .firstChildElement(QStringLiteral("environment"))
                                  .attribute(QStringLiteral("kestr"));
        program = config->SubstituteSplit(named, -1);
        if (program.isEmpty() && !named.isEmpty()) program = named;
        if (!config->projectFilePath().isEmpty())
            projectFolder = QFileInfo(config->projectFilePath()).absolutePath();
    }
    if (!program.trimmed().isEmpty()) {
        // A launcher alone, or a launcher and its runtime folder; a relative launcher is the
        // project's, never the current folder's.
        const harlo::EngineSetting setting = harlo::ParseEngineSetting(program);
        QString launcher = setting.program;
        if (!launcher.isEmpty() && QDir::isRelativePath(launcher) && !projectFolder.isEmpty())
            launcher = QDir::cleanPath(QDir(projectFolder).absoluteFilePath(launcher));
        program = launcher;
        if (!setting.runtimeFolder.isEmpty()) program += QLatin1Char(' ') + setting.runtimeFolder;
        // A project file can come from anyone: the program it names runs only when it is the
        // installation's own, where the installation trusts project engines, or once the user
        // said yes to it, and only when it is a real executable.
        const QFileInfo info(launcher);
        if (!setting.valid || !harlo::ProgramRunsWithoutAsking(launcher)) {
            logger->warning()->Write(
                QStringLiteral("KESTR program '%1' named by the project is not allowed by the "
                               "installation; using the installed engine.\n")
                    .arg(program));
            program.clear();
        } else if (!info.isFile() || !info.isExecutable()) {
            logger->error()->Write(
                QStringLiteral("KESTR program '%1' is not an executable file.\n").arg(launcher));
            return QString();
        }
    } else {
        program.clear();
    }
    if (program.isEmpty() && DefaultProgram()) program = DefaultProgram()();
    if (!program.isEmpty())
        logger->info()->Write(QStringLiteral("KESTR program: %1\n").arg(program));
    return program;
}

QString kestrEngineMissingText() {
    return QStringLiteral(
               "KESTR Engine Not Found::No KESTR engine to run: the project's "
               "Environment Settings \u203a kestr names none the installation runs, "
               "and %1. Set the engine's launch script under Environment Settings "
               "\u203a kestr, or install the engine and press \"Set Default\" there.")
        .arg(harlo::InstalledEngineFolderClause());
}

harlo::ExternalProcess* startKestrEngine(const QString& program, const QString& inputFile,
                                         const QString& workingFolder,
                                         const std::shared_ptr<harlo::Logger>& logger) {
    // The runtime folder of a two-word setting goes first.
    const harlo::EngineSetting setting = harlo::ParseEngineSetting(program);
    QStringList arguments;
    if (!setting.runtimeFolder.isEmpty()) arguments << setting.runtimeFolder;
    arguments << inputFile;
    return StartProcess(setting.valid ? setting.program : program, arguments, workingFolder,
                        logger);
}

harlo::ExternalProcess* startKestrSplitRun(const QString& projectFile, const QString& splitRange,
                                           const std::shared_ptr<harlo::Logger>& logger) {
    const QString program =
        SplitRunProgram().isEmpty() ? QCoreApplication::applicationFilePath() : SplitRunProgram();
    const QStringList arguments{QStringLiteral("--called_by_HARLO_GUI"),
                                QStringLiteral("--run_tool"),
                                QStringLiteral("kestr"),
                                QStringLiteral("--splits"),
                                splitRange,
                                QStringLiteral("--no_default_env"),
                                projectFile};
    return StartProcess(program, arguments, QFileInfo(projectFile).absolutePath(), logger);
}

}  // namespace kestr
