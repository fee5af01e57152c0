/*
 * Checks the item tree that the DOM accessor lays over a project document: which path items the
 * root gets, in what order, and how items read and write columns. Each test builds its own
 * AccessorFixture from XML text, so a write made by one test cannot reach another. Items are
 * reached either by row from the root or through FindItem with a GUI index and a component name.
 * Expected rows and values follow from the fixture's XML, so a change to that text moves the row
 * numbers used here. The last test compares two ways of searching a display path for a word.
 */
#include "framework/ModelSelectionDataTreeItem.h"
#include "framework/PathDataTreeItem.h"
#include "framework/WholeWord.h"
#include "framework/tests/DataTreeFixture.h"

#include <gtest/gtest.h>

namespace harlo {
namespace {

using harlo::testing::AccessorFixture;

// Equal paths are kept as separate entries in row order, so callers can check duplicates and order
// as well as names.
QStringList TopLevelPaths(const IDataTreeItem* root) {
    QStringList paths;
    for (int row = 0; row < root->ChildCount(); ++row) paths << root->Child(row)->DisplayPath();
    return paths;
}

// The path item whose display path is given; null when there is none.
const IDataTreeItem* PathItem(const IDataTreeItem* root, const QString& path, int skip = 0) {
    for (int row = 0; row < root->ChildCount(); ++row) {
        // The path is compared first, so skip counts down on matching rows only. With skip 1 and
        // the path of the RX component, row 4 matches but only lowers skip to 0, and row 8 is
        // returned.
        if (root->Child(row)->DisplayPath() == path && skip-- == 0) return root->Child(row);
    }
    return nullptr;
}

TEST(DataTreeItems, TreeHasPathItemsThenParamsAndSelectionsGetTheirOwnPathItems) {
    AccessorFixture f;
    const IDataTreeItem* root = f.accessor.RootItem();
    // A fatal check, because the lines below dereference root.
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsRoot());
    EXPECT_EQ(root->DisplayPath(), "");
    EXPECT_EQ(root->DisplayName(), "");
    // Params of the RX component stand apart from those of its models, and its model
    // selection gets a second path item of its own, after all params.
    const QStringList expected = {
        "settings/simulation",
        "topology{link}/component{TX1}",
        "topology{link}/component{TX10}",
        "topology{link}/component{TX(1)}",
        "topology{link}/component{RX}",
        "topology{link}/component{RX}/model{ctle}",
        "topology{link}/component{RX}/model{dfe}",
        "topology{link}/component_list{TX1,RX}/composite_model{shared}",
        "topology{link}/component{RX}",
    };
    EXPECT_EQ(TopLevelPaths(root), expected);
    EXPECT_TRUE(f.accessor.IsConsistent());

    // Row 8 is taken by number because row 4 has the same display path. A search by path would
    // stop at the row holding the component's own params.
    const IDataTreeItem* selectionPath = root->Child(8);
    ASSERT_EQ(selectionPath->ChildCount(), 1);
    EXPECT_TRUE(selectionPath->Child(0)->IsModelSelection());
    EXPECT_NE(dynamic_cast<const ModelSelectionDataTreeItem*>(selectionPath->Child(0)), nullptr);
    // Row 4 holds the Gain param of the same component, so the two rows differ in the kind of
    // child they hold, not in their path.
    EXPECT_FALSE(root->Child(4)->Child(0)->IsModelSelection());
}

TEST(DataTreeItems, RowsParentsAndChildAccess) {
    AccessorFixture f;
    const IDataTreeItem* root = f.accessor.RootItem();
    const IDataTreeItem* tx1 = root->Child(1);
    // TX1 has the params Swing and Rise. The count is fatal because Child(1) is dereferenced
    // below.
    ASSERT_EQ(tx1->ChildCount(), 2);
    EXPECT_EQ(tx1->Row(), 1);
    EXPECT_EQ(tx1->Parent(), root);
    EXPECT_EQ(tx1->Child(1)->Row(), 1);
    EXPECT_EQ(tx1->Child(1)->Parent(), tx1);
    EXPECT_EQ(tx1->IndexOfChild(tx1->Child(1)), 1);
    // The root is the parent of tx1 and not its child, so the lookup gives -1 rather than a row.
    EXPECT_EQ(tx1->IndexOfChild(root), -1);
    // Two children make rows 0 and 1 valid. One past the end and a negative row both give null, so
    // callers can test the pointer instead of the range.
    EXPECT_EQ(tx1->Child(2), nullptr);
    EXPECT_EQ(tx1->Child(-1), nullptr);
}

TEST(DataTreeItems, ParamItemReadsAndWritesItsColumns) {
    AccessorFixture f;
    IDataTreeItem* swing = f.accessor.FindItem(5, "TX1");
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(swing->DisplayName(), "Output swing");
    EXPECT_EQ(swing->Name(), "Swing");
    EXPECT_EQ(swing->DisplayPath(), "topology{link}/component{TX1}");
    // Swing has column elements 1 and 3 only. Value(2) carries the nearest earlier column forward
    // and gives a1, while RawValue(2) reports just what column 2 itself holds, which is nothing.
    EXPECT_EQ(swing->Value(2).toString(), "a1");
    EXPECT_EQ(swing->RawValue(2).toString(), "");
    // This is the 3 on the param itself, not the 2 on the TX1 component around it.
    EXPECT_EQ(swing->UserProfile(1), QVariant(3));
    EXPECT_TRUE(swing->IsEditable());
    // A param item takes no part in model selection: it gives an invalid selected model and is not
    // active.
    EXPECT_FALSE(swing->SelectedModel(1).isValid());
    EXPECT_FALSE(swing->IsActiveModel(1));

    // Once column 2 has a value of its own, its raw value is no longer empty. Column 3 must still
    // read a3, so the write may not spill into later columns.
    swing->SetValue("a2", 2);
    EXPECT_EQ(swing->RawValue(2).toString(), "a2");
    EXPECT_EQ(swing->Value(3).toString(), "a3");

    // No user profile of its own: invalid, unlike a path item.
    IDataTreeItem* rise = f.accessor.FindItem(6, "TX1");
    EXPECT_FALSE(rise->UserProfile(1).isValid());
    EXPECT_EQ(rise->ValueList(1).toStringList(), QStringList());
}

TEST(DataTreeItems, PathItemShowsItsElement) {
    AccessorFixture f;
    IDataTreeItem* tx1 = f.accessor.RootItem()->Child(1);
    EXPECT_EQ(tx1->DisplayName(), "component");
    EXPECT_EQ(tx1->Name(), "component");
    // The value of a path item is the name attribute of its element. It does not depend on the
    // column, so column 3 gives TX1 although the component has no column elements.
    EXPECT_EQ(tx1->Value(3).toString(), "TX1");
    EXPECT_EQ(tx1->RawValue(3).toString(), "TX1");
    EXPECT_EQ(tx1->UserProfile(1), QVariant(2));
    // TX10 has no user_profile attribute, and a path item then reports 0 where a param item
    // reports an invalid value.
    EXPECT_EQ(f.accessor.RootItem()->Child(2)->UserProfile(1), QVariant(0));
    EXPECT_FALSE(tx1->IsEditable());
    EXPECT_FALSE(tx1->ValueList(1).isValid());

    // Comparing the whole serialized document shows that both setters do nothing on a path item,
    // wherever a stray write might have landed.
    const QString before = f.document.toString();
    tx1->SetValue("renamed", 1);
    tx1->SetColumnAttribute("custom", "x", 1);
    EXPECT_EQ(f.document.toString(), before);
}

TEST(DataTreeItems, ModelSelectionChoosesAmongTheModelsBesideIt) {
    AccessorFixture f;
    const IDataTreeItem* root = f.accessor.RootItem();
    IDataTreeItem* selection = root->Child(8)->Child(0);
    EXPECT_EQ(selection->DisplayName(), "Selected Model");
    EXPECT_EQ(selection->Name(), "RX model");
    // The selection names ctle at column 1 and dfe at column 3. Column 2 therefore carries ctle
    // forward and column 4 carries dfe, while the raw value of column 2 stays empty.
    EXPECT_EQ(selection->Value(2).toString(), "ctle");
    EXPECT_EQ(selection->RawValue(2).toString(), "");
    EXPECT_EQ(selection->Value(4).toString(), "dfe");
    // The choices are the names of the model elements that sit beside the selection in RX, in
    // document order.
    EXPECT_EQ(selection->ValueList(1).toStringList(), QStringList({"ctle", "dfe"}));
    EXPECT_EQ(selection->UserProfile(1), QVariant(0));
    EXPECT_TRUE(selection->IsEditable());
    EXPECT_EQ(selection->DisplayPath(), "topology{link}/component{RX}");

    const IDataTreeItem* ctle = PathItem(root, "topology{link}/component{RX}/model{ctle}");
    const IDataTreeItem* dfe = PathItem(root, "topology{link}/component{RX}/model{dfe}");
    ASSERT_TRUE(ctle && dfe);
    struct Case {
        int column;
        bool ctleActive;
    };
    // The switch falls between columns 2 and 3, where the second use entry begins. In every column
    // tried exactly one of the two models is active.
    for (const Case& c : {Case{1, true}, Case{2, true}, Case{3, false}, Case{4, false}}) {
        EXPECT_EQ(ctle->IsActiveModel(c.column), c.ctleActive) << "column " << c.column;
        EXPECT_EQ(dfe->IsActiveModel(c.column), !c.ctleActive) << "column " << c.column;
    }
    // Asked of the ctle item, this gives the model chosen for the column and not the item's own
    // name.
    EXPECT_EQ(ctle->SelectedModel(3).toString(), "dfe");
    // A component is not a model, and TX1 has no selection at all.
    EXPECT_FALSE(root->Child(4)->IsActiveModel(1));
    EXPECT_FALSE(root->Child(1)->SelectedModel(1).isValid());

    // Choosing a model writes `use` into a new column element between 1 and 3.
    selection->SetValue("dfe", 2);
    // Column 2 carried ctle until now. The path item of dfe sees the new choice at once, without
    // the tree being built again.
    EXPECT_EQ(selection->RawValue(2).toString(), "dfe");
    EXPECT_TRUE(dfe->IsActiveModel(2));
    // The second column element is the new one, which proves it was inserted in column order:
    // appended at the end it would be third, and no would read 3 here.
    const QDomElement written = dynamic_cast<DataTreeItem*>(selection)
                                    ->Node()
                                    .firstChildElement("column")
                                    .nextSiblingElement("column");
    EXPECT_EQ(written.attribute("no"), "2");
    EXPECT_EQ(written.attribute("use"), "dfe");
    // A selection keeps its choice in use, where a param keeps its text in value. Writing both
    // would leave two sources for one choice.
    EXPECT_FALSE(written.hasAttribute("value"));
}

TEST(DataTreeItems, ModelSelectionWithoutModelsHasNoValueList) {
    AccessorFixture f(
        R"(<HARLO><component name="A"><model_selection name="m"/></component></HARLO>)");
    const IDataTreeItem* selection = f.accessor.RootItem()->Child(0)->Child(0);
    // With no model beside the selection the list is an invalid variant, not an empty list, so
    // callers can tell the two apart.
    EXPECT_FALSE(selection->ValueList(1).isValid());
}

// In the second case the full path of q is component_list{A}/HARLO/section, and dropping the first
// part leaves HARLO/section. In the third, HARLO is dropped and the list of the inner element
// stays. An empty name attribute still gives braces, as in t{}.
TEST(DataTreeItems, DisplayPathDropsOnlyTheFirstPart) {
    struct Case {
        const char* xml;
        QStringList paths;
    };
    const Case cases[] = {
        // A single part is kept even though it is the document element's.
        {R"(<HARLO><param name="p"/><section><param name="q"/></section></HARLO>)",
         {"HARLO", "section"}},
        // The root's component list comes first, so it is what is dropped.
        {R"(<HARLO component_list="A"><param name="p"/><section><param name="q"/></section></HARLO>)",
         {"HARLO", "HARLO/section"}},
        {R"(<HARLO><s component_list="A,B"><param name="p"/></s><t name=""><param name="q"/></t></HARLO>)",
         {"component_list{A,B}/s", "t{}"}},
    };
    for (const Case& c : cases) {
        AccessorFixture f(c.xml);
        EXPECT_EQ(TopLevelPaths(f.accessor.RootItem()), c.paths) << c.xml;
    }
}

// Path items follow runs of neighbouring params, not elements. p2 lies in m and ends the run of
// p1, so p3 starts a second item with the path c{A}.
TEST(DataTreeItems, ParamsOfOneElementSplitByAnotherElementGetTwoPathItems) {
    AccessorFixture f(
        R"(<HARLO><c name="A"><param name="p1"/><m><param name="p2"/></m><param name="p3"/></c></HARLO>)");
    EXPECT_EQ(TopLevelPaths(f.accessor.RootItem()), QStringList({"c{A}", "c{A}/m", "c{A}"}));
}

}  // namespace
}  // namespace harlo

namespace harlo {
namespace {

// The piecewise search of a path item against the plain search of its built path.
TEST(DataTreeItems, PathWordSearchAgreesWithSearchingTheBuiltPath) {
    // These cover names that contain the path's own signs, a space inside a component list, a
    // document element with both a name and a list, and elements with no name at all.
    const char* documents[] = {
        harlo::testing::kLinkProject,
        R"(<HARLO name="top" component_list="TX1,RX"><param/><a name="x/y{z}"><param/></a></HARLO>)",
        R"(<HARLO><param/><s component_list="A, B_1"><t name="A"><param/></t></s></HARLO>)",
        R"(<X name="HARLO"><component name="TX1 RX"><param/></component><component><param/></component></X>)",
    };
    // Some words cross the joints of a path: s/t spans two elements and component{RX} spans a tag
    // and its name. Others, such as 1,RX, start inside a name, where a search piece by piece could
    // go wrong.
    const QStringList words = {"TX1",  "TX",    "RX",    "HARLO",          "top", "x",
                               "y",    "z",     "x/y",   "component_list", "A",   "B_1",
                               "B",    "TX(1)", "link",  "component{RX}",  "X",   "component",
                               "1,RX", "{TX1}", "model", "ctle",           "s/t", "TX1,RX"};
    for (const char* xml : documents) {
        AccessorFixture f(xml);
        const IDataTreeItem* root = f.accessor.RootItem();
        // Without this check a document that yields no path items would pass with nothing
        // compared.
        ASSERT_GT(root->ChildCount(), 0);
        for (int row = 0; row < root->ChildCount(); ++row) {
            const auto* path = dynamic_cast<const PathDataTreeItem*>(root->Child(row));
            ASSERT_NE(path, nullptr);
            for (const QString& word : words) {
                // The search over the built path is the reference, so only agreement is checked
                // here. A change to the whole-word rule has to reach both searches.
                EXPECT_EQ(path->DisplayPathHasWord(word),
                          ContainsWholeWord(path->DisplayPath(), word))
                    << path->DisplayPath().toStdString() << " / " << word.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace harlo
