#pragma once

#include "framework/Logger.h"

#include <QString>

namespace harlo {

// A path holding "%" (a split-variable reference) is left as it is until a split is applied.
QString MakeAbsolutePath(const QString& path, const QString& baseFolder);
QString MakeRelativePath(const QString& path, const QString& baseFolder);
// Keeps the first character, so a leading "//" of a network path survives.
QString CollapseRepeatedSlashes(const QString& path);
// Looks under <program folder>/.. and HARLO_INSTALL_DIR in that order; empty when none holds it
// (logged as ERROR with the folders tried, resolved, when a logger is given). Never the start
// folder: that is anybody's (a shared /tmp), and what lies there is not the installation's.
QString ResolveInstallPath(const QString& relativePath, const Logger* logger);
// The same roots, for programs the process starts.
QString ResolveInstalledProgramPath(const QString& relativePath, const Logger* logger);
bool IsRunningOnLinux();
// "data.csv", 3 -> "data_3.csv".
QString InsertIndexBeforeSuffix(const QString& fileName, int index);

// The folder of this process's temporary files ("proc_temp_dir", removed when it ends), or the
// system's temporary folder where the program has made none.
QString ProcessTemporaryFolder();

}  // namespace harlo
