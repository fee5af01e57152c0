#pragma once

#include "framework/LoggableObject.h"
#include "kestr/DfeParams.h"

#include <QAbstractTableModel>

#include <memory>

namespace kestr {

// "Default values", "Custom values", "Disabled", "Undefined"; "unknown" for any other index.
QString dfeChoiceName(int index);

// One row over the DFE parameters of a case: the choice and the tap texts of the chosen set.
// Default values are shown masked.
class DfeParamsModel : public QAbstractTableModel, public harlo::LoggableObject {
public:
    enum Column { kChoiceColumn = 0, kLocationsColumn = 1, kBoundsColumn = 2, kStepsColumn = 3 };
    static const QString kMask;

    DfeParamsModel(QObject* parent, std::shared_ptr<harlo::Logger> logger,
                   std::shared_ptr<DfeParams> params);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setLogger(const std::shared_ptr<harlo::Logger>& logger) override;

private:
    std::shared_ptr<DfeParams> params_;
};

}  // namespace kestr
