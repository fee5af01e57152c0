/*
 * Builds and parses parameter values that hold their entries as bracketed, comma-separated text,
 * and merges a new list over an old one by position.
 */
#include "channel_builder/ResultParameters.h"

#include "framework/SplitVariablesTable.h"

#include <set>

namespace cb_data::results {

QString Reference(const QString& variable) {
    // Only "%1" is the placeholder; the percent signs around it stay, so "w" gives "%w%".
    return QStringLiteral("%%1%").arg(variable);
}

QStringList ListEntries(QString text) {
    for (const QChar c : {QLatin1Char('['), QLatin1Char(']'), QLatin1Char('{'), QLatin1Char('}')})
        text.remove(c);
    QStringList entries = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& entry : entries) entry = entry.trimmed();
    return entries;
}

QStringList KeepTail(QStringList fresh, const QString& oldValue) {
    const QStringList old = ListEntries(oldValue);
    // With one fresh entry "a" and an old value "[x,y,z]" the result is a, y, z.
    for (int i = fresh.size(); i < old.size(); ++i) fresh << old[i];
    return fresh;
}

QStringList Repeated(const QString& entry, int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) list << entry;
    return list;
}

void RemoveVariable(harlo::SplitVariablesTable& table, const QString& name) {
    const std::set<QString> names = table.VariableNames();
    if (names.find(name) != names.end()) table.RemoveVariable(name);
}

}  // namespace cb_data::results
