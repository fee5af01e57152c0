#pragma once

#include <QString>

namespace harlo {

// Outside programs named by a project file. A project can come from anyone, so a program it
// names runs only when it is the installation's own, when the installation trusts project
// programs ("engines/allow_project_engines"), or after the user confirmed it in this process.

// The installation's own program: a file in a folder the installation names for its engines
// ("engines/veldra_scripts_dir", "engines/dovel_scripts_dir"), the tool an installation setting
// names ("channel_builder/tline_tool", "channel_builder/tline_runner"), or a file beside this
// program. A relative path is never one: it would depend on the current folder.
bool IsInstallationProgram(const QString& program);

// The running workbench itself, by canonical path (a link to it too): never an engine, whose
// start would open a second workbench.
bool IsThisProgram(const QString& program);
// "'<program>' is this workbench itself (<its path>), not an engine".
QString ThisProgramIsNoEngineText(const QString& program);

// "engines/allow_project_engines" of the installation settings.
bool ProjectProgramsAllowed();

// The user said yes to running this program; asked once per program and process.
void RememberConfirmedProgram(const QString& program);

// The installation's own, trusted by the installation, or confirmed by the user.
bool ProgramRunsWithoutAsking(const QString& program);

// The canonical path of an existing file, else the cleaned path.
QString CanonicalProgramPath(const QString& path);

// The file a start of this program runs, as a check sees it: a bare name is looked up in the
// absolute folders of PATH, a relative path in the working folder (else the current one), and
// the result is made canonical, so no link is left between the check and the start. A path
// that does not exist comes back absolute and clean; a bare name found in none of the folders
// comes back as given, and must not be started (see IsStartableProgram).
QString ProgramToStart(const QString& program, const QString& workingFolder = QString());

// Whether a ProgramToStart result may be started: only an absolute path. A bare name would be
// looked up again by the start, relative PATH entries included.
bool IsStartableProgram(const QString& resolved);

// Why a bare name cannot be started: it names the program and the folders looked in.
QString ProgramNotFoundText(const QString& program);

// Why an engine setting of the project (`key`: veldra, kestr) cannot be read: it has more
// words than a launcher and its runtime folder.
QString EngineSettingWordsText(const QString& key, const QString& setting);

// The launch setting of an engine (`veldra`, `dovel`, `kestr` of the project's environment;
// the one reading everywhere, window and batch alike): a launcher alone, or a launcher and the
// numerical host's runtime folder separated by one or more blanks or tabs (leading and trailing
// ones do not count). A setting naming an existing file is a launcher alone even when its path
// holds blanks; a relative one is looked for in the project's folder (never the current one;
// without a project folder, only an absolute setting names a file). `valid` is false for an
// empty setting and for three words or more.
struct EngineSetting {
    QString program;
    QString runtimeFolder;
    bool valid = false;
};
EngineSetting ParseEngineSetting(const QString& setting, const QString& projectFolder = QString());

// The runtime folder an engine setting hands to its launcher follows the launcher's rule: the
// installation's own ("engines/host_runtime_dir", compared canonically), trusted by the
// installation ("engines/allow_project_engines"), or confirmed by the user in this process. No
// folder needs nothing.
bool IsInstallationRuntimeFolder(const QString& folder);
bool RuntimeFolderRunsWithoutAsking(const QString& folder);
void RememberConfirmedRuntimeFolder(const QString& folder);

// Both words of a setting run without asking.
bool EngineRunsWithoutAsking(const EngineSetting& setting);
void RememberConfirmedEngine(const EngineSetting& setting);

// The setting as it is started once checked: the launcher's ProgramToStart and the runtime
// folder's canonical path (as given when it does not exist).
EngineSetting CanonicalEngine(const EngineSetting& setting);

// Where the installed engine was looked for, as the "engine not found" texts say it: the
// engine folder that holds no run_tarsa.py, or that the installation names none.
QString InstalledEngineFolderClause();

}  // namespace harlo
