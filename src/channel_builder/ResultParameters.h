// What the local build and the window both write into the project once a channel is
// synthesised: the GUI indexes of the data channel's result parameters and the list helpers
// over their values.
#pragma once

#include <QString>
#include <QStringList>

namespace harlo {
class SplitVariablesTable;
}

namespace cb_data::results {

enum GuiIndex {
    kChannelUse = 10,
    kChannelBuilt = 50,
    kCrosstalkCount = 52,
    kModelNames = 53,
    kPortList = 54,
    kStepReference = 66,
    kStepReferences = 67,
    kSParameterReference = 68,
    kPortCount = 69,
    kFileFilter = 77,
    kFileKind = 78,
};

// "%name%".
QString Reference(const QString& variable);
// The entries of a list value such as "[2,3]" or "{'a','b'}".
QStringList ListEntries(QString text);
// The new entries followed by the old ones beyond them.
QStringList KeepTail(QStringList fresh, const QString& oldValue);
QStringList Repeated(const QString& entry, int count);
// Removes the variable when the table has it.
void RemoveVariable(harlo::SplitVariablesTable& table, const QString& name);

}  // namespace cb_data::results
