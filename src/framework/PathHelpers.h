#pragma once

#include "framework/Logger.h"

#include <QString>

namespace harlo {

// A path holding "%" (a split-variable reference) is left as it is until a split is applied.
QString MakeAbsolutePath(const QString& path, const QString& baseFolder);
QString MakeRelativePath(const QString& path, const QString& baseFolder);
// Keeps the first character, so a leading "//" of a network path survives.
QString CollapseRepeatedSlashes(const QString& path);
// Looks under <program folder>/.., <cwd_on_start>/.. and HARLO_INSTALL_DIR in that order; empty
// when none holds it (logged as ERROR when a logger is given).
QString ResolveInstallPath(const QString& relativePath, const Logger* logger);
// For programs the process starts: only <program folder>/.. and HARLO_INSTALL_DIR. The start
// folder is anybody's (a shared /tmp), so a program found there is not the installation's.
QString ResolveInstalledProgramPath(const QString& relativePath, const Logger* logger);
bool IsRunningOnLinux();
// "data.csv", 3 -> "data_3.csv".
QString InsertIndexBeforeSuffix(const QString& fileName, int index);

// The folder of this process's temporary files ("proc_temp_dir", removed when it ends), or the
// system's temporary folder where the program has made none.
QString ProcessTemporaryFolder();

}  // namespace harlo
