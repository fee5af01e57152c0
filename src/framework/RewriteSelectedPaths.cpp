#include "framework/RewriteSelectedPaths.h"

#include "framework/PathHelpers.h"
#include "framework/ValueIsAbsPathSortFilterProxyModel.h"
#include "framework/WorkDirPaths.h"

#include <QAbstractItemModel>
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

void RewriteSelectedPaths(QAbstractItemModel* model, const QString& baseFolder,
                          const QString& engineWorkFolder, QItemSelectionModel* selection,
                          const std::function<QString(const QString&)>& transform) {
    if (!model || !selection || !selection->hasSelection()) return;
    // Persistent: a rewritten row may leave a filtering model while the others are visited.
    QList<QPersistentModelIndex> selected;
    for (const QModelIndex& index : selection->selectedIndexes()) selected << index;
    if (selected.isEmpty()) return;
    for (const QPersistentModelIndex& index : selected) {
        if (!index.isValid()) continue;
        const QString text = model->data(index, Qt::EditRole).toString();
        const QString expanded = ExpandTildeWithWorkDir(text, engineWorkFolder, nullptr);
        const QString relative = MakeRelativePath(expanded, baseFolder);
        // A drive-letter path on this host cannot be made relative; it stays as it is.
        if (!IsAbsolutePathOnAnyHost(relative)) model->setData(index, transform(relative), Qt::EditRole);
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
