#pragma once

#include <QString>

namespace harlo {

// Says, after "Can't find ... executable", where the engine was looked for: the project's
// setting (`attribute` of its environment) and the path it gave, or the installation's folder
// setting and what that folder holds; and, when the installed engine was looked for, that a
// project's own setting is taken only with --no_default_env. `looked` is the path tried, empty
// when none was found to try.
void ReportEngineNotFound(const QString& attribute, bool projectEngines, const QString& projectFile,
                          const QString& looked);

}  // namespace harlo
