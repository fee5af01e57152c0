#pragma once

#include "framework/LoggableObject.h"

#include <QList>
#include <QStandardItemModel>
#include <QVariant>

namespace harlo {

// One-row item model whose columns are QVariant fields of a back-end object (not owned; it
// must outlive the model). Edits write straight into the fields.
class VariantModel : public QStandardItemModel, public LoggableObject {
public:
    VariantModel(int columns, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    QList<QVariant*> values_;
    int columns_;
};

}  // namespace harlo
