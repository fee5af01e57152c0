#pragma once

#include "framework/LoggableObject.h"

#include <QList>
#include <QStandardItemModel>
#include <QStringList>

namespace harlo {

// A table over the caller's own columns of texts: column c is the list that pointer c names,
// row r its element r. Edits land in those lists at once; the model never copies or owns them.
// The base keeps only the header labels.
class StringTableModel : public QStandardItemModel, public LoggableObject {
    Q_OBJECT

public:
    // Rows: the length of the first column; columns: the number of pointers.
    StringTableModel(QList<QStringList*>* columns, QObject* parent = nullptr);
    ~StringTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // The cell's text, or null when that column is shorter than the table.
    QString* Cell(const QModelIndex& index) const;

    int rows_;
    int columns_;
    QList<QStringList*>* data_;
};

}  // namespace harlo
