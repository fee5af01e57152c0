#include "kestr/plugin/KestrEngineLaunch.h"

#include "framework/Configuration.h"
#include "framework/InstallSettings.h"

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
    if (Configuration* config = Configuration::instance()) {
        const QString named = config->document()
                                  ->documentElement()
                                  .firstChildElement(QStringLiteral("environment"))
                                  .attribute(QStringLiteral("kestr"));
        program = config->SubstituteSplit(named, -1);
        if (program.isEmpty() && !named.isEmpty()) program = named;
    }
    if (!program.isEmpty()) {
        // A project file can come from anyone: the program it names runs only where the
        // installation trusts project engines, and only when it is a real executable.
        const QFileInfo info(program);
        if (!harlo::InstallSetting(QStringLiteral("engines/allow_project_engines"), false)
                 .toBool()) {
            logger->warning()->Write(
                QStringLiteral("KESTR program '%1' named by the project is not allowed by the "
                               "installation; using the installed engine.\n")
                    .arg(program));
            program.clear();
        } else if (!info.isFile() || !info.isExecutable()) {
            logger->error()->Write(
                QStringLiteral("KESTR program '%1' is not an executable file.\n").arg(program));
            return QString();
        }
    }
    if (program.isEmpty() && DefaultProgram()) program = DefaultProgram()();
    if (!program.isEmpty())
        logger->info()->Write(QStringLiteral("KESTR program: %1\n").arg(program));
    return program;
}

harlo::ExternalProcess* startKestrEngine(const QString& program, const QString& inputFile,
                                         const QString& workingFolder,
                                         const std::shared_ptr<harlo::Logger>& logger) {
    return StartProcess(program, {inputFile}, workingFolder, logger);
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
