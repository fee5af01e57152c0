#pragma once

#include "framework/IDataTreeAccessor.h"
#include "framework/LoggableObject.h"

#include <QAbstractItemModel>

namespace harlo {

// The whole parameter tree as an item model: one row per tree item, column 0 the property and
// column N project column N. Index pointers are tree items, valid until DataHasBeenReset.
class DataGlobalModel : public QAbstractItemModel, public LoggableObject {
    Q_OBJECT

public:
    enum Roles {
        ValueListRole = Qt::UserRole + 1,
        UserProfileRole = Qt::UserRole + 3,
        NameRole = Qt::UserRole + 4,
        SelectedModelRole = Qt::UserRole + 5,
    };

    DataGlobalModel(std::shared_ptr<Logger> logger, QObject* parent = nullptr);

    void SetAccessor(IDataTreeAccessor* accessor);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    void onDataReset();
    void onDataChanged(harlo::IDataTreeItem* changedItem, int col);

private:
    IDataTreeItem* ItemOf(const QModelIndex& index) const;
    int ProjectColumns() const;

    IDataTreeAccessor* accessor_ = nullptr;
};

}  // namespace harlo
