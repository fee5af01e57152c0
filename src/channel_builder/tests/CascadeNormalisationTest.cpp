/*
 * Tests the functions that read and tidy the cascade list of a channel: building thru maps,
 * ordering and renumbering, counting ports, measuring the grid, replacing merge links and
 * proposing default mappings. Each test parses a small XML text, calls one function and compares
 * the attributes or the order of the children. A port mapping has the form [first side;second
 * side], with ports parted by blanks. For src links normalisation renumbers the first side, for
 * sink links the second, and the component's own side stays as it is.
 */
#include "channel_builder/CascadeNormalisation.h"
#include "channel_builder/ChannelGridDocument.h"

#include <QDomDocument>
#include <QStringList>

#include <gtest/gtest.h>

namespace cb_data {
namespace {

QDomDocument Parse(const QString& xml) {
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml));
    return document;
}

QDomElement Component(const QString& attributes) {
    // The static document outlives the call, so the returned element keeps its owner. The next
    // call replaces that document, so use one element at a time.
    static QDomDocument holder;
    holder = Parse(QStringLiteral("<Component %1/>").arg(attributes));
    return holder.documentElement();
}

// One child tag per CascadeList entry, with the mapping of links, for order checks.
QStringList Listing(const QDomDocument& document) {
    // An entry reads like C1,2 for a component in row 1 and column 2, or like src [1;4] for a
    // link; other elements give only their tag.
    QStringList out;
    QDomElement list = FirstCascadeList(document.documentElement());
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("Link"))
            out << e.attribute(QStringLiteral("type")) + QLatin1Char(' ') +
                       e.attribute(QStringLiteral("port_mapping"));
        else if (e.tagName() == QLatin1String("Component"))
            out << QStringLiteral("C%1,%2").arg(e.attribute(QStringLiteral("row")),
                                                e.attribute(QStringLiteral("column")));
        else
            out << e.tagName();
    }
    return out;
}

// The attributes are pasted into a Component tag as they stand, so they must be valid XML
// attribute text.
struct ThruCase {
    const char* attributes;
    const char* thruMap;
};

class ThruMapTest : public ::testing::TestWithParam<ThruCase> {};

TEST_P(ThruMapTest, BuildsTheThruMapFromThePortLists) {
    QDomElement component = Component(QString::fromLatin1(GetParam().attributes));
    BuildComponentThruMap(component);
    EXPECT_EQ(component.attribute(QStringLiteral("thru_map")).toStdString(), GetParam().thruMap);
}

// Entry n of the map lists the other ports in the group of port n. In the second case port 1 is
// grouped with 4, and ports 2 and 3 with 5. The larger group gives two partners per port, so the
// entries of the smaller one are padded with 0: port 1 gets "4 0" and port 2 gets "3 5". A port in
// no group has an empty entry, as port 3 in the third case. Plain port lists pair by position, so
// each port there is a group of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThruMapTest,
    ::testing::Values(
        ThruCase{R"(ports="4" left_ports="[1 2]" right_ports="[3 4]")", "[3;4;1;2]"},
        ThruCase{R"(ports="5" left_thrumap_ports="[1;2 3]" right_thrumap_ports="[4;5]")",
                 "[4 0;3 5;2 5;1 0;2 3]"},
        ThruCase{R"(ports="3" left_ports="[1]" right_ports="[2]")", "[2;1;]"},
        // expand_ports above ports lengthens the map; port 4 and 5 are in no group.
        ThruCase{R"(ports="2" expand_ports="4" left_ports="[1]" right_ports="[2]")", "[2;1;;]"},
        ThruCase{R"(ports="0" left_ports="[1]" right_ports="[2]")", "[]"},
        // The thru-map groups of one side replace its port list; the other side keeps its own.
        ThruCase{R"(ports="3" left_thrumap_ports="[1 2]" right_ports="[3]")", "[2 3;1 3;1 2]"}));

TEST(ThruMapLimits, HugePortCountIsCapped) {
    // Without a cap this text would ask for a map of two billion entries.
    QDomElement component =
        Component(QStringLiteral(R"(ports="2000000000" left_ports="[1]" right_ports="[2]")"));
    BuildComponentThruMap(component);
    const QString map = component.attribute(QStringLiteral("thru_map"));
    // One entry per port, so kMaxComponentPorts - 1 separators.
    EXPECT_EQ(map.count(QLatin1Char(';')), kMaxComponentPorts - 1);
}

// The entries are shuffled on purpose: the terminals come after links, the components are out of
// grid order, one component already has a thru map and one src link has an empty mapping. The
// terminal port numbers, such as 7 8 and 9 9, are there to be replaced.
const char kChannel[] = R"(<DOVEL><OPTIONS/><CascadeList>
<Link type="sink" from_row="1" from_column="2" to_row="-1" to_column="-1" port_mapping="[5 6;9 9]"/>
<Component row="2" column="1" ports="2" left_ports="[1]" right_ports="[2]"/>
<Link type="src" from_row="0" from_column="0" to_row="2" to_column="1" port_mapping="[7 8;1 2]"/>
<Sink type="Sink"/>
<Link type="merge" to_row="1" to_column="1" port_mapping="[1;2]"/>
<Component row="1" column="2" ports="2" thru_map="[kept]"/>
<Link type="src" from_row="0" from_column="0" to_row="1" to_column="1" port_mapping="[3;1]"/>
<Link type="src" port_mapping=""/>
<Component row="1" column="1" ports="2" left_ports="[1]" right_ports="[2]"/>
<Link type="cascade" from_row="1" from_column="1" to_row="1" to_column="2" port_mapping="[2;1]"/>
<Link type="sink" from_row="2" from_column="1" to_row="-1" to_column="-1" port_mapping="[2;4]"/>
<Source type="Source"/>
</CascadeList></DOVEL>)";

TEST(NormalizeCascadeList, OrdersTheCascadeAndNumbersTheTerminalSides) {
    QDomDocument document = Parse(QString::fromLatin1(kChannel));
    QStringList log;
    // The list is changed in place through the element, so the document shows the result. The
    // logger must stay empty for a channel that has both terminals.
    NormalizeCascadeList(document.documentElement(),
                         std::make_shared<harlo::StringListPrefixLogger>(5, &log));
    // Cells sort by column and then by row, so (2,1) comes before (1,2). The src links follow
    // their target cell and are numbered 1, then 2 3; the sink links follow their origin cell and
    // are numbered 1, then 2 3 as well. Merge, unmapped src and cascade links stay between them in
    // document order.
    const QStringList expected = {
        QStringLiteral("Source"),        QStringLiteral("C1,1"),
        QStringLiteral("C2,1"),          QStringLiteral("C1,2"),
        QStringLiteral("Sink"),          QStringLiteral("src [1;1]"),
        QStringLiteral("src [2 3;1 2]"), QStringLiteral("merge [1;2]"),
        QStringLiteral("src "),          QStringLiteral("cascade [2;1]"),
        QStringLiteral("sink [2;1]"),    QStringLiteral("sink [5 6;2 3]")};
    EXPECT_EQ(Listing(document), expected);
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('|')).toStdString();

    // Components without a thru map get one; an existing one stays.
    const QList<QDomElement> components =
        ElementsBelow(document.documentElement(), QStringLiteral("Component"));
    EXPECT_EQ(components.at(0).attribute(QStringLiteral("thru_map")), QStringLiteral("[2;1]"));
    EXPECT_EQ(components.at(2).attribute(QStringLiteral("thru_map")), QStringLiteral("[kept]"));
}

TEST(NormalizeCascadeList, SecondRunChangesNothing) {
    QDomDocument document = Parse(QString::fromLatin1(kChannel));
    NormalizeCascadeList(document.documentElement(), nullptr);
    const QString once = document.toString();
    // Numbers are given by position after sorting, so a sorted list must get the same ones again.
    // Comparing the whole text also covers thru maps and the order of the children.
    NormalizeCascadeList(document.documentElement(), nullptr);
    EXPECT_EQ(document.toString(), once);
}

TEST(NormalizeCascadeList, SourceSidesFollowTheComponentOrder) {
    // Sides of 2, 1 and 3 ports into (1,2), (1,1) and (3,1): sorted (1,1), (3,1), (1,2).
    QDomDocument document = Parse(QStringLiteral(R"(<DOVEL><CascadeList><Source/><Sink/>
<Link type="src" to_row="1" to_column="2" port_mapping="[1 2;5 6]"/>
<Link type="src" to_row="1" to_column="1" port_mapping="[9;4]"/>
<Link type="src" to_row="3" to_column="1" port_mapping="[1;1 2 3]"/>
<Link type="src" to_row="1" to_column="1" port_mapping="[;]"/>
</CascadeList></DOVEL>)"));
    // The amount of numbers follows the component's side, not the old source side: [1;1 2 3] has
    // one source port before and three after, 3 4 5. Numbering runs on from link to link, so the
    // last one starts at 6.
    NormalizeCascadeList(document.documentElement(), nullptr);
    // The empty side still takes one number; equal cells keep document order.
    const QStringList expected = {QStringLiteral("Source"),
                                  QStringLiteral("Sink"),
                                  QStringLiteral("src [1;4]"),
                                  QStringLiteral("src [2;]"),
                                  QStringLiteral("src [3 4 5;1 2 3]"),
                                  QStringLiteral("src [6 7;5 6]")};
    EXPECT_EQ(Listing(document), expected);
}

TEST(NormalizeCascadeList, MissingListOrTerminalsAreWarnedAndTheRestGoesOn) {
    QStringList log;
    auto logger = std::make_shared<harlo::StringListPrefixLogger>(5, &log);
    QDomDocument empty = Parse(QStringLiteral("<DOVEL/>"));
    NormalizeCascadeList(empty.documentElement(), logger);
    // Two warnings when the list, and with it both terminals, is absent; the channel below lacks
    // only the Sink and gives one.
    EXPECT_EQ(log, QStringList({QStringLiteral("WARNING: Null QDomNode operation result.\n"),
                                QStringLiteral("WARNING: Null QDomNode operation result.\n")}));

    log.clear();
    QDomDocument noSink = Parse(QStringLiteral(
        R"(<DOVEL><CascadeList><Link type="sink" from_row="1" from_column="1" port_mapping="[3;9]"/>
<Source/></CascadeList></DOVEL>)"));
    NormalizeCascadeList(noSink.documentElement(), logger);
    EXPECT_EQ(log, QStringList({QStringLiteral("WARNING: Null QDomNode operation result.\n")}));
    // The missing Sink does not stop the work: Source still moves to the front, and the sink
    // link's second side is still renumbered from 9 to 1.
    EXPECT_EQ(Listing(noSink),
              QStringList({QStringLiteral("Source"), QStringLiteral("sink [3;1]")}));
}

TEST(ChannelGridDocument, PortCountsReadTheTerminalMappings) {
    QDomDocument document = Parse(QStringLiteral(R"(<DOVEL><CascadeList>
<Link type="src" port_mapping="[1 2;3 4 5]"/><Link type="sink" port_mapping="[1 2;3 4 5]"/>
<Link type="src" port_mapping="[7;]"/><Link type="sink" port_mapping="[;3]"/>
<Link type="cascade" port_mapping="[1 2 3 4;1]"/><Link type="src"/>
</CascadeList></DOVEL>)"));
    // The cascade link has four ports on one side, more than either total, so that side is not
    // counted.
    EXPECT_EQ(SourcePortCount(document.documentElement()), 3);
    EXPECT_EQ(SinkPortCount(document.documentElement()), 3);
    // A null node means no ports and is no error.
    EXPECT_EQ(SourcePortCount(QDomNode()), 0);
}

TEST(ChannelGridDocument, GridExtentComesFromTheComponentsAndIsCapped) {
    EXPECT_EQ(
        GridExtentOf(Parse(QStringLiteral("<DOVEL><CascadeList/></DOVEL>")).documentElement()),
        qMakePair(1, 1));
    // Rows and columns take their maximum separately: 3 comes from the first component and 5 from
    // the second. The unreadable row and the component without a position do not raise either one.
    EXPECT_EQ(GridExtentOf(Parse(QStringLiteral(R"(<DOVEL><CascadeList>
<Component row="3" column="2"/><Component row="x" column="5"/><Component/>
</CascadeList></DOVEL>)"))
                               .documentElement()),
              qMakePair(3, 5));
    // Only the axis that is too large is cut to the limit; the column count stays 2.
    EXPECT_EQ(GridExtentOf(Parse(QStringLiteral(
                                     R"(<DOVEL><CascadeList><Component row="99999" column="2"/>
</CascadeList></DOVEL>)"))
                               .documentElement()),
              qMakePair(kMaxGridExtent, 2));
}

TEST(ChannelGridDocument, TypedCountsMustBePositiveAndAreCapped) {
    struct Case {
        const char* text;
        int current;
        int expected;
    };
    // The result is how many rows or columns may be added to the current ones, so it is cut to the
    // room left: with 4 present the limit minus 4, and at the limit none. Text that is not
    // entirely a positive whole number gives 0, so "2x" is not read as 2.
    const Case cases[] = {{"1", 4, 1},
                          {"3", 4, 3},
                          {"", 4, 0},
                          {"0", 4, 0},
                          {"-2", 4, 0},
                          {"2x", 4, 0},
                          {"1.5", 4, 0},
                          {"999999999", 4, kMaxGridExtent - 4},
                          {"5", kMaxGridExtent, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseGridCount(QString::fromLatin1(c.text), c.current), c.expected) << c.text;
}

TEST(ChannelGridDocument, MergeLinkBecomesACascadeLinkInItsPlace) {
    QDomDocument document = Parse(QStringLiteral(R"(<CascadeList><Source/>
<Link type="merge" from_row="1" from_column="1" to_row="2" to_column="3" connected_to_row="4"
 connected_to_column="5" to_port_mapping="[1 2;3 4]" port_mapping="[9;9]"/><Sink/></CascadeList>)"));
    QDomElement merge = document.documentElement().firstChildElement(QStringLiteral("Link"));
    // The new link starts where the merge link ended, (2,3), and ends at the cell it was connected
    // to, (4,5). Its mapping is the former to_port_mapping; the merge link's own [9;9] is dropped.
    const QDomElement link = ReplaceMergeLink(document, merge);
    EXPECT_EQ(link.previousSiblingElement().tagName(), QStringLiteral("Source"));
    EXPECT_EQ(link.attribute(QStringLiteral("type")), QStringLiteral("cascade"));
    EXPECT_EQ(link.attribute(QStringLiteral("port_mapping")), QStringLiteral("[1 2;3 4]"));
    EXPECT_EQ(QStringList({link.attribute(QStringLiteral("from_row")),
                           link.attribute(QStringLiteral("from_column")),
                           link.attribute(QStringLiteral("to_row")),
                           link.attribute(QStringLiteral("to_column"))}),
              QStringList({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                           QStringLiteral("5")}));
    // One link is left, so the merge link was taken out and not just joined by a new one.
    EXPECT_EQ(ElementsBelow(document.documentElement(), QStringLiteral("Link")).size(), 1);
}

TEST(DefaultMapping, MapsRightPortsOfTheStartToLeftPortsOfTheEnd) {
    QDomDocument document = Parse(QStringLiteral(R"(<L>
<Component ports="4" right_ports="[3 4]"/><Component ports="4" left_ports="[1 2]"/>
<Component ports="2" left_ports="[1]"/><Component ports="2" expand_ports="4" left_ports="[1 2]"/>
<Link/><Link prev_port_mapping="[1;2]"/><Link type="merge" to_port_mapping="[]"/></L>)"));
    // The elements are addressed by document order below: component 0 is the start in all cases
    // and 1 to 3 are possible ends; link 0 is plain, link 1 has a saved mapping and link 2 is a
    // merge.
    const QList<QDomElement> c =
        ElementsBelow(document.documentElement(), QStringLiteral("Component"));
    const QList<QDomElement> l = ElementsBelow(document.documentElement(), QStringLiteral("Link"));

    DefaultMapping plain = DefaultMappingFor(l.at(0), c.at(0), c.at(1), false);
    EXPECT_TRUE(plain.applies);
    // The right ports of the start form the first side and the left ports of the end the second.
    EXPECT_EQ(plain.mapping, QStringLiteral("[3 4;1 2]"));
    EXPECT_TRUE(plain.complete);

    EXPECT_FALSE(DefaultMappingFor(l.at(0), c.at(0), c.at(2), false).applies);  // 4 against 2
    EXPECT_TRUE(DefaultMappingFor(l.at(0), c.at(0), c.at(3), false).applies);   // expanded to 4
    EXPECT_FALSE(DefaultMappingFor(l.at(1), c.at(0), c.at(1), false).applies);  // saved mapping

    const DefaultMapping merge = DefaultMappingFor(l.at(2), c.at(0), c.at(1), false);
    EXPECT_TRUE(merge.applies);  // "[]" names no ports

    // Only the last argument differs from the first call: the default still applies, but the
    // mapping is left empty and is not complete.
    const DefaultMapping shared = DefaultMappingFor(l.at(0), c.at(0), c.at(1), true);
    EXPECT_TRUE(shared.applies);
    EXPECT_EQ(shared.mapping, QString());
    EXPECT_FALSE(shared.complete);
}

}  // namespace
}  // namespace cb_data
