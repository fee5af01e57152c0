/*
 * Pins the rules that find a component's port count from the name or text of its model file,
 * number the ports into left and right lists, and format, group and sort those lists. The
 * functions are called directly on short texts, and only the encryption test touches the disk. The
 * text readers take a second argument that comes back when the text gives no count. The last tests
 * cover the attribute texts for length, lumped elements and repeats, and the names allowed as file
 * stems.
 */
#include "channel_builder/ComponentPortRules.h"
#include "framework/FileHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace cb_data {
namespace {

TEST(ComponentPortRules, TouchstoneNameGivesTheDigitsBeforeTheFinalP) {
    // The two failure values differ: -1 means the name does not have the Touchstone form at all, 0
    // means it does but the number is too large to use. Only the last extension counts, so
    // \"x.s2p.bak\" gives -1.
    const struct {
        const char* path;
        int count;
    } cases[] = {
        {"/nowhere/link.S12P", 12}, {"~/a/b.s4p", 4},        {"x.s2p.bak", -1}, {"x.ts", -1},
        {"x.s99999p", 0},           {"x.s123456789012p", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TouchstoneNamePortCount(QString::fromLatin1(c.path)), c.count) << c.path;
}

TEST(ComponentPortRules, CitiTakesTheLargestIndexOfTheDataLines) {
    EXPECT_EQ(
        CitiPortCount("CITIFILE A.01.00\nVAR FREQ MAG 3\nDATA S[3,1] RI\nDATA S[1,2] RI\n", 0), 3);
    // Two blanks leave the name field empty; no comma or no bracket adds nothing.
    EXPECT_EQ(CitiPortCount("DATA  S[7,7] RI\nDATA S[5] RI\nDATA S RI\ndata s[2,x] ri\n", 0), 2);
    // The second argument also works as a lower limit: the data line gives 2, but 6 was passed in
    // and stays.
    EXPECT_EQ(CitiPortCount("DATA S[2,1] RI\n", 6), 6);
    // An index above the cap is no count.
    EXPECT_EQ(CitiPortCount("DATA S[2,1] RI\nDATA S[50000,1] RI\n", 0), 2);
}

TEST(ComponentPortRules, TouchstoneTwoReadsTheKeywordInAnyCase) {
    // The fallback passed below is 9, so 9 means the keyword was not recognised, while 0 means it
    // was found with a value that cannot be used, such as one followed by a remark.
    const struct {
        const char* text;
        int count;
    } cases[] = {
        {"! c\n[Version] 2.0\n[Number of Ports] 4\n", 4},
        {"[NUMBER OF PORTS]    4\r\n", 4},
        {"[number of ports] 4 ! four\n", 0},
        {"[Number of Ports] 123456\n", 0},
        {"  [Number of Ports] 4\n", 9},  // lines are not trimmed
        {"[Version] 2.0\n", 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Touchstone2PortCount(QString::fromLatin1(c.text), 9), c.count) << c.text;
}

TEST(ComponentPortRules, LcfCountsTheEqualsSignsOfTheFirstMatrixLine) {
    const char solver[] =
        "* written by the solver\nmodel a=1 b=2 c=3 d=4\nfreq=1e9\n"
        "* L matrix\nL11=1e-7 L12=1e-8 L13=1e-9\nL21=1 L22=2 L23=3\n";
    // The first matrix line holds three equals signs, and the count is twice that, 6. The model
    // line has four and would give 8 if it were not skipped; the second matrix line is not added
    // either.
    EXPECT_EQ(LcfPortCount(QString::fromLatin1(solver), 0), 6);
    EXPECT_EQ(LcfPortCount("model a=1\n", 5), 5);
    EXPECT_EQ(LcfPortCount("freq=1e9\n* only comments\n", 5), 5);
}

TEST(ComponentPortRules, EncryptedModelFilesAreReadDeciphered) {
    QTemporaryDir dir;
    const QString path = dir.filePath("link.ts");
    auto logger = std::make_shared<harlo::DevNullLogger>();
    // Saved with encryption asked for, then read back as plain text, so the port count readers
    // need not know how the file was stored.
    ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted("[Number of Ports] 4\n", path, logger, true));
    QString text;
    ASSERT_TRUE(ReadModelFileText(path, text));
    EXPECT_EQ(Touchstone2PortCount(text, 0), 4);
    EXPECT_FALSE(ReadModelFileText(dir.filePath("missing.ts"), text));
    EXPECT_FALSE(ReadModelFileText(QString(), text));
}

TEST(ComponentPortRules, NumberingSchemes) {
    // This scheme puts odd numbers left and even numbers right, so with 5 ports the extra one goes
    // left. The half scheme below splits at count / 2, and there the extra one goes right.
    EXPECT_EQ(IeeePortEntries(4, true), QStringList({"1", "3"}));
    EXPECT_EQ(IeeePortEntries(4, false), QStringList({"2", "4"}));
    EXPECT_EQ(IeeePortEntries(5, true), QStringList({"1", "3", "5"}));
    EXPECT_EQ(IeeePortEntries(5, false), QStringList({"2", "4"}));
    EXPECT_EQ(HalfPortEntries(4, true), QStringList({"1", "2"}));
    EXPECT_EQ(HalfPortEntries(4, false), QStringList({"3", "4"}));
    EXPECT_EQ(HalfPortEntries(5, true), QStringList({"1", "2"}));
    EXPECT_EQ(HalfPortEntries(5, false), QStringList({"3", "4", "5"}));
    // 1 / 2 is 0, so a single port leaves the left side empty and goes to the right.
    EXPECT_EQ(HalfPortEntries(1, true), QStringList());
    EXPECT_EQ(HalfPortEntries(1, false), QStringList({"1"}));
    // No count, or one above the cap, numbers nothing.
    EXPECT_TRUE(IeeePortEntries(0, true).isEmpty());
    EXPECT_TRUE(IeeePortEntries(kMaxComponentPorts + 1, true).isEmpty());
    QStringList left, right;
    // Two left ports, each with two on the right: the left takes 1 and 2, and every right entry
    // groups the next two, up to 2 + 2 * 2 = 6.
    JunctionPortEntries(2, 2, left, right);
    EXPECT_EQ(left, QStringList({"1", "2"}));
    EXPECT_EQ(right, QStringList({"3 4", "5 6"}));
    JunctionPortEntries(3, 1, left, right);
    EXPECT_EQ(right, QStringList({"4", "5", "6"}));
    // 500 + 500 * 500 ports are far too many. The left list still holds three entries from the
    // call above, so finding it empty shows that a refusal clears it.
    JunctionPortEntries(500, 500, left, right);
    EXPECT_TRUE(left.isEmpty());
}

TEST(ComponentPortRules, ListFormsGroupsAndSort) {
    const QStringList entries{"1", "3", "5 7"};
    EXPECT_EQ(PlainPortForm(entries), "[1 3 5 7]");
    EXPECT_EQ(ThruMapPortForm(entries), "[1;3;5 7]");
    EXPECT_EQ(PlainPortForm({}), "[]");
    EXPECT_EQ(SplitPortAttribute("[1;3;5 7]", ";"), entries);
    // Splitting an empty attribute gives one empty entry, not an empty list, so callers cannot use
    // the list's size to tell whether there are ports.
    EXPECT_EQ(SplitPortAttribute(QString(), " "), QStringList({""}));

    // The selection holds positions counted from 0, in any order. Positions 3 and 1 are the
    // entries 4 and 2, which join in ascending order at the place of the first; selecting a single
    // entry changes nothing.
    EXPECT_EQ(GroupPortEntries({"1", "2", "3", "4"}, {3, 1}), QStringList({"1", "2 4", "3"}));
    EXPECT_EQ(GroupPortEntries({"1", "2"}, {1}), QStringList({"1", "2"}));
    QStringList sorted{"6", "2", "4"};
    EXPECT_TRUE(SortPortEntries(sorted));
    EXPECT_EQ(sorted, QStringList({"2", "4", "6"}));
    QStringList grouped{"6", "2 4"};
    // A list with a grouped entry is not sorted: the call returns false and leaves the order
    // alone.
    EXPECT_FALSE(SortPortEntries(grouped));
    EXPECT_EQ(grouped, QStringList({"6", "2 4"}));
}

TEST(ComponentPortRules, ReduceListsAreCountedAndHugeRangesRefused) {
    const struct {
        const char* text;
        int entries;
        int largest;
    } cases[] = {
        {"[1 2 3 4]", 4, 4}, {"[1 9]", 2, 9},  {"1:3 7", 4, 7},
        {"", 0, 0},          {"[1 x]", -1, 0}, {"[1:2000000000]", -1, 0},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so the check proves that largest is set on every
        // path, to 0 on refusal as well.
        int largest = -5;
        EXPECT_EQ(ReducePortEntryCount(QString::fromLatin1(c.text), largest), c.entries) << c.text;
        EXPECT_EQ(largest, c.largest) << c.text;
    }
}

TEST(ComponentPortRules, LengthAndLumpedAttributeForms) {
    QString mult;
    ASSERT_TRUE(LengthMultText("5", "inch", mult));
    EXPECT_EQ(mult, "(5)*0.0254");
    ASSERT_TRUE(LengthMultText("5", "meter", mult));
    EXPECT_EQ(mult, "5");
    // An unknown unit is refused and the output keeps the 5 from the call before.
    EXPECT_FALSE(LengthMultText("5", "furlong", mult));
    EXPECT_EQ(mult, "5");

    const struct {
        const char* mult;
        bool line;
        const char* length;
        // The mil factor is recognised only with the line flag set. Without it the whole text is
        // taken as a length in meters, while the inch factor is split off even without
        // parentheses.
        const char* unit;
    } reads[] = {{"(5)*0.0254", false, "5", "inch"},
                 {"1*0.0254", false, "1", "inch"},
                 {"5", false, "5", "meter"},
                 {"(3)*2.54e-05", true, "3", "mil"},
                 {"(3)*2.54e-05", false, "(3)*2.54e-05", "meter"}};
    for (const auto& r : reads) {
        QString length, unit;
        ParseLengthMult(QString::fromLatin1(r.mult), r.line, length, unit);
        EXPECT_EQ(length, QString::fromLatin1(r.length)) << r.mult;
        EXPECT_EQ(unit, QString::fromLatin1(r.unit)) << r.mult;
    }
    EXPECT_EQ(LumpedMultText("shunt", "Inductor", "1e-9"), "shunt L 1e-9");
    EXPECT_EQ(LumpedMultText("series", "Capacitor", "1e-12"), "series C 1e-12");
    // Anything that is not a positive number counts as one repeat.
    for (const char* bad : {"0", "-2", "x", ""}) EXPECT_EQ(RepeatsText(bad), "1") << bad;
    EXPECT_EQ(RepeatsText("3"), "3");
}

TEST(ComponentPortRules, OnlyPlainModelNamesBecomeFileStems) {
    EXPECT_EQ(DefinitionFileStem("line_7"), "line_7");
    // Separators, dots alone, a colon, a leading blank or a line break would let a model name lead
    // to another place or make a bad file name. An empty stem is the refusal, so callers have to
    // check for it.
    for (const char* bad : {"", ".", "..", "../evil", "a/b", "a\\b", "C:x", " pad", "a\nb"})
        EXPECT_TRUE(DefinitionFileStem(QString::fromLatin1(bad)).isEmpty()) << bad;
}

}  // namespace
}  // namespace cb_data
