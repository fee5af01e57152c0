#pragma once

#include "framework/Logger.h"

#include <QString>

namespace harlo {

// True when "~" is the first component of the path ("~" alone, "~/..." or "~\..."); a "~"
// anywhere else is an ordinary character of a name.
bool IsWorkDirTildePath(const QString& path);

// Backslashes as slashes: paths written on Windows hosts read the same here.
QString WithForwardSlashes(const QString& path);

// A leading "~" component becomes the work folder; an empty work folder is reported at ERROR
// and the path comes back unchanged.
QString ExpandTildeWithWorkDir(const QString& path, const QString& workFolder,
                               const Logger* logger);
// The leading prefix of the path replaced by "~" (repeated slashes collapsed first).
QString CollapsePrefixToTilde(const QString& path, const QString& prefix);
// The path relative to the open project's engine work folder, as a "~" path.
QString ToWorkDirTildePath(const QString& path);

}  // namespace harlo
