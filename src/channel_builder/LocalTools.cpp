/*
 * Finds the external programs of the channel builder: two come from installation settings with the
 * caller's fallback, and the engine comes from an entry of the project. DovelLaunch parses that
 * entry, makes the program absolute and canonical and puts the runtime folder first among the
 * arguments; the other engine lookups read its result. The remaining functions word refusals, and
 * nothing here starts a program or decides whether it may run.
 */
#include "channel_builder/LocalTools.h"

#include "framework/InstallSettings.h"
#include "framework/PathHelpers.h"
#include "framework/ProgramTrust.h"

#include <QDir>

namespace cb_data {

QString TlineToolPath(const QString& fallback) {
    return harlo::InstallSetting(QStringLiteral("channel_builder/tline_tool"), fallback).toString();
}

QString TlineRunnerPath(const QString& fallback) {
    return harlo::InstallSetting(QStringLiteral("channel_builder/tline_runner"), fallback)
        .toString();
}

DovelCommand DovelLaunch(const QString& entry, const QString& projectFolder) {
    DovelCommand command;
    const harlo::EngineSetting setting = harlo::ParseEngineSetting(entry, projectFolder);
    // An entry that does not parse returns the default command, whose empty program tells the
    // caller.
    if (!setting.valid) return command;
    command.program = setting.program;
    // A relative program without a project folder becomes empty. With the folder "/work/p",
    // "../bin/run" becomes "/work/bin/run".
    if (QDir::isRelativePath(command.program))
        command.program =
            projectFolder.isEmpty()
                ? QString()
                : QDir::cleanPath(QDir(projectFolder).absoluteFilePath(command.program));
    // Canonical, so the file a trust check sees is the file that runs.
    const harlo::EngineSetting canonical =
        harlo::CanonicalEngine({command.program, setting.runtimeFolder, true});
    command.program = canonical.program;
    // Added just when there is one, so the first argument is the runtime folder or does not exist;
    // DovelRuntimeFolder depends on this.
    if (!canonical.runtimeFolder.isEmpty()) command.leadingArguments << canonical.runtimeFolder;
    return command;
}

QString DovelProgram(const QString& entry, const QString& projectFolder) {
    return DovelLaunch(entry, projectFolder).program;
}

QString DovelRuntimeFolder(const DovelCommand& command) {
    // For an empty list value(0) gives an empty string, where at(0) would be out of range.
    return command.leadingArguments.value(0);
}

QString DovelRuntimeNotAllowedText(const QString& program, const QString& folder) {
    return QStringLiteral(
               "The DOVEL engine '%1' was not run: the runtime folder '%2' that the project "
               "hands it is not the installation's (engines/host_runtime_dir). Use the installed "
               "engine (Environment Settings, row \"KAVRO\", \"Set Default\"), or let the "
               "installation run project engines (engines/allow_project_engines).")
        .arg(program, folder);
}

QString DovelNotAllowedTitle() {
    return QStringLiteral("DOVEL Engine Not Allowed");
}

QString DovelNotAllowedText(const QString& program) {
    return QStringLiteral(
               "The DOVEL engine '%1' named by the project is not the installation's and was not "
               "run. Use the installed engine (Environment Settings, row \"KAVRO\", \"Set "
               "Default\"), or let the installation run project engines "
               "(engines/allow_project_engines).")
        .arg(program);
}

}  // namespace cb_data
