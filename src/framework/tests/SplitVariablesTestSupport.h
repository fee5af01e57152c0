#pragma once

#include "framework/Logger.h"
#include "framework/SplitVariablesTable.h"

#include <QStringList>

#include <initializer_list>
#include <memory>
#include <utility>

namespace harlo {
namespace testing_support {

// A table whose messages land in `lines`, filled with the given columns (name, values of
// splits 1..N); every column must have the same number of values.
inline void FillTable(SplitVariablesTable& table,
                      std::initializer_list<std::pair<QString, QStringList>> columns) {
    for (const auto& column : columns) {
        table.AddVariable(column.first);
        while (table.SplitCount() < column.second.size()) table.AddVarSplit();
        for (int k = 0; k < column.second.size(); ++k)
            table.Set(column.second[k], column.first, k + 1);
    }
}

// The values of a variable by name, split 1 first.
inline QStringList ValuesOf(const SplitVariablesTable& table, const QString& name) {
    QStringList values;
    for (int k = 1; k <= table.SplitCount(); ++k) values << table.Get(name, k);
    return values;
}

inline QStringList NamesOf(const SplitVariablesTable& table) {
    QStringList names;
    for (const QString& name : table.VariableNames()) names << name;
    return names;
}

}  // namespace testing_support
}  // namespace harlo
