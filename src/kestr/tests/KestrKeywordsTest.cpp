/*
 * Pins down the lookups that classify the words of a case line: keyword text to id and back, a
 * word to its row type, a table number to its names, and a value list to a mask. The lookups hold
 * no state, so each test is a table of inputs and expected results. Id 33 is the answer for a line
 * that starts with no keyword.
 */
#include "kestr/KestrKeywords.h"

#include <gtest/gtest.h>

namespace kestr {
namespace {

// Digits, blanks and plus signs separate pieces, and only the first piece decides. "M_XTALK2 n1"
// yields "M_XTALK" and id 16; "+" yields no piece at all and so 33.
TEST(KestrKeywordsTest, KeywordIdOfFirstPieceAfterDigitsBlanksAndPlus) {
    const struct {
        const char* line;
        int id;
    } cases[] = {
        {"XTALK a.tr0 n1", 0},
        {"XTALK7 a b", 0},
        {"7XTALK", 0},  // the leading digit is a separator
        {"XTALK12", 0},
        {"TEST_ISI a b", 0},
        {"DATABUS XTALK1 a b c", 0},
        {"STB_ISI a b", 1},
        {"STB#_ISI a b", 1},
        {"TEST_STB# a b", 1},
        {"STBBUS", 1},
        {"M_ISI n1 n2", 16},
        {"M_XTALK2 n1", 16},
        {"M_STB#3 n1", 17},
        {"M_STBXTALK1 n", 17},
        {"ALIAS a b", 18},
        {"  UI 1e-10", 19},
        {"BER_LEVELS 1e-12", 20},
        {"OUT_FILE results/out_file", 21},
        {"CTLE_CSV_TABLE c.csv", 22},
        {"CTLE_PARAM_TABLE p.txt", 23},
        {"DFE_CHOICE 1", 24},
        {"DFE_TAP_LOCS 1 2", 25},
        {"DFE_START 0 0", 26},
        {"DFE_END 1", 27},
        {"DFE_STEPS 3", 28},
        {"DFE_TAP_LOCS_CUSTOM 1", 29},
        {"DFE_START_CUSTOM 1", 30},
        {"DFE_END_CUSTOM 1", 31},
        {"DFE_STEPS_CUSTOM 1", 32},
        {"+", 33},
        {"", 33},
        {"CALC_BER", 33},
        {"TESTLOAD a b", 33},  // a row type, not a keyword
        {"M_TESTISI a", 33},
        {"isi a b", 33},  // keywords are case-sensitive
    };
    for (const auto& c : cases) EXPECT_EQ(kestrKeywordId(c.line), c.id) << c.line;
    EXPECT_EQ(kestrKeywordId(QString()), 33);
}

TEST(KestrKeywordsTest, ReverseNamesOfTheDfeKeys) {
    EXPECT_EQ(kestrKeywordName(24), "DFE_CHOICE");
    EXPECT_EQ(kestrKeywordName(26), "DFE_START");
    EXPECT_EQ(kestrKeywordName(32), "DFE_STEPS_CUSTOM");
    EXPECT_EQ(kestrKeywordName(18), "ALIAS");
    // An id without a name gives empty text.
    EXPECT_EQ(kestrKeywordName(5), "");
}

// Digits are removed only when the word as written is unknown, and the result is not looked up
// again. So "STB_XTALK2" stays "STB_XTALK", although "STB_XTALK" itself maps to "XTALK".
TEST(KestrKeywordsTest, RowTypesLookedUpAsWrittenThenDigitsRemoved) {
    const struct {
        const char* word;
        const char* type;
    } cases[] = {
        {"STB_XTALK2", "STB_XTALK"}, {"STB_XTALK", "XTALK"}, {"TEST_STB#", "TESTLOAD"},
        {"TEST_ISI", "TESTLOAD"},    {"STB_ISI", "STB"},     {"STB#_ISI", "STB#"},
        {"XTALK2", "XTALK"},         {"ISI", "ISI"},         {"M_STB#", "STB#"},
        {"M_TESTISI", "TESTLOAD"},   {"M_XTALK", "XTALK"},   {"ISI12X3", "ISIX"},
    };
    for (const auto& c : cases) EXPECT_EQ(RowTypeOf(c.word), c.type) << c.word;
}

TEST(KestrKeywordsTest, TableNamesAndAliases) {
    EXPECT_EQ(tableTypeName(0), "ISI");
    EXPECT_EQ(tableTypeName(1), "STROBE");
    EXPECT_EQ(tableTypeName(2), "KESTR_ELEMENT::NO_NAME");
    EXPECT_EQ(tableRiseAlias(0), "isi_table_rise_tr0");
    EXPECT_EQ(tableFallAlias(1), "clk_strobe_table_fall_tr0");
}

TEST(KestrKeywordsTest, PassFailMaskMarksNaNEntries) {
    EXPECT_EQ(PassFailMask("[0.25 NaN 0.3]"), "1 0 1");
    EXPECT_EQ(PassFailMask("[NaN NaN]"), "0 0");
    // The plus separates entries just as a blank does, hence two digits.
    EXPECT_EQ(PassFailMask("[1+nan]"), "1 1");  // only the exact text NaN counts
    EXPECT_EQ(PassFailMask(""), "");
}

}  // namespace
}  // namespace kestr
