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
    const harlo::EngineSetting setting = harlo::ParseEngineSetting(entry);
    if (!setting.valid) return command;
    command.program = setting.program;
    if (QDir::isRelativePath(command.program))
        command.program =
            projectFolder.isEmpty()
                ? QString()
                : QDir::cleanPath(QDir(projectFolder).absoluteFilePath(command.program));
    if (!setting.runtimeFolder.isEmpty()) command.leadingArguments << setting.runtimeFolder;
    return command;
}

QString DovelProgram(const QString& entry, const QString& projectFolder) {
    return DovelLaunch(entry, projectFolder).program;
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
