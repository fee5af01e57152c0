#pragma once

#include <QString>

#include <functional>

class QAbstractItemModel;
class QItemSelectionModel;

namespace harlo {

// Rewrites the selected path values of the model relative to the base folder, through the
// transform; a value that stays absolute is left alone. "~" stands for the engine work folder.
void RewriteSelectedPaths(QAbstractItemModel* model, const QString& baseFolder,
                          const QString& engineWorkFolder, QItemSelectionModel* selection,
                          const std::function<QString(const QString&)>& transform);

// "x" -> "./x"; a text starting with ".." stays as it is.
QString PrefixDotRelative(const QString& path);
// "x" -> "~/x".
QString PrefixHomeRelative(const QString& path);

}  // namespace harlo
