#pragma once

#include "framework/IDataTreeItem.h"

#include <QObject>

namespace harlo {

// The parameter tree over a project document, as the item models and editors see it.
class IDataTreeAccessor : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~IDataTreeAccessor() override = default;

    virtual int ColumnCount() = 0;
    virtual int DefaultColumn() const = 0;
    virtual IDataTreeItem* RootItem() const = 0;
};

}  // namespace harlo
