/*
 * Serves a single row of QVariant values that live elsewhere, reading and writing them through the
 * pointers in values_.
 */
#include "engine_runs/widgets/VariantModel.h"

namespace harlo {

// The base class needs the real size because its index() hands out valid indexes only within it.
VariantModel::VariantModel(int columns, QObject* parent)
    : QStandardItemModel(1, columns, parent), columns_(columns) {}

int VariantModel::rowCount(const QModelIndex&) const {
    return 1;
}
int VariantModel::columnCount(const QModelIndex&) const {
    return columns_;
}
bool VariantModel::hasChildren(const QModelIndex&) const {
    return false;
}

QVariant VariantModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    // Checked against values_, not columns_, since a subclass fills the list after this
    // constructor has run.
    if (index.column() < 0 || index.column() >= values_.size()) return QVariant();
    return *values_[index.column()];
}

bool VariantModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    if (index.column() < 0 || index.column() >= values_.size()) return false;
    *values_[index.column()] = value;
    return true;
}

// Item views will not open an editor without the editable flag, but setData ignores flags, so a
// mapper can still write.
Qt::ItemFlags VariantModel::flags(const QModelIndex&) const {
    return Qt::ItemIsEnabled;
}

}  // namespace harlo
