#include "framework/RewriteSelectedPaths.h"

#include "framework/PathHelpers.h"
#include "framework/ValueIsAbsPathSortFilterProxyModel.h"
#include "framework/WorkDirPaths.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>

#include <algorithm>

namespace harlo {

namespace {
QString DropDotSegments(QString path) { return path.replace(QStringLiteral("/./"), QStringLiteral("/")); }
}  // namespace

QString PrefixDotRelative(const QString& path) {
    if (path.startsWith(QLatin1String(".."))) return path;
    return DropDotSegments(QStringLiteral("./") + path);
}

QString PrefixHomeRelative(const QString& path) {
    return DropDotSegments(QStringLiteral("~/") + path);
}

QString RebasedPathText(const QString& text, const QString& baseFolder,
                        const QString& engineWorkFolder, const QString& projectFolder) {
    if (text.isEmpty()) return QString();
    // Relative folders and paths ("./x", "../x", a relative work folder) all stand against the
    // project folder; once absolute, a second rebase of the written text finds the same file.
    const auto absolute = [&projectFolder](const QString& path) {
        return QDir::cleanPath(
            QDir::isRelativePath(path) ? QDir(projectFolder).absoluteFilePath(path) : path);
    };
    const QString workFolder = engineWorkFolder.isEmpty() ? QString() : absolute(engineWorkFolder);
    const QString expanded = ExpandTildeWithWorkDir(text, workFolder, nullptr);
    // "~" with no work folder set stays unresolved; a drive-letter path is absolute on another
    // host and has no place under these folders.
    if (IsWorkDirTildePath(expanded)) return QString();
    if (QDir::isRelativePath(expanded) && IsAbsolutePathOnAnyHost(expanded)) return QString();
    // A variable reference is resolved per split: only the folders before it are rebased, so
    // the text must already be absolute and clean (cleaning "%v%/.." would drop the variable).
    if (text.contains(QLatin1Char('%')) &&
        (QDir::isRelativePath(expanded) || QDir::cleanPath(expanded) != expanded))
        return QString();
    const QString relative = MakeRelativePath(absolute(expanded), absolute(baseFolder));
    return IsAbsolutePathOnAnyHost(relative) ? QString() : relative;
}

void RewriteSelectedPaths(QAbstractItemModel* model, const QString& baseFolder,
                          const QString& engineWorkFolder, const QString& projectFolder,
                          QItemSelectionModel* selection,
                          const std::function<QString(const QString&)>& transform) {
    if (!model || !selection || !selection->hasSelection()) return;
    // Persistent: a rewritten row may leave a filtering model while the others are visited.
    QList<QPersistentModelIndex> selected;
    for (const QModelIndex& index : selection->selectedIndexes()) selected << index;
    if (selected.isEmpty()) return;
    for (const QPersistentModelIndex& index : selected) {
        if (!index.isValid()) continue;
        const QString relative = RebasedPathText(model->data(index, Qt::EditRole).toString(),
                                                 baseFolder, engineWorkFolder, projectFolder);
        // Empty: the path cannot be expressed against the base and stays as it is.
        if (!relative.isEmpty()) model->setData(index, transform(relative), Qt::EditRole);
    }
    // Announce the span of the rows still present under the first row's parent.
    int first = -1, last = -1;
    QModelIndex parent;
    for (const QPersistentModelIndex& index : selected) {
        if (!index.isValid()) continue;
        if (first < 0) parent = index.parent();
        if (index.parent() != parent) continue;
        first = first < 0 ? index.row() : std::min(first, index.row());
        last = std::max(last, index.row());
    }
    if (first >= 0)
        emit model->dataChanged(model->index(first, 0, parent), model->index(last, 0, parent));
}

}  // namespace harlo
