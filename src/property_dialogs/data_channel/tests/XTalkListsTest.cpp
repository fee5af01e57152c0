#include "property_dialogs/data_channel/XTalkLists.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '(' << list.join(QLatin1Char('|')).toStdString() << ')';
}

namespace {

using namespace xtalk;

TEST(XTalkLists, ParsesEveryListForm) {
    struct Case {
        const char* text;
        int n;
        bool braceStripping;
        QStringList expected;
    };
    const Case cases[] = {
        // The three ways a scale list is written read alike.
        {"{1,0.5}", 2, false, {"1", "0.5"}},
        {"[1 0.5]", 2, false, {"1", "0.5"}},
        {"1 0.5", 2, false, {"1", "0.5"}},
        // Short lists stay short unless they start with a default element.
        {"[1 0.5]", 3, false, {"1", "0.5"}},
        {"'default'", 3, true, {"'default'", "'default'", "'default'"}},
        {"{'default',[1 0]}", 3, true, {"'default'", "[1 0]", "'default'"}},
        // Brace stripping keeps bracketed arrays whole.
        {"{[0 1 0],[1 0 0]}", 2, true, {"[0 1 0]", "[1 0 0]"}},
        {"{'a.tr0','b.tr0'}", 2, false, {"'a.tr0'", "'b.tr0'"}},
        // Empty parts are kept, so an empty text still has one (empty) element.
        {"", 2, false, {""}},
        {"{}", 2, false, {""}},
        {"1  2", 3, false, {"1", "", "2"}},
        // Only one enclosing pair is taken off.
        {"[[3],5]", 2, false, {"[[3]", "5]"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseList(QString::fromUtf8(c.text), c.n, c.braceStripping), c.expected)
            << c.text;
}

TEST(XTalkLists, ReadsTheCrosstalkCount) {
    EXPECT_EQ(ParseCount("[2]"), 2);
    EXPECT_EQ(ParseCount("2"), 2);
    EXPECT_EQ(ParseCount(" [ 3 ] "), 3);
    EXPECT_EQ(ParseCount("[0]"), 0);
    // Not a whole number, negative or absurdly large: no aggressors rather than a broken table.
    for (const char* text : {"", "two", "[2.5]", "[-1]", "[%xtalk%]", "1001", "99999999999"})
        EXPECT_EQ(ParseCount(QString::fromUtf8(text)), 0) << text;
    EXPECT_EQ(ParseCount("1000"), kMaxCrosstalkCount);
}

TEST(XTalkLists, JoinsEveryRowInItsStoredForm) {
    struct Case {
        int row;
        QStringList elements;
        const char* expected;
    };
    const Case cases[] = {
        {kUiRow, {}, ""},
        {kUiRow, {"8"}, "8"},
        {kUiRow, {"8", "16"}, "{8,16}"},
        {kFileRow, {}, ""},
        {kFileRow, {"'a.tr0'"}, "a.tr0"},
        {kFileRow, {"'a.tr0'", "'b.tr0'"}, "{'a.tr0','b.tr0'}"},
        {kNodeRow, {"'rx'"}, "{'rx'}"},
        {kNodeRow, {"3"}, "3"},
        {kNodeRow, {"3", "5"}, "[3,5]"},
        {kNodeRow, {"3", "'n'"}, "{3,'n'}"},
        {kScaleRow, {"1", "0.5"}, "[1 0.5]"},
        {kMultipleRow, {"2"}, "2"},
        {kPhaseRow, {}, ""},
        {kTapLocationRow, {}, "{}"},
        {kTapLocationRow, {"'default'"}, "{'default'}"},
        {kTapValueRow, {"[0 1 0]"}, "[0 1 0]"},
        {kTapValueRow, {"[0 1 0]", "[1 0 0]"}, "{[0 1 0],[1 0 0]}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinRow(c.row, c.elements), QString::fromUtf8(c.expected))
            << "row " << c.row << " " << c.elements.join('|').toStdString();
}

TEST(XTalkLists, StoredRowsReadBackAsTheirCells) {
    struct Case {
        int row;
        bool braceStripping;
        QStringList cells;
    };
    const Case cases[] = {
        {kScaleRow, false, {"1", "0.5", "1"}},
        {kTapValueRow, true, {"[0 1 0]", "[1 0 0]"}},
        {kTapLocationRow, true, {"'default'", "[1 2]"}},
        {kNodeRow, false, {"3", "5"}},
        {kNodeRow, false, {"'a'", "'b'"}},
    };
    for (const Case& c : cases) {
        const QString stored = JoinRow(c.row, c.cells);
        QStringList read = ParseList(stored, c.cells.size(), c.braceStripping);
        for (QString& e : read) e = e.trimmed();
        EXPECT_EQ(read, c.cells) << stored.toStdString();
    }
}

TEST(XTalkLists, EmptiedMiddleCellKeepsTheLaterAggressorsInPlace) {
    const ElementOf same = [](const QString& cell) -> std::optional<QString> { return cell; };
    // The second of three cells cleared: the third must stay the third.
    EXPECT_EQ(RowElements({"1", "", "0.5"}, same, "1"), QStringList({"1", "1", "0.5"}));
    EXPECT_EQ(RowElements({"1", "  ", "0.5"}, same, "'default'"),
              QStringList({"1", "'default'", "0.5"}));
    // Trailing empty cells give no element; no cell at all gives none.
    EXPECT_EQ(RowElements({"1", "", ""}, same, "1"), QStringList({"1"}));
    EXPECT_EQ(RowElements({"", ""}, same, "1"), QStringList());
    EXPECT_EQ(RowElements({}, same, "1"), QStringList());
    // An element that cannot be made spoils the whole row.
    const ElementOf refuse = [](const QString& cell) -> std::optional<QString> {
        if (cell == QLatin1String("x")) return std::nullopt;
        return cell;
    };
    EXPECT_FALSE(RowElements({"1", "x"}, refuse, "1").has_value());
}

TEST(XTalkLists, ConvertsUnitIntervalsBetweenStepsAndPicoseconds) {
    // 8 steps of 1e-12 s: 8 ps, and 8 ps back to 8 steps.
    EXPECT_EQ(StepsToPs("8", "1e-12"), QString("8"));
    EXPECT_EQ(PsToSteps("8", "1e-12"), QString("8"));
    // 32 steps of 3.125e-12 s = 100 ps; 100 ps / 3.125 ps = 32 steps.
    EXPECT_EQ(StepsToPs("32", "3.125e-12"), QString("100"));
    EXPECT_EQ(PsToSteps("100", "3.125e-12"), QString("32"));
    // Six significant digits shown: 1 step of 1/3 ps.
    EXPECT_EQ(StepsToPs("1", "1e-12/3"), QString("0.333333"));
    // Whole steps stored, halves away from zero: 2.5 -> 3, -2.5 -> -3, 0.4 -> 0.
    EXPECT_EQ(PsToSteps("2.5", "1e-12"), QString("3"));
    EXPECT_EQ(PsToSteps("-2.5", "1e-12"), QString("-3"));
    EXPECT_EQ(PsToSteps("-0.4", "1e-12"), QString("0"));
    EXPECT_EQ(PsToSteps("1e7", "1e-12"), QString("1e+07"));
}

TEST(XTalkLists, NonNumbersConvertToNothingNeverNan) {
    for (const char* value : {"", "abc", "%ui%", "1/0", "Math.random()", "'default'"}) {
        EXPECT_FALSE(StepsToPs(QString::fromUtf8(value), "1e-12").has_value()) << value;
        EXPECT_FALSE(PsToSteps(QString::fromUtf8(value), "1e-12").has_value()) << value;
    }
    EXPECT_FALSE(PsToSteps("8", "").has_value());
    EXPECT_FALSE(PsToSteps("8", "0").has_value());
    EXPECT_FALSE(StepsToPs("8", "x").has_value());
}

TEST(XTalkLists, StoresTheIsiNodeByKind) {
    EXPECT_EQ(IsiNodeValue("'rx'"), QString("{'rx'}"));
    EXPECT_EQ(IsiNodeValue("3"), QString("[3]"));
    EXPECT_EQ(ParseList(IsiNodeValue("'rx'"), 0, false).value(0), QString("'rx'"));
    EXPECT_EQ(ParseList(IsiNodeValue("3"), 0, false).value(0), QString("3"));
}

TEST(XTalkLists, PortGroupsJoinAndSplitByAggressor) {
    QStringList tx;
    QStringList rx;
    CollectPortGroups({"[1 2]>>[5 6]", "[3 4]>>[7 8]"}, &tx, &rx);
    EXPECT_EQ(JoinPortGroups(tx), QString("[1 2;3 4]"));
    EXPECT_EQ(JoinPortGroups(rx), QString("[5 6;7 8]"));
    EXPECT_EQ(PortGroups("[1 2;3 4]"), QStringList({"1 2", "3 4"}));
    EXPECT_EQ(PortCellText("1 2", " 5 6 "), QString("[1 2]>>[5 6]"));

    // A trailing cell without ">>" is left out; one in the middle keeps its place.
    tx.clear();
    rx.clear();
    CollectPortGroups({"[1 2]>>[5 6]", "3 4"}, &tx, &rx);
    EXPECT_EQ(JoinPortGroups(tx), QString("[1 2]"));
    tx.clear();
    rx.clear();
    CollectPortGroups({"[1 2]>>[5 6]", "", "[3 4]>>[7 8]"}, &tx, &rx);
    EXPECT_EQ(JoinPortGroups(tx), QString("[1 2;;3 4]"));
    EXPECT_EQ(PortGroups(JoinPortGroups(rx)), QStringList({"5 6", "", "7 8"}));

    EXPECT_FALSE(ParsePortCell("[1 2]").has_value());
    const std::optional<PortPair> pair = ParsePortCell("[3 4] >> [9 10]");
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->tx, QString("3 4"));
    EXPECT_EQ(pair->rx, QString("9 10"));
}

TEST(XTalkLists, ReadsThePortCountFromTouchstoneNames) {
    EXPECT_EQ(PortCountOfFile("/data/link.s12p"), QString("12"));
    EXPECT_EQ(PortCountOfFile("link.s4p"), QString("4"));
    EXPECT_EQ(PortCountOfFile("link.citi"), QString());
    EXPECT_EQ(PortCountOfFile("link.S4P"), QString());
    EXPECT_EQ(PortCountOfFile("link.s4p.bak"), QString());
}

}  // namespace
