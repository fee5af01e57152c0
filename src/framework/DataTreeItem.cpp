/*
 * Keeps the ordered, owned children of a tree item together with a plain pointer to its parent.
 * Rows are assigned on appending and there is no removal, so a child's stored row keeps matching
 * its position unless SetRow() is called from elsewhere.
 */
#include "framework/DataTreeItem.h"

#include <QDomElement>

namespace harlo {

DataTreeItem::DataTreeItem(const QDomNode& node, IDataTreeItem* parent)
    : parent_(parent), node_(node) {}

DataTreeItem::~DataTreeItem() = default;

void DataTreeItem::AppendChild(std::unique_ptr<IDataTreeItem> child) {
    if (!child) return;
    // The size before insertion is the new position: the third child gets row 2. The child's
    // parent pointer is not set here; its constructor must have received it.
    child->SetRow(static_cast<int>(children_.size()));
    children_.push_back(std::move(child));
}

IDataTreeItem* DataTreeItem::Child(int row) const {
    if (row < 0 || row >= ChildCount()) return nullptr;
    return children_[static_cast<size_t>(row)].get();
}

int DataTreeItem::ChildCount() const {
    return static_cast<int>(children_.size());
}

int DataTreeItem::IndexOfChild(const IDataTreeItem* child) const {
    for (size_t n = 0; n < children_.size(); ++n) {
        if (children_[n].get() == child) return static_cast<int>(n);
    }
    return -1;
}

bool DataTreeItem::IsRoot() const {
    return parent_ == nullptr;
}

IDataTreeItem* DataTreeItem::Parent() const {
    return parent_;
}

bool DataTreeItem::IsModelSelection() const {
    return node_.isElement() && node_.toElement().tagName() == QLatin1String("model_selection");
}

void DataTreeItem::SetRow(int row) {
    row_ = row;
}

int DataTreeItem::Row() const {
    return row_;
}

}  // namespace harlo
