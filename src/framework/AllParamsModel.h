/*
 * Presents a caller's vector of string parameter references as a flat Qt item model with one
 * column. Once IsRow() has accepted an index, data() and setData() pass the request to the
 * reference at that row, and a write is announced through dataChanged.
 */
#pragma once

#include "framework/LoggableObject.h"
#include "framework/StringParameterReference.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

namespace harlo {

using StringParameterReferenceVector = std::vector<std::unique_ptr<StringParameterReference>>;

// One-column list of the project's text parameters that hold paths, for the fix-paths dialog.
// The references belong to the caller and must outlive the model.
class AllParamsModel : public QAbstractItemModel, public LoggableObject {
    Q_OBJECT
public:
    AllParamsModel(StringParameterReferenceVector* parameters, std::shared_ptr<Logger> logger,
                   Qt::ItemFlags flags, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A null vector counts as empty, so the model then shows no rows.
    int Count() const;
    // Compares the row with the vector's present size, so an index kept from before the vector
    // shrank is refused.
    bool IsRow(const QModelIndex& index) const;

    StringParameterReferenceVector* parameters_;
    // One set of flags for each valid index; setData() does not consult it.
    Qt::ItemFlags flags_;
};

}  // namespace harlo
