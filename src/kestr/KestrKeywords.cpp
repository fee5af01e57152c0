/*
 * Turns the leading word of a configuration line into a numeric id and back, and derives the row
 * types, alias names and pass/fail masks that go with the tables. The lookup tables are built on
 * first use and never change afterwards. Matching is case-sensitive throughout.
 */
#include "kestr/KestrKeywords.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

namespace kestr {

namespace {

// Several keywords share an id where they belong to the same table, so the way back from id to
// keyword is not unique.
const QMap<QString, int>& KeywordTable() {
    static const QMap<QString, int> table = {
        {"ISI", 0},
        {"XTALK", 0},
        {"TEST_ISI", 0},
        {"DATABUS", 0},
        {"STB_ISI", 1},
        {"STB#_ISI", 1},
        {"TEST_STB", 1},
        {"TEST_STB#", 1},
        {"STB_XTALK", 1},
        {"STBBUS", 1},
        {"M_ISI", kDataLoadsId},
        {"M_XTALK", kDataLoadsId},
        {"M_STB", kStrobeLoadsId},
        {"M_STB#", kStrobeLoadsId},
        {"M_STBXTALK", kStrobeLoadsId},
        {"ALIAS", kAliasId},
        {"UI", kUiId},
        {"BER_LEVELS", kBerLevelsId},
        {"OUT_FILE", kOutFileId},
        {"CTLE_CSV_TABLE", kCtleCsvId},
        {"CTLE_PARAM_TABLE", kCtleParamId},
        {"DFE_CHOICE", kDfeChoiceId},
        {"DFE_TAP_LOCS", kDfeTapLocsId},
        {"DFE_START", kDfeStartId},
        {"DFE_END", kDfeEndId},
        {"DFE_STEPS", kDfeStepsId},
        {"DFE_TAP_LOCS_CUSTOM", kDfeTapLocsCustomId},
        {"DFE_START_CUSTOM", kDfeStartCustomId},
        {"DFE_END_CUSTOM", kDfeEndCustomId},
        {"DFE_STEPS_CUSTOM", kDfeStepsCustomId},
    };
    return table;
}

// Walked in key order, a later keyword of the same id wins.
const QMap<int, QString>& ReverseTable() {
    // For id 0 the keys come as DATABUS, ISI, TEST_ISI, XTALK, so the name given back is XTALK;
    // for id 1 it is TEST_STB#. A new keyword that sorts last within its id changes the result.
    static const QMap<int, QString> reverse = [] {
        QMap<int, QString> result;
        const QMap<QString, int>& table = KeywordTable();
        for (auto it = table.cbegin(); it != table.cend(); ++it) result[it.value()] = it.key();
        return result;
    }();
    return reverse;
}

const QMap<QString, QString>& RowTypeTable() {
    static const QMap<QString, QString> table = {
        {"STB_XTALK", "XTALK"},    {"STB_ISI", "STB"},       {"STB#_ISI", "STB#"},
        {"TEST_ISI", "TESTLOAD"},  {"TEST_STB", "TESTLOAD"}, {"TEST_STB#", "TESTLOAD"},
        {"M_XTALK", "XTALK"},      {"M_STBXTALK", "XTALK"},  {"M_ISI", "ISI"},
        {"M_TESTISI", "TESTLOAD"}, {"M_STB", "STB"},         {"M_STB#", "STB#"},
    };
    return table;
}

}  // namespace

int kestrKeywordId(const QString& line) {
    if (line.isNull()) return kGeneralLineId;
    static const QRegularExpression separators(QStringLiteral("[0-9\\s+]"));
    // Empty pieces are dropped, so indentation and leading digits don't hide the keyword: "ISI12
    // a" gives ISI and id 0, "7 UI" gives UI and id 19. "#" is no separator, which keeps "M_STB#"
    // whole.
    const QStringList pieces = line.split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return kGeneralLineId;
    return KeywordTable().value(pieces.first(), kGeneralLineId);
}

QString kestrKeywordName(int id) {
    return ReverseTable().value(id);
}

QString RowTypeOf(const QString& firstWord) {
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    // The word is looked up with its digits still on, and one not in the table stands for itself:
    // "XTALK3" is not found and becomes "XTALK".
    QString type = RowTypeTable().value(firstWord, firstWord);
    return type.remove(digits);
}

// The multiple-load ids 16 and 17 are not table ids and get the last text.
QString tableTypeName(int type) {
    if (type == kDataTableId) return QStringLiteral("ISI");
    if (type == kStrobeTableId) return QStringLiteral("STROBE");
    return QStringLiteral("KESTR_ELEMENT::NO_NAME");
}

// Every type but the strobe table gets the data table's alias, here and in tableFallAlias.
QString tableRiseAlias(int type) {
    return type == kStrobeTableId ? QStringLiteral("clk_strobe_table_rise_tr0")
                                  : QStringLiteral("isi_table_rise_tr0");
}

QString tableFallAlias(int type) {
    return type == kStrobeTableId ? QStringLiteral("clk_strobe_table_fall_tr0")
                                  : QStringLiteral("isi_table_fall_tr0");
}

QString PassFailMask(const QString& spec) {
    static const QRegularExpression separators(QStringLiteral("[\\[\\]\\s+]"));
    QStringList mask;
    // Only the exact spelling "NaN" gives 0. A comma does not separate, so "NaN,0.3" is one piece
    // and gives a single 1.
    for (const QString& piece : spec.split(separators, Qt::SkipEmptyParts))
        mask << (piece == QLatin1String("NaN") ? QStringLiteral("0") : QStringLiteral("1"));
    return mask.join(QLatin1Char(' '));
}

}  // namespace kestr
