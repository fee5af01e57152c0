#pragma once

#include "framework/Logger.h"

#include <QDomNode>
#include <QString>

#include <set>

namespace harlo {

class SplitVariablesTable;

// Names written between two percent signs, e.g. "%CASE%" -> "CASE".
std::set<QString> FindVariableReferences(const QString& text);

// Replaces every reference by the value of the split; when the table is empty or lacks a
// referenced name the text is left unchanged, the gap is logged and the result is false.
bool SubstituteSplitVariables(QString& text, const SplitVariablesTable* table, int split,
                              const Logger* logger);

// The same over the text nodes and attribute values below a node, so values holding markup
// characters stay plain text. Checks every reference first: on failure nothing is changed.
bool SubstituteSplitVariablesInTree(QDomNode node, const SplitVariablesTable* table, int split,
                                    const Logger* logger);

// Adds every name the text refers to and the open project's table lacks, with empty values;
// nothing without a project or with fewer than two "%".
void RegisterVariables(const QString& text);

// References left in the text nodes and attribute values below a node.
std::set<QString> FindVariableReferencesInTree(const QDomNode& node);

}  // namespace harlo
