#pragma once

#include <QString>

#include <functional>

class QAbstractItemModel;
class QItemSelectionModel;

namespace harlo {

// A path text expressed relative to the base folder: a leading "~" is the engine work folder,
// and relative folders and paths stand against the project folder. Empty when the text holds
// a variable reference, names "~" without a work folder or cannot be made relative.
QString RebasedPathText(const QString& text, const QString& baseFolder,
                        const QString& engineWorkFolder, const QString& projectFolder);

// Rewrites the selected path values of the model relative to the base folder (RebasedPathText),
// through the transform; a value that cannot be made relative is left alone.
void RewriteSelectedPaths(QAbstractItemModel* model, const QString& baseFolder,
                          const QString& engineWorkFolder, const QString& projectFolder,
                          QItemSelectionModel* selection,
                          const std::function<QString(const QString&)>& transform);

// "x" -> "./x"; a text starting with ".." stays as it is.
QString PrefixDotRelative(const QString& path);
// "x" -> "~/x".
QString PrefixHomeRelative(const QString& path);

}  // namespace harlo
