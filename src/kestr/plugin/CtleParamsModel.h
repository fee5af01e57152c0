#pragma once

#include "framework/LoggableObject.h"
#include "kestr/DfeParams.h"

#include <QAbstractTableModel>

#include <memory>

namespace kestr {

// "No CTLE input", "CTLE curve file", "CTLE parameter file"; "unknown" for any other index.
QString ctleTypeName(int index);

// One row over the CTLE input of a case: type, file and the curve-file column.
class CtleParamsModel : public QAbstractTableModel, public harlo::LoggableObject {
public:
    enum Column { kTypeColumn = 0, kFileColumn = 1, kIndexColumn = 2 };

    CtleParamsModel(QObject* parent, std::shared_ptr<harlo::Logger> logger,
                    std::shared_ptr<CtleParams> params);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setLogger(const std::shared_ptr<harlo::Logger>& logger) override;

private:
    bool IsCell(const QModelIndex& index) const;

    std::shared_ptr<CtleParams> params_;
};

}  // namespace kestr
