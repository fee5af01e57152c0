/*
 * Presents the accessor's item tree to Qt views. Each index carries a pointer to its tree item, so
 * calls go from index to item through ItemOf() and the item answers for the requested column. The
 * root item has no index of its own: the invalid index stands for it. Edits go through setData()
 * into the item, while the accessor's signals come back through the two slots and are passed on to
 * the views.
 */
#include "framework/DataGlobalModel.h"

#include "framework/TreeDataAccessorLegacyDom.h"

namespace harlo {

DataGlobalModel::DataGlobalModel(std::shared_ptr<Logger> logger, QObject* parent)
    : QAbstractItemModel(parent), LoggableObject(std::move(logger)) {}

// The accessor is borrowed and must stay alive while it is set. Null is accepted and leaves an
// empty model. The swap sits inside a model reset because existing indexes point into the old
// tree.
void DataGlobalModel::SetAccessor(IDataTreeAccessor* accessor) {
    beginResetModel();
    accessor_ = accessor;
    // The change signals are declared by the DOM accessor, the one kind of tree there is.
    if (auto* dom = qobject_cast<TreeDataAccessorLegacyDom*>(accessor)) {
        connect(dom, &TreeDataAccessorLegacyDom::DataHasBeenReset, this,
                &DataGlobalModel::onDataReset);
        connect(dom, &TreeDataAccessorLegacyDom::DataHasBeenChanged, this,
                &DataGlobalModel::onDataChanged);
    }
    endResetModel();
}

// Maps the invalid index to the root, which lets index() and rowCount() treat top-level rows like
// any others.
IDataTreeItem* DataGlobalModel::ItemOf(const QModelIndex& index) const {
    if (!accessor_) return nullptr;
    if (!index.isValid()) return accessor_->RootItem();
    return static_cast<IDataTreeItem*>(index.internalPointer());
}

int DataGlobalModel::ProjectColumns() const {
    return accessor_ ? accessor_->ColumnCount() : 0;
}

QModelIndex DataGlobalModel::index(int row, int column, const QModelIndex& parent) const {
    // The extra column is the property column: with 3 project columns, 0 to 3 are valid here.
    if (!accessor_ || row < 0 || column < 0 || column >= ProjectColumns() + 1) return {};
    // Only column 0 has children, as rowCount() and columnCount() also state; the three must
    // agree.
    if (parent.isValid() && parent.column() != 0) return {};
    IDataTreeItem* parentItem = ItemOf(parent);
    if (!parentItem || row >= parentItem->ChildCount()) return {};
    IDataTreeItem* child = parentItem->Child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex DataGlobalModel::parent(const QModelIndex& index) const {
    if (!accessor_ || !index.isValid()) return {};
    IDataTreeItem* item = ItemOf(index);
    IDataTreeItem* parentItem = item ? item->Parent() : nullptr;
    // Top-level items must report an invalid parent, since the root is never given an index.
    if (!parentItem || parentItem->IsRoot()) return {};
    IDataTreeItem* grandParent = parentItem->Parent();
    if (!grandParent) return {};
    // The parent's row is its position under the grandparent, and its column is 0 to match the
    // rule that only that column has children.
    return createIndex(grandParent->IndexOfChild(parentItem), 0, parentItem);
}

int DataGlobalModel::rowCount(const QModelIndex& parent) const {
    if (!accessor_ || (parent.isValid() && parent.column() != 0)) return 0;
    IDataTreeItem* item = ItemOf(parent);
    return item ? item->ChildCount() : 0;
}

int DataGlobalModel::columnCount(const QModelIndex& parent) const {
    if (!accessor_ || (parent.isValid() && parent.column() != 0)) return 0;
    return ProjectColumns() + 1;
}

QVariant DataGlobalModel::data(const QModelIndex& index, int role) const {
    IDataTreeItem* item = index.isValid() ? ItemOf(index) : nullptr;
    const int column = index.column();
    if (!item || column >= ProjectColumns() + 1) return {};
    const bool property = column == 0;
    switch (role) {
        case Qt::DisplayRole:
            return property ? QVariant(item->DisplayName())
                            : QVariant(item->RawValue(column).toString());
        // For a project column this is Value() rather than the raw value shown as display text;
        // the filtering proxy reads this role to show inherited values. For the property column it
        // is the path, not the name.
        case Qt::EditRole:
            return property ? QVariant(item->DisplayPath()) : item->Value(column);
        case ValueListRole:
            return property ? QVariant() : item->ValueList(column);
        case UserProfileRole:
            return item->UserProfile(column);
        case NameRole:
            return property ? QVariant(item->Name()) : QVariant();
        case SelectedModelRole:
            return item->SelectedModel(column);
        default:
            return {};
    }
}

// Column 0 is refused, so properties cannot be renamed here. Once an item is found, the change is
// announced and true returned without checking whether the value differs.
bool DataGlobalModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() < 1) return false;
    IDataTreeItem* item = ItemOf(index);
    if (!item) return false;
    item->SetValue(value, index.column());
    // A model selection changes which parameters of the row apply, so the whole row span goes.
    emit dataChanged(item->IsModelSelection() ? index.siblingAtColumn(0) : index, index);
    return true;
}

QVariant DataGlobalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return tr("Property");
    return tr("Column %1").arg(section);
}

Qt::ItemFlags DataGlobalModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    IDataTreeItem* item = ItemOf(index);
    if (index.column() > 0 && item && item->IsEditable())
        result |= Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
    return result;
}

void DataGlobalModel::onDataReset() {
    // Views drop their indexes, including persistent ones, and read again from the root.
    beginResetModel();
    endResetModel();
}

void DataGlobalModel::onDataChanged(IDataTreeItem* changedItem, int col) {
    if (!changedItem || col < 0) return;
    // Built from the item's stored row instead of a search, so that row must match its position
    // under its parent. A row of -1, as a root DataTreeItem has, gives an invalid index and no
    // signal.
    const QModelIndex cell = createIndex(changedItem->Row(), col, changedItem);
    if (cell.isValid()) emit dataChanged(cell, cell);
}

}  // namespace harlo
