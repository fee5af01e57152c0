#pragma once

#include "framework/LoggableObject.h"
#include "kestr/SignalGrpTable.h"

#include <QAbstractTableModel>

#include <memory>

namespace kestr {

// One signal-group table of the case, edited in place: files and nodes, extras, the loads and,
// past the visible columns, the table's own alias paths and flags for the panel's mapper.
class SignalGroupTableModel : public QAbstractTableModel, public harlo::LoggableObject {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 111;
    static constexpr int kFirstLoadColumn = 6;
    static constexpr int kLastLoadColumn = 105;
    static constexpr int kRisePathColumn = 107;
    static constexpr int kFallPathColumn = 108;
    static constexpr int kHasFallColumn = 109;
    static constexpr int kSameFilesColumn = 110;

    SignalGroupTableModel(QObject* parent, std::shared_ptr<harlo::Logger> logger,
                          std::shared_ptr<SignalGrpTable> table);
    ~SignalGroupTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void setLogger(const std::shared_ptr<harlo::Logger>& logger) override;

    bool cloneRow(int row, int count);
    int loadColumnCount() const;
    void applySameFiles();

    const std::shared_ptr<SignalGrpTable>& table() const { return table_; }
    // Node names behind an alias of the case; null when the alias has none.
    std::shared_ptr<QStringList> nodeNames(const QString& alias) const;
    QStringList aliasNames() const;

private:
    bool isRed(const SignalGrpRow& row, int column) const;

    std::shared_ptr<SignalGrpTable> table_;
};

}  // namespace kestr
