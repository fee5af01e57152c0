#pragma once

#include <QString>

namespace harlo {

// True when the word occurs in the text as literal characters, neither preceded nor followed
// by a letter, digit or underscore (ASCII, as "\w" of QRegularExpression without Unicode
// properties). For a word that begins and ends with such a character this is the match of
// "\b<word>\b"; unlike that pattern, it also finds words such as "TX(1)" that end in
// punctuation, and it never reads the word as a pattern.
bool ContainsWholeWord(const QString& text, const QString& word);

}  // namespace harlo
