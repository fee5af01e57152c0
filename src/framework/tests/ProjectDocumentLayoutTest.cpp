/*
 * Reads the parts of a project's DOM tree through the layout functions and checks what they
 * return. The tests parse short XML texts with MakeDocument, hand the document to lookups for root
 * counts, topology neighbours or sections, and compare the results with the text. Parts that are
 * absent are expected as zero, an empty string, a null element or an empty list. The tests share
 * no state apart from the constant project text.
 */
#include "framework/ProjectDocumentLayout.h"
#include "framework/tests/DataTreeFixture.h"

#include <gtest/gtest.h>

namespace harlo {
namespace {

using harlo::testing::MakeDocument;

// CH names RX2 as a neighbour, yet the topology has no component RX2, and the environment has no
// kestr attribute. Later checks rely on both gaps.
const char kProject[] = R"(<HARLO columns="3" rows="12">
 <environment veldra="run_veldra.sh -q" veldra_workdir="work">
  <linux_tolvar linux_host="farm01" linux_work_directory="/scratch/u"/>
 </environment>
 <settings><empirical tool_scope="veldra"/><simulation tool_scope="veldra:dovel"/><outputs/></settings>
 <topology name="link">
  <component name="TX" type="TX" previous="-1" next="CH"/>
  <component name="CH" type="DATA_CHANNEL" previous="TX" next="RX,RX2"/>
  <component name="RX" type="RX" previous="CH" next="-1"/>
 </topology>
 <variables/>
</HARLO>)";

TEST(ProjectDocumentLayout, RootAttributesWithoutValueReadAsZero) {
    struct Case {
        const char* xml;
        int columns;
        int splits;
    };
    // Neither "x" nor an empty value is a number, so both give 0, as a missing attribute does.
    const Case cases[] = {
        {"<HARLO/>", 0, 0},
        {R"(<HARLO columns="x" rows=""/>)", 0, 0},
        {R"(<HARLO columns="16" rows="4"/>)", 16, 4},
    };
    for (const Case& c : cases) {
        const QDomDocument document = MakeDocument(c.xml);
        EXPECT_EQ(layout::ColumnCount(document), c.columns) << c.xml;
        EXPECT_EQ(layout::SplitCount(document), c.splits) << c.xml;
    }
    // A null document has no root element at all and still counts as zero columns.
    EXPECT_EQ(layout::ColumnCount(QDomDocument()), 0);
}

TEST(ProjectDocumentLayout, NeighboursOfMinusOneAreNone) {
    const QDomDocument document = MakeDocument(kProject);
    struct Case {
        const char* component;
        QStringList previous;
        QStringList next;
    };
    // "-1" becomes an empty list, and "RX,RX2" is split at the comma. RX2 is listed although it
    // has no element, so neighbours come from the attribute text alone.
    const Case cases[] = {
        {"TX", {}, {"CH"}},
        {"CH", {"TX"}, {"RX", "RX2"}},
        {"RX", {"CH"}, {}},
    };
    for (const Case& c : cases) {
        const QDomElement component = layout::FindComponent(document, c.component);
        ASSERT_FALSE(component.isNull()) << c.component;
        EXPECT_EQ(layout::Neighbours(component, layout::Side::Previous), c.previous);
        EXPECT_EQ(layout::Neighbours(component, layout::Side::Next), c.next);
    }
    EXPECT_TRUE(layout::FindComponent(document, "BUF").isNull());
}

TEST(ProjectDocumentLayout, SectionsAreFoundUnderTheRoot) {
    const QDomDocument document = MakeDocument(kProject);
    EXPECT_TRUE(layout::IsProjectDocument(document));
    EXPECT_FALSE(layout::IsLegacyEngineDocument(document));
    // The element has no attributes or children, so its root tag is enough to decide.
    EXPECT_TRUE(layout::IsLegacyEngineDocument(MakeDocument("<VELDRA/>")));
    EXPECT_EQ(layout::EnvironmentAttribute(document, "veldra"), "run_veldra.sh -q");
    // An absent attribute reads as an empty string, not as an error.
    EXPECT_EQ(layout::EnvironmentAttribute(document, "kestr"), "");
    EXPECT_EQ(layout::LinuxTolvarElement(document).attribute("linux_host"), "farm01");
    EXPECT_EQ(layout::SettingsGroupElement(document, "simulation").attribute("tool_scope"),
              "veldra:dovel");
    EXPECT_EQ(layout::TopologyElement(document).attribute("name"), "link");
    EXPECT_FALSE(layout::VariablesElement(document).isNull());
    // Counts component elements, so the merely referenced RX2 does not make it four.
    EXPECT_EQ(layout::Components(document).size(), 3u);

    // With only a root, each section lookup has to end in a null element or an empty list.
    const QDomDocument bare = MakeDocument("<HARLO/>");
    EXPECT_TRUE(layout::LinuxTolvarElement(bare).isNull());
    EXPECT_TRUE(layout::SettingsGroupElement(bare, "simulation").isNull());
    EXPECT_TRUE(layout::VariablesElement(bare).isNull());
    EXPECT_TRUE(layout::Components(bare).empty());
}

}  // namespace
}  // namespace harlo
