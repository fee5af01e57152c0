#pragma once

#include "framework/LoggableObject.h"
#include "kestr/AliasedTr0s.h"

#include <QAbstractTableModel>

#include <memory>

namespace kestr {

// The case's alias store in name order: alias name and file path, edited in place.
class FileAliasesTableModel : public QAbstractTableModel, public harlo::LoggableObject {
    Q_OBJECT
public:
    FileAliasesTableModel(QObject* parent, std::shared_ptr<harlo::Logger> logger,
                          std::shared_ptr<AliasedTr0s> aliases);
    ~FileAliasesTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Removes the one alias at the row, whatever the count.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void addAlias(const QString& name);
    bool containsAlias(const QString& name) const;
    void reset();

private:
    std::shared_ptr<AliasedTr0s> aliases_;
};

}  // namespace kestr
