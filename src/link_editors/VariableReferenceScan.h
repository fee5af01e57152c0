#pragma once

#include <QDomDocument>
#include <QStringList>

#include <set>

namespace harlo {

// Names a project refers to ("%NAME%") that `defined` lacks, looked up in every `column` value
// and in the `filename` and `mult` of every channel-builder `Component`; each name once, in the
// order of first appearance (names of one text ascending).
QStringList MissingVariableReferences(const QDomDocument& document,
                                      const std::set<QString>& defined);

// Takes every reference to one of the names out of the same texts, leaving the rest of each
// text as it was; gives the number of texts changed. The document is changed in place.
int RemoveVariableReferences(QDomDocument document, const QStringList& names);

}  // namespace harlo
