#include "framework/AllParamsModel.h"

namespace harlo {

AllParamsModel::AllParamsModel(StringParameterReferenceVector* parameters,
                               std::shared_ptr<Logger> logger, Qt::ItemFlags flags,
                               QObject* parent)
    : QAbstractItemModel(parent),
      LoggableObject(std::move(logger)),
      parameters_(parameters),
      flags_(flags) {}

int AllParamsModel::Count() const { return parameters_ ? static_cast<int>(parameters_->size()) : 0; }

bool AllParamsModel::IsRow(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && index.row() < Count();
}

QModelIndex AllParamsModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent)) return {};
    return createIndex(row, column);
}

QModelIndex AllParamsModel::parent(const QModelIndex&) const { return {}; }

// A flat list: the rows hang under the root only, so no row claims children.
int AllParamsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int AllParamsModel::columnCount(const QModelIndex&) const { return 1; }

QVariant AllParamsModel::data(const QModelIndex& index, int role) const {
    if (!IsRow(index) || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return (*parameters_)[static_cast<size_t>(index.row())]->value();
}

bool AllParamsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !IsRow(index)) return false;
    (*parameters_)[static_cast<size_t>(index.row())]->setValue(value.toString());
    // Views and the absolute-path filter above must see the new value.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant AllParamsModel::headerData(int, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return QStringLiteral("Path");
    return {};
}

// The root is no cell; views and proxies take flags there as "no item".
Qt::ItemFlags AllParamsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? flags_ : Qt::NoItemFlags;
}

}  // namespace harlo
