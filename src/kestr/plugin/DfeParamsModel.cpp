/*
 * Presents one DfeParams object as a single row: the choice, then three tap texts. A new choice is
 * announced for the whole row so that views read the texts again, while a tap edit is announced
 * for its own cell. The params pointer may be null, in which case reads give an empty QVariant and
 * writes are refused.
 */
#include "kestr/plugin/DfeParamsModel.h"

#include <QStringList>

namespace kestr {

// The length is fixed, so the mask does not reveal how long the hidden text is.
const QString DfeParamsModel::kMask = QStringLiteral("***************");

QString dfeChoiceName(int index) {
    static const QStringList names{QStringLiteral("Default values"),
                                   QStringLiteral("Custom values"), QStringLiteral("Disabled"),
                                   QStringLiteral("Undefined")};
    // Index 1 gives "Custom values", while -1 and 4 fall outside the list and give "unknown".
    return index >= 0 && index < names.size() ? names.at(index) : QStringLiteral("unknown");
}

DfeParamsModel::DfeParamsModel(QObject* parent, std::shared_ptr<harlo::Logger> logger,
                               std::shared_ptr<DfeParams> params)
    : QAbstractTableModel(parent),
      harlo::LoggableObject(std::move(logger)),
      params_(std::move(params)) {}

int DfeParamsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : 1;
}

int DfeParamsModel::columnCount(const QModelIndex&) const {
    // Keep this equal to kStepsColumn + 1: setData checks columns against this count, data against
    // kStepsColumn.
    return 4;
}

QVariant DfeParamsModel::data(const QModelIndex& index, int role) const {
    if (!params_ || !index.isValid() || index.row() != 0 || index.column() < 0 ||
        index.column() > kStepsColumn)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
    // Both roles return the number rather than the name, because the panel maps this column to the
    // currentIndex of a combo box.
    if (index.column() == kChoiceColumn) return static_cast<unsigned int>(params_->choice());
    // The default set comes from the platform owner and is not shown.
    if (params_->choice() == DfeParams::kDefault) return kMask;
    switch (index.column()) {
        case kLocationsColumn:
            return params_->TapLocations();
        case kBoundsColumn:
            return params_->TapBounds();
        default:
            return params_->TapSteps();
    }
}

bool DfeParamsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!params_ || role != Qt::EditRole || !index.isValid() || index.row() < 0 ||
        index.row() >= rowCount() || index.column() < 0 || index.column() >= columnCount())
        return false;
    switch (index.column()) {
        case kChoiceColumn: {
            // An unselected combo box reports -1; only a named choice is stored.
            bool ok = false;
            const int choice = value.toInt(&ok);
            // kUndefined is accepted here although the panel's combo box offers entries only up to
            // kDisabled.
            if (!ok || choice < DfeParams::kDefault || choice > DfeParams::kUndefined) return false;
            params_->setChoice(choice);
            // The texts and the mask follow the choice.
            emit dataChanged(this->index(0, kChoiceColumn), this->index(0, kStepsColumn));
            return true;
        }
        case kLocationsColumn:
            params_->SetTapLocations(value.toString());
            break;
        case kBoundsColumn:
            params_->SetTapBounds(value.toString());
            break;
        default:
            params_->SetTapSteps(value.toString());
            break;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags DfeParamsModel::flags(const QModelIndex& index) const {
    // An invalid index keeps the base flags, so the area outside the cells does not become
    // editable.
    if (!index.isValid()) return QAbstractTableModel::flags(index);
    return QAbstractTableModel::flags(index) | Qt::ItemIsSelectable | Qt::ItemIsEditable |
           Qt::ItemIsEnabled;
}

void DfeParamsModel::setLogger(const std::shared_ptr<harlo::Logger>& logger) {
    harlo::LoggableObject::setLogger(logger);
    // The params object is shared, so the new logger also applies to its other holders.
    if (params_) params_->setLogger(logger);
}

}  // namespace kestr
