#pragma once

#include <QSortFilterProxyModel>

namespace harlo {

// Keeps the rows whose value is an absolute path, so the fix-paths dialog offers only those.
class ValueIsAbsPathSortFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// A drive-letter path ("C:/x", "C:\x") counts as absolute on every host: project files written
// on Windows carry them.
bool IsAbsolutePathOnAnyHost(const QString& path);

}  // namespace harlo
