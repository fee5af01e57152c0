#pragma once

#include "framework/ModelRecord.h"

// A model shared by several components; offers its own list of values for its enable cell.
class CompositeModelRecord : public ModelRecord {
public:
    using ModelRecord::ModelRecord;

    void setValueList(const QStringList& values) { valueList_ = values; }
    QStringList valueList() const { return valueList_; }

private:
    QStringList valueList_;
};
