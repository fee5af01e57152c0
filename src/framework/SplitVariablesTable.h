#pragma once

#include "framework/LoggableObject.h"

#include <QDomDocument>
#include <QDomElement>
#include <QObject>
#include <QString>

#include <map>
#include <set>
#include <vector>

namespace harlo {

// The sweep variables of a project and their values per split. Splits are numbered from 1,
// variables are indexed from 0 in name order. Every variable holds exactly SplitCount() values.
// Stored in the project document as the `variables` element and exchanged as a CSV file.
class SplitVariablesTable : public QObject, public LoggableObject {
    Q_OBJECT

public:
    explicit SplitVariablesTable(QObject* parent = nullptr);
    ~SplitVariablesTable() override;

    // Copies logger, split count and variables; emits nothing.
    SplitVariablesTable& operator=(const SplitVariablesTable& other);

    bool AddVariable(const QString& name);
    bool AddVariableWithValue(const QString& value, const QString& name);
    bool AddVarSplit();
    bool RemoveSplit(int split);
    bool RemoveVariable(const QString& name);

    bool Set(const QString& value, const QString& name, int split);
    bool Set(const QString& value, int varIndex, int split);
    QString Get(const QString& name, int split) const;
    QString Get(int varIndex, int split) const;

    QString VariableName(int varIndex) const;
    std::set<QString> VariableNames() const;

    bool Append(const SplitVariablesTable& other);
    QString SplitAssignments(int split) const;

    bool DumpToCSV(const QString& path) const;
    // The text DumpToCSV writes; a null text (after the same messages) when it would refuse.
    QString CsvText() const;
    bool LoadFromVariableFile(const QString& path, bool append);

    // The document is an implicitly shared handle: the caller's document is changed.
    bool DumpToDom(QDomDocument document) const;
    bool ReadFromElement(const QDomElement& root);
    // The same from a document's text, without its tree (far smaller for a long table).
    bool ReadFromXmlText(const QByteArray& xml);
    // Whether the last read from a document refused its table (a `var_list` count that cannot
    // be one), as opposed to finding none.
    bool readRefused() const { return readRefused_; }
    // DumpToDom on a well-formed document's text, in place, the rest of the text kept as it
    // stands; false, with the text unchanged, when the text is not UTF-8.
    bool DumpToXmlText(QByteArray& xml) const;

    int SplitCount() const { return splitCount_; }
    int VariableCount() const { return static_cast<int>(variables_.size()); }
    bool IsEmpty() const { return splitCount_ == 0 || variables_.empty(); }

signals:
    void Changed();

private:
    using Values = std::vector<QString>;
    using VariableMap = std::map<QString, Values>;

    void Clear();
    bool FillFromCsv(const QString& path);
    bool FillFromElement(const QDomElement& root);
    bool FillFromXmlText(const QByteArray& xml);
    VariableMap::iterator At(int varIndex);
    VariableMap::const_iterator At(int varIndex) const;
    // Log the range error in the words of `caller` and answer false when out of range.
    bool SplitInRange(const char* caller, int split) const;
    bool VariableIndexInRange(const char* caller, int varIndex) const;
    void PadAllToSplitCount();
    void Error(const QString& text) const;
    bool readRefused_ = false;
    // "Failed to parse variable file '<path>'" and, on the line after it, the reason.
    void ParseRefusal(const QString& path, const QString& reason) const;

    int splitCount_ = 0;
    VariableMap variables_;
};

}  // namespace harlo
