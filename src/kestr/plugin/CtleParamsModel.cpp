/*
 * Presents one shared CtleParams record as an editable table of one row and three columns. data()
 * and setData() both pass through IsCell(), which also rejects a missing record, so the code
 * behind it uses params_ unchecked. Accepted edits go straight into the record, where its other
 * holders see them, and are announced with dataChanged.
 */
#include "kestr/plugin/CtleParamsModel.h"

#include <QStringList>

namespace kestr {

QString ctleTypeName(int index) {
    static const QStringList names{QStringLiteral("No CTLE input"),
                                   QStringLiteral("CTLE curve file"),
                                   QStringLiteral("CTLE parameter file")};
    return index >= 0 && index < names.size() ? names.at(index) : QStringLiteral("unknown");
}

CtleParamsModel::CtleParamsModel(QObject* parent, std::shared_ptr<harlo::Logger> logger,
                                 std::shared_ptr<CtleParams> params)
    : QAbstractTableModel(parent),
      harlo::LoggableObject(std::move(logger)),
      params_(std::move(params)) {}

int CtleParamsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : 1;
}

int CtleParamsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

bool CtleParamsModel::IsCell(const QModelIndex& index) const {
    return params_ && index.isValid() && index.row() == 0 && index.column() >= 0 &&
           index.column() <= kIndexColumn;
}

QVariant CtleParamsModel::data(const QModelIndex& index, int role) const {
    if (!IsCell(index)) return QVariant();
    if (role == Qt::ToolTipRole) return params_->file_;
    if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
    switch (index.column()) {
        case kTypeColumn:
            return params_->type_;
        case kFileColumn:
            return params_->file_;
        // IsCell() has limited the column, so this branch is the last one, kIndexColumn.
        default:
            return params_->column_;
    }
}

bool CtleParamsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !IsCell(index)) return false;
    switch (index.column()) {
        case kTypeColumn: {
            // An unselected combo box reports -1; only a named type is stored.
            bool ok = false;
            const int type = value.toInt(&ok);
            // Text that is not an integer fails as well, and the stored type stays unchanged.
            if (!ok || type < CtleParams::kNone || type > CtleParams::kParamFile) return false;
            params_->type_ = type;
            break;
        }
        case kFileColumn:
            params_->file_ = value.toString();
            break;
        default:
            params_->column_ = value.toString();
            break;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags CtleParamsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return QAbstractTableModel::flags(index);
    // Cells stay editable without a record; setData() then refuses the value.
    return QAbstractTableModel::flags(index) | Qt::ItemIsSelectable | Qt::ItemIsEditable |
           Qt::ItemIsEnabled;
}

// Hands the logger on to the record too, which changes it for everyone sharing that record.
void CtleParamsModel::setLogger(const std::shared_ptr<harlo::Logger>& logger) {
    harlo::LoggableObject::setLogger(logger);
    if (params_) params_->setLogger(logger);
}

}  // namespace kestr
