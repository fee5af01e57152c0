/*
 * Checks TreeDataAccessorLegacyDom on small XML project documents: finding params by index or name
 * with an optional component, reading and writing their columns, and replacing the document.
 * Several params may share an index, and the component then picks one by a whole-word search in
 * the path of its ancestors, the last match in the document winning. AccessorFixture owns the
 * document, the accessor and the log of messages. Since the document handle shares its nodes with
 * the accessor, tests can look at writes from outside, or change the XML behind the accessor's
 * back.
 */
#include "framework/ParamDataTreeItem.h"
#include "framework/TreeDataAccessorLegacyDom.h"
#include "framework/tests/DataTreeFixture.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QtGlobal>

#include <stdexcept>
#include <vector>

namespace harlo {
namespace {

using harlo::testing::AccessorFixture;
using harlo::testing::MakeDocument;

// Plain reads log this text too, despite the "setValue" in it.
const char kIndexNotFound[] = "WARNING: setValue::Failed to find requested parameter index.\n";

// Sets or clears SQUISH_PREFIX for one scope.
class SquishPrefix {
public:
    // Whether the variable existed is noted before it is overwritten. qgetenv returns an empty
    // array both for an unset variable and for an empty one, so the old value alone could not tell
    // the destructor which state to restore.
    explicit SquishPrefix(const char* value) : had_(qEnvironmentVariableIsSet("SQUISH_PREFIX")) {
        old_ = qgetenv("SQUISH_PREFIX");
        qputenv("SQUISH_PREFIX", value);
    }
    ~SquishPrefix() {
        if (had_) {
            qputenv("SQUISH_PREFIX", old_);
        } else {
            qunsetenv("SQUISH_PREFIX");
        }
    }

private:
    bool had_;
    QByteArray old_;
};

TEST(TreeDataAccessorLegacyDom, ComponentPicksTheParamByWholeLiteralName) {
    AccessorFixture f;
    struct Case {
        const char* component;
        const char* value;  // column 1 of the param found; empty when none is found
    };
    // Every row asks for index 5, which three params carry: a1, b1 and c1 in document order. Where
    // several match, the last one wins.
    const Case cases[] = {
        {"", "c1"},                       // empty: the last in the document
        {"TX1", "a1"},                    // TX10 and TX(1) come later but do not hold TX1 as a word
        {"TX10", "b1"}, {"TX(1)", "c1"},  // literal text, not a pattern
        {"TX.0", ""},                     // would match TX10 as a pattern
        {"TX", "c1"},                     // "TX" is a whole word in component{TX(1)}
        {"link", "c1"},                   // any part of the path counts
        {"TX2", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.Value(5, c.component, 1), c.value) << "component " << c.component;
    }
}

TEST(TreeDataAccessorLegacyDom, SharedComponentListMakesAParamFindableByEachName) {
    AccessorFixture f;
    // The names in a component_list attribute are part of the searched path. RX and TX1 both lead
    // to the same param, while TX10 finds nothing because TX1 is not a whole-word match for it.
    EXPECT_EQ(f.Value(20, "RX", 1), "j1");
    EXPECT_EQ(f.Value(20, "TX1", 1), "j1");
    EXPECT_EQ(f.Value(20, "TX10", 1), "");
}

TEST(TreeDataAccessorLegacyDom, FailedLookUpsWarnAndReturnEmpty) {
    AccessorFixture f;
    // An empty prefix keeps the failures at warning level, even if the environment running the
    // tests has the variable set.
    SquishPrefix squish("");
    EXPECT_TRUE(f.accessor.FindParamNode(99, "").isNull());
    EXPECT_EQ(f.accessor.FindItem(5, "TX2"), nullptr);
    EXPECT_EQ(f.accessor.ParamName(5, "TX2"), "");
    EXPECT_EQ(f.accessor.ParamDisplayName(5, "TX2"), "");
    EXPECT_TRUE(f.accessor.ParamValueList(5, "TX2").isEmpty());
    EXPECT_TRUE(f.accessor.FindParamNodesByIndex(99).empty());
    // Swing exists, but not under RX. A name that is found with the wrong component fails like an
    // unknown one.
    EXPECT_TRUE(f.accessor.FindParamNodeByName("Swing", "RX").isNull());
    // One line per call: six look-ups by index, then the one by name. Methods that build on
    // another look-up must not log the failure again.
    const QStringList expected = {kIndexNotFound,
                                  kIndexNotFound,
                                  kIndexNotFound,
                                  kIndexNotFound,
                                  kIndexNotFound,
                                  kIndexNotFound,
                                  "WARNING: setValue::Failed to find requested parameter name.\n"};
    EXPECT_EQ(f.log, expected);
}

TEST(TreeDataAccessorLegacyDom, FailedLookUpIsFatalUnderSquish) {
    AccessorFixture f;
    // A non-empty prefix raises the same failure to FATAL. The fixture only records the message,
    // so the call still returns its null node.
    SquishPrefix squish("/opt/squish");
    EXPECT_TRUE(f.accessor.FindParamNode(99, "").isNull());
    EXPECT_EQ(f.log, QStringList({"FATAL: setValue::Failed to find requested parameter index.\n"}));
}

TEST(TreeDataAccessorLegacyDom, LookUpsByIndexAndByName) {
    AccessorFixture f;
    std::vector<QString> order;
    for (const QDomNode& node : f.accessor.FindParamNodesByIndex(5)) {
        order.push_back(TreeDataAccessorLegacyDom::ReadNodeColumnValue(node, 1, false));
    }
    EXPECT_EQ(order, (std::vector<QString>{"c1", "b1", "a1"}));  // last in the document first

    EXPECT_EQ(TreeDataAccessorLegacyDom::ReadNodeColumnValue(
                  f.accessor.FindParamNodeByName("Swing", "TX10"), 1, false),
              "b1");
    EXPECT_EQ(f.accessor.ParamDisplayName(5, "TX1"), "Output swing");
    EXPECT_EQ(f.accessor.ParamDisplayName(5, "TX10"), "Swing");
    EXPECT_EQ(f.accessor.ParamName(5, "TX1"), "Swing");
    QStringList values = f.accessor.ParamValueList(5, "TX1");
    // Sorted first, so the test does not depend on the order in which the values are returned.
    values.sort();
    EXPECT_EQ(values, QStringList({"0.8", "1.0"}));
    // Model selections enter neither map.
    EXPECT_TRUE(f.accessor.FindParamNodeByName("RX model", "").isNull());
}

TEST(TreeDataAccessorLegacyDom, SetParamValueWritesTheResolvedColumnAndReportsTheGivenOne) {
    AccessorFixture f;
    // Sets what column -1 stands for: the first write below goes to column 2.
    f.accessor.onDefaultColChange(2);
    std::vector<std::pair<IDataTreeItem*, int>> changes;
    QObject::connect(
        &f.accessor, &TreeDataAccessorLegacyDom::DataHasBeenChanged, &f.accessor,
        [&changes](IDataTreeItem* item, int column) { changes.emplace_back(item, column); });
    ASSERT_TRUE(f.accessor.SetParamValue("a2", 5, "TX1", -1));
    ASSERT_TRUE(f.accessor.SetParamValue("a4", 5, "TX1", 4));
    // A param that is not found gives false and no change signal, so the list below still has two
    // entries.
    EXPECT_FALSE(f.accessor.SetParamValue("x", 5, "TX2", 1));

    const QDomNode tx1 = f.accessor.FindParamNode(5, "TX1");
    EXPECT_EQ(TreeDataAccessorLegacyDom::ReadNodeOwnColumnValue(tx1, 2, false), "a2");
    EXPECT_EQ(TreeDataAccessorLegacyDom::ReadNodeOwnColumnValue(tx1, 4, false), "a4");
    EXPECT_EQ(f.Value(5, "TX10", 2), "b1");  // the neighbour is untouched
    IDataTreeItem* item = f.accessor.FindItem(5, "TX1");
    ASSERT_EQ(changes.size(), 2u);
    // The signal carries the column as the caller gave it, -1, and not the resolved 2. Comparing
    // item pointers also shows that repeated look-ups return the same item.
    EXPECT_EQ(changes[0], std::make_pair(item, -1));
    EXPECT_EQ(changes[1], std::make_pair(item, 4));
}

TEST(TreeDataAccessorLegacyDom, SetParamValueWithColumnZeroThrowsAndAnnouncesNothing) {
    AccessorFixture f;
    int changes = 0;
    QObject::connect(&f.accessor, &TreeDataAccessorLegacyDom::DataHasBeenChanged, &f.accessor,
                     [&changes] { ++changes; });
    // The document is compared as a whole text, so a stray write anywhere in it would show.
    const QString before = f.document.toString();
    // Column -1 stands for the default column, but 0 stands for nothing and is refused by both
    // setters before any write or signal.
    EXPECT_THROW(f.accessor.SetParamValue("x", 5, "TX1", 0), std::invalid_argument);
    EXPECT_THROW(f.accessor.SetParamColumnAttribute("custom", "x", 5, "TX1", 0),
                 std::invalid_argument);
    EXPECT_EQ(f.document.toString(), before);
    EXPECT_EQ(changes, 0);
}

TEST(TreeDataAccessorLegacyDom, SetParamColumnAttributeWritesOnlyAStoredColumn) {
    AccessorFixture f;
    int changes = 0;
    QObject::connect(&f.accessor, &TreeDataAccessorLegacyDom::DataHasBeenChanged, &f.accessor,
                     [&changes] { ++changes; });
    // Column -1 now means column 3, for which TX1 has a stored column element; it has none for
    // column 2, used further down.
    f.accessor.onDefaultColChange(3);
    f.accessor.SetParamColumnAttribute("custom", "true", 5, "TX1", -1);
    const QDomElement tx1 = f.accessor.FindParamNode(5, "TX1").toElement();
    EXPECT_EQ(tx1.lastChildElement("column").attribute("custom"), "true");

    const QString before = f.document.toString();
    f.accessor.SetParamColumnAttribute("custom", "true", 5, "TX1", 2);
    EXPECT_EQ(f.document.toString(), before);
    f.accessor.SetParamColumnAttribute("custom", "true", 5, "TX2", 1);  // not found
    // The signal does not prove a change: two are counted although the call for column 2 left the
    // document as it was.
    EXPECT_EQ(changes, 2);
}

TEST(TreeDataAccessorLegacyDom, DefaultColumnOutOfRangeFallsBackToOne) {
    struct Case {
        int requested;
        int expected;
        bool logged;
    };
    // The fixture has four columns, so 5 is just past the end. Here -1 is out of range like 0,
    // although the setters accept it as the default column.
    const Case cases[] = {{0, 1, true}, {5, 1, true}, {-1, 1, true}, {4, 4, false}, {2, 2, false}};
    for (const Case& c : cases) {
        AccessorFixture f;  // four columns
        // Starting from 3 tells the fallback to 1 apart from a request that is merely ignored.
        f.accessor.onDefaultColChange(3);
        f.accessor.onDefaultColChange(c.requested);
        EXPECT_EQ(f.accessor.DefaultColumn(), c.expected) << "requested " << c.requested;
        const QStringList expected =
            c.logged ? QStringList{QString("ERROR: Failed to change default column to %1 (out of "
                                           "range). Setting to 1.\n.")
                                       .arg(c.requested)}
                     : QStringList{};
        EXPECT_EQ(f.log, expected);
    }
}

TEST(TreeDataAccessorLegacyDom, ColumnCountComesFromTheRootAndIsCachedUntilReset) {
    struct Case {
        const char* xml;
        int count;
    };
    // Without the attribute the count is 1; text that is not a number gives 0.
    const Case cases[] = {
        {"<HARLO/>", 1}, {R"(<HARLO columns="16"/>)", 16}, {R"(<HARLO columns="many"/>)", 0}};
    for (const Case& c : cases) {
        AccessorFixture f(c.xml);
        EXPECT_EQ(f.accessor.ColumnCount(), c.count) << c.xml;
    }

    AccessorFixture f;
    EXPECT_EQ(f.accessor.ColumnCount(), 4);
    // The attribute is changed directly in the shared document, which the accessor does not
    // notice: it answers 4 from its cache until the reset makes it read 6.
    f.document.documentElement().setAttribute("columns", "6");
    EXPECT_EQ(f.accessor.ColumnCount(), 4);
    f.accessor.onDataReset(f.document);
    EXPECT_EQ(f.accessor.ColumnCount(), 6);

    // A count that did not read as a number is read again.
    AccessorFixture bad(R"(<HARLO columns="many"/>)");
    EXPECT_EQ(bad.accessor.ColumnCount(), 0);
    bad.document.documentElement().setAttribute("columns", "3");
    EXPECT_EQ(bad.accessor.ColumnCount(), 3);
}

TEST(TreeDataAccessorLegacyDom, ResetRebuildsBeforeTellingHoldersToDropTheirItems) {
    AccessorFixture f;
    f.accessor.onDefaultColChange(3);
    // This pointer belongs to the old tree. The handler below replaces it during the reset, so it
    // is not followed after that tree is gone.
    IDataTreeItem* held = f.accessor.FindItem(5, "TX1");
    const IDataTreeItem* oldRoot = f.accessor.RootItem();
    ASSERT_NE(held, nullptr);

    // The new param has the same index and component as the old one, so one look-up works on both
    // trees and only the value, "new" instead of "a1", tells them apart.
    QDomDocument replacement = MakeDocument(
        R"(<HARLO columns="2"><topology><component name="TX1"><param name="Swing" gui_index="5"><column no="1" value="new"/></param></component></topology></HARLO>)");
    int resets = 0;
    QObject::connect(&f.accessor, &TreeDataAccessorLegacyDom::DataHasBeenReset, &f.accessor, [&] {
        ++resets;
        // The new tree is in place when holders hear of it.
        held = f.accessor.FindItem(5, "TX1");
    });
    f.accessor.onDataReset(replacement);
    EXPECT_EQ(resets, 1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Value(1).toString(), "new");
    EXPECT_NE(f.accessor.RootItem(), oldRoot);
    // The default column goes back to 1. The earlier 3 would be out of range in a document of two
    // columns.
    EXPECT_EQ(f.accessor.DefaultColumn(), 1);
    EXPECT_EQ(f.accessor.ColumnCount(), 2);
    EXPECT_TRUE(f.accessor.FindParamNode(9, "RX").isNull());  // old params are gone
}

TEST(TreeDataAccessorLegacyDom, ResetWithANullDocumentKeepsTheTreeButStillAnnounces) {
    AccessorFixture f;
    const IDataTreeItem* root = f.accessor.RootItem();
    int resets = 0;
    QObject::connect(&f.accessor, &TreeDataAccessorLegacyDom::DataHasBeenReset, &f.accessor,
                     [&resets] { ++resets; });
    // Handlers must not take the signal as proof of a new tree: here the root item and the values
    // are the same as before, yet it is sent once.
    f.accessor.onDataReset(QDomDocument());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(f.accessor.RootItem(), root);
    EXPECT_EQ(f.Value(5, "TX1", 1), "a1");
}

TEST(TreeDataAccessorLegacyDom, WritesReachTheProjectDocument) {
    AccessorFixture f;
    f.accessor.SetParamValue("g2", 9, "RX", 2);
    // The caller's handle shares the tree with the accessor.
    const QDomElement gain = f.document.elementsByTagName("component")
                                 .item(3)
                                 .firstChildElement("param")
                                 .lastChildElement("column");
    EXPECT_EQ(gain.attribute("no"), "2");
    EXPECT_EQ(gain.attribute("value"), "g2");
}

}  // namespace
}  // namespace harlo

namespace harlo {
namespace {

// The chosen candidate against a plain reference: build each candidate's display path and
// take the last one in the document that holds the component as a whole word.
TEST(TreeDataAccessorLegacyDom, LookUpAgreesWithSearchingBuiltPaths) {
    const char* documents[] = {
        harlo::testing::kLinkProject,
        R"xml(<HARLO component_list="TX1"><param gui_index="1"/><a name="TX1/TX10"><param gui_index="1"/></a>
           <b component_list="RX,TX10"><c name="TX(1)"><param gui_index="1"/></c></b></HARLO>)xml",
    };
    // Besides plain names the words include brackets, braces and a slash, a tag name, the
    // attribute name itself, the empty word and one that matches nothing.
    const QStringList words = {
        "",     "TX1", "TX10",     "TX(1)",          "RX", "HARLO", "TX1/TX10",
        "link", "b",   "c{TX(1)}", "component_list", "a",  "TX",    "missing"};
    for (const char* xml : documents) {
        AccessorFixture f(xml);
        for (int index : {1, 5, 6, 9, 11, 20, 42}) {
            std::vector<QDomNode> candidates = f.accessor.FindParamNodesByIndex(index);
            for (const QString& word : words) {
                QDomNode expected;
                // The candidates come last in the document first, so stopping at the first match
                // gives the last match in the document. Without candidates the expected node stays
                // null.
                for (const QDomNode& node : candidates) {
                    QStringList parts;
                    // Walks from the param's parent up to the root element. The document node
                    // above it is not an element, so toElement gives null and ends the loop. The
                    // param's own name is not part of the path.
                    for (QDomElement e = node.parentNode().toElement(); !e.isNull();
                         e = e.parentNode().toElement()) {
                        parts.prepend(e.hasAttribute("name")
                                          ? e.tagName() + "{" + e.attribute("name") + "}"
                                          : e.tagName());
                        // Prepended after the element's own part, the list ends up in front of it,
                        // as in component_list{RX,TX10}/b.
                        if (!e.attribute("component_list").isEmpty()) {
                            parts.prepend("component_list{" + e.attribute("component_list") + "}");
                        }
                    }
                    // Drops the outermost part unless it is the only one. That is normally the
                    // root tag, but a list on the root stands before it and goes instead: the last
                    // param of the second document has the path
                    // HARLO/component_list{RX,TX10}/b/c{TX(1)}.
                    if (parts.size() > 1) parts.removeFirst();
                    // Lookarounds instead of \b, because \b needs a word character on one side: in
                    // c{TX(1)} there is none between ")" and "}", so TX(1) would not match.
                    // Escaping keeps the brackets literal.
                    const QRegularExpression pattern("(?<!\\w)" + QRegularExpression::escape(word) +
                                                     "(?!\\w)");
                    if (word.isEmpty() || pattern.match(parts.join("/")).hasMatch()) {
                        expected = node;
                        break;
                    }
                }
                // QDomNode compares by identity, so an equal-looking param elsewhere in the
                // document does not pass.
                EXPECT_EQ(f.accessor.FindParamNode(index, word), expected)
                    << xml << " index " << index << " word " << word.toStdString();
            }
        }
    }
}

TEST(TreeDataAccessorLegacyDom, NullDocumentGivesAnEmptyRoot) {
    // Built from nothing, the accessor still has a root item and one column. The failing look-up
    // below has to cope with the null second argument as well.
    TreeDataAccessorLegacyDom accessor(QDomDocument(), nullptr);
    ASSERT_NE(accessor.RootItem(), nullptr);
    EXPECT_EQ(accessor.RootItem()->ChildCount(), 0);
    EXPECT_TRUE(accessor.IsConsistent());
    EXPECT_EQ(accessor.FindItem(5, ""), nullptr);
    EXPECT_EQ(accessor.ColumnCount(), 1);
}

}  // namespace
}  // namespace harlo

namespace harlo {
namespace {

TEST(TreeDataAccessorLegacyDom, OnlyIntegerGuiIndexesEnterTheIndexMap) {
    AccessorFixture f(R"(<HARLO><c><param name="a" gui_index="abc"/><param name="b" gui_index=""/>
                          <param name="c" gui_index="0"/></c></HARLO>)");
    const std::vector<QDomNode> zero = f.accessor.FindParamNodesByIndex(0);
    // toInt returns 0 for text it cannot convert, so "abc" and the empty index would land here
    // beside the real 0 if the conversion result were not checked.
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_EQ(zero[0].toElement().attribute("name"), "c");
    // Still reachable by name.
    EXPECT_FALSE(f.accessor.FindParamNodeByName("a", "").isNull());
    // The component "c" is the tag of the enclosing element, not the param of that name: an
    // element without a name attribute is found by its tag.
    EXPECT_FALSE(f.accessor.FindParamNodeByName("b", "c").isNull());
}

TEST(TreeDataAccessorLegacyDom, ItemWithoutNodeBelowTheRootIsInconsistent) {
    AccessorFixture f;
    ASSERT_TRUE(f.accessor.IsConsistent());
    IDataTreeItem* root = f.accessor.RootItem();
    // Hangs an item with a null node one level below the root's first child. The parent takes
    // ownership through the unique_ptr, and the check must go down the tree to find the item; the
    // tree passed the same check just before.
    root->Child(0)->AppendChild(std::make_unique<ParamDataTreeItem>(QDomNode(), root->Child(0)));
    EXPECT_FALSE(f.accessor.IsConsistent());
}

}  // namespace
}  // namespace harlo
