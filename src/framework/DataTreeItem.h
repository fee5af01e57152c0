#pragma once

#include "framework/IDataTreeItem.h"

#include <QDomNode>

#include <vector>

namespace harlo {

// Shared part of the three item kinds: the tree structure and the DOM node. The parent is not
// owned; the children are.
class DataTreeItem : public IDataTreeItem {
public:
    DataTreeItem(const QDomNode& node, IDataTreeItem* parent);
    ~DataTreeItem() override;

    DataTreeItem(const DataTreeItem&) = delete;
    DataTreeItem& operator=(const DataTreeItem&) = delete;

    void AppendChild(std::unique_ptr<IDataTreeItem> child) override;
    IDataTreeItem* Child(int row) const override;
    int ChildCount() const override;
    int IndexOfChild(const IDataTreeItem* child) const override;
    bool IsRoot() const override;
    IDataTreeItem* Parent() const override;
    bool IsModelSelection() const override;
    void SetRow(int row) override;
    int Row() const override;

    // The element this item stands for; null for the root.
    const QDomNode& Node() const { return node_; }

private:
    IDataTreeItem* parent_;
    std::vector<std::unique_ptr<IDataTreeItem>> children_;
    QDomNode node_;
    int row_ = -1;
};

}  // namespace harlo
