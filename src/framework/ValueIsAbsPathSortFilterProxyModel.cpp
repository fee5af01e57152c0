/*
 * Filters a model down to the rows whose first column shows an absolute path in Windows or Unix
 * form, and leaves sorting to the base class; both overrides throw std::logic_error when no source
 * model is set.
 */
#include "framework/ValueIsAbsPathSortFilterProxyModel.h"

#include <QDir>
#include <QRegExp>

#include <stdexcept>

namespace harlo {

bool IsAbsolutePathOnAnyHost(const QString& path) {
    // The pattern requires a separator after the colon, so on Linux "C:x" is refused. A leading
    // backslash, as in "\\server\share", is accepted by the last test.
    static const QRegExp drive(QStringLiteral("^[A-Za-z]:[/\\\\].*"));
    return !QDir::isRelativePath(path) || drive.exactMatch(path) ||
           path.startsWith(QLatin1Char('\\'));
}

bool ValueIsAbsPathSortFilterProxyModel::filterAcceptsRow(int sourceRow,
                                                          const QModelIndex& sourceParent) const {
    if (!sourceModel())
        throw std::logic_error(
            "ValueIsAbsPathSortFilterProxyModel::filterAcceptsRow::sourceModel() can't be "
            "nullptr.");
    const QString text =
        sourceModel()->index(sourceRow, 0, sourceParent).data(Qt::DisplayRole).toString();
    // Two colons cannot be one path: a drive letter plus a stray colon.
    if (QRegExp(QStringLiteral("(:.*:)")).indexIn(text) >= 0) return false;
    return IsAbsolutePathOnAnyHost(text);
}

bool ValueIsAbsPathSortFilterProxyModel::lessThan(const QModelIndex& left,
                                                  const QModelIndex& right) const {
    if (!sourceModel())
        throw std::logic_error(
            "ValueIsAbsPathSortFilterProxyModel::lessThan::sourceModel() can't be null");
    return QSortFilterProxyModel::lessThan(left, right);
}

}  // namespace harlo
