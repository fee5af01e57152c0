/*
 * Exercises joining table rows that each describe one signal path into pair rows, and splitting
 * them again. The tests fill a five-column QTableWidget, call GroupRows, SplitPairRow or
 * ApplyPortAssignment on it, and then compare cell texts, flags and row counts. Refusals reach the
 * tests through a Critic callback that records the title and text. Rows are addressed by position,
 * so every successful join shifts the indexes that later checks use. QTableWidget is a widget, so
 * a QApplication must exist before these tests run.
 */
#include "channel_builder/wizard/NodePairs.h"

#include <QStringList>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace cb_wizard {
namespace {

struct Path {
    const char* source;
    const char* in;
    const char* out;
    const char* sink;
};

// A node table with one row per path and "N/A" assignments.
void Fill(QTableWidget* table, std::initializer_list<Path> paths) {
    table->setColumnCount(5);
    // Dropping to zero rows deletes the old items, so a test can fill the same table a second
    // time.
    table->setRowCount(0);
    for (const Path& p : paths) {
        const int row = table->rowCount();
        table->insertRow(row);
        const char* texts[] = {p.source, p.in, "N/A", p.out, p.sink};
        for (int column = 0; column < 5; ++column)
            table->setItem(row, column, new QTableWidgetItem(QString::fromUtf8(texts[column])));
    }
}

QStringList Row(const QTableWidget* table, int row) {
    QStringList texts;
    for (int column = 0; column < 5; ++column) {
        const QTableWidgetItem* item = table->item(row, column);
        texts << (item ? item->text() : QStringLiteral("<none>"));
    }
    return texts;
}

struct Recorder {
    QStringList shown;
    // The returned callback captures this, so the Recorder must outlive every use of it.
    Critic critic() {
        return [this](const QString& title, const QString& text) { shown << title + "|" + text; };
    }
};

TEST(NodePairsTest, GroupsTwoRowsAndUndoesIt) {
    QTableWidget table;
    Fill(&table, {{"via1 <3>@(1  2)", "3", "9", "pkg<1>@(1  4)"},
                  {"via1 <4>@(1  2)", "4", "10", "pkg<2>@(1  4)"}});
    Recorder recorder;
    // Row 1 is folded into row 0: indexes 3 and 4 merge inside one pair of angle brackets, while
    // the shared "@(1  2)" appears once.
    EXPECT_TRUE(GroupRows(&table, 0, 1, recorder.critic()));
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(Row(&table, 0),
              (QStringList{"via1 <3 4>@(1  2)", "[3 4]", "N/A", "[9 10]", "pkg<1 2>@(1  4)"}));
    // The mark of a joined row sits in the whatsThis text of its first cell; splitting has to
    // clear it again, as checked below.
    EXPECT_EQ(table.item(0, 0)->whatsThis(), QStringLiteral("Grouped"));
    EXPECT_TRUE(recorder.shown.isEmpty());

    SplitPairRow(&table, 0);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(Row(&table, 0), (QStringList{"via1 <3>@(1  2)", "3", "N/A", "9", "pkg<1>@(1  4)"}));
    EXPECT_EQ(Row(&table, 1), (QStringList{"via1 <4>@(1  2)", "4", "N/A", "10", "pkg<2>@(1  4)"}));
    EXPECT_TRUE(table.item(0, 0)->whatsThis().isEmpty());
    // Splitting creates cells anew, so their flags matter too: the assignment column stays
    // editable and the source column does not.
    EXPECT_TRUE(table.item(1, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(table.item(1, 0)->flags() & Qt::ItemIsEditable);
}

TEST(NodePairsTest, RefusesDifferentCellsAndExistingPairs) {
    QTableWidget table;
    Fill(&table, {{"a<1>@(1  1)", "1", "5", "z<1>@(1  3)"},
                  {"b<2>@(2  1)", "2", "6", "y<1>@(2  3)"},
                  {"a<3>@(1  1)", "3", "7", "x<1>@(3  3)"},
                  {"a<4 5>@(1  1)", "[4 5]", "[8 9]", "z<2 3>@(1  3)"}});
    Recorder recorder;
    // Rows 0 and 1 differ at both ends, (1  1) against (2  1) and (1  3) against (2  3), so they
    // have no cell in common. Row 3 shares both cells with row 0 but is already a pair.
    EXPECT_FALSE(GroupRows(&table, 0, 1, recorder.critic()));
    EXPECT_FALSE(GroupRows(&table, 0, 3, recorder.critic()));
    EXPECT_FALSE(GroupRows(&table, 0, 1, Critic()));  // restore: refused silently
    // Three refusals leave two messages, because the call with an empty Critic had nothing to
    // report through.
    EXPECT_EQ(recorder.shown,
              (QStringList{"Grouping Error|Cannot group nodes from different cells",
                           "Grouping Error|Cannot define differential pair with an existing "
                           "differential pair row."}));
    // Sharing only the source cell is enough.
    EXPECT_TRUE(GroupRows(&table, 0, 2, recorder.critic()));
    EXPECT_EQ(Row(&table, 0).at(0), QStringLiteral("a<1 3>@(1  1)"));
    EXPECT_EQ(table.rowCount(), 3);
}

TEST(NodePairsTest, MalformedOrMissingCellsChangeNothing) {
    QTableWidget table;
    Fill(&table,
         {{"no-at-sign", "1", "5", "z<1>@(1  3)"}, {"a<2>@(1  1)", "2", "6", "z<2>@(1  3)"}});
    // True means only that nothing was refused, not that a join took place, so the row count is
    // what proves the table was left alone.
    EXPECT_TRUE(GroupRows(&table, 0, 1, Critic()));
    EXPECT_EQ(table.rowCount(), 2);
    // Rows past the end have no cells at all.
    EXPECT_TRUE(GroupRows(&table, 1, 7, Critic()));
    EXPECT_EQ(table.rowCount(), 2);
    Fill(&table,
         {{"a<1>@(1  1)", "1", "5", "z<1>@(1  3)"}, {"a<2>@(1  1)", "2", "6", "z<2>@(1  3)"}});
    // takeItem hands the item to the caller, hence the delete; the cell at row 1, column 3 is then
    // null while the rest of the row remains.
    delete table.takeItem(1, 3);
    EXPECT_TRUE(GroupRows(&table, 0, 1, Critic()));
    EXPECT_EQ(table.rowCount(), 2);
    // The first row must keep its single node as well, so a join that cannot finish leaves no
    // half-merged text.
    EXPECT_EQ(Row(&table, 0).at(1), QStringLiteral("1"));
}

TEST(NodePairsTest, ApplyPortAssignmentRestoresIsiAndPairs) {
    QTableWidget table;
    Fill(&table, {{"a<1>@(1  1)", "1", "7", "z<1>@(1  3)"},
                  {"a<2>@(1  1)", "2", "8", "z<2>@(1  3)"},
                  {"a<3>@(1  1)", "3", "9", "z<3>@(1  3)"},
                  {"a<4>@(1  1)", "4", "10", "z<4>@(1  3)"},
                  {"a<5>@(1  1)", "5", "11", "z<5>@(1  3)"}});
    // The blanks around "3 4" are tolerated. Nodes 3 and 4 sit in rows 2 and 3, so five rows
    // become four and the pair stays at index 2.
    ApplyPortAssignment(&table, QStringLiteral(" 3 4 "), QStringLiteral("9 10"), true);
    ASSERT_EQ(table.rowCount(), 4);
    EXPECT_EQ(Row(&table, 2),
              (QStringList{"a<3 4>@(1  1)", "[3 4]", "ISI", "[9 10]", "z<3 4>@(1  3)"}));
    // Second node above the first: the joined row moved, and it is still the one marked.
    ApplyPortAssignment(&table, QStringLiteral("2 1"), QStringLiteral("8 7"), true);
    EXPECT_EQ(Row(&table, 0).mid(1, 3), (QStringList{"[2 1]", "ISI", "[8 7]"}));
    // Non-ISI pairs only join; unknown nodes and empty texts change nothing.
    ApplyPortAssignment(&table, QStringLiteral("5"), QStringLiteral("11"), false);
    // Nodes 1 to 4 now fill two rows, which puts node 5 at index 2.
    EXPECT_EQ(Row(&table, 2).at(2), QStringLiteral("N/A"));
    ApplyPortAssignment(&table, QStringLiteral("5"), QStringLiteral("11"), true);
    EXPECT_EQ(Row(&table, 2).at(2), QStringLiteral("ISI"));
    ApplyPortAssignment(&table, QStringLiteral("42"), QString(), true);
    // Three nodes on one side and one on the other form no pair, so the count stays at three.
    ApplyPortAssignment(&table, QStringLiteral("1 2 3"), QStringLiteral("4"), true);
    EXPECT_EQ(table.rowCount(), 3);
}

}  // namespace
}  // namespace cb_wizard
