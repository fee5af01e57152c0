/*
 * Checks the split table in memory: adding, setting, removing, merging and copying variables and
 * their values. Variables are kept in name order and indexed from 0, while splits are numbered
 * from 1. Tests fill a table through the shared helpers, attach a spy to Changed afterwards where
 * the number of signals matters, and then read the content back by name. Refused calls are checked
 * through the log, which the fixture's logger fills.
 */
#include "framework/SplitVariablesTable.h"

#include "SplitVariablesTestSupport.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <functional>

namespace harlo {
namespace {

using testing_support::FillTable;
using testing_support::NamesOf;
using testing_support::ValuesOf;

class SplitVariablesTableTest : public ::testing::Test {
protected:
    void SetUp() override { table.setLogger(std::make_shared<StringListPrefixLogger>(5, &log)); }

    // Must stay above the table: the logger set in SetUp points to this list, and members are
    // destroyed in reverse order.
    QStringList log;
    SplitVariablesTable table;
};

TEST_F(SplitVariablesTableTest, NewTableIsEmptyAndSilent) {
    SplitVariablesTable fresh;
    EXPECT_EQ(fresh.SplitCount(), 0);
    EXPECT_EQ(fresh.VariableCount(), 0);
    EXPECT_TRUE(fresh.IsEmpty());
    // A new table already holds a logger object, so it has a target for its messages before
    // setLogger is called.
    EXPECT_NE(dynamic_cast<DevNullLogger*>(fresh.logger().get()), nullptr);
    EXPECT_EQ(fresh.parent(), nullptr);
}

TEST_F(SplitVariablesTableTest, AddVariableOpensTheFirstSplitOnlyWhenNeeded) {
    QSignalSpy changed(&table, &SplitVariablesTable::Changed);
    // The first variable finds no split and opens split 1 with an empty value. The second finds
    // that split and only adds its column, so the count stays at 1.
    EXPECT_TRUE(table.AddVariable("B"));
    EXPECT_EQ(table.SplitCount(), 1);
    EXPECT_EQ(ValuesOf(table, "B"), QStringList{""});
    EXPECT_TRUE(table.AddVariable("A"));
    EXPECT_EQ(table.SplitCount(), 1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(table.AddVariable("A"));  // present: true, nothing changes
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(NamesOf(table), (QStringList{"A", "B"}));
    EXPECT_EQ(table.VariableName(0), "A");
    // Valid indexes are 0 and 1 here. One past the end and a negative index both give an empty
    // name.
    EXPECT_EQ(table.VariableName(2), "");
    EXPECT_EQ(table.VariableName(-1), "");
}

TEST_F(SplitVariablesTableTest, AddVariableAfterRemovingAllGrowsTheSplitCount) {
    FillTable(table, {{"A", {"1", "2", "3"}}});
    ASSERT_TRUE(table.RemoveVariable("A"));
    // Removing the last variable keeps the split count, so a table can have splits and still be
    // empty.
    EXPECT_EQ(table.SplitCount(), 3);
    EXPECT_TRUE(table.IsEmpty());
    table.AddVariable("C");
    // Adding to a table without variables opens a split even when some are left: 3 becomes 4, and
    // C gets an empty value in each.
    EXPECT_EQ(table.SplitCount(), 4);
    EXPECT_EQ(ValuesOf(table, "C"), (QStringList{"", "", "", ""}));
}

TEST_F(SplitVariablesTableTest, AddVariableWithValueFillsEverySplitAndSignalsOnce) {
    FillTable(table, {{"A", {"1", "2"}}});
    QSignalSpy changed(&table, &SplitVariablesTable::Changed);
    // The value comes first, then the name. A exists and is overwritten in both splits; B is
    // created and filled. Each call sends one signal, however many cells it writes.
    table.AddVariableWithValue("x", "A");
    table.AddVariableWithValue("y", "B");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(ValuesOf(table, "A"), (QStringList{"x", "x"}));
    EXPECT_EQ(ValuesOf(table, "B"), (QStringList{"y", "y"}));
    // Signals must be free again after the call, or listeners would miss later changes.
    EXPECT_FALSE(table.signalsBlocked());

    table.blockSignals(true);
    table.AddVariableWithValue("z", "C");
    EXPECT_TRUE(table.signalsBlocked());  // the caller's blocking survives
}

TEST_F(SplitVariablesTableTest, AddVarSplitNeedsAVariable) {
    EXPECT_FALSE(table.AddVarSplit());
    EXPECT_EQ(log, QStringList{"ERROR: SplitVariablesTable::AddVarSplit empty variable list.\n"});
    FillTable(table, {{"A", {"1"}}});
    EXPECT_TRUE(table.AddVarSplit());
    EXPECT_EQ(ValuesOf(table, "A"), (QStringList{"1", ""}));
}

TEST_F(SplitVariablesTableTest, RemoveSplitMovesLaterValuesUp) {
    FillTable(table, {{"A", {"1", "2", "3"}}, {"B", {"4", "5", "6"}}});
    // Split 2 goes for all variables at once, so 3 and 6 move from split 3 to split 2 and the
    // columns keep the same length.
    EXPECT_TRUE(table.RemoveSplit(2));
    EXPECT_EQ(table.SplitCount(), 2);
    EXPECT_EQ(ValuesOf(table, "A"), (QStringList{"1", "3"}));
    EXPECT_EQ(ValuesOf(table, "B"), (QStringList{"4", "6"}));
}

TEST_F(SplitVariablesTableTest, RefusalsLeaveTheTableAndSayWhy) {
    FillTable(table, {{"A", {"1", "2"}}, {"B", {"3", "4"}}});
    log.clear();
    QSignalSpy changed(&table, &SplitVariablesTable::Changed);
    struct Case {
        // The Get cases turn a null string into false, so that one loop can check every refusal.
        // The test is isNull, not isEmpty: a refused Get must return a null QString, not just one
        // without characters.
        std::function<bool()> call;
        QString message;
    };
    const QString splitRemove =
        "ERROR: SplitVariablesTable::RemoveSplit parameter split=%1 shouhld be  >= 1 but not "
        "exceed max number of splits in the table=2\n";
    const QString splitSet =
        "ERROR: SplitVariablesTable::Set parameter split=%1 exceeds max number of splits in the "
        "table=2\n";
    // With two variables and two splits, the cases use the nearest values outside the range: split
    // 0 and 3, index 2. A literal 0 as the variable selects the int overload, an exact match, so
    // those calls go by index and not by name.
    const Case cases[] = {
        {[&] { return table.RemoveSplit(0); }, splitRemove.arg(0)},
        {[&] { return table.RemoveSplit(3); }, splitRemove.arg(3)},
        {[&] { return table.RemoveVariable("C"); },
         "ERROR: SplitVariablesTable::RemoveVariable variable=C was not found in the table.\n"},
        {[&] { return table.Set("v", "A", 0); }, splitSet.arg(0)},
        {[&] { return table.Set("v", "A", 3); }, splitSet.arg(3)},
        {[&] { return table.Set("v", "C", 1); },
         "ERROR: SplitVariablesTable::Set variable=C was not found in the table.\n"},
        {[&] { return table.Set("v", 0, 3); }, splitSet.arg(3)},
        {[&] { return table.Set("v", 2, 1); },
         "ERROR: SplitVariablesTable::Set parameter var_index=2 exceeds max number of variables "
         "in the table=2\n"},
        {[&] { return !table.Get("A", 0).isNull(); },
         "ERROR: SplitVariablesTable::Get parameter split=0 is <= 1 or exceeds max number of "
         "splits in the table=2\n"},
        {[&] { return !table.Get("C", 1).isNull(); },
         "ERROR: SplitVariablesTable::Get  variable=C was not found in the table.\n"},
        {[&] { return !table.Get(0, 3).isNull(); },
         "ERROR: SplitVariablesTable::Get parameter split=3 exceeds max number of splits in the "
         "table=2\n"},
        {[&] { return !table.Get(2, 1).isNull(); },
         "ERROR: SplitVariablesTable::Get parameter var_index=2 exceeds max number of variables "
         "in the table=2\n"},
    };
    for (const Case& c : cases) {
        // Cleared before each call, so the comparison also proves that a refusal logs exactly one
        // message.
        log.clear();
        EXPECT_FALSE(c.call());
        EXPECT_EQ(log, QStringList{c.message});
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(ValuesOf(table, "A"), (QStringList{"1", "2"}));
    EXPECT_EQ(ValuesOf(table, "B"), (QStringList{"3", "4"}));
}

TEST_F(SplitVariablesTableTest, RemoveSplitOnEmptyTable) {
    // A table without content has its own message here; the range message of the other refusals is
    // not used.
    EXPECT_FALSE(table.RemoveSplit(1));
    EXPECT_EQ(log, QStringList{"ERROR: SplitVariablesTable::RemoveSplit  the table is already "
                               "empty.\n"});
}

TEST_F(SplitVariablesTableTest, SetAndGetByIndexFollowNameOrder) {
    FillTable(table, {{"b", {"1", "2"}}, {"B", {"3", "4"}}, {"a", {"5", "6"}}});
    // Code-unit order: "B" < "a" < "b".
    EXPECT_EQ(NamesOf(table), (QStringList{"B", "a", "b"}));
    // Index 1 is a, the second name in order, and the last argument is split 2. An index follows
    // the sorted names, not the order of insertion: b was added first but is read at index 2.
    EXPECT_TRUE(table.Set("new", 1, 2));
    EXPECT_EQ(table.Get("a", 2), "new");
    EXPECT_EQ(table.Get(1, 2), "new");
    EXPECT_EQ(table.Get(2, 1), "1");
}

TEST_F(SplitVariablesTableTest, SplitAssignmentsSkipEmptyValuesAndInstallFolder) {
    FillTable(table,
              {{"A", {"1", "2"}}, {"B", {"", "x"}}, {"HARLO_INSTALL_DIR", {"/opt/h", "/o"}}});
    // B is empty in split 1 and left out. HARLO_INSTALL_DIR is left out in both splits although it
    // has values. Pairs are joined by a semicolon with none at the end.
    EXPECT_EQ(table.SplitAssignments(1), "A=1");
    EXPECT_EQ(table.SplitAssignments(2), "A=2;B=x");
    // Asking for a split that an empty table doesn't have gives an empty string.
    EXPECT_EQ(SplitVariablesTable().SplitAssignments(1), "");
}

TEST_F(SplitVariablesTableTest, AppendKeepsValuesTheOtherLeavesEmpty) {
    FillTable(table, {{"A", {"1"}}});
    SplitVariablesTable other;
    FillTable(other, {{"B", {"", "7"}}});
    QSignalSpy changed(&table, &SplitVariablesTable::Changed);
    // Split k of the other table goes to split k of this one, not behind the last split. The other
    // has two splits, so this table grows from 1 to 2, and A gets an empty value in the new one.
    // Growing and merging together send one signal.
    EXPECT_TRUE(table.Append(other));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(table.SplitCount(), 2);
    EXPECT_EQ(ValuesOf(table, "A"), (QStringList{"1", ""}));
    EXPECT_EQ(ValuesOf(table, "B"), (QStringList{"", "7"}));
}

TEST_F(SplitVariablesTableTest, AppendOverwritesOnlyWithNonEmptyValues) {
    FillTable(table, {{"A", {"1", "2", "3"}}});
    SplitVariablesTable other;
    FillTable(other, {{"A", {"", "9"}}});
    table.Append(other);
    // The longer table decides the count. Split 1 keeps its 1 because the other value is empty,
    // split 2 takes the 9, and split 3 lies past the end of the other table and stays.
    EXPECT_EQ(table.SplitCount(), 3);
    EXPECT_EQ(ValuesOf(table, "A"), (QStringList{"1", "9", "3"}));
}

TEST_F(SplitVariablesTableTest, AssignmentCopiesContentAndLoggerWithoutSignal) {
    FillTable(table, {{"A", {"1", "2"}}});
    SplitVariablesTable copy;
    QSignalSpy changed(&copy, &SplitVariablesTable::Changed);
    copy = table;
    // Assignment is silent, so code that assigns to a watched table has to tell its listeners
    // itself.
    EXPECT_EQ(changed.count(), 0);
    // Both tables now share one logger object, so messages of the copy land in the same log.
    EXPECT_EQ(copy.logger(), table.logger());
    EXPECT_EQ(ValuesOf(copy, "A"), (QStringList{"1", "2"}));
}

}  // namespace
}  // namespace harlo
