#pragma once

#include "framework/DataTreeItem.h"

namespace harlo {

// A `param` element; its values live in the `value` attribute of its column elements.
class ParamDataTreeItem : public DataTreeItem {
public:
    using DataTreeItem::DataTreeItem;

    QString DisplayName() const override;
    QString Name() const override;
    QVariant Value(int column) const override;
    QVariant RawValue(int column) const override;
    QVariant ValueList(int column) const override;
    void SetValue(const QVariant& value, int column) override;
    QVariant UserProfile(int column) const override;
    bool IsEditable() const override;
    QVariant SelectedModel(int column) const override;
    QString DisplayPath() const override;
    bool IsActiveModel(int column) const override;
    void SetColumnAttribute(const QString& attribute, const QString& value, int column) override;

protected:
    // Model selections keep their column values in `use` instead of `value`.
    virtual bool UsesUseAttribute() const { return false; }
};

}  // namespace harlo
