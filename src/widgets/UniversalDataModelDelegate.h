#pragma once

#include "framework/DataGlobalModel.h"

#include <QStyledItemDelegate>

namespace harlo {

// Edits a cell with an editable combo box whenever the model offers choices for it under
// ValueListRole; otherwise the standard editor.
class UniversalDataModelDelegate : public QStyledItemDelegate {
public:
    // The parameter models' role for the list of allowed values of a cell.
    static constexpr int ValueListRole = DataGlobalModel::ValueListRole;

    explicit UniversalDataModelDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    // The editor is 1.2 times the cell, so it overlaps the cells to the right and below.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

}  // namespace harlo
