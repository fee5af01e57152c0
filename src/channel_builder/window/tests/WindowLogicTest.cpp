// The window's document rules without a window: file names, sub-channel export, port numbering,
// option look-up and the path maps.
#include "channel_builder/window/ChannelWindowLogic.h"

#include <QDir>
#include <QDomDocument>

#include <gtest/gtest.h>

namespace cb_window {
namespace {

// Checks the rules behind the window as free functions on strings and small DOM trees, with no
// window or project. Parse turns a literal into a document and records a failure when the text is
// not well formed. Some functions return their result; others, such as RenumberSourceSinkPorts and
// SetOptionValue, edit the tree in place, and the test reads it back afterwards. Table cases print
// their input on failure, so the failing row can be told.
QDomDocument Parse(const QString& xml) {
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
    return document;
}

TEST(CbWindowLogicTest, SuffixTestIsExactAndCaseSensitive) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"chan", "chan.xml"},
                 {"chan.XML", "chan.XML.xml"},
                 {"chan.xmle", "chan.xmle.xml"},
                 {"chan.xml", "chan.xml"},
                 {"/a.b/chan", "/a.b/chan.xml"}};
    // Only the very end of the name counts: the dot in '/a.b/chan' belongs to a folder and does
    // not stop the suffix from being added.
    for (const auto& c : cases) EXPECT_EQ(WithSuffix(c.in, "xml"), QString(c.out)) << c.in;
    // The suffix is passed without its dot, and the function puts the dot in.
    EXPECT_EQ(WithSuffix("x.subxmle", "subxml"), QString("x.subxmle.subxml"));
}

TEST(CbWindowLogicTest, NameDigitNeedsOneDigitAfterANonDigit) {
    const struct {
        const char* name;
        const char* digit;
    } cases[] = {{"DATA_CHANNEL2", "2"}, {"DATA_CHANNEL", ""}, {"CH12", ""}, {"7", ""}, {"", ""}};
    // 'CH12' gives nothing because a digit stands before its last digit, and '7' gives nothing
    // because no character stands before it.
    for (const auto& c : cases) EXPECT_EQ(NameDigit(c.name), QString(c.digit)) << c.name;
    // One trailing digit marks such a channel; with '22' the digit rule finds none, so the answer
    // is no.
    EXPECT_TRUE(IsChannelBehindRepeater("DATA_CHANNEL2"));
    EXPECT_FALSE(IsChannelBehindRepeater("DATA_CHANNEL22"));
}

TEST(CbWindowLogicTest, VariablesAreDistinctAndSortedByCodeUnits) {
    EXPECT_EQ(PercentVariableNames("a=\"%Z0%/%LEN%.s2p\" b=\"%LEN%\" c=\"%Z0%\""),
              QStringList({"LEN", "Z0"}));
    // Names that differ in case stay apart, and capitals sort first: 'LEN' precedes 'Len' because
    // 'E' has a lower code than 'e'.
    EXPECT_EQ(PercentVariableNames("%len% %LEN% %Len%"), QStringList({"LEN", "Len", "len"}));
    // A lone percent pairs with the next one on the line.
    EXPECT_EQ(PercentVariableNames("v=\"50%\" f=\"%W%\""), QStringList({"\" f=\""}));
    EXPECT_TRUE(PercentVariableNames("no variables").isEmpty());
    // Two adjacent percents enclose no name, so they yield no empty entry.
    EXPECT_TRUE(PercentVariableNames("%%").isEmpty());
}

TEST(CbWindowLogicTest, SubChannelHoldsOptionsCascadeAndItsVariables) {
    const QDomDocument channel = Parse(
        "<DOVEL><OPTIONS><param label='slope' value='1'/></OPTIONS><CascadeList>"
        "<Component filename='%Z0%/%LEN%.s2p'/><Component filename='%LEN%_%Z0%.s2p'/>"
        "</CascadeList></DOVEL>");
    QStringList lines;
    auto logger = std::make_shared<harlo::StringListPrefixLogger>(5, &lines);
    QDomDocument sub;
    // The result goes into the caller's document, and the channel itself is only the source.
    BuildSubChannelDocument(channel.documentElement(), sub, logger);
    const QDomElement root = sub.documentElement();
    ASSERT_EQ(root.tagName(), "DOVEL");
    QStringList children;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        children << e.tagName();
    // The order of the three children is checked along with their names.
    EXPECT_EQ(children, QStringList({"OPTIONS", "CascadeList", "SUB_Params"}));
    // The OPTIONS element is there but empty: the channel's slope is not carried into the
    // sub-channel.
    EXPECT_FALSE(root.firstChildElement("OPTIONS").hasChildNodes());
    EXPECT_EQ(root.firstChildElement("CascadeList").elementsByTagName("Component").size(), 2);
    const QDomNodeList params = root.firstChildElement("SUB_Params").childNodes();
    // Four uses of two variables give two entries, sorted by name and not by first use.
    ASSERT_EQ(params.size(), 2);
    EXPECT_EQ(params.at(0).toElement().attribute("label"), "LEN");
    EXPECT_EQ(params.at(1).toElement().attribute("label"), "Z0");
    EXPECT_TRUE(lines.isEmpty());
}

// Without a cascade the elements are still created, so a reader finds CascadeList and SUB_Params
// empty and not absent.
TEST(CbWindowLogicTest, SubChannelOfAChannelWithoutCascadeIsEmpty) {
    const QDomDocument channel = Parse("<DOVEL><OPTIONS/></DOVEL>");
    QDomDocument sub;
    BuildSubChannelDocument(channel.documentElement(), sub,
                            std::make_shared<harlo::DevNullLogger>());
    const QDomElement root = sub.documentElement();
    EXPECT_FALSE(root.firstChildElement("CascadeList").isNull());
    EXPECT_FALSE(root.firstChildElement("CascadeList").hasChildNodes());
    EXPECT_FALSE(root.firstChildElement("SUB_Params").isNull());
    EXPECT_FALSE(root.firstChildElement("SUB_Params").hasChildNodes());
}

// The file text is made from the first and the last child, so the place of an element decides
// whether it is written. Here Extra stands between them and is dropped.
TEST(CbWindowLogicTest, ChannelFileKeepsFirstAndLastChildOnly) {
    QString text;
    const QDomDocument three =
        Parse("<DOVEL><OPTIONS/><Extra/><CascadeList><Link/></CascadeList></DOVEL>");
    ASSERT_TRUE(BuildChannelFileText(three.documentElement(), &text));
    const QDomElement root = Parse(text).documentElement();
    EXPECT_EQ(root.childNodes().size(), 2);
    EXPECT_EQ(root.firstChildElement().tagName(), "OPTIONS");
    EXPECT_EQ(root.lastChildElement().tagName(), "CascadeList");
    EXPECT_TRUE(root.firstChildElement("Extra").isNull());

    const QDomDocument one = Parse("<DOVEL><OPTIONS/></DOVEL>");
    // With a single child, first and last are the same node, and it must be written once, not
    // twice.
    ASSERT_TRUE(BuildChannelFileText(one.documentElement(), &text));
    EXPECT_EQ(Parse(text).documentElement().childNodes().size(), 1);

    const QDomDocument empty = Parse("<DOVEL/>");
    // No child at all is reported as false, so the caller can refrain from writing a file.
    EXPECT_FALSE(BuildChannelFileText(empty.documentElement(), &text));
}

TEST(CbWindowLogicTest, SidePortCounts) {
    const struct {
        const char* side;
        int ports;
    } cases[] = {{"1 2]", 2}, {"1 NaN 2", 2}, {"[3:5", 3}, {"5:3", 0},
                 {"", 0},     {"  ", 0},      {"x:2", 3},  {"7", 1}};
    // A bracket may still hang on either end. 'NaN' takes a place but is not counted, so '1 NaN 2'
    // gives 2. A range counts both ends, so '3:5' gives 3, and a falling one gives 0. A start that
    // is not a number is taken as 0, so 'x:2' covers 0, 1 and 2 and gives 3.
    for (const auto& c : cases) EXPECT_EQ(SidePortCount(c.side), c.ports) << c.side;
}

// For a source the left side is rewritten with as many numbers as the right side has ports; for a
// sink the right side is rewritten from the left. Sources and sinks have separate counters, both
// starting at 1. The first source takes 1 and 2, so the second, with '3:5' on its right, gets '3 4
// 5'.
TEST(CbWindowLogicTest, RenumberCompactsSourceAndSinkSidesInDocumentOrder) {
    const QDomDocument channel = Parse(
        "<DOVEL><CascadeList>"
        "<Link type='src' port_mapping='[4 5;1 2]'/>"
        "<Link type='cascade' port_mapping='[9;9]'/>"
        "<Link type='src' port_mapping='[1 2 3;3:5]'/>"
        "<Link type='src' port_mapping='[7;5:3]'/>"
        "<Link type='src' port_mapping='[8 9]'/>"
        "<Link type='sink' port_mapping='[1 NaN 2;6 7]'/>"
        "<Link type='sink' port_mapping='[3;1]'/>"
        "</CascadeList></DOVEL>");
    RenumberSourceSinkPorts(channel.documentElement());
    QStringList mappings;
    const QDomNodeList links = channel.elementsByTagName("Link");
    for (int i = 0; i < links.size(); ++i)
        mappings << links.at(i).toElement().attribute("port_mapping");
    // '5:3' counts as no ports, so that source's left side becomes empty. '[8 9]' has no semicolon
    // and stays as it is, as does the cascade link. The first sink counts 2 ports around its NaN
    // and takes 1 and 2, so the next one gets 3.
    EXPECT_EQ(mappings, QStringList({"[1 2;1 2]", "[9;9]", "[3 4 5;3:5]", "[;5:3]", "[8 9]",
                                     "[1 NaN 2;1 2]", "[3;3]"}));
}

TEST(CbWindowLogicTest, CciPortCountCountsSemicolonParts) {
    EXPECT_EQ(CciPortCount("[1 2;3 4;5 6]"), 3);
    // The count is the number of semicolons plus one, so an empty list still gives 1, and the
    // empty part in '[1;;2]' counts as well.
    EXPECT_EQ(CciPortCount("[]"), 1);
    EXPECT_EQ(CciPortCount("[1;;2]"), 3);
    EXPECT_EQ(DriverModeForProject("voltage"), "voltage mode");
    EXPECT_EQ(DriverModeForProject("current"), "current mode");
    EXPECT_EQ(DriverModeForProject("voltage mode"), "voltage mode");
}

TEST(CbWindowLogicTest, ProjectFallbacksOfTheOptions) {
    const struct {
        const char* label;
        const char* value;
    } cases[] = {{"slope", "10e-12"},
                 {"TX IL Ports", "[]"},
                 {"Frequency Range", "0:10e6:100e9"},
                 {"voltage or current", "voltage mode"},
                 {"ir step", ""},
                 {"RX Rterm", "50"}};
    // The flag, not the value, tells whether a label has a fallback: 'ir step' is known although
    // its value is empty.
    for (const auto& c : cases) {
        bool known = false;
        EXPECT_EQ(ProjectFallbackValue(c.label, &known), QString(c.value)) << c.label;
        EXPECT_TRUE(known) << c.label;
    }
    // The flag starts as true, so the false below must come from the call.
    bool known = true;
    ProjectFallbackValue("Result Directory", &known);
    EXPECT_FALSE(known);
    EXPECT_EQ(OptionParamTable().size(), 17u);
    // RowComponent puts the given channel name in place of a placeholder and leaves fixed
    // component names alone, so the rows that answer 'DC1' are the ones tied to the channel.
    int placeholders = 0;
    for (const OptionParamRow& row : OptionParamTable())
        if (RowComponent(row, "DC1") == "DC1") ++placeholders;
    EXPECT_EQ(placeholders, 6);
}

TEST(CbWindowLogicTest, FindOptionParamIsExactAndFirst) {
    const QDomDocument channel = Parse(
        "<DOVEL><OPTIONS><param label='UI' value='1'/><param label='ui' value='2'/>"
        "<param label='UI' value='3'/></OPTIONS></DOVEL>");
    // Two parameters carry the label 'UI'; the first in document order wins, and 'ui' is a
    // different label.
    EXPECT_EQ(FindOptionParam("UI", channel.documentElement()).attribute("value"), "1");
    EXPECT_EQ(FindOptionParam("ui", channel.documentElement()).attribute("value"), "2");
    EXPECT_TRUE(FindOptionParam("Ui", channel.documentElement()).isNull());
    // A channel without OPTIONS gives a null element too, just like a label that is not found.
    EXPECT_TRUE(FindOptionParam("UI", Parse("<DOVEL/>").documentElement()).isNull());
    EXPECT_TRUE(SetOptionValue(channel.documentElement(), "UI", "9"));
    EXPECT_EQ(FindOptionParam("UI", channel.documentElement()).attribute("value"), "9");
    // Setting a label that does not exist returns false, so a caller can tell that nothing was
    // set.
    EXPECT_FALSE(SetOptionValue(channel.documentElement(), "none", "9"));
}

TEST(CbWindowLogicTest, PathMapsReplaceOnlyALeadingPrefix) {
    // The second '/m/w' stays, because only a match at the very start is replaced.
    EXPECT_EQ(ReplaceLeadingPrefix("/m/w/x/m/w", "/m/w", "/l"), "/l/x/m/w");
    EXPECT_EQ(ReplaceLeadingPrefix("/a/m/w", "/m/w", "/l"), "/a/m/w");
    // Every string starts with the empty one, so an empty prefix has to be treated as no mapping,
    // or '/l' would be put before each path.
    EXPECT_EQ(ReplaceLeadingPrefix("/a", "", "/l"), "/a");

    // The fields are, in order, the Linux work and result folders and then their Windows-mapped
    // counterparts, as the conversions below show.
    DirectoryOptions options{"/home/u/farm", "/res", "/mnt/w", "/mnt/r"};
    // The work folder is tried first; a later occurrence of it stays.
    EXPECT_EQ(ToLinuxPath("/mnt/w/run/mnt/w/in.xml", options), "/home/u/farm/run/mnt/w/in.xml");
    EXPECT_EQ(ToLinuxPath("/mnt/r/a.csv", options), "/res/a.csv");
    EXPECT_EQ(ToLinuxPath("/other/a.csv", options), "/other/a.csv");
    // A relative path matches no mapped folder and is made absolute against the current folder.
    EXPECT_EQ(ToLinuxPath("rel/a.csv", options), QDir::current().absoluteFilePath("rel/a.csv"));

    EXPECT_EQ(ToWindowsMappedPath("/res/x/res/y", options, false), "/mnt/r/x/res/y");
    // Backslashes become forward slashes even when no folder matches.
    EXPECT_EQ(ToWindowsMappedPath("C:\\res\\y", options, false), "C:/res/y");
    // With the last argument true the path is not mapped at all.
    EXPECT_EQ(ToWindowsMappedPath("/res/x", options, true), "/res/x");
}

TEST(CbWindowLogicTest, ResultFolderOfAModeAndItsDefault) {
    EXPECT_EQ(ResultDirectoryOption(0, false), "Result Directory");
    EXPECT_EQ(ResultDirectoryOption(1, false), "Windows Mapped Result Directory");
    // Mode 1 selects the mapped folder only while the flag is false; with the flag true it uses
    // the same option as modes 0 and 2.
    EXPECT_EQ(ResultDirectoryOption(1, true), "Result Directory");
    EXPECT_EQ(ResultDirectoryOption(2, false), "Result Directory");
    // The folder takes its name from the project without its endings, so 'link.rev.harloe' gives
    // 'link', and it is placed in the work folder, not beside the project.
    EXPECT_EQ(DefaultResultDirectory("/w", "/p/link.rev.harloe"), "/w/CB_results_link");
}

}  // namespace
}  // namespace cb_window
