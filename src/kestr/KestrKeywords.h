#pragma once

#include <QString>

namespace kestr {

// Id of a line that begins with no keyword: a general line kept for the engine.
constexpr int kGeneralLineId = 33;
// Multiple-load ids are the table ids plus this offset.
constexpr int kMultipleLoadOffset = 16;

enum KeywordId {
    kDataTableId = 0,
    kStrobeTableId = 1,
    kDataLoadsId = 16,
    kStrobeLoadsId = 17,
    kAliasId = 18,
    kUiId = 19,
    kBerLevelsId = 20,
    kOutFileId = 21,
    kCtleCsvId = 22,
    kCtleParamId = 23,
    kDfeChoiceId = 24,
    kDfeTapLocsId = 25,
    kDfeStartId = 26,
    kDfeEndId = 27,
    kDfeStepsId = 28,
    kDfeTapLocsCustomId = 29,
    kDfeStartCustomId = 30,
    kDfeEndCustomId = 31,
    kDfeStepsCustomId = 32,
};

// The line is cut at digits, whitespace and "+", and the first piece looked up; 33 when absent.
int kestrKeywordId(const QString& line);
// The keyword of an id; empty for an id that has none.
QString kestrKeywordName(int id);

// Row type stored for the first word of a table line, digit runs removed.
QString RowTypeOf(const QString& firstWord);

// "ISI" for the data table, "STROBE" for the strobe table.
QString tableTypeName(int type);
QString tableRiseAlias(int type);
QString tableFallAlias(int type);

// "[0.25 NaN 0.3]" -> "1 0 1".
QString PassFailMask(const QString& spec);

}  // namespace kestr
