#pragma once

#include "framework/EnterExitGuard.h"
#include "framework/LoggableObject.h"
#include "framework/SplitVariablesTable.h"

#include <QAbstractTableModel>
#include <QMetaObject>

#include <memory>

namespace harlo {

// Editable table model over a split variables table: one row per variable, column 0 the name,
// column k the value of split k. A change of the table from elsewhere resets the model; the
// model's own edits are announced precisely instead.
class SplitVariablesTableModel : public QAbstractTableModel, public LoggableObject {
    Q_OBJECT

public:
    // The table is not owned and must outlive the model.
    SplitVariablesTableModel(SplitVariablesTable* table, QObject* parent,
                             std::shared_ptr<Logger> logger);

    void setLogger(const std::shared_ptr<Logger>& logger) override;
    // The table shown; never null.
    SplitVariablesTable* table() const { return table_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

public slots:
    void onDataReset();
    void ConnectToSplitVariablesTableChanged();

private:
    EnterExitGuard QuietTable();
    void Disconnect();

    SplitVariablesTable* table_;
    QMetaObject::Connection connection_;
};

}  // namespace harlo
