/*
 * Pins down how a parameter's values are stored as numbered column elements, using the static
 * functions of the tree accessor on small hand-written documents. A read with inheritance falls
 * back to the nearest lower stored column, while an own-value read gives an empty string when that
 * very column is absent. Writes either change the attribute of a stored column or insert a new
 * element at the place that keeps the numbers ascending. Column numbers below 1 throw, while null
 * nodes are ignored on writing and read as empty.
 */
#include "framework/TreeDataAccessorLegacyDom.h"
#include "framework/tests/DataTreeFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace harlo {
namespace {

using harlo::testing::MakeDocument;

// Takes the first param directly below the root. The result is a handle that shares its node with
// the document, so a write through it changes that document.
QDomElement FirstParam(const QDomDocument& document) {
    return document.documentElement().firstChildElement("param");
}

// The `no` attributes of the param's child elements in order; "-" for a non-column child.
QStringList ChildOrder(const QDomElement& param) {
    QStringList order;
    for (QDomElement e = param.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Other children are kept as "-" because the tests also check where a new column lands
        // relative to them.
        order << (e.tagName() == "column" ? e.attribute("no") : QStringLiteral("-"));
    }
    return order;
}

TEST(DataTreeColumns, ReadsInheritFromTheNearestLowerStoredColumn) {
    // Each row gives two answers for one column: inherited is what a read with fallback returns,
    // and own is what that column itself stores, empty when it stores nothing.
    struct Case {
        const char* xml;
        int column;
        const char* inherited;
        const char* own;
    };
    const Case cases[] = {
        // Columns 1 and 3 stored: 2 falls back to 1, 4 to 3.
        {R"(<HARLO><param><column no="1" value="a1"/><column no="3" value="a3"/></param></HARLO>)",
         1, "a1", "a1"},
        {R"(<HARLO><param><column no="1" value="a1"/><column no="3" value="a3"/></param></HARLO>)",
         2, "a1", ""},
        {R"(<HARLO><param><column no="1" value="a1"/><column no="3" value="a3"/></param></HARLO>)",
         3, "a3", "a3"},
        {R"(<HARLO><param><column no="1" value="a1"/><column no="3" value="a3"/></param></HARLO>)",
         4, "a3", ""},
        // Nothing at or below the column.
        {R"(<HARLO><param><column no="2" value="x"/></param></HARLO>)", 1, "", ""},
        {R"(<HARLO><param/></HARLO>)", 1, "", ""},
        // Of two elements with one number, the first answers its own column and the last
        // is inherited.
        {R"(<HARLO><param><column no="2" value="x"/><column no="2" value="y"/></param></HARLO>)", 2,
         "x", "x"},
        {R"(<HARLO><param><column no="2" value="x"/><column no="2" value="y"/></param></HARLO>)", 3,
         "y", ""},
        // A column without `no` is skipped; a non-numeric `no` counts as 0.
        {R"(<HARLO><param><column value="z"/></param></HARLO>)", 1, "", ""},
        {R"(<HARLO><param><column no="abc" value="z"/></param></HARLO>)", 1, "z", ""},
        // Elements out of order still give the greatest number below.
        {R"(<HARLO><param><column no="3" value="a3"/><column no="1" value="a1"/></param></HARLO>)",
         2, "a1", ""},
    };
    for (const Case& c : cases) {
        const QDomDocument document = MakeDocument(c.xml);
        const QDomElement param = FirstParam(document);
        // For columns 1 and 3 stored and column 4 asked, this gives a3 and the own-value read
        // below gives an empty string, so the pair tells an inherited value from a stored one.
        EXPECT_EQ(TreeDataAccessorLegacyDom::ReadNodeColumnValue(param, c.column, false),
                  c.inherited)
            << c.xml << " column " << c.column;
        EXPECT_EQ(TreeDataAccessorLegacyDom::ReadNodeOwnColumnValue(param, c.column, false), c.own)
            << c.xml << " column " << c.column;
    }
}

TEST(DataTreeColumns, UseFlagReadsTheUseAttribute) {
    const QDomDocument document =
        MakeDocument(R"(<HARLO><param><column no="1" use="ctle" value="v"/></param></HARLO>)");
    // The flag picks which attribute is read, and inheritance works the same for both: column 2 is
    // not stored, so each read goes back to column 1 and finds ctle or v there.
    EXPECT_EQ(TreeDataAccessorLegacyDom::ReadNodeColumnValue(FirstParam(document), 2, true),
              "ctle");
    EXPECT_EQ(TreeDataAccessorLegacyDom::ReadNodeColumnValue(FirstParam(document), 2, false), "v");
    EXPECT_EQ(TreeDataAccessorLegacyDom::ReadNodeColumnValue(QDomNode(), 1, false), "");
}

TEST(DataTreeColumns, WriteKeepsColumnsInAscendingOrder) {
    struct Case {
        const char* xml;
        int column;
        QStringList order;
    };
    // A new column is placed by its neighbours: 2 goes between 1 and 3, and 5 goes after 3. When a
    // value_list stands before column 2, column 1 goes directly before column 2 and so stays
    // behind the value_list.
    const Case cases[] = {
        {R"(<HARLO><param><column no="1" value="a1"/><column no="3" value="a3"/></param></HARLO>)",
         2,
         {"1", "2", "3"}},
        {R"(<HARLO><param><column no="1" value="a1"/><column no="3" value="a3"/></param></HARLO>)",
         5,
         {"1", "3", "5"}},
        // Column 1 without any column child becomes the very first child.
        {R"(<HARLO><param><value_list a="x"/></param></HARLO>)", 1, {"1", "-"}},
        {R"(<HARLO><param><value_list a="x"/><column no="2" value="a2"/></param></HARLO>)",
         1,
         {"-", "1", "2"}},
        // Beyond the last column the new element is the last child.
        {R"(<HARLO><param><column no="2" value="a2"/><value_list a="x"/></param></HARLO>)",
         4,
         {"2", "-", "4"}},
    };
    for (const Case& c : cases) {
        // Every case parses its own document, because the write changes it.
        const QDomDocument document = MakeDocument(c.xml);
        const QDomElement param = FirstParam(document);
        TreeDataAccessorLegacyDom::setNodeValue(param, "new", c.column, false);
        // The order is checked apart from the value, since a column appended in the wrong place
        // would still read back as "new".
        EXPECT_EQ(ChildOrder(param), c.order) << c.xml << " column " << c.column;
        EXPECT_EQ(TreeDataAccessorLegacyDom::ReadNodeOwnColumnValue(param, c.column, false), "new");
    }
}

TEST(DataTreeColumns, WritingAStoredColumnChangesOnlyItsAttribute) {
    const QDomDocument document = MakeDocument(
        R"(<HARLO><param><column no="1" value="a1" use="u"/><column no="3" value="a3"/></param></HARLO>)");
    const QDomElement param = FirstParam(document);
    // With the flag set the write goes to the use attribute, so u becomes b1 while value stays a1,
    // and no second element for column 1 may appear.
    TreeDataAccessorLegacyDom::setNodeValue(param, "b1", 1, true);
    EXPECT_EQ(ChildOrder(param), QStringList({"1", "3"}));
    EXPECT_EQ(TreeDataAccessorLegacyDom::ReadNodeOwnColumnValue(param, 1, true), "b1");
    EXPECT_EQ(TreeDataAccessorLegacyDom::ReadNodeOwnColumnValue(param, 1, false), "a1");
    // The next column, which inherited, now inherits the new value.
    EXPECT_EQ(TreeDataAccessorLegacyDom::ReadNodeColumnValue(param, 2, true), "b1");
}

TEST(DataTreeColumns, ColumnZeroOrBelowIsRefusedAndLeavesTheDocumentAlone) {
    const QDomDocument document = MakeDocument(
        R"(<HARLO><param><column no="1" value="a1"/><column no="3" value="a3"/></param></HARLO>)");
    const QString before = document.toString();
    // -1 is refused here as well: these static functions know of no default column, so a caller
    // has to turn -1 into a real number first.
    for (int column : {0, -1}) {
        try {
            TreeDataAccessorLegacyDom::setNodeValue(FirstParam(document), "x", column, false);
            // Reached only when the call did not throw. It records a failure and lets the
            // remaining checks run.
            ADD_FAILURE() << "column " << column << " was accepted";
        } catch (const std::invalid_argument& e) {
            // The texts are compared in full, and each names the function that refused the number.
            EXPECT_STREQ(e.what(),
                         "TreeDataAccessorLegacyDom::setNodeValue invalid argument column number.");
        }
        try {
            TreeDataAccessorLegacyDom::setAttributeOnColumnValue(FirstParam(document), "custom",
                                                                 "x", column);
            ADD_FAILURE() << "column " << column << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(),
                         "TreeDataAccessorLegacyDom::setAttributeOnColumnValue invalid argument "
                         "column number.");
        }
    }
    // Compared after all four refused calls, so a column added or an attribute set before the
    // throw would show up here.
    EXPECT_EQ(document.toString(), before);
}

TEST(DataTreeColumns, ColumnAttributeIsSetOnlyOnAStoredColumn) {
    const QDomDocument document = MakeDocument(
        R"(<HARLO><param><column no="1" value="a1"/><column no="3" value="a3"/></param></HARLO>)");
    const QString before = document.toString();
    // Column 2 only inherits and has no element of its own. Unlike setNodeValue, this function
    // does not create one, so nothing changes.
    TreeDataAccessorLegacyDom::setAttributeOnColumnValue(FirstParam(document), "custom", "true", 2);
    EXPECT_EQ(document.toString(), before);

    TreeDataAccessorLegacyDom::setAttributeOnColumnValue(FirstParam(document), "custom", "true", 3);
    // The last column element is number 3 in this document; its value must survive the new
    // attribute.
    const QDomElement third = FirstParam(document).lastChildElement("column");
    EXPECT_EQ(third.attribute("custom"), "true");
    EXPECT_EQ(third.attribute("value"), "a3");
}

TEST(DataTreeColumns, WritesThroughANullNodeChangeNothing) {
    // Column 1 is a valid number, so the null node is the only special thing about these calls,
    // and it has to be ignored without an exception.
    EXPECT_NO_THROW(TreeDataAccessorLegacyDom::setNodeValue(QDomNode(), "x", 1, false));
    EXPECT_NO_THROW(TreeDataAccessorLegacyDom::setAttributeOnColumnValue(QDomNode(), "a", "x", 1));
}

TEST(DataTreeColumns, ValueListAndUserProfileOfANode) {
    const QDomDocument document = MakeDocument(
        R"(<HARLO><param user_profile="4"><value_list a="x" b="y"/><value_list c="z"/></param></HARLO>)");
    QStringList values = TreeDataAccessorLegacyDom::NodeValueList(FirstParam(document));
    values.sort();  // the attribute map has no document order
    // The choices are the attribute values of the first value_list only; z from the second one is
    // left out.
    EXPECT_EQ(values, QStringList({"x", "y"}));
    EXPECT_EQ(TreeDataAccessorLegacyDom::NodeUserProfile(FirstParam(document)), "4");
    // A null node gives an empty profile and an empty list, so callers need no check of their own
    // before asking.
    EXPECT_EQ(TreeDataAccessorLegacyDom::NodeUserProfile(QDomNode()), "");
    EXPECT_TRUE(TreeDataAccessorLegacyDom::NodeValueList(QDomNode()).isEmpty());
}

}  // namespace
}  // namespace harlo
