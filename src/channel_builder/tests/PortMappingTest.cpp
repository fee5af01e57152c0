/*
 * Pins the mapping text \"[out;in]\" and the edits that keep links and components in step with it.
 * The first tests read mappings into port lists, the middle ones apply a new mapping to one link
 * and look at what happens to its siblings, and the last ones cover completeness and the used-port
 * lists of the blocks. Most build a small CascadeList, take its links in document order and look
 * at their attributes after the call.
 */
#include "channel_builder/PortMapping.h"

#include <QDomDocument>
#include <QStringList>

#include <gtest/gtest.h>

namespace cb_data {
namespace {

QDomDocument Parse(const QString& xml) {
    QDomDocument document;
    // This has to be EXPECT, since ASSERT needs a function that returns void. With bad XML the
    // test is marked as failed but goes on with the document as it is.
    EXPECT_TRUE(document.setContent(xml));
    return document;
}

// The elements are handles to the nodes of the document, so a change made through the tree shows
// in this list too, and links[i] stays the i-th Link.
QList<QDomElement> Links(const QDomDocument& document) {
    QList<QDomElement> links;
    const QDomElement list = document.documentElement();
    for (QDomElement e = list.firstChildElement(QStringLiteral("Link")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Link")))
        links << e;
    return links;
}

struct GrammarCase {
    const char* mapping;
    QStringList storedOut;
    QStringList storedIn;
    QStringList cleanedOut;
};

TEST(PortMappingTest, ReadsTheGrammarStoredAndCleaned) {
    // A stored reading keeps empty and NaN tokens as they stand, and a cleaned one drops them.
    // Thus \"[;]\" has one empty stored port per side, but a text without a semicolon has none at
    // all. An unreadable range bound counts as 0, so \"x:3\" gives 0 to 3; a backward range gives
    // nothing, a missing bracket does no harm, and a third part is ignored.
    const GrammarCase cases[] = {
        {"[;]", {""}, {""}, {}},
        {"", {}, {}, {}},
        {"[1 2 3]", {}, {}, {}},
        {"[2:5;1]", {"2", "3", "4", "5"}, {"1"}, {"2", "3", "4", "5"}},
        {"[5:2;1]", {}, {"1"}, {}},
        {"[1  2;3]", {"1", "", "2"}, {"3"}, {"1", "2"}},
        {"[1 NaN 3;5 6]", {"1", "NaN", "3"}, {"5", "6"}, {"1", "3"}},
        {"1 2;3 4]", {"1", "2"}, {"3", "4"}, {"1", "2"}},
        {"[x:3;a b;c]", {"0", "1", "2", "3"}, {"a", "b"}, {"0", "1", "2", "3"}},
        {"[ 7 ;8]", {"", "7", ""}, {"8"}, {"7"}},
    };
    for (const GrammarCase& c : cases) {
        const QString text = QString::fromLatin1(c.mapping);
        SCOPED_TRACE(c.mapping);
        EXPECT_EQ(MappingPorts(text, MappingSide::Out, TokenReading::Stored), c.storedOut);
        EXPECT_EQ(MappingPorts(text, MappingSide::In, TokenReading::Stored), c.storedIn);
        EXPECT_EQ(MappingPorts(text, MappingSide::Out, TokenReading::Cleaned), c.cleanedOut);
    }
}

TEST(PortMappingTest, HugeRangeIsCapped) {
    const QStringList ports =
        MappingPorts(QStringLiteral("[1:2147483647;1]"), MappingSide::Out, TokenReading::Stored);
    // The cap cuts the range short but keeps its beginning, so starting from 1 the last port
    // equals the cap.
    ASSERT_EQ(ports.size(), kMaxRangePorts);
    EXPECT_EQ(ports.first(), QStringLiteral("1"));
    EXPECT_EQ(ports.last(), QString::number(kMaxRangePorts));
    // Bounds beyond int must not wrap around into a huge or negative loop.
    EXPECT_EQ(MappingPorts(QStringLiteral("[9223372036854775807:9223372036854775807;]"),
                           MappingSide::Out, TokenReading::Stored)
                  .size(),
              1);
}

TEST(PortMappingTest, CurrentMappingPrefersMergeThenPrevious) {
    const QDomDocument document =
        Parse(QStringLiteral("<CascadeList>"
                             "<Link type='merge' port_mapping='[1;1]' to_port_mapping='[2 3;4 5]'/>"
                             "<Link type='cascade' port_mapping='[1;1]' prev_port_mapping=''/>"
                             "<Link type='cascade' port_mapping='[6;7]'/>"
                             "</CascadeList>"));
    const QList<QDomElement> links = Links(document);
    // On the merge link to_port_mapping is used although port_mapping is there as well.
    EXPECT_EQ(CurrentOutputPorts(links[0]), (QStringList{"2", "3"}));
    EXPECT_EQ(CurrentInputPorts(links[0]), (QStringList{"4", "5"}));
    // The presence of prev_port_mapping decides, not its content: it is empty here and still hides
    // the \"[1;1]\" in port_mapping. The third link has no such attribute and falls back to
    // port_mapping.
    EXPECT_TRUE(CurrentOutputPorts(links[1]).isEmpty());
    EXPECT_TRUE(CurrentInputPorts(links[1]).isEmpty());
    EXPECT_EQ(CurrentInputPorts(links[2]), QStringList{"7"});
}

TEST(PortMappingTest, ApplyRenumbersSourceSideOfSiblings) {
    QDomDocument document = Parse(
        QStringLiteral("<CascadeList>"
                       "<Link type='src' port_mapping='[4 9;1 2]'/>"
                       "<Link type='cascade' port_mapping='[1;1]'/>"
                       "<Link type='src' port_mapping='[1;5]' prev_port_mapping='[1;5]'/>"
                       "<Link type='src' port_mapping='[2 3 1;3 4 6]' to_port_mapping='[x;y]'/>"
                       "</CascadeList>"));
    const QList<QDomElement> links = Links(document);
    // Source ports are numbered through all src links in document order, by the number of ports on
    // the In side. The first link takes 1 and 2, this one 3 and 4, and the last with three ports 5
    // to 7. The old numbers are dropped, the cascade link between them takes no part, and the Out
    // list passed in is empty because the numbering supplies that side.
    EXPECT_EQ(ApplyMapping(links[2], {}, {"7", "8"}), QStringLiteral("[3 4;7 8]"));
    EXPECT_EQ(links[0].attribute("port_mapping"), QStringLiteral("[1 2;1 2]"));
    EXPECT_EQ(links[1].attribute("port_mapping"), QStringLiteral("[1;1]"));
    EXPECT_EQ(links[2].attribute("port_mapping"), QStringLiteral("[3 4;7 8]"));
    // This link already had the attribute, so it follows the new mapping.
    EXPECT_EQ(links[2].attribute("prev_port_mapping"), QStringLiteral("[3 4;7 8]"));
    EXPECT_EQ(links[3].attribute("port_mapping"), QStringLiteral("[5 6 7;3 4 6]"));
    // Only port_mapping of siblings is rewritten.
    EXPECT_EQ(links[3].attribute("to_port_mapping"), QStringLiteral("[x;y]"));
    // A renumbered sibling does not gain the attribute.
    EXPECT_FALSE(links[0].hasAttribute("prev_port_mapping"));
}

TEST(PortMappingTest, ApplyRenumbersSinkSideAndSkipsNaNAndUnsplitMappings) {
    QDomDocument document =
        Parse(QStringLiteral("<CascadeList>"
                             "<Link type='sink' port_mapping='[NaN 4;9 9]'/>"
                             "<Link type='sink' port_mapping='1 2 3'/>"
                             "<Link type='sink' port_mapping='[1:3;1 2 3]'/>"
                             "<Link type='sink' port_mapping='[5 6;1]'/>"
                             "</CascadeList>"));
    const QList<QDomElement> links = Links(document);
    // On sink links the In side is numbered, by the ports on the Out side. One real port in the
    // first link and three in the range use up 1 to 4, so this link gets 5 and 6.
    EXPECT_EQ(ApplyMapping(links[3], {"5", "6"}, {}), QStringLiteral("[5 6;5 6]"));
    EXPECT_EQ(links[0].attribute("port_mapping"), QStringLiteral("[NaN 4;1]"));
    // Without a semicolon the mapping cannot be split, so it stays as it is and uses up no
    // numbers.
    EXPECT_EQ(links[1].attribute("port_mapping"), QStringLiteral("1 2 3"));
    // The range counts as three ports for the numbering, but its own text is kept and not written
    // out.
    EXPECT_EQ(links[2].attribute("port_mapping"), QStringLiteral("[1:3;2 3 4]"));
}

TEST(PortMappingTest, ApplyOnOrdinaryAndMergeLinks) {
    QDomDocument document =
        Parse(QStringLiteral("<CascadeList>"
                             "<Link type='merge' port_mapping='[1;1]' to_port_mapping='[2;2]'/>"
                             "<Link type='cascade' port_mapping='[1;1]'/>"
                             "</CascadeList>"));
    const QList<QDomElement> links = Links(document);
    // On a merge link the new mapping goes into both attributes, so the two cannot differ
    // afterwards.
    EXPECT_EQ(ApplyMapping(links[0], {"1", "2"}, {"3", "4"}), QStringLiteral("[1 2;3 4]"));
    EXPECT_EQ(links[0].attribute("to_port_mapping"), QStringLiteral("[1 2;3 4]"));
    EXPECT_EQ(links[0].attribute("port_mapping"), QStringLiteral("[1 2;3 4]"));
    // Two empty lists are still written with brackets and semicolon, a form that can be split
    // again later.
    EXPECT_EQ(ApplyMapping(links[1], {}, {}), QStringLiteral("[;]"));
    EXPECT_FALSE(links[1].hasAttribute("prev_port_mapping"));
}

TEST(PortMappingTest, CompletenessDecidesTheColour) {
    const QStringList none;
    const QStringList some{"1"};
    // With neither flag set both lists need ports. The first flag makes only the last list count,
    // the second flag only the one before it, because the other end of such a link has no ports of
    // its own to choose.
    EXPECT_FALSE(MappingComplete(false, false, none, none));
    EXPECT_FALSE(MappingComplete(false, false, some, none));
    EXPECT_TRUE(MappingComplete(false, false, some, some));
    EXPECT_TRUE(MappingComplete(true, false, none, some));
    EXPECT_FALSE(MappingComplete(true, false, some, none));
    EXPECT_TRUE(MappingComplete(false, true, some, none));
}

TEST(PortMappingTest, UsedPortsCountEveryConnection) {
    QDomDocument document =
        Parse(QStringLiteral("<CascadeList>"
                             "<Component label='a' right_used_ports='stale'/>"
                             "<Component label='b'/>"
                             "<Link type='cascade' port_mapping='[1 2;1 2]'/>"
                             "<Link type='cascade' port_mapping='[2 3;3 4]'/>"
                             "<Link type='cascade' port_mapping='[;]'/>"
                             "</CascadeList>"));
    const QDomElement root = document.documentElement();
    QDomElement a = root.firstChildElement("Component");
    QDomElement b = a.nextSiblingElement("Component");
    const QList<QDomElement> links = Links(document);
    UpdateUsedPorts(a, {links[0], links[1]}, b, {links[0], links[1]});
    // Port 2 is used by both links and appears twice. The repeats must stay, because each entry
    // stands for one connection; the stale text is replaced, not extended.
    EXPECT_EQ(a.attribute("right_used_ports"), QStringLiteral("1 2 2 3"));
    EXPECT_EQ(b.attribute("left_used_ports"), QStringLiteral("1 2 3 4"));

    UpdateUsedPorts(a, {links[2]}, b, {});
    // With no ports left the attribute stays and is empty. Reading the value alone could not tell
    // this from a removed attribute.
    ASSERT_TRUE(a.hasAttribute("right_used_ports"));
    EXPECT_EQ(a.attribute("right_used_ports"), QString());
    ASSERT_TRUE(b.hasAttribute("left_used_ports"));
    EXPECT_EQ(b.attribute("left_used_ports"), QString());
}

TEST(PortMappingTest, OtherUseListRemovesOwnPortsOnce) {
    // Each own port removes one entry only: taking 2 and 3 from 1 2 2 3 leaves 1 2, where the
    // remaining 2 belongs to another connection. Blanks around the text add no entries.
    EXPECT_EQ(OtherUseList(QStringLiteral(" 1 2 2 3 "), {"2", "3"}), (QStringList{"1", "2"}));
    EXPECT_EQ(OtherUseList(QStringLiteral("1 2"), {"5"}), (QStringList{"1", "2"}));
    // Checks only that no port turns up, and leaves open whether the result is an empty list or
    // one with an empty entry.
    EXPECT_FALSE(OtherUseList(QString(), {}).contains(QStringLiteral("1")));
}

}  // namespace
}  // namespace cb_data
