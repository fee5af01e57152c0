#pragma once

#include "framework/ParamDataTreeItem.h"

namespace harlo {

// A `model_selection` element: per column, the name of the chosen model among the `model`
// elements next to it.
class ModelSelectionDataTreeItem : public ParamDataTreeItem {
public:
    using ParamDataTreeItem::ParamDataTreeItem;

    QString DisplayName() const override;
    QVariant ValueList(int column) const override;
    QVariant UserProfile(int column) const override;

protected:
    bool UsesUseAttribute() const override { return true; }
};

}  // namespace harlo
