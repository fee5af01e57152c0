#include "framework/SplitVariablesTableModel.h"

#include "framework/EnterExitGuard.h"

#include <QStringList>

#include <algorithm>

namespace harlo {

SplitVariablesTableModel::SplitVariablesTableModel(SplitVariablesTable* table, QObject* parent,
                                                   std::shared_ptr<Logger> logger)
    : QAbstractTableModel(parent), LoggableObject(std::move(logger)), table_(table) {
    ConnectToSplitVariablesTableChanged();
}

void SplitVariablesTableModel::setLogger(const std::shared_ptr<Logger>& logger) {
    LoggableObject::setLogger(logger);
    table_->setLogger(logger);
}

// While the model changes the table itself, the table's Changed must not reset the model: the
// model announces the change with the matching begin/end calls instead.
EnterExitGuard SplitVariablesTableModel::QuietTable() {
    return EnterExitGuard([this] { Disconnect(); },
                          [this] { ConnectToSplitVariablesTableChanged(); });
}

void SplitVariablesTableModel::Disconnect() {
    QObject::disconnect(connection_);
    connection_ = QMetaObject::Connection();
}

void SplitVariablesTableModel::ConnectToSplitVariablesTableChanged() {
    // A second call must not leave a connection behind that the guard can no longer undo.
    Disconnect();
    connection_ = connect(table_, &SplitVariablesTable::Changed, this,
                          &SplitVariablesTableModel::onDataReset);
}

void SplitVariablesTableModel::onDataReset() {
    const EnterExitGuard quiet = QuietTable();
    beginResetModel();
    endResetModel();
}

// A valid parent has no children: this is a flat table, and views that walk the tree rely on it.
int SplitVariablesTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_->VariableCount();
}

int SplitVariablesTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return table_->SplitCount() > 0 && table_->VariableCount() > 0 ? table_->SplitCount() + 1 : 1;
}

QVariant SplitVariablesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
    if (index.column() == 0) return table_->VariableName(index.row());
    return table_->Get(index.row(), index.column());
}

Qt::ItemFlags SplitVariablesTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (!index.isValid()) return result;
    result |= Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() >= 1) result |= Qt::ItemIsEditable;
    return result;
}

QVariant SplitVariablesTableModel::headerData(int section, Qt::Orientation orientation,
                                              int role) const {
    if (role != Qt::DisplayRole || section < 0) return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section == 0) return QStringLiteral("Variable");
        if (section < columnCount()) return QStringLiteral("Split%1").arg(section);
        return QVariant();
    }
    if (section < rowCount()) return section + 1;
    return QVariant();
}

bool SplitVariablesTableModel::setHeaderData(int, Qt::Orientation, const QVariant&, int) {
    return false;
}

bool SplitVariablesTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount() ||
        index.column() >= columnCount())
        return false;
    bool stored = false;
    {
        const EnterExitGuard quiet = QuietTable();
        // Column 0 is refused by the table (split 0) with its own message.
        stored = table_->Set(value.toString(), index.row(), index.column());
    }
    if (!stored) return false;
    emit dataChanged(index, index, {});
    return true;
}

bool SplitVariablesTableModel::insertColumns(int column, int count, const QModelIndex& parent) {
    if (parent.isValid() || column < 0 || column >= columnCount() || count < 1) return false;
    const EnterExitGuard quiet = QuietTable();
    if (table_->VariableCount() == 0) {
        // The table refuses every split (and says so); nothing is announced.
        for (int n = 0; n < count; ++n) table_->AddVarSplit();
        return false;
    }
    // New splits always go at the end, whatever column was asked for.
    const int first = table_->SplitCount() + 1;
    beginInsertColumns(QModelIndex(), first, first + count - 1);
    for (int n = 0; n < count; ++n) table_->AddVarSplit();
    endInsertColumns();
    return true;
}

bool SplitVariablesTableModel::removeColumns(int column, int count, const QModelIndex& parent) {
    if (parent.isValid() || column < 1 || column >= columnCount() || count < 1) return false;
    // Only existing splits can go; the rest of a longer range is not announced.
    const int last = std::min(column + count - 1, table_->SplitCount());
    const EnterExitGuard quiet = QuietTable();
    beginRemoveColumns(QModelIndex(), column, last);
    for (int n = column; n <= last; ++n) table_->RemoveSplit(column);
    endRemoveColumns();
    return true;
}

bool SplitVariablesTableModel::removeRows(int row, int count, const QModelIndex& parent) {
    const int variableCount = table_->VariableCount();
    if (parent.isValid() || row < 0 || row >= variableCount || count < 1) return false;
    const int last = std::min(row + count - 1, variableCount - 1);
    QStringList names;
    for (int n = row; n <= last; ++n) names << table_->VariableName(n);

    const EnterExitGuard quiet = QuietTable();
    // Without variables the split columns disappear too, which a row removal cannot announce.
    const bool shapeCollapses = names.size() == variableCount && table_->SplitCount() > 0;
    if (shapeCollapses)
        beginResetModel();
    else
        beginRemoveRows(QModelIndex(), row, last);
    for (const QString& name : names) table_->RemoveVariable(name);
    if (shapeCollapses)
        endResetModel();
    else
        endRemoveRows();
    return true;
}

}  // namespace harlo
