#pragma once

#include <QString>
#include <QStringList>

namespace cb_data {

// The transmission-line tool and its runner: the installation settings
// "channel_builder/tline_tool" and "channel_builder/tline_runner", else the fallback.
QString TlineToolPath(const QString& fallback);
QString TlineRunnerPath(const QString& fallback);

// The DOVEL engine of a `dovel` entry: a launcher alone, or a launcher and the numerical host's
// runtime folder, which goes first on every command line of the engine. A relative launcher is
// taken from the project folder, never the current one; both come back canonical when they
// exist. Empty program for an entry of any other shape.
struct DovelCommand {
    QString program;
    QStringList leadingArguments;
};
DovelCommand DovelLaunch(const QString& entry, const QString& projectFolder);

// The runtime folder of a DovelLaunch (its first leading argument); empty when none.
QString DovelRuntimeFolder(const DovelCommand& command);

// The program alone of a `dovel` entry (DovelLaunch's).
QString DovelProgram(const QString& entry, const QString& projectFolder);

// The title and text of the refusal of a DOVEL engine the project names from elsewhere
// (ProgramTrust.h): what was not run and where the user sets the engine.
QString DovelNotAllowedTitle();
QString DovelNotAllowedText(const QString& program);
// The refusal of a runtime folder the project hands the DOVEL engine (ProgramTrust.h).
QString DovelRuntimeNotAllowedText(const QString& program, const QString& folder);

}  // namespace cb_data
