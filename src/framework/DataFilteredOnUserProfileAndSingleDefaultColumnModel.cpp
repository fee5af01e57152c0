/*
 * Filters a source model's rows and columns for a view and replaces the displayed text of some
 * cells. Rows are judged by the level the source reports under UserProfileRole, columns by their
 * source number. The setters store a new criterion and then invalidate the filter, so both tests
 * run again with it.
 */
#include "framework/DataFilteredOnUserProfileAndSingleDefaultColumnModel.h"

#include "framework/DataGlobalModel.h"

namespace harlo {

DataFilteredOnUserProfileAndSingleDefaultColumnModel::
    DataFilteredOnUserProfileAndSingleDefaultColumnModel(int profile, QObject* parent)
    : QSortFilterProxyModel(parent), profile_(profile) {}

void DataFilteredOnUserProfileAndSingleDefaultColumnModel::setProfile(int profile) {
    profile_ = profile;
    invalidateFilter();
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void DataFilteredOnUserProfileAndSingleDefaultColumnModel::setDefaultColumn(int col) {
    if (col == defaultColumn_) return;
    defaultColumn_ = col;
    invalidateFilter();
    AnnounceHeaderChange();
}

void DataFilteredOnUserProfileAndSingleDefaultColumnModel::setSingleColumnView(bool on) {
    if (on == singleColumnView_) return;
    singleColumnView_ = on;
    invalidateFilter();
    AnnounceHeaderChange();
}

// Headers follow the source column behind each proxy column, so they can change while the column
// count stays the same.
void DataFilteredOnUserProfileAndSingleDefaultColumnModel::AnnounceHeaderChange() {
    const int columns = columnCount();
    if (columns > 0) emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

bool DataFilteredOnUserProfileAndSingleDefaultColumnModel::filterAcceptsRow(
    int sourceRow, const QModelIndex& sourceParent) const {
    if (!sourceModel()) return false;
    const QVariant level =
        sourceModel()->index(sourceRow, 0, sourceParent).data(DataGlobalModel::UserProfileRole);
    bool isNumber = false;
    const int value = level.toInt(&isNumber);
    // A row whose level is missing or not a number stays hidden. Profile 1 shows levels 0 and 1
    // and hides 2.
    return isNumber && profile_ >= value;
}

bool DataFilteredOnUserProfileAndSingleDefaultColumnModel::filterAcceptsColumn(
    int sourceColumn, const QModelIndex&) const {
    // With default column 3 in single-column view, source columns 0 and 3 pass, and 3 becomes
    // proxy column 1.
    return sourceColumn == 0 || !singleColumnView_ || sourceColumn == defaultColumn_;
}

QVariant DataFilteredOnUserProfileAndSingleDefaultColumnModel::data(const QModelIndex& index,
                                                                    int role) const {
    // A column above 1 stores only what differs from below; show the inherited value instead.
    if (role == Qt::DisplayRole && singleColumnView_ && defaultColumn_ != 1 && index.isValid() &&
        index.column() != 0 && sourceModel())
        return sourceModel()->data(mapToSource(index), Qt::EditRole);
    return QSortFilterProxyModel::data(index, role);
}

}  // namespace harlo
