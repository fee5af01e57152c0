#pragma once

#include "framework/Logger.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Port counts of model files and the port lists of a channel component, without widgets.
namespace cb_data {

// No component has more ports than the count entry accepts; larger numbers read from a file or
// an element are treated as no count so that a hostile file cannot make huge port lists.
constexpr int kMaxComponentPorts = 999;

// A Touchstone 1 name (".s4p", ".S12P"): the digits before the final p; -1 when the name does
// not match, 0 when the number is above the cap.
int TouchstoneNamePortCount(const QString& path);

// Readers on the file's text (decrypted already). Each returns the new count, or `current`
// when the text holds none.
int CitiPortCount(const QString& text, int current);
int Touchstone2PortCount(const QString& text, int current);
int LcfPortCount(const QString& text, int current);

// The text of a model file, deciphered when it is stored encrypted. False when the file cannot
// be read; nothing is logged (the caller tells the user).
bool ReadModelFileText(const QString& path, QString& text);

// Port-list entries: "3" or a group "5 6".
QStringList IeeePortEntries(int count, bool left);
QStringList HalfPortEntries(int count, bool left);
// Junction of n conductors split s ways: IN "1".."n", OUT groups of s ports each.
void JunctionPortEntries(int conductors, int splits, QStringList& left, QStringList& right);

// "[1 3 5 6]" and "[1;3;5 6]".
QString PlainPortForm(const QStringList& entries);
QString ThruMapPortForm(const QStringList& entries);
// A stored list attribute back into entries: brackets removed, split at sep, empty parts kept.
QStringList SplitPortAttribute(const QString& text, const QString& sep);

// Group: the entries at the (ascending) rows become one entry at the first row.
QStringList GroupPortEntries(const QStringList& entries, QList<int> rows);
// Sort ascending; false (and nothing changed) when any entry is a group.
bool SortPortEntries(QStringList& entries);

// Number of entries of a reduce-ports text ("[1 2 5:7]" counts 5); -1 for a refused text or
// one with more than kMaxComponentPorts entries, 0 for an empty one. `largest` gets the
// largest port named (0 for none).
int ReducePortEntryCount(const QString& text, int& largest);

// Length units of line components: factor texts, empty for an unknown unit.
QString LengthUnitFactor(const QString& unit);
// The `mult` text of a length; false for an unknown unit (text left unchanged).
bool LengthMultText(const QString& length, const QString& unit, QString& mult);
// The length and unit shown for a stored `mult`; physicalLine knows mil and um too.
void ParseLengthMult(const QString& mult, bool physicalLine, QString& length, QString& unit);

// Lumped parts: "shunt L 1e-9".
QString LumpedMultText(const QString& orientation, const QString& elementName,
                       const QString& value);

// The `sdovel_mult` of a repeats entry: the integer when above 0, else "1".
QString RepeatsText(const QString& entry);

// The model name as a file stem for the line definition: empty unless it is a plain file
// name (no folder part, not "." or "..", no drive or control characters).
QString DefinitionFileStem(const QString& modelName);

}  // namespace cb_data
