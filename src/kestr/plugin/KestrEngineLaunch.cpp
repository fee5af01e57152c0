/*
 * Picks the KESTR engine to run, words the message shown when there is none, and starts either
 * that engine or this program itself as an external process. A program travels as one string, a
 * launcher with an optional runtime folder after it: resolveKestrProgram checks and builds it, and
 * startKestrEngine splits it again into program and first argument. The refusal text of
 * resolveKestrProgram is meant to be handed on to kestrEngineMissingText, which searches it to
 * choose its advice. The default lookup and the split-run program are process-wide settings, so
 * the lookup has to be set before the first resolve that relies on the installed engine.
 */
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

// A static inside the function is built on first use, so a setter called early never meets an
// unconstructed object. It holds no function until setKestrDefaultProgram is called.
std::function<QString()>& DefaultProgram() {
    static std::function<QString()> lookup;
    return lookup;
}

// Empty stands for the running executable; startKestrSplitRun makes that choice at each start.
QString& SplitRunProgram() {
    static QString program;
    return program;
}

// Both start functions end here. The caller gets either a started process or null: after a failure
// the object is deleted here, so no pointer to a process that never ran gets out.
harlo::ExternalProcess* StartProcess(const QString& program, const QStringList& arguments,
                                     const QString& workingFolder,
                                     const std::shared_ptr<harlo::Logger>& logger) {
    auto* process = new harlo::ExternalProcess;
    process->setLogger(logger);
    process->setExpectedExitCode(0);
    process->setArguments(arguments);
    process->setWorkingDirectory(workingFolder);
    process->setProgram(program);
    // The empty test comes first, so Start is not tried without a program; both failures give the
    // same message.
    if (program.isEmpty() || !process->Start()) {
        logger->error()->Write(QStringLiteral("Kestr appliction failed to start.\n"));
        delete process;
        return nullptr;
    }
    return process;
}

}  // namespace

// Replaces the earlier lookup. Passing an empty function makes kestrInstalledProgram return an
// empty string again.
void setKestrDefaultProgram(std::function<QString()> lookup) {
    DefaultProgram() = std::move(lookup);
}

// Passing an empty string brings back the running executable.
void setKestrSplitRunProgram(const QString& program) {
    SplitRunProgram() = program;
}

// Works in three steps: read the project's setting, check what it names, and fall back to the
// installed engine only if the project names nothing. The logger must not be null. The refusal is
// cleared at the start, so text in it after the call belongs to this call.
QString resolveKestrProgram(const std::shared_ptr<harlo::Logger>& logger, QString* refusal) {
    if (refusal) refusal->clear();
    QString program;
    QString projectFolder;
    if (Configuration* config = Configuration::instance()) {
        const QString named = config->document()
                                  ->documentElement()
                                  .firstChildElement(QStringLiteral("environment"))
                                  .attribute(QStringLiteral("kestr"));
        program = config->SubstituteSplit(named, -1);
        // If substitution leaves nothing of a setting that was written, the raw text is kept.
        // Otherwise the setting would look unset below and the installed engine would silently
        // take its place.
        if (program.isEmpty() && !named.isEmpty()) program = named;
        if (!config->projectFilePath().isEmpty())
            projectFolder = QFileInfo(config->projectFilePath()).absolutePath();
    }
    if (!program.trimmed().isEmpty()) {
        // A launcher alone, or a launcher and its runtime folder; a relative launcher is the
        // project's, never the current folder's.
        const QString written = program.trimmed();
        const harlo::EngineSetting setting = harlo::ParseEngineSetting(program, projectFolder);
        // With setting.program "tools/../run.sh" and the project folder "/work/p" this gives
        // "/work/p/run.sh". Without a project folder a relative launcher stays as it is.
        QString launcher = setting.program;
        if (!launcher.isEmpty() && QDir::isRelativePath(launcher) && !projectFolder.isEmpty())
            launcher = QDir::cleanPath(QDir(projectFolder).absoluteFilePath(launcher));
        program = launcher;
        if (!setting.runtimeFolder.isEmpty()) program += QLatin1Char(' ') + setting.runtimeFolder;
        // A project file can come from anyone: the program it names, and the runtime folder it
        // hands that program, run only when the installation's own, where the installation
        // trusts project engines, or once the user said yes, and only a real executable.
        const QFileInfo info(launcher);
        // Stays empty as long as nothing speaks against the program; any text in it means refusal.
        QString why;
        // exists() follows links and is false for a link whose target is gone. The isSymLink test
        // keeps such a link out of the missing-file case, so it still goes through the trust
        // checks.
        if (setting.valid && !launcher.isEmpty() && !info.exists() && !info.isSymLink()) {
            // Not there at all: no question of trust, and the installed engine may stand in.
            QString text = QStringLiteral(
                               "Environment Settings \u203a kestr names '%1', a file that is "
                               "missing: there is no %2")
                               .arg(written, launcher);
            // Tests setting.program, not launcher, because launcher has already been made absolute
            // here and would never look relative.
            if (QDir::isRelativePath(setting.program) && !projectFolder.isEmpty())
                text += QStringLiteral(" (a relative launch script is looked for in the "
                                       "project's folder %1)")
                            .arg(projectFolder);
            logger->warning()->Write(text + QStringLiteral(".\n"));
            if (refusal) *refusal = text;
            return QString();
        }
        // The first check that fails gives the reason. The text "(engines/allow_project_engines)"
        // in two of these reasons is also what kestrEngineMissingText searches for, so a change of
        // that wording must be made in both places.
        if (!setting.valid)
            why = QStringLiteral(
                "it is not a launch script, or a launch script and a runtime "
                "folder");
        else if (harlo::IsThisProgram(launcher))
            why = harlo::ThisProgramIsNoEngineText(launcher);
        else if (!harlo::ProgramRunsWithoutAsking(launcher))
            why = QStringLiteral(
                "it is not the installation's engine, and the installation does "
                "not run engines a project names (engines/allow_project_engines)");
        else if (!harlo::RuntimeFolderRunsWithoutAsking(setting.runtimeFolder))
            why = QStringLiteral(
                      "its runtime folder %1 is not the installation's "
                      "(engines/host_runtime_dir), and the installation does not run "
                      "engines a project names (engines/allow_project_engines)")
                      .arg(setting.runtimeFolder);
        if (!why.isEmpty()) {
            // The installed engine does not stand in for it here: whether it may is the
            // caller's question to ask.
            const QString text =
                QStringLiteral("Environment Settings \u203a kestr names '%1', which is refused: %2")
                    .arg(program, why);
            logger->warning()->Write(text + QStringLiteral(".\n"));
            if (refusal) *refusal = text;
            return QString();
        } else if (!info.isFile() || !info.isExecutable()) {
            // isFile is tested besides isExecutable because a folder can carry the execute
            // permission too. Both follow links, so a link to an executable passes and a dangling
            // one that got through the trust checks ends here.
            logger->error()->Write(
                QStringLiteral("KESTR program '%1' is not an executable file.\n").arg(launcher));
            return QString();
        } else {
            // What was checked is what runs: no link is followed again at the start.
            const harlo::EngineSetting started =
                harlo::CanonicalEngine({launcher, setting.runtimeFolder, true});
            // Put back into the "launcher folder" form that startKestrEngine takes apart.
            program = started.program;
            if (!started.runtimeFolder.isEmpty())
                program += QLatin1Char(' ') + started.runtimeFolder;
        }
    } else {
        // A setting of blanks only counts as unset; clearing it lets the isEmpty test below choose
        // the installed engine.
        program.clear();
    }
    if (program.isEmpty()) program = kestrInstalledProgram();
    if (!program.isEmpty())
        logger->info()->Write(QStringLiteral("KESTR program: %1\n").arg(program));
    return program;
}

// Asks the lookup anew at each call and keeps no result here. The test before the call is needed
// because calling an empty std::function throws.
QString kestrInstalledProgram() {
    return DefaultProgram() ? DefaultProgram()() : QString();
}

// Chooses among three wordings: a refusal that the installation setting could lift, any other
// refusal, and no refusal at all. A refusal saying "a file that is missing" gets the advice to set
// the launch script, while one on trust grounds also gets the hint about the setting, provided
// project programs are not allowed yet.
QString kestrEngineMissingText(const QString& refusal) {
    // Letting the installation run project engines helps only a refusal on those grounds, and
    // only while it does not: a missing file stays missing.
    const bool trustRefused = refusal.contains(QLatin1String("(engines/allow_project_engines)")) &&
                              !harlo::ProjectProgramsAllowed();
    // Both values go into one arg call, which fills the places in a single pass. With chained
    // calls, a "%2" inside a path in the refusal would be taken for a place to fill.
    if (!refusal.isEmpty() && !trustRefused)
        return harlo::WithInstallSettingsProblem(
            QStringLiteral("KESTR Engine Not Found::No KESTR engine to run: %1; and %2. Set the "
                           "engine's launch script under Environment Settings \u203a kestr, or "
                           "install the engine and press \"Set Default\" there.")
                .arg(refusal, harlo::InstalledEngineFolderClause()));
    if (!refusal.isEmpty())
        return harlo::WithInstallSettingsProblem(
            QStringLiteral(
                "KESTR Engine Not Found::No KESTR engine to run: %1; and %2. Install the "
                "engine and press \"Set Default\" under Environment Settings \u203a kestr, "
                "or let the installation run the engines projects name (installation "
                "setting engines/allow_project_engines).")
                .arg(refusal, harlo::InstalledEngineFolderClause()));
    return harlo::WithInstallSettingsProblem(
        QStringLiteral("KESTR Engine Not Found::No KESTR engine to run: the project's "
                       "Environment Settings \u203a kestr names none the installation runs, "
                       "and %1. Set the engine's launch script under Environment Settings "
                       "\u203a kestr, or install the engine and press \"Set Default\" there.")
            .arg(harlo::InstalledEngineFolderClause()));
}

// For the program "/opt/k/run.sh /opt/rt" and the input "/w/a.in" this starts "/opt/k/run.sh" with
// the arguments "/opt/rt" and "/w/a.in".
harlo::ExternalProcess* startKestrEngine(const QString& program, const QString& inputFile,
                                         const QString& workingFolder,
                                         const std::shared_ptr<harlo::Logger>& logger) {
    // The runtime folder of a two-word setting goes first.
    const harlo::EngineSetting setting = harlo::ParseEngineSetting(program);
    QStringList arguments;
    if (!setting.runtimeFolder.isEmpty()) arguments << setting.runtimeFolder;
    arguments << inputFile;
    // A string that does not parse as a setting is tried whole as the program; an empty one ends
    // in the failure message of StartProcess.
    return StartProcess(setting.valid ? setting.program : program, arguments, workingFolder,
                        logger);
}

// The range goes through unchanged as the value after --splits, and the project file comes last.
// As with the engine, a failed start is logged and gives null.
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
