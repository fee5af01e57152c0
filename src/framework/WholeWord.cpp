/*
 * Looks for a literal, case-sensitive word and tests the neighbours of each hit until one stands
 * alone.
 */
#include "framework/WholeWord.h"

namespace harlo {
namespace {

bool IsWordChar(QChar c) {
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

}  // namespace

bool ContainsWholeWord(const QString& text, const QString& word) {
    if (word.isEmpty()) return false;
    const int length = word.size();
    // The search resumes one character past a rejected hit, so overlapping hits count: "a-a" in
    // "xa-a-a" fails at 1 and passes at 3.
    for (int at = text.indexOf(word, 0, Qt::CaseSensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseSensitive)) {
        const bool startsClean = at == 0 || !IsWordChar(text.at(at - 1));
        const bool endsClean = at + length == text.size() || !IsWordChar(text.at(at + length));
        if (startsClean && endsClean) return true;
    }
    return false;
}

}  // namespace harlo
