/*
 * Checks how %NAME% references are found and replaced by a split's values, first in plain strings
 * and then across a DOM tree. A table is filled with values per split, the substitution gets the
 * text or element, the table and a split number, and problems arrive as lines in a list through
 * the logger. A failed substitution has to leave its input as it was, and tests for both forms
 * compare it before and after.
 */
#include "framework/SplitVariableReferences.h"
#include "framework/tests/ProjectTestSupport.h"

#include <gtest/gtest.h>

namespace harlo {
namespace {

using testing_support::DocumentOf;
using testing_support::FillTable;

TEST(SplitVariableReferencesTest, FindsNamesBetweenPercentSigns) {
    struct Case {
        QString text;
        std::set<QString> names;
    };
    // Each name uses up its own pair of signs, so "%A%%B%" gives A and B and not the empty text
    // between them. A space is not allowed in a name. The result is a set, so CASE counts once
    // although it occurs twice.
    const Case cases[] = {{"%A%%B%", {"A", "B"}},
                          {"%A B%", {}},
                          {"x%", {}},
                          {"~/%CASE%/in_%CASE%.csv", {"CASE"}},
                          {"%b_1%-%A%", {"A", "b_1"}}};
    for (const Case& c : cases) EXPECT_EQ(FindVariableReferences(c.text), c.names);
}

TEST(SplitVariableReferencesTest, SubstitutesOrReportsTheGap) {
    SplitVariablesTable table;
    FillTable(table, {{"A", {"1", "2"}}, {"B", {"x", "y"}}});
    SplitVariablesTable empty;
    struct Case {
        QString text;
        const SplitVariablesTable* table;
        bool ok;
        QString result;
        QStringList lines;
    };
    // Plain text succeeds even with a null table, because a table is needed only once a reference
    // is found. With split 2, A stands for 2 and B for y, so the second text becomes 2/y/2. In the
    // last case A is known, but the missing C and D keep it from being replaced too.
    const Case cases[] = {
        {"plain", nullptr, true, "plain", {}},
        {"%A%/%B%/%A%", &table, true, "2/y/2", {}},
        {"%A%",
         &empty,
         false,
         "%A%",
         {"WARNING: The variable table for split substitution is empty\n"}},
        {"%A%%C%%D%",
         &table,
         false,
         "%A%%C%%D%",
         {"ERROR: There are some missing variables in the table for split substitution: \nC\nD\n"}},
    };
    for (const Case& c : cases) {
        QStringList lines;
        StringListPrefixLogger log(5, &lines);
        // The substitution works in place, so each case gets its own copy of the text.
        QString text = c.text;
        EXPECT_EQ(SubstituteSplitVariables(text, c.table, 2, &log), c.ok) << c.text.toStdString();
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(SplitVariableReferencesTest, TreeSubstitutionKeepsMarkupCharactersAsText) {
    SplitVariablesTable table;
    FillTable(table, {{"V", {"a<b & c"}}});
    QDomDocument document = DocumentOf("<r x=\"%V%\"><t>in %V%</t></r>");
    // The value goes into the tree's attribute and text nodes, not into XML source, so its < and &
    // need no escaping and cannot form new elements. A null logger is accepted when there is
    // nothing to report.
    ASSERT_TRUE(SubstituteSplitVariablesInTree(document.documentElement(), &table, 1, nullptr));
    EXPECT_EQ(document.documentElement().attribute("x"), "a<b & c");
    EXPECT_EQ(document.documentElement().firstChildElement("t").text(), "in a<b & c");
    EXPECT_TRUE(FindVariableReferencesInTree(document).empty());
}

TEST(SplitVariableReferencesTest, TreeSubstitutionChangesNothingWhenANameIsMissing) {
    SplitVariablesTable table;
    FillTable(table, {{"V", {"v"}}});
    QDomDocument document = DocumentOf("<r x=\"%V%\"><t>%W%</t></r>");
    // The attribute with the known V comes before the text with the missing W. An unchanged
    // document therefore shows that the names are checked before the first replacement.
    const QString before = document.toString();
    QStringList lines;
    StringListPrefixLogger log(5, &lines);
    EXPECT_FALSE(SubstituteSplitVariablesInTree(document.documentElement(), &table, 1, &log));
    EXPECT_EQ(document.toString(), before);
    // Only W is listed, as V has a value in the table.
    EXPECT_EQ(lines, QStringList{"ERROR: There are some missing variables in the table for split "
                                 "substitution: \nW\n"});
}

}  // namespace
}  // namespace harlo
