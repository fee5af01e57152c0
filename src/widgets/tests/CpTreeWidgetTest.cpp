/*
 * Checks copy and paste in the tree widget and copy in the table view, using the platform's own
 * key bindings. Copied text is compared exactly. Pasted text is traced cell by cell from the
 * selected start cell, through line edits set into cells and through nested items. The clipboard
 * is shared state, so the fixtures reset it to "before", and a test that pastes sets its own text
 * after that.
 */
#include "widgets/CpTableView.h"
#include "widgets/CpTreeWidget.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>

#include "QStringPrinter.h"

namespace harlo {
namespace {

// The first binding of the standard key is used, which may differ between platforms. It holds key
// and modifiers in one number, and the mask separates them: Ctrl+C becomes Key_C and
// ControlModifier, the two values QKeyEvent takes.
bool Press(QWidget& widget, QKeySequence::StandardKey key) {
    const QKeySequence sequence(key);
    const int code = sequence[0];
    QKeyEvent event(QEvent::KeyPress, code & ~Qt::KeyboardModifierMask,
                    Qt::KeyboardModifiers(code & Qt::KeyboardModifierMask));
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

void SetClipboard(const QString& text) {
    QApplication::clipboard()->setText(text);
}
QString Clipboard() {
    return QApplication::clipboard()->text();
}

// A flat list of `rows` top-level items with three columns reading "r<row>c<column>".
class CpTreeWidgetTest : public ::testing::Test {
protected:
    // PasteTable calls this again after clearing the tree, so it must leave the same five rows
    // each time.
    void SetUp() override {
        tree_.setColumnCount(3);
        tree_.setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree_.setSelectionBehavior(QAbstractItemView::SelectItems);
        for (int r = 0; r < 5; ++r) {
            auto* item = new QTreeWidgetItem(&tree_);
            for (int c = 0; c < 3; ++c) item->setText(c, QString("r%1c%2").arg(r).arg(c));
        }
        SetClipboard("before");
    }

    void Select(int row, int column) {
        tree_.selectionModel()->select(tree_.model()->index(row, column),
                                       QItemSelectionModel::Select);
    }
    QString Text(int row, int column) { return tree_.topLevelItem(row)->text(column); }

    CpTreeWidget tree_;
};

TEST_F(CpTreeWidgetTest, CopiesTopLevelCellsRowByRow) {
    Select(0, 0);
    Select(0, 1);
    Select(1, 0);
    EXPECT_TRUE(Press(tree_, QKeySequence::Copy));
    // A tab follows each cell and a line break stands between rows, not after the last one.
    EXPECT_EQ(Clipboard(), "r0c0\tr0c1\t\nr1c0\t");
}

TEST_F(CpTreeWidgetTest, CopyTakesTheTextOfALineEditInTheCell) {
    // The line edit is wrapped in a plain widget, so copy has to look among the cell widget's
    // children. The cell's own text "r0c1" is passed over for "typed". setItemWidget() hands the
    // holder to the tree, which deletes it.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    auto* edit = new QLineEdit("typed");
    layout->addWidget(edit);
    tree_.setItemWidget(tree_.topLevelItem(0), 1, holder);
    Select(0, 0);
    Select(0, 1);
    Press(tree_, QKeySequence::Copy);
    EXPECT_EQ(Clipboard(), "r0c0\ttyped\t");
}

struct PasteCase {
    const char* name;
    QString clipboard;
    int row, column;
    // Expected rows 0..4 after the paste, cells joined with "|".
    QStringList rows;
};

TEST_F(CpTreeWidgetTest, PasteTable) {
    const QStringList untouched{"r0c0|r0c1|r0c2", "r1c0|r1c1|r1c2", "r2c0|r2c1|r2c2",
                                "r3c0|r3c1|r3c2", "r4c0|r4c1|r4c2"};
    // In the first case the start cell is row 2, column 1, so a and b go to columns 1 and 2 of row
    // 2 and c and d below them in row 3. In the second, the empty piece of "a\t\tb" is skipped
    // without using up a column: b lands in column 1 and column 2 keeps "r0c2".
    const PasteCase cases[] = {
        {"two by two at row 2 column 1",
         "a\tb\nc\td\n",
         2,
         1,
         {untouched[0], untouched[1], "r2c0|a|b", "r3c0|c|d", untouched[4]}},
        {"empty cell closes up",
         "a\t\tb\n",
         0,
         0,
         {"a|b|r0c2", untouched[1], untouched[2], untouched[3], untouched[4]}},
        {"cells beyond the last column are dropped",
         "a\tb\tc\n",
         4,
         1,
         {untouched[0], untouched[1], untouched[2], untouched[3], "r4c0|a|b"}},
        {"surplus lines are ignored",
         "x\ny\nz\n",
         3,
         2,
         {untouched[0], untouched[1], untouched[2], "r3c0|r3c1|x", "r4c0|r4c1|y"}},
        {"carriage returns split lines too; copy's trailing tab is harmless",
         "p\t\r\nq\t\r\n",
         0,
         0,
         {"p|r0c1|r0c2", "q|r1c1|r1c2", untouched[2], untouched[3], untouched[4]}},
    };
    for (const PasteCase& c : cases) {
        // clear() removes the items and the selection left by the previous case. The clipboard has
        // to be set after SetUp(), which puts "before" there.
        tree_.clear();
        SetUp();
        Select(c.row, c.column);
        SetClipboard(c.clipboard);
        EXPECT_TRUE(Press(tree_, QKeySequence::Paste)) << c.name;
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(QStringList({Text(r, 0), Text(r, 1), Text(r, 2)}).join('|'), c.rows[r])
                << c.name << " row " << r;
    }
}

// Paste needs a selected cell as its start and does not fall back to the first row.
TEST_F(CpTreeWidgetTest, PasteWithoutSelectionChangesNothing) {
    SetClipboard("a\tb\n");
    Press(tree_, QKeySequence::Paste);
    EXPECT_EQ(Text(0, 0), "r0c0");
}

TEST_F(CpTreeWidgetTest, PasteIntoALineEditCellMarksItModified) {
    // Row 1 has the line edit itself as cell widget, and row 2 has one inside a holder. The two
    // clipboard lines go to rows 1 and 2 of the selected column, so one paste reaches both kinds.
    auto* edit = new QLineEdit("old");
    tree_.setItemWidget(tree_.topLevelItem(1), 1, edit);
    auto* holder = new QWidget;
    auto* inner = new QLineEdit("inner", holder);
    tree_.setItemWidget(tree_.topLevelItem(2), 1, holder);
    Select(1, 1);
    SetClipboard("new\nnested\n");
    Press(tree_, QKeySequence::Paste);
    EXPECT_EQ(edit->text(), "new");
    // QLineEdit::setText() clears the modified flag, so paste has to set it afterwards for code
    // that asks isModified() to notice the change.
    EXPECT_TRUE(edit->isModified());
    EXPECT_EQ(inner->text(), "nested");
    EXPECT_TRUE(inner->isModified());
    // The model under the line edits is left alone.
    EXPECT_EQ(Text(1, 1), "r1c1");
    EXPECT_EQ(Text(2, 1), "r2c1");
}

// Lines go depth first through children, then on to the parent's following siblings.
TEST_F(CpTreeWidgetTest, PasteWalksChildrenDepthFirstThenTheParentsSiblings) {
    QTreeWidgetItem* parent = tree_.topLevelItem(1);
    for (int k = 0; k < 2; ++k) {
        auto* child = new QTreeWidgetItem(parent);
        child->setText(0, QString("k%1").arg(k));
        auto* grandChild = new QTreeWidgetItem(child);
        grandChild->setText(0, QString("g%1").arg(k));
    }
    // Start at the second child of row 1.
    tree_.selectionModel()->select(tree_.model()->index(1, 0, tree_.model()->index(1, 0)),
                                   QItemSelectionModel::Select);
    // The start is k1, so A goes there and B to its child g1. Row 1 has no further children, so C,
    // D and E go to rows 2, 3 and 4. F and G find no item left and are dropped. k0 and g0 come
    // before the start and keep their text.
    SetClipboard("A\nB\nC\nD\nE\nF\nG\n");
    Press(tree_, QKeySequence::Paste);
    EXPECT_EQ(parent->child(0)->text(0), "k0");
    EXPECT_EQ(parent->child(0)->child(0)->text(0), "g0");
    EXPECT_EQ(parent->child(1)->text(0), "A");
    EXPECT_EQ(parent->child(1)->child(0)->text(0), "B");
    EXPECT_EQ(Text(1, 0), "r1c0");  // the parent itself is not pasted into
    EXPECT_EQ(Text(2, 0), "C");
    EXPECT_EQ(Text(3, 0), "D");
    EXPECT_EQ(Text(4, 0), "E");
    EXPECT_EQ(Text(0, 0), "r0c0");  // nothing before the parent
}

class CpTableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_.setRowCount(3);
        model_.setColumnCount(3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                model_.setItem(r, c, new QStandardItem(QString("r%1c%2").arg(r).arg(c)));
        view_.setModel(&model_);
        SetClipboard("before");
    }
    QStandardItemModel model_;
    CpTableView view_;
};

TEST_F(CpTableViewTest, CopiesASingleCellWithALineBreak) {
    view_.selectionModel()->select(model_.index(1, 2), QItemSelectionModel::Select);
    EXPECT_TRUE(Press(view_, QKeySequence::Copy));
    // The table view ends even a single cell with a line break, where the tree widget would end it
    // with a tab.
    EXPECT_EQ(Clipboard(), "r1c2\n");
}

TEST_F(CpTableViewTest, CopiesTheFirstBlockOnly) {
    // The two corners select a block of four cells. The cell at row 2, column 2 is added as a
    // second block and must not appear in the copied text.
    view_.selectionModel()->select(QItemSelection(model_.index(0, 0), model_.index(1, 1)),
                                   QItemSelectionModel::Select);
    view_.selectionModel()->select(model_.index(2, 2), QItemSelectionModel::Select);
    Press(view_, QKeySequence::Copy);
    EXPECT_EQ(Clipboard(), "r0c0\tr0c1\nr1c0\tr1c1\n");
}

TEST_F(CpTableViewTest, EmptySelectionAndPasteLeaveTheClipboard) {
    Press(view_, QKeySequence::Copy);
    EXPECT_EQ(Clipboard(), "before");
    view_.selectionModel()->select(model_.index(0, 0), QItemSelectionModel::Select);
    SetClipboard("x");
    // The cell is selected and the clipboard holds "x", so a paste that wrote to the model would
    // show up in the next check.
    Press(view_, QKeySequence::Paste);
    EXPECT_EQ(model_.item(0, 0)->text(), "r0c0");
}

// Without a model the view has no selection model either, so the copy key must not reach code that
// reads the selection.
TEST(CpTableViewNoModel, CopyKeyGoesToTheDefaultHandling) {
    CpTableView view;
    SetClipboard("kept");
    Press(view, QKeySequence::Copy);
    EXPECT_EQ(Clipboard(), "kept");
}

}  // namespace
}  // namespace harlo
