#pragma once

#include <QString>

namespace harlo {

// A per-user cache folder for a child's runtime: <XDG_CACHE_HOME or ~/.cache>/harlo/<name>,
// mode 0700, owned by this user and not a symbolic link. A shared place such as /tmp/<user>
// could be planted by another user beforehand. Empty, with the reason in *problem, when no
// such folder can be had.
QString PrivateCacheFolder(const QString& name, QString* problem);

}  // namespace harlo
