/*
 * Keeps a table of named variables with one value per split, and moves it to and from CSV files
 * and the project's XML. Splits are numbered from 1 and variable indexes from 0, in the order the
 * map iterates. Each variable is meant to hold exactly splitCount_ values, and the editing methods
 * pad the columns to keep that shape. The reading methods fill a spare table first and take over
 * its content only on success, so a failed read leaves the current one alone. Edits end with the
 * Changed signal, while Clear and assignment stay silent.
 */
#include "framework/SplitVariablesTable.h"

#include "framework/EnterExitGuard.h"
#include "framework/FileHelpers.h"
#include "framework/RegularFileRead.h"
#include "framework/XmlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include <functional>

#include <algorithm>
#include <exception>

namespace harlo {

namespace {

// This variable is a normal column of the table, but SplitAssignments leaves it out of its list.
const QString kInstallDirVariable = QStringLiteral("HARLO_INSTALL_DIR");
const QString kVariablesTag = QStringLiteral("variables");
const QString kVarListTag = QStringLiteral("var_list");
const QString kRowTag = QStringLiteral("row");

// The same attribute name ties a variable to its values: value2 on the var_list element holds the
// variable's name, and value2 on each row holds its value for that split.
QString ValueAttribute(int oneBasedIndex) {
    return QStringLiteral("value%1").arg(oneBasedIndex);
}

QString ParseFailure(const QString& path) {
    return QStringLiteral("Failed to parse variable file '%1'").arg(QDir::toNativeSeparators(path));
}

QString Duplicated(const QString& name) {
    return QStringLiteral("Duplicated variable name %1 found.\n").arg(name);
}

}  // namespace

SplitVariablesTable::SplitVariablesTable(QObject* parent) : QObject(parent) {}

SplitVariablesTable::~SplitVariablesTable() = default;

// Copies the logger and the content only. The QObject side, such as the parent and the signal
// connections, stays as it was, and Changed is not emitted.
SplitVariablesTable& SplitVariablesTable::operator=(const SplitVariablesTable& other) {
    if (this == &other) return *this;
    logger_ = other.logger_;
    splitCount_ = other.splitCount_;
    variables_ = other.variables_;
    return *this;
}

// logger_ is used without a null check, here and elsewhere in the class, so it must be set before
// a call that may report something. The spare tables made while reading get this table's logger
// for that reason.
void SplitVariablesTable::Error(const QString& text) const {
    logger_->error()->Write(text);
}

void SplitVariablesTable::Clear() {
    splitCount_ = 0;
    variables_.clear();
}

// Growing adds empty strings at the end, and a column longer than the split count is cut. Call it
// after splitCount_ has its new value.
void SplitVariablesTable::PadAllToSplitCount() {
    for (auto& entry : variables_) entry.second.resize(static_cast<size_t>(splitCount_));
}

// Turns an index into a map position by stepping from the beginning. An index out of range gives
// end(), which must be tested before use. Adding or removing a variable can shift the indexes of
// others, so an index should not be kept across such a change.
SplitVariablesTable::VariableMap::iterator SplitVariablesTable::At(int varIndex) {
    if (varIndex < 0 || varIndex >= VariableCount()) return variables_.end();
    return std::next(variables_.begin(), varIndex);
}

SplitVariablesTable::VariableMap::const_iterator SplitVariablesTable::At(int varIndex) const {
    if (varIndex < 0 || varIndex >= VariableCount()) return variables_.end();
    return std::next(variables_.begin(), varIndex);
}

// The caller's name goes into the message, so the overloads and methods that share this check can
// be told apart in the log. With three splits, 1 to 3 pass, and 0 or 4 is reported.
bool SplitVariablesTable::SplitInRange(const char* caller, int split) const {
    if (split >= 1 && split <= splitCount_) return true;
    Error(QStringLiteral("SplitVariablesTable::%1 parameter split=%2 exceeds max number of splits "
                         "in the table=%3\n")
              .arg(QLatin1String(caller))
              .arg(split)
              .arg(splitCount_));
    return false;
}

bool SplitVariablesTable::VariableIndexInRange(const char* caller, int varIndex) const {
    if (At(varIndex) != variables_.end()) return true;
    Error(QStringLiteral("SplitVariablesTable::%1 parameter var_index=%2 exceeds max number of "
                         "variables in the table=%3\n")
              .arg(QLatin1String(caller))
              .arg(varIndex)
              .arg(VariableCount()));
    return false;
}

// A name that is already there counts as success: its values stay and no signal is sent.
bool SplitVariablesTable::AddVariable(const QString& name) {
    if (variables_.count(name) != 0) return true;
    if (splitCount_ == 0 || variables_.empty()) ++splitCount_;
    variables_.emplace(name, Values(static_cast<size_t>(splitCount_)));
    // Variables loaded from a header-only CSV file hold no values yet; the new split needs one
    // in every variable, or the table would break its own shape.
    PadAllToSplitCount();
    emit Changed();
    return true;
}

// Gives the variable the same value in all splits. A variable that already exists has all its
// values overwritten, unlike with AddVariable.
bool SplitVariablesTable::AddVariableWithValue(const QString& value, const QString& name) {
    {
        // AddVariable would signal a change while the new column is still empty, so signals are
        // held back until the values are in. The earlier blocking state is put back afterwards,
        // which keeps a caller's own blocking in force.
        bool wasBlocked = false;
        EnterExitGuard quiet([&] { wasBlocked = blockSignals(true); },
                             [&] { blockSignals(wasBlocked); });
        AddVariable(name);
        variables_[name].assign(static_cast<size_t>(splitCount_), value);
    }
    // Sent after the inner scope has ended; inside it the signal would still be blocked and
    // listeners would hear nothing.
    emit Changed();
    return true;
}

bool SplitVariablesTable::AddVarSplit() {
    // Without a variable there is no column to hold the new split, so the call is refused and the
    // count stays as it was.
    if (variables_.empty()) {
        Error(QStringLiteral("SplitVariablesTable::AddVarSplit empty variable list.\n"));
        return false;
    }
    ++splitCount_;
    // The new split is the last one and starts with an empty value in each variable.
    PadAllToSplitCount();
    emit Changed();
    return true;
}

// Later splits move down by one: removing split 2 from the values a, b, c leaves a, c, and what
// was split 3 is now split 2.
bool SplitVariablesTable::RemoveSplit(int split) {
    if (variables_.empty() || splitCount_ == 0) {
        Error(QStringLiteral("SplitVariablesTable::RemoveSplit  the table is already empty.\n"));
        return false;
    }
    if (split < 1 || split > splitCount_) {
        Error(QStringLiteral("SplitVariablesTable::RemoveSplit parameter split=%1 shouhld be  >= 1 "
                             "but not exceed max number of splits in the table=%2\n")
                  .arg(split)
                  .arg(splitCount_));
        return false;
    }
    for (auto& entry : variables_) {
        Values& values = entry.second;
        // A column too short to reach this split has nothing to remove, and erasing past its end
        // would be undefined.
        if (static_cast<size_t>(split) <= values.size()) values.erase(values.begin() + split - 1);
    }
    --splitCount_;
    emit Changed();
    return true;
}

bool SplitVariablesTable::RemoveVariable(const QString& name) {
    if (variables_.erase(name) == 0) {
        Error(QStringLiteral("SplitVariablesTable::RemoveVariable variable=%1 was not found in the "
                             "table.\n")
                  .arg(name));
        return false;
    }
    emit Changed();
    return true;
}

bool SplitVariablesTable::Set(const QString& value, const QString& name, int split) {
    if (!SplitInRange("Set", split)) return false;
    const auto found = variables_.find(name);
    if (found == variables_.end()) {
        Error(QStringLiteral("SplitVariablesTable::Set variable=%1 was not found in the table.\n")
                  .arg(name));
        return false;
    }
    // Split 1 is element 0. SplitInRange compares only with splitCount_, so this relies on the
    // column being padded to that length; at() throws if it is not.
    found->second.at(static_cast<size_t>(split - 1)) = value;
    emit Changed();
    return true;
}

bool SplitVariablesTable::Set(const QString& value, int varIndex, int split) {
    if (!SplitInRange("Set", split)) return false;
    // Checked before At() is dereferenced below, since an index out of range gives end().
    if (!VariableIndexInRange("Set", varIndex)) return false;
    At(varIndex)->second.at(static_cast<size_t>(split - 1)) = value;
    emit Changed();
    return true;
}

// Unlike the setters, reading tolerates a column shorter than the split count and gives an empty
// string for the missing value. An empty result can therefore mean an empty value, a short column
// or a reported error.
QString SplitVariablesTable::Get(const QString& name, int split) const {
    if (split < 1 || split > splitCount_) {
        Error(QStringLiteral("SplitVariablesTable::Get parameter split=%1 is <= 1 or exceeds max "
                             "number of splits in the table=%2\n")
                  .arg(split)
                  .arg(splitCount_));
        return QString();
    }
    const auto found = variables_.find(name);
    if (found == variables_.end()) {
        Error(QStringLiteral("SplitVariablesTable::Get  variable=%1 was not found in the table.\n")
                  .arg(name));
        return QString();
    }
    const Values& values = found->second;
    return static_cast<size_t>(split) <= values.size() ? values[split - 1] : QString();
}

QString SplitVariablesTable::Get(int varIndex, int split) const {
    if (!SplitInRange("Get", split)) return QString();
    if (!VariableIndexInRange("Get", varIndex)) return QString();
    const Values& values = At(varIndex)->second;
    return static_cast<size_t>(split) <= values.size() ? values[split - 1] : QString();
}

// An index out of range gives an empty name and no log message, so it can be used to probe.
QString SplitVariablesTable::VariableName(int varIndex) const {
    const auto found = At(varIndex);
    return found == variables_.end() ? QString() : found->first;
}

// A sorted copy of the names, which callers can compare with other sorted sets while the table
// itself changes.
std::set<QString> SplitVariablesTable::VariableNames() const {
    std::set<QString> names;
    for (const auto& entry : variables_) names.insert(entry.first);
    return names;
}

// Merges another table split by split. With A holding 1, 2 here and an empty value, 9, 7 in the
// other table, A ends as 1, 9, 7. Variables only the other table has are added.
bool SplitVariablesTable::Append(const SplitVariablesTable& other) {
    // Raised to the larger count first, because both the columns resized in the loop and the final
    // padding depend on it.
    splitCount_ = std::max(splitCount_, other.splitCount_);
    const size_t n = static_cast<size_t>(splitCount_);
    for (const auto& entry : other.variables_) {
        // Creates the column when this table lacks the name; the resize below then fills it with
        // empty strings.
        Values& values = variables_[entry.first];
        values.resize(n);
        const Values& incoming = entry.second;
        const size_t incomingCount =
            std::min(incoming.size(), static_cast<size_t>(other.splitCount_));
        // An empty incoming value keeps what this table holds.
        for (size_t k = 0; k < incomingCount; ++k) {
            if (!incoming[k].isEmpty()) values[k] = incoming[k];
        }
    }
    // Columns that the other table does not mention were not resized in the loop and are brought
    // to the new length here.
    PadAllToSplitCount();
    emit Changed();
    return true;
}

// Builds one line such as "A=1;B=2" for a split. Variables without a value in that split are left
// out, so the result can be empty.
QString SplitVariablesTable::SplitAssignments(int split) const {
    QStringList assignments;
    for (const auto& entry : variables_) {
        if (entry.first == kInstallDirVariable) continue;
        const QString value = Get(entry.first, split);
        // Both texts go in with one arg() call, which replaces the two places in one pass. With
        // two chained calls, a "%2" inside the name would be taken for a place to fill.
        if (!value.isEmpty()) assignments << QStringLiteral("%1=%2").arg(entry.first, value);
    }
    return assignments.join(';');
}

bool SplitVariablesTable::DumpToCSV(const QString& path) const {
    const QString text = CsvText();
    // A null text means CsvText has already logged its reason, so nothing is added here and no
    // file is touched.
    if (text.isNull()) return false;
    if (path.isEmpty()) {
        Error(QStringLiteral("SplitVariablesTable::DumpToCSV empty path to the file was given.\n"));
        return false;
    }
    return SaveStringToFile(text, path, logger_);
}

// Gives the names on the first line and one line per split after it, without a line break at the
// end: A with 1, 2 and B with x, y become "A,B", "1,x" and "2,y". A null string means failure.
QString SplitVariablesTable::CsvText() const {
    if (IsEmpty()) {
        logger_->warning()->Write(QStringLiteral("SplitVariablesTable is empty.\n"));
        return QString();
    }
    QStringList names;
    for (const auto& entry : variables_) names << entry.first;
    // One text grown in place: a list of line texts would take several times the table.
    QString text = names.join(',');
    for (int k = 0; k < splitCount_; ++k) {
        text += QLatin1Char('\n');
        bool first = true;
        for (const auto& entry : variables_) {
            // A column shorter than the split count breaks the table's shape. The whole export is
            // given up, since a shortened line would no longer match the header.
            if (entry.second.size() <= static_cast<size_t>(k)) {
                Error(QStringLiteral("Inconsistency in split variable table.\n"));
                return QString();
            }
            if (!first) text += QLatin1Char(',');
            first = false;
            text += entry.second[k];
        }
    }
    return text;
}

// Loads a CSV file, either in place of the current content or merged into it by Append. A refused
// file returns false before anything here is touched and without a signal.
bool SplitVariablesTable::LoadFromVariableFile(const QString& path, bool append) {
    // Filled aside, so that a failed read leaves this table as it was.
    SplitVariablesTable loaded;
    loaded.setLogger(logger_);
    if (!loaded.FillFromCsv(path)) return false;
    bool result = true;
    // There is something to merge into only when this table has both splits and variables;
    // otherwise the loaded content is simply taken over, even if append was asked for.
    if (append && splitCount_ > 0 && !variables_.empty()) {
        result = Append(loaded);
    } else {
        splitCount_ = loaded.splitCount_;
        variables_ = std::move(loaded.variables_);
    }
    emit Changed();
    return result;
}

namespace {

// Why the file cannot be a variable file before it is parsed: not there or not a regular file
// (`missing` set), empty, or a character that the project document cannot hold (it would be
// written into the project and make it unreadable). Empty when the bytes are text.
QString CsvContentProblem(const QString& path, bool& missing) {
    // A FIFO or a device would hold the read up or fill the memory: refused before it is opened.
    const RegularFileRead read = ReadRegularFile(path, kMaxDocumentBytes);
    // Set for every failed read and not only for an absent file; FillFromCsv uses it to add the
    // reader's own fatal message.
    missing = !read.ok();
    if (!read.ok())
        return QStringLiteral("The split table file %1 cannot be read: %2.\n")
            .arg(path, read.problem);
    const QByteArray& bytes = read.bytes;
    if (bytes.isEmpty()) return QStringLiteral("The split table file %1 is empty.\n").arg(path);
    if (bytes.trimmed().isEmpty())
        return QStringLiteral("The split table file %1 holds nothing but blanks and line breaks.\n")
            .arg(path);
    // With its size: the plain conversion stops at the first NUL and would hide it and
    // everything after it.
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    int line = 1;
    int column = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            ++line;
            column = 0;
            continue;
        }
        // Counted before the test, so the first character of a line is column 1. A carriage return
        // is let through but still takes a column.
        ++column;
        const ushort u = c.unicode();
        // A TAB too: the table is comma-separated, and a TAB would go into a name or a value.
        const bool control = c.category() == QChar::Other_Control && u != '\r';
        // U+FFFD stands for bytes that are no UTF-8 text; U+FFFE and U+FFFF are no characters.
        const bool notText = u == 0xFFFD || u == 0xFFFE || u == 0xFFFF;
        // The code is padded to two digits, so a TAB is reported as 0x09.
        if (control || notText)
            return QStringLiteral(
                       "The split table file %1 holds %2 at line %3, column %4; only text can "
                       "go into a project.\n")
                .arg(path,
                     control ? QStringLiteral("the control character 0x%1")
                                   .arg(QString::number(u, 16).toUpper().rightJustified(2, '0'))
                             : QStringLiteral("bytes that are not UTF-8 text"),
                     QString::number(line), QString::number(column));
    }
    return QString();
}

}  // namespace

// The reader's own line first, then why, on the line after it.
void SplitVariablesTable::ParseRefusal(const QString& path, const QString& reason) const {
    Error(reason.isEmpty() ? ParseFailure(path) : ParseFailure(path) + QLatin1Char('\n') + reason);
}

// Checks the whole file before it fills anything: first the characters, then quotes, field counts
// and columns without a name. A duplicated name is found only while the columns are being built,
// when the old content is already cleared, so call this on a spare table as LoadFromVariableFile
// does.
bool SplitVariablesTable::FillFromCsv(const QString& path) {
    bool missing = false;
    const QString problem = CsvContentProblem(path, missing);
    if (!problem.isEmpty()) {
        // As the text reader says of a file it cannot read, then the table's own line.
        if (missing)
            logger_->fatal()->Write(
                QStringLiteral("File Read Error::Can not read the  file: %1\n")
                    .arg(QDir::toNativeSeparators(path)) +
                problem);
        ParseRefusal(path, missing ? QString() : problem);
        return false;
    }
    // The variable file is plain text only; an encrypted one is taken byte for byte.
    int mode = kReadPlain;
    const QString text = ReadTextFile(path, logger_, mode);
    if (text.isEmpty()) {
        Error(ParseFailure(path));
        return false;
    }
    // Numbered as an editor shows them; empty lines are skipped.
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    std::vector<int> lineNumbers;
    const QStringList all = text.split(lineBreaks);
    for (int k = 0; k < all.size(); ++k) {
        if (all[k].isEmpty()) continue;
        lines << all[k];
        // Runs parallel to lines, so that messages can name the line in the file. With an empty
        // second line, the first data row is lines[1] and its number here is 3.
        lineNumbers.push_back(k + 1);
    }
    if (lines.isEmpty()) {
        Error(ParseFailure(path));
        return false;
    }
    // A quoted field would be cut at its commas and keep its quotes: refused where it starts.
    for (int k = 0; k < lines.size(); ++k) {
        int column = 1;
        for (const QString& field : lines[k].split(',')) {
            const int quote = field.indexOf(QLatin1Char('"'));
            // Only a quote with nothing but blanks before it starts a quoted field; one further
            // inside, as in 5", is kept as plain text.
            if (quote >= 0 && field.left(quote).trimmed().isEmpty()) {
                ParseRefusal(path,
                             QStringLiteral("The split table file %1 holds a quoted field at "
                                            "line %2, column %3: quotes are not read, and a name "
                                            "or a value can hold no comma.\n")
                                 .arg(path)
                                 .arg(lineNumbers[k])
                                 .arg(column + quote));
                return false;
            }
            // Moves on by the field and its comma. In the line a, "b" the second field starts at
            // column 3, and its quote, after one blank, is reported at column 4.
            column += field.size() + 1;
        }
    }
    // Blanks are trimmed at the ends of the line only, so those around an inner comma stay part of
    // the name. Empty parts are kept because a name and its values are matched by position.
    const QStringList names = lines.front().trimmed().split(',', Qt::KeepEmptyParts);
    std::vector<QStringList> rows;
    rows.reserve(static_cast<std::size_t>(lines.size() - 1));
    for (int k = 1; k < lines.size(); ++k) {
        // A line of blanks only was not skipped above and becomes one empty field here. It is an
        // empty value under a header with one name and a wrong field count under a longer one.
        QStringList fields = lines[k].trimmed().split(',', Qt::KeepEmptyParts);
        // Too many fields are refused as well as too few, since either would put values under the
        // wrong name or lose them.
        if (fields.size() != names.size()) {
            ParseRefusal(path, QStringLiteral("The split table file %1 has %2 fields at line %3, "
                                              "where its header (line %4) has %5.\n")
                                   .arg(path)
                                   .arg(fields.size())
                                   .arg(lineNumbers[k])
                                   .arg(lineNumbers[0])
                                   .arg(names.size()));
            return false;
        }
        rows.push_back(std::move(fields));
    }
    // A name of blanks only is no name either: it would become a variable called " ".
    const auto unnamed = [&names](int column) { return names[column].trimmed().isEmpty(); };
    // A column without a name would be dropped with its values; one that holds none (a comma
    // at the end of every line) loses nothing.
    int headerColumn = 1;
    // The names come from the trimmed header, while the reported column counts in the line as
    // written, so leading blanks are stepped over first.
    while (headerColumn <= lines.front().size() && lines.front()[headerColumn - 1].isSpace())
        ++headerColumn;
    // headerColumn grows by the name just passed and its comma, and this must happen before column
    // moves on. For a header of two blanks followed by A,,B it starts at 3, and the nameless
    // column is reported at 5.
    for (int column = 0; column < names.size(); headerColumn += names[column].size() + 1, ++column) {
        if (!unnamed(column)) continue;
        // rows[k] was read from lines[k + 1], as the header takes the first place; that is why the
        // message looks up the line number one further on.
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (rows[k][column].isEmpty()) continue;
            ParseRefusal(path, QStringLiteral("The split table file %1 has no name at line %2, "
                                              "column %3 of its header, over the value '%4' at "
                                              "line %5: a column without a name would be "
                                              "dropped.\n")
                                   .arg(path)
                                   .arg(lineNumbers[0])
                                   .arg(headerColumn)
                                   .arg(rows[k][column])
                                   .arg(lineNumbers[k + 1]));
            return false;
        }
    }
    Clear();
    // One split for each data line. A file with only a header gives variables with no splits, a
    // state AddVariable later allows for.
    splitCount_ = lines.size() - 1;
    for (int column = 0; column < names.size(); ++column) {
        const QString& name = names[column];
        // Safe to drop at this point, because the loop above has refused the file if a nameless
        // column held any value.
        if (unnamed(column)) continue;
        if (variables_.count(name) != 0) {
            Error(Duplicated(name));
            return false;
        }
        Values values;
        values.reserve(rows.size());
        for (const QStringList& fields : rows) values.push_back(fields[column]);
        variables_.emplace(name, std::move(values));
    }
    return true;
}

// Writes the table as a variables element holding one var_list with the names, followed by the
// rows with the values. QDomDocument is a shared handle, so the caller's document changes although
// it is passed by value. The document must already have a root element.
bool SplitVariablesTable::DumpToDom(QDomDocument document) const {
    try {
        QDomElement variables = document.createElement(kVariablesTag);
        if (variables.isNull()) {
            Error(QStringLiteral(
                "SplitVariablesTable::DumpToDom failed to createElement(\"variables\").\n"));
            return false;
        }
        QDomElement root = document.documentElement();
        if (root.isNull()) {
            // Nothing to attach the table to; saying so beats reporting a save that did not happen.
            Error(
                QStringLiteral("SplitVariablesTable::DumpToDom the document has no root "
                               "element.\n"));
            return false;
        }
        QDomElement varList = document.createElement(kVarListTag);
        varList.setAttribute(QStringLiteral("count"), VariableCount());
        std::vector<QDomElement> rows;
        // A project always runs at least one split: a table without variables still writes
        // the one row the engine reads.
        const int rowCount = variables_.empty() ? std::max(splitCount_, 1) : splitCount_;
        for (int k = 1; k <= rowCount; ++k) {
            QDomElement row = document.createElement(kRowTag);
            row.setAttribute(QStringLiteral("no"), k);
            rows.push_back(row);
        }
        int i = 1;
        for (const auto& entry : variables_) {
            // The index advances with the map's order, and the same attribute name is used for the
            // variable's name and for its value in each row.
            const QString attribute = ValueAttribute(i++);
            varList.setAttribute(attribute, entry.first);
            // Bounded by both lengths: a short column leaves its last rows without the attribute,
            // and a table with no splits is never read past its end.
            const size_t count = std::min(entry.second.size(), rows.size());
            for (size_t k = 0; k < count; ++k) rows[k].setAttribute(attribute, entry.second[k]);
        }
        variables.appendChild(varList);
        for (QDomElement& row : rows) variables.appendChild(row);

        // The new element is complete before the document is touched. An existing one is replaced
        // where it stands, so saving again does not add a second table.
        const QDomElement existing = root.firstChildElement(kVariablesTag);
        if (existing.isNull())
            root.appendChild(variables);
        else
            root.replaceChild(variables, existing);
        // Uses the number of rows actually written, so a table without variables or splits is
        // saved with 1 here and not 0.
        root.setAttribute(QStringLiteral("rows"), rowCount);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Why the `count` of a `var_list` cannot be read as its number of variables, before anything is
// made for them: empty, not a whole number, negative, or beyond the highest `value%1` the
// element holds (a name below it may be missing, one above it cannot be counted). Empty when it
// can, or when there is no count attribute.
QString VarListCountProblem(bool hasCount, const QString& countText, int attributes,
                            int highestIndex) {
    // A missing count is not treated as a problem here; both callers then find no number and
    // report that there are no variables.
    if (!hasCount) return QString();
    bool isNumber = false;
    // Read as a 64-bit number, so a count too big for int still reaches the comparison with the
    // highest index. One too big even for this fails the conversion and is reported as not a whole
    // number.
    const qlonglong count = countText.trimmed().toLongLong(&isNumber);
    QString why;
    if (countText.trimmed().isEmpty())
        why = QStringLiteral("the count is missing");
    else if (!isNumber)
        why = QStringLiteral("it is not a whole number");
    else if (count < 0)
        why = QStringLiteral("a number of variables cannot be negative");
    else if (count > qlonglong(highestIndex))
        why = QStringLiteral("the element holds %1 variable name attribute(s)").arg(attributes - 1);
    if (why.isEmpty()) return QString();
    return QStringLiteral("The split table of the project is not read: <var_list count=\"%1\"> "
                          "cannot be its number of variables: %2.\n")
        .arg(countText, why);
}

// The highest N among the attribute names "value<N>".
int HighestValueIndex(const QStringList& names) {
    int highest = 0;
    for (const QString& name : names)
        if (name.startsWith(QLatin1String("value"))) highest = qMax(highest, name.mid(5).toInt());
    return highest;
}

}  // namespace

// Reads the table from a project's root element. False leaves the content as it was and sends no
// signal; readRefused_ then tells a count that could not be accepted from the other causes, such
// as a table without variables.
bool SplitVariablesTable::ReadFromElement(const QDomElement& root) {
    SplitVariablesTable loaded;
    loaded.setLogger(logger_);
    // Reset first, so that a refusal from an earlier read does not linger after this one.
    readRefused_ = false;
    if (!loaded.FillFromElement(root)) {
        readRefused_ = loaded.readRefused_;
        return false;
    }
    splitCount_ = loaded.splitCount_;
    variables_ = std::move(loaded.variables_);
    emit Changed();
    return true;
}

// Fills this table directly and clears it first, so a failure can leave it empty or partly filled.
// ReadFromElement calls it on a spare table for that reason.
bool SplitVariablesTable::FillFromElement(const QDomElement& root) {
    Clear();
    // When an element is absent, Qt gives a null one with no attributes or rows, so a project
    // without a table ends at the "No variables" message and needs no test here.
    const QDomElement variables = root.firstChildElement(kVariablesTag);
    const QDomElement varList = variables.firstChildElement(kVarListTag);
    QStringList attributeNames;
    const QDomNamedNodeMap attributeMap = varList.attributes();
    for (int i = 0; i < attributeMap.size(); ++i) attributeNames << attributeMap.item(i).nodeName();
    const QString countProblem = VarListCountProblem(
        varList.hasAttribute(QStringLiteral("count")), varList.attribute(QStringLiteral("count")),
        attributeMap.size(), HighestValueIndex(attributeNames));
    if (!countProblem.isEmpty()) {
        Error(countProblem);
        readRefused_ = true;
        return false;
    }
    bool isNumber = false;
    const int count = varList.attribute(QStringLiteral("count")).toInt(&isNumber);
    // Rows may sit at any depth below `variables`; document order is split order.
    const QDomNodeList rows = variables.elementsByTagName(kRowTag);
    if (!isNumber || count == 0 || rows.isEmpty()) {
        logger_->info()->Write(QStringLiteral("No variables were found.\n"));
        return false;
    }
    // The number of row elements decides the number of splits; their "no" attribute is not read.
    splitCount_ = rows.size();
    for (int i = 1; i <= count; ++i) {
        const QString attribute = ValueAttribute(i);
        const QString name = varList.attribute(attribute);
        // A gap in the numbering drops only that index. The others keep theirs, so value3 on the
        // list still goes with value3 on the rows.
        if (name.isEmpty()) continue;
        if (variables_.count(name) != 0) {
            Error(Duplicated(name));
            return false;
        }
        Values values;
        values.reserve(static_cast<size_t>(splitCount_));
        // A row that lacks the attribute gives an empty string, so the column still gets one value
        // per split.
        for (int k = 0; k < splitCount_; ++k)
            values.push_back(rows.at(k).toElement().attribute(attribute));
        variables_.emplace(name, std::move(values));
    }
    return true;
}

// The streaming counterpart of ReadFromElement, with the same results: the content is replaced
// only on success, and readRefused_ is carried over from the spare table.
bool SplitVariablesTable::ReadFromXmlText(const QByteArray& xml) {
    SplitVariablesTable loaded;
    loaded.setLogger(logger_);
    readRefused_ = false;
    if (!loaded.FillFromXmlText(xml)) {
        readRefused_ = loaded.readRefused_;
        return false;
    }
    splitCount_ = loaded.splitCount_;
    variables_ = std::move(loaded.variables_);
    emit Changed();
    return true;
}

// As FillFromElement: the first `variables` below the root, its first `var_list` child, and
// every `row` at any depth below it in document order. Two passes, so that the rows' values go
// straight into their columns.
bool SplitVariablesTable::FillFromXmlText(const QByteArray& xml) {
    Clear();
    // Depth 1 is the root's, 2 the first `variables` element's.
    QString countText;
    bool hasCount = false;
    bool haveVarList = false;
    // Holds every attribute of the list, count included, so its size can be passed on as the
    // attribute total that VarListCountProblem expects.
    std::vector<std::pair<QString, QString>> names;  // attribute, variable
    int rowCount = 0;
    // Parses the whole text from the beginning on each call and hands the attributes of each table
    // row to the given function. Only the first pass collects the names. It reads on to the end of
    // the document after the table is done, so broken XML further down makes the result false too.
    const auto walk = [&](const std::function<void(const QXmlStreamAttributes&)>& row,
                          bool firstPass) {
        XmlTextReader text(xml);
        QXmlStreamReader& reader = text.reader();
        int depth = 0;
        // Once the first variables element has closed, the state never goes back, so a second one
        // below the root is ignored.
        enum { kBefore, kInside, kAfter } where = kBefore;
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                const QStringRef name = reader.name();
                if (where == kBefore && depth == 2 && name == kVariablesTag) {
                    where = kInside;
                    // Skips the rest of the loop body, which is only for elements inside the
                    // table. The depth was already raised and is lowered again at the matching end
                    // tag.
                    continue;
                }
                if (where != kInside) continue;
                // Depth 3 is a direct child of the table element, and the flag keeps a second list
                // from adding its names to the first.
                if (firstPass && depth == 3 && !haveVarList && name == kVarListTag) {
                    haveVarList = true;
                    const QXmlStreamAttributes attributes = reader.attributes();
                    hasCount = attributes.hasAttribute(QStringLiteral("count"));
                    countText = attributes.value(QStringLiteral("count")).toString();
                    for (const QXmlStreamAttribute& attribute : attributes)
                        names.emplace_back(attribute.name().toString(),
                                           attribute.value().toString());
                }
                if (name == kRowTag) row(reader.attributes());
            } else if (token == QXmlStreamReader::EndElement) {
                // Tested before the depth is lowered, because an end tag belongs to the same depth
                // as its start tag.
                if (where == kInside && depth == 2) where = kAfter;
                --depth;
            }
        }
        return !reader.hasError();
    };
    // The first pass counts the rows and collects the names, so the count can be checked and the
    // columns reserved before any value is stored.
    if (!walk([&](const QXmlStreamAttributes&) { ++rowCount; }, true)) return false;
    QStringList attributeNames;
    for (const auto& entry : names) attributeNames << entry.first;
    const QString countProblem = VarListCountProblem(hasCount, countText, int(names.size()),
                                                     HighestValueIndex(attributeNames));
    if (!countProblem.isEmpty()) {
        Error(countProblem);
        readRefused_ = true;
        return false;
    }
    bool isNumber = false;
    const int count = countText.toInt(&isNumber);
    if (!isNumber || count == 0 || rowCount == 0) {
        logger_->info()->Write(QStringLiteral("No variables were found.\n"));
        return false;
    }
    splitCount_ = rowCount;
    // Points at the value lists inside variables_ while more names are still being added, so the
    // map must keep its entries in place on insertion.
    std::vector<std::pair<QString, Values*>> columns;
    for (int i = 1; i <= count; ++i) {
        const QString attribute = ValueAttribute(i);
        QString name;
        for (const auto& entry : names)
            if (entry.first == attribute) name = entry.second;
        if (name.isEmpty()) continue;
        if (variables_.count(name) != 0) {
            Error(Duplicated(name));
            return false;
        }
        Values& values = variables_[name];
        values.reserve(static_cast<size_t>(splitCount_));
        columns.emplace_back(attribute, &values);
    }
    // The second pass appends one value per row to each column, an empty one where the attribute
    // is missing. It sees the same bytes as the first, so each column ends with rowCount values.
    return walk(
        [&](const QXmlStreamAttributes& attributes) {
            for (auto& column : columns)
                column.second->push_back(attributes.value(column.first).toString());
        },
        false);
}

}  // namespace harlo
