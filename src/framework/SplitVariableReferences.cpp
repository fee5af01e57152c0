/*
 * Finds names written between percent signs in plain text or a DOM tree and replaces them with the
 * values a SplitVariablesTable holds for one split. Each search goes through
 * FindVariableReferences, so checking, replacing and registering agree on what a reference is. The
 * tree versions reach the text through ForEachText and treat each text node or attribute value as
 * a separate piece. Substitution checks all names before it changes anything.
 */
#include "framework/SplitVariableReferences.h"

#include "framework/Configuration.h"
#include "framework/SplitVariablesTable.h"

#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <iterator>

namespace harlo {
namespace {

// Visits every character-data node and attribute below (and including) the node.
void ForEachText(QDomNode node, const std::function<void(QDomNode&)>& visit) {
    // An attribute is handled as one value and not descended into, since its text also hangs below
    // it as a child node and would be visited again. QDomNode is a handle to shared data, so what
    // a visitor sets changes the document itself.
    if (node.isCharacterData() || node.isAttr()) {
        visit(node);
        return;
    }
    if (node.isElement()) {
        QDomNamedNodeMap attributes = node.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            QDomNode attribute = attributes.item(i);
            visit(attribute);
        }
    }
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        ForEachText(child, visit);
}

QString TextOf(const QDomNode& node) {
    return node.isAttr() ? node.toAttr().value() : node.toCharacterData().data();
}

void SetTextOf(QDomNode& node, const QString& text) {
    if (node.isAttr())
        node.toAttr().setValue(text);
    else
        node.toCharacterData().setData(text);
}

}  // namespace

std::set<QString> FindVariableReferences(const QString& text) {
    // Only letters, digits and underscores may stand between the signs, so "50% of %CASE%" gives
    // just CASE. A match uses up both of its signs: "%A%B%" gives A and not B.
    static const QRegularExpression reference(QStringLiteral("(%[A-Za-z_0-9]+%)"));
    std::set<QString> names;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) names.insert(it.next().captured(1).remove(QLatin1Char('%')));
    return names;
}

bool SubstituteSplitVariables(QString& text, const SplitVariablesTable* table, int split,
                              const Logger* logger) {
    const std::set<QString> referenced = FindVariableReferences(text);
    if (referenced.empty()) return true;
    if (!table || table->IsEmpty()) {
        if (logger)
            logger->warning()->Write(
                QStringLiteral("The variable table for split substitution is empty\n"));
        return false;
    }
    const std::set<QString> known = table->VariableNames();
    QStringList missing;
    // set_difference needs both ranges in the same sorted order, which the two std::set objects
    // provide.
    std::set_difference(referenced.begin(), referenced.end(), known.begin(), known.end(),
                        std::back_inserter(missing));
    if (!missing.isEmpty()) {
        if (logger)
            logger->error()->Write(
                QStringLiteral("There are some missing variables in the table for split "
                               "substitution: \n%1\n")
                    .arg(missing.join(QLatin1Char('\n'))));
        return false;
    }
    for (const QString& name : referenced)
        text.replace(QLatin1Char('%') + name + QLatin1Char('%'), table->Get(name, split),
                     Qt::CaseSensitive);
    return true;
}

bool SubstituteSplitVariablesInTree(QDomNode node, const SplitVariablesTable* table, int split,
                                    const Logger* logger) {
    // One probe over all pieces gives the same checks and messages as a text would.
    QStringList pieces;
    ForEachText(node, [&pieces](QDomNode& piece) { pieces << TextOf(piece); });
    // A line break cannot be part of a name, so the join makes no reference across two pieces:
    // "%A" followed by "B%" stays unmatched.
    QString probe = pieces.join(QLatin1Char('\n'));
    if (!SubstituteSplitVariables(probe, table, split, logger)) return false;
    ForEachText(node, [&](QDomNode& piece) {
        QString text = TextOf(piece);
        if (FindVariableReferences(text).empty()) return;
        // The probe has already found every name in the table, so this call cannot fail on a
        // missing one and needs no logger.
        SubstituteSplitVariables(text, table, split, nullptr);
        SetTextOf(piece, text);
    });
    return true;
}

void RegisterVariables(const QString& text) {
    SplitVariablesTable* table = Configuration::instance()->splitVariablesTable();
    if (!table || text.count(QLatin1Char('%')) < 2) return;
    const std::set<QString> known = table->VariableNames();
    // Names the table already has are skipped, so their values stay and no needless change is
    // signalled.
    for (const QString& name : FindVariableReferences(text))
        if (known.count(name) == 0) table->AddVariable(name);
}

std::set<QString> FindVariableReferencesInTree(const QDomNode& node) {
    std::set<QString> names;
    ForEachText(node, [&names](QDomNode& piece) {
        const std::set<QString> found = FindVariableReferences(TextOf(piece));
        names.insert(found.begin(), found.end());
    });
    return names;
}

}  // namespace harlo
