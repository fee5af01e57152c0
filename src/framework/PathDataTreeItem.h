#pragma once

#include "framework/DataTreeItem.h"

namespace harlo {

// An element that holds params or model selections; with a null node, the root of the tree.
class PathDataTreeItem : public DataTreeItem {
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

    // Same answer as ContainsWholeWord(DisplayPath(), word), without building the path.
    bool DisplayPathHasWord(const QString& word) const;
};

}  // namespace harlo
