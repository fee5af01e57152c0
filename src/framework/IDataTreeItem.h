#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace harlo {

// One node of the parameter tree over the project document. The order of the operations is
// the order of the virtual table that the item models rely on.
class IDataTreeItem {
public:
    virtual ~IDataTreeItem() = default;

    virtual void AppendChild(std::unique_ptr<IDataTreeItem> child) = 0;
    virtual IDataTreeItem* Child(int row) const = 0;
    virtual int ChildCount() const = 0;
    virtual int IndexOfChild(const IDataTreeItem* child) const = 0;
    virtual QString DisplayName() const = 0;
    virtual QString Name() const = 0;
    virtual QVariant Value(int column) const = 0;
    virtual QVariant RawValue(int column) const = 0;
    virtual QVariant ValueList(int column) const = 0;
    virtual bool IsRoot() const = 0;
    virtual IDataTreeItem* Parent() const = 0;
    virtual void SetValue(const QVariant& value, int column) = 0;
    virtual QVariant UserProfile(int column) const = 0;
    virtual bool IsEditable() const = 0;
    virtual QVariant SelectedModel(int column) const = 0;
    virtual QString DisplayPath() const = 0;
    virtual bool IsModelSelection() const = 0;
    virtual bool IsActiveModel(int column) const = 0;
    virtual void SetRow(int row) = 0;
    virtual int Row() const = 0;
    virtual void SetColumnAttribute(const QString& attribute, const QString& value, int column) = 0;
};

}  // namespace harlo
