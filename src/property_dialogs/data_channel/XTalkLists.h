#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The data channel's ISI/crosstalk parameters and the list syntax in which each crosstalk row
// holds the values of all aggressors in one text ("[1 0.5]", "{'a.tr0','b.tr0'}", "1 0.5").
// No widgets: the table tab moves cell texts in and out through these.
namespace xtalk {

// GUI ids of the parameters the table shows. 18, 19, 31 and 34 are looked up without a
// component name (the first parameter of the document with that id).
enum GuiId : int {
    kChannelType = 10,
    kTimeStep = 18,      // seconds
    kUnitInterval = 19,  // time steps
    kTapPlacement = 31,
    kTapCoefficients = 34,
    kIsiNode = 50,
    kIsiScale = 51,
    kCrosstalkCount = 52,
    kCrosstalkUi = 53,  // time steps per aggressor
    kCrosstalkNodes = 54,
    kCrosstalkScale = 55,
    kCrosstalkMultiple = 56,
    kCrosstalkMethod = 57,
    kCrosstalkPhase = 58,  // time steps per aggressor
    kCrosstalkTapPlacement = 59,
    kCrosstalkTapCoefficients = 60,
    kTxInsertionPorts = 62,
    kRxInsertionPorts = 63,
    kTxCrosstalkPorts = 64,
    kRxCrosstalkPorts = 65,
    kIsiFile = 66,
    kCrosstalkFiles = 67,
    kSParameterFile = 68,
    kPortCount = 69,
};

enum Row : int {
    kUiRow = 0,
    kFileRow,
    kNodeRow,
    kScaleRow,
    kTapLocationRow,
    kTapValueRow,
    kMultipleRow,
    kMethodRow,
    kPhaseRow,
    kRowCount
};

// The most aggressors a table holds; a larger count in a project reads as none.
constexpr int kMaxCrosstalkCount = 1000;

const QStringList& RowLabels();
// The crosstalk list parameter of a row (57 for the one calculation method).
int ParamOfRow(int row);
// The text a crosstalk cell gets when its value is missing ("1", "'default'", ...); empty for
// the rows whose default depends on the victim.
QString RowDefault(int row);

// Splits a list parameter into its elements, one per aggressor. Plain mode takes the inside of
// one enclosing {} or []; brace-stripping mode drops every brace. Commas separate when there
// is one, otherwise single blanks; empty parts are kept. A short list starting with a
// "default" element is padded with 'default' up to n.
QStringList ParseList(const QString& text, int n, bool braceStripping);

// The crosstalk count from its parameter text (split variables already substituted); brackets
// are ignored. Anything but a whole number from 0 to kMaxCrosstalkCount reads as 0.
int ParseCount(const QString& text);

// The stored text of one crosstalk row from its elements (ParamOfRow(row) receives it).
QString JoinRow(int row, const QStringList& elements);
// A file element of the File row: in single quotes, quotes inside dropped.
QString QuotedFile(const QString& path);

// The elements of one row from its crosstalk cells, column 1 first. Cells after the last filled
// one give nothing; an empty cell before a filled one gives `placeholder`, so the aggressors
// behind it keep their columns. `element` turns a filled cell into its stored element and
// returns nothing when it cannot, which makes the whole row nothing.
using ElementOf = std::function<std::optional<QString>(const QString& cell)>;
std::optional<QStringList> RowElements(const QStringList& cells, const ElementOf& element,
                                       const QString& placeholder);

// Unit interval in ps shown for a value in time steps, the time step in seconds; nothing when
// either is not a number. Both are plain arithmetic, never script.
std::optional<QString> StepsToPs(const QString& steps, const QString& timeStep);
// Time steps stored for a value in ps: rounded to a whole step, halves away from zero.
std::optional<QString> PsToSteps(const QString& ps, const QString& timeStep);

// The ISI node as stored: a quoted node name in braces, a number in brackets.
QString IsiNodeValue(const QString& cell);

// Port syntax "[1 2]>>[5 6]": transmitter and receiver groups of one Node cell, brackets
// removed and trimmed; nothing without ">>".
struct PortPair {
    QString tx;
    QString rx;
};
std::optional<PortPair> ParsePortCell(const QString& cell);
QString PortCellText(const QString& tx, const QString& rx);
// "[1 2;3 4]" -> {"1 2", "3 4"}; empty groups are kept so the aggressors keep their places.
QStringList PortGroups(const QString& value);
QString JoinPortGroups(const QStringList& groups);
// The transmitter and receiver groups of every crosstalk Node cell, column 1 first. A cell
// without ">>" before a valid one gives empty groups (its place is kept); after the last
// valid one it gives nothing.
void CollectPortGroups(const QStringList& cells, QStringList* tx, QStringList* rx);

// The port count of an S-parameter file name ("link.s12p" -> "12"); empty for other names.
QString PortCountOfFile(const QString& path);

}  // namespace xtalk
