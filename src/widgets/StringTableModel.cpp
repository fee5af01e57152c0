#include "widgets/StringTableModel.h"

namespace harlo {
namespace {

int FirstColumnLength(const QList<QStringList*>* columns) {
    return columns && !columns->isEmpty() && columns->first() ? columns->first()->size() : 0;
}

}  // namespace

StringTableModel::StringTableModel(QList<QStringList*>* columns, QObject* parent)
    : QStandardItemModel(FirstColumnLength(columns), columns ? columns->size() : 0, parent),
      rows_(FirstColumnLength(columns)),
      columns_(columns ? columns->size() : 0),
      data_(columns) {}

StringTableModel::~StringTableModel() = default;

// A flat table: a cell has no rows or columns below it, as item views and checkers expect.
int StringTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int StringTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

bool StringTableModel::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && rows_ > 0 && columns_ > 0;
}

QString* StringTableModel::Cell(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_) return nullptr;
    QStringList* column = data_->at(index.column());
    // Each column is checked on its own: a caller may hand in one shorter than the first.
    if (!column || index.row() >= column->size()) return nullptr;
    return &(*column)[index.row()];
}

QVariant StringTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const QString* cell = Cell(index);
    return cell ? QVariant(*cell) : QVariant();
}

bool StringTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    QString* cell = Cell(index);
    if (!cell) return false;
    *cell = value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags StringTableModel::flags(const QModelIndex& index) const {
    // The root is no cell.
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

}  // namespace harlo
