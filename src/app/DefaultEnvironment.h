#pragma once

#include "app/EngineLookup.h"

#include <QString>

// Whether the project's engine entries (`veldra`, `dovel`, `kestr` of `environment`) point at
// the default engine programs of this installation, and writing those defaults.
// An entry the installation has no program for counts as default and is never rewritten.
bool isDefaultEnginePath(const QString& entry, const EngineLocation& location);
// False, with the entry kept, when the installation has no program for it.
bool setDefaultEnginePath(const QString& entry, const EngineLocation& location);
bool isDefaultEnvironment();
// Writes every entry the installation has a program for and logs which were set and kept.
void setDefaultEnvironment();
// The DOVEL engine: on Linux the "run_dovel_*.sh" scripts of the site folder setting
// "engines/dovel_scripts_dir".
EngineLocation dovelEngineLocation();
// The numerical host's runtime folder the DOVEL entry carries on Linux (setting
// "engines/host_runtime_dir").
QString hostRuntimeFolder();
