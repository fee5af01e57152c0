// The texts behind the Source and Sink tables and the Define tab's table editors.
#include "channel_builder/SubcircuitParams.h"
#include "channel_builder/TerminalPorts.h"
#include "channel_builder/tests/support/ChannelFixtures.h"

namespace cb_data {
namespace {

TEST(TerminalPorts, EachSideOfTheMappingAndRanges) {
    // The sink reads the part before the semicolon and the other side the part after it. An empty
    // list alone is not a refusal: a backward range or a missing semicolon gives no ports with
    // refused false, while a range that is too large sets it.
    const struct {
        const char* mapping;
        bool sink;
        QStringList ports;
        bool refused;
    } cases[] = {
        {"[1 2;5 6]", false, {"5", "6"}, false},
        {"[3:5;1:3]", true, {"3", "4", "5"}, false},
        {"[3:5;1:3]", false, {"1", "2", "3"}, false},
        {"[5:3;1]", true, {}, false},  // written backwards
        {"", false, {}, false},
        {"[1 2]", false, {}, false},                // no ";"
        {"[1  2;3]", true, {"1", "", "2"}, false},  // two blanks: an empty port
        {"[1:2000000000;1]", true, {}, true},       // no component has that many ports
        {"[1:1000;1]", true, {}, true},             // one more than the most a component has
        // Far-apart ends whose difference overflows a signed 64-bit count.
        {"[1;-9223372036854775000:9223372036854775000]", false, {}, true},
        {"[-9223372036854775808:9223372036854775807;1]", true, {}, true},
        // The largest bound ends the range.
        {"[1;9223372036854775806:9223372036854775807]",
         false,
         {"9223372036854775806", "9223372036854775807"},
         false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so the check holds only if the function
        // sets the flag in every case.
        bool refused = !c.refused;
        EXPECT_EQ(TerminalLinkPorts(c.mapping, c.sink, &refused), c.ports) << c.mapping;
        EXPECT_EQ(refused, c.refused) << c.mapping;
    }
    // 999 ports is the largest range accepted, one less than the refused case in the table. The
    // flag may be left out.
    const QStringList most = TerminalLinkPorts("[1;1:999]", false);
    ASSERT_EQ(most.size(), 999);
    EXPECT_EQ(most.last(), "999");
}

TEST(TerminalPorts, SinkNumbersFollowTheSourcesUsedPorts) {
    const struct {
        const char* source;
        int offset;
    } cases[] = {{"<Source right_used_ports=\"1 2\"/>", 2},
                 {"<Source right_used_ports=\"\"/>", 0},
                 {"<Source/>", 0},
                 {"", 0}};
    for (const auto& c : cases) {
        const QDomDocument document =
            cb_test::Document(QStringLiteral("<CascadeList>%1<Sink/></CascadeList>").arg(c.source));
        // Only the Sink element is passed; the Source is found through the tree around it. A
        // missing Source or missing attribute gives offset 0.
        EXPECT_EQ(SinkNodeOffset(document.documentElement().firstChildElement("Sink")), c.offset)
            << c.source;
    }
}

TEST(TableEditorTexts, SkewRowsAndTheEntryAfterOk) {
    // There is one row for every two ports, so 8 ports need 4 values, and blanks, plus signs and
    // brackets all separate them. A wrong number of values gives zeros in every row instead of a
    // partly filled table, and fewer than two ports give no rows.
    const struct {
        const char* entry;
        int ports;
        QStringList rows;
    } rows[] = {
        {"1 2+3 [4]", 8, {"1", "2", "3", "4"}},
        {"[1 2 3]", 8, {"0", "0", "0", "0"}},  // three values for four lines
        {"", 4, {"0", "0"}},
        {"5", 1, {}},
        {"5", -1, {}},
    };
    for (const auto& r : rows) EXPECT_EQ(SkewTableValues(r.entry, r.ports), r.rows) << r.entry;

    // Text that is not a number counts as zero when deciding if any skew is set: \"abc\" with 0
    // gives an empty entry, but next to a 5 it is kept as typed.
    const struct {
        QStringList values;
        const char* entry;
    } entries[] = {{{"1", "2", "3", "4"}, "1 2 3 4"},
                   {{"0", "0"}, ""},
                   {{"abc", "5"}, "abc 5"},
                   {{"abc", "0"}, ""},
                   {{}, ""}};
    for (const auto& e : entries) EXPECT_EQ(SkewTextFromTable(e.values), e.entry) << e.entry;
}

TEST(TableEditorTexts, ParameterRowsAndReferences) {
    // The number of values must match the number of names; otherwise all rows are blank, so that
    // no value lands under the wrong name.
    EXPECT_EQ(ParamTableValues("1,2", 3), (QStringList{"", "", ""}));
    EXPECT_EQ(ParamTableValues("1, 2 ,3", 3), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(ParamTableValues("1,,3", 3), (QStringList{"", "", ""}));  // two values, three names
    EXPECT_EQ((QStringList{"1", "", "3"}).join(','), "1,,3");
    EXPECT_EQ(ParamReferenceText({"A", "B", "C"}), "%A%,%B%,%C%");
    // The names are joined inside one outer pair of percent signs, so with no names just that pair
    // is left.
    EXPECT_EQ(ParamReferenceText({}), "%%");
}

TEST(TableEditorTexts, ParameterNamesOfASubcircuitFile) {
    const struct {
        const char* text;
        ParamNamesResult result;
        // Only the first parameter line counts, split at commas and blanks. The word PARAMS is
        // itself returned as a name, since just \"PARAM\" followed by a comma is dropped.
        QStringList names;
    } cases[] = {
        {"* model\nPARAM,A,B C\nPARAM,X\n", ParamNamesResult::Found, {"A", "B", "C"}},
        {"PARAMS X\r\n", ParamNamesResult::Found, {"PARAMS", "X"}},
        {" PARAM,A\n", ParamNamesResult::NotFound, {"keep"}},  // a blank first: no parameter line
        {"param,a\n", ParamNamesResult::NotFound, {"keep"}},
        {"PARAM,A=1,B\n", ParamNamesResult::Malformed, {"keep"}},
        {"PARAM,%A%\n", ParamNamesResult::Malformed, {"keep"}},
        {"PARAM,\n", ParamNamesResult::Malformed, {"keep"}},
    };
    for (const auto& c : cases) {
        // Filled beforehand to show that the list is replaced only when names are found.
        QStringList names{"keep"};
        QString bad;
        EXPECT_EQ(SpiceParamNames(c.text, &names, &bad), c.result) << c.text;
        EXPECT_EQ(names, c.names) << c.text;
        if (c.result == ParamNamesResult::Malformed) {
            // The text reported is the whole line without its line end, and each malformed case is
            // a single line.
            EXPECT_EQ(bad + "\n", c.text);
        }
    }
}

TEST(TableEditorTexts, ParameterNamesOfASubChannel) {
    QStringList names{"old"};
    QString bad;
    const QDomDocument channel = cb_test::Document(
        "<DOVEL><SUB_Params><p label=\"x\"/><p/><!-- c --><p label=\"y\"/></SUB_Params>"
        "<SUB_Params><p label=\"z\"/></SUB_Params></DOVEL>");
    // Only the first SUB_Params block is read; an entry without a label and the comment are
    // skipped, and the old content of the list is replaced.
    EXPECT_EQ(SubChannelParamNames(channel.documentElement(), &names, &bad),
              ParamNamesResult::Found);
    EXPECT_EQ(names, (QStringList{"x", "y"}));

    const QDomDocument damaged = cb_test::Document(
        "<DOVEL><SUB_Params><p label=\"x\"/><p label=\"a-b\"/></SUB_Params>"
        "</DOVEL>");
    EXPECT_EQ(SubChannelParamNames(damaged.documentElement(), &names, &bad),
              ParamNamesResult::Malformed);
    EXPECT_EQ(bad, "a-b");
    // The damaged document has a good label x before the bad one, yet the list still holds both
    // names from the first read: nothing is stored until every label has passed.
    EXPECT_EQ(names, (QStringList{"x", "y"}));
}

}  // namespace
}  // namespace cb_data
