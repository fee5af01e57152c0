/*
 * Sends key presses to the table widget and the tree view and compares the resulting clipboard
 * text character by character. The clipboard is shared by the whole process, so both fixtures set
 * it to "before", which lets a test tell an untouched clipboard from an emptied one. The two
 * widgets differ in format and in what an empty selection does, and the expected strings pin down
 * both.
 */
#include "widgets/CpTableWidget.h"
#include "widgets/CpTreeView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QStandardItemModel>

#include "QStringPrinter.h"

namespace harlo {
namespace {

// Sends a key press and tells whether the widget accepted it.
bool Press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // sendEvent() delivers at once, so the clipboard can be read as soon as this returns. A key
    // event starts out accepted, and a false result means the widget ignored it.
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}
bool PressCopy(QWidget& widget) {
    return Press(widget, Qt::Key_C, Qt::ControlModifier);
}

QString Clipboard() {
    return QApplication::clipboard()->text();
}

// A rows x columns table whose cells read "r<row>c<column>".
class CpTableWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        table_.setRowCount(4);
        table_.setColumnCount(4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                table_.setItem(r, c, new QTableWidgetItem(QString("r%1c%2").arg(r).arg(c)));
        QApplication::clipboard()->setText("before");
    }

    // Adds to the selection made so far, so two calls give two separate blocks.
    void Select(int top, int left, int bottom, int right) {
        table_.setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
    }

    CpTableWidget table_;
};

TEST_F(CpTableWidgetTest, CopiesABlockAsTabSeparatedLines) {
    Select(1, 0, 2, 2);
    EXPECT_TRUE(PressCopy(table_));
    // In the table format tabs stand between cells and each row ends in a line break, the last one
    // included.
    EXPECT_EQ(Clipboard(), "r1c0\tr1c1\tr1c2\nr2c0\tr2c1\tr2c2\n");
}

TEST_F(CpTableWidgetTest, OnlyTheFirstOfTwoBlocksIsCopied) {
    Select(0, 0, 0, 1);
    Select(3, 3, 3, 3);
    PressCopy(table_);
    EXPECT_EQ(Clipboard(), "r0c0\tr0c1\n");
}

TEST_F(CpTableWidgetTest, NoSelectionKeepsTheClipboard) {
    table_.clearSelection();
    PressCopy(table_);
    EXPECT_EQ(Clipboard(), "before");
}

TEST_F(CpTableWidgetTest, PasteIsSwallowedAndOtherKeysWorkAsUsual) {
    table_.setCurrentCell(0, 0);
    QApplication::clipboard()->setText("pasted");
    // The key counts as handled although the cell keeps its text.
    EXPECT_TRUE(Press(table_, Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(table_.item(0, 0)->text(), "r0c0");

    Press(table_, Qt::Key_Down);
    EXPECT_EQ(table_.currentRow(), 1);
    EXPECT_FALSE(Press(table_, Qt::Key_F13));  // unknown keys still reach the parent
}

class CpTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A(0) B(1) at the top; B holds P(0) which holds Q(0); A holds a0 and a1.
        model_.setColumnCount(3);
        for (const char* name : {"A", "B"})
            model_.appendRow({new QStandardItem(name), new QStandardItem(QString(name) + "1"),
                              new QStandardItem(QString(name) + "2")});
        QStandardItem* a = model_.item(0);
        a->appendRow(new QStandardItem("a0"));
        a->appendRow(new QStandardItem("a1"));
        auto* p = new QStandardItem("P");
        model_.item(1)->appendRow(p);
        p->appendRow(new QStandardItem("Q"));
        view_.setModel(&model_);
        view_.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view_.setSelectionBehavior(QAbstractItemView::SelectItems);
        QApplication::clipboard()->setText("before");
    }

    // The Select flag adds this one cell and keeps those selected before. Calling it cell by cell
    // also fixes the order in which cells are selected.
    void Select(const QModelIndex& index) {
        view_.selectionModel()->select(index, QItemSelectionModel::Select);
    }
    QModelIndex Top(int row, int column = 0) { return model_.index(row, column); }

    QStandardItemModel model_;
    CpTreeView view_;
};

TEST_F(CpTreeViewTest, TwoRowsOfThreeColumns) {
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) Select(Top(row, column));
    EXPECT_TRUE(PressCopy(view_));
    // In the tree format a tab follows each cell, the last of a row included. The line break comes
    // between rows, so there is none at the end.
    EXPECT_EQ(Clipboard(), "A\tA1\tA2\t\nB\tB1\tB2\t");
}

// Unlike the table, which leaves the clipboard alone, the tree overwrites it with an empty text.
TEST_F(CpTreeViewTest, EmptySelectionEmptiesTheClipboard) {
    PressCopy(view_);
    EXPECT_EQ(Clipboard(), "");
}

TEST_F(CpTreeViewTest, SelectedChildrenFollowTheirParentBetweenLineBreaks) {
    Select(Top(0));
    Select(model_.index(0, 0, Top(0)));
    Select(model_.index(1, 0, Top(0)));
    Select(Top(1));
    PressCopy(view_);
    // The row tracking goes on after the children: B shares row 1 with a1, so no line break.
    EXPECT_EQ(Clipboard(), "A\t\na0\t\na1\t\nB\t");
}

TEST_F(CpTreeViewTest, DeepGroupIsNotWrittenTwice) {
    // Q's group is keyed by P (row 0), which sorts before P's own group keyed by B (row 1).
    const QModelIndex p = model_.index(0, 0, Top(1));
    Select(p);
    Select(model_.index(0, 0, p));
    PressCopy(view_);
    // P and Q appear once each, with Q's group directly after its parent.
    EXPECT_EQ(Clipboard(), "P\t\nQ\t\n");
}

// A view without a model must return before it writes, or the clipboard would be emptied as with
// an empty selection.
TEST_F(CpTreeViewTest, NoModelLeavesTheClipboardAlone) {
    CpTreeView empty;
    PressCopy(empty);
    EXPECT_EQ(Clipboard(), "before");
}

TEST_F(CpTreeViewTest, OtherKeysBehaveAsInAPlainTree) {
    view_.setCurrentIndex(Top(0));
    Press(view_, Qt::Key_Down);
    // A is collapsed, so the next visible row is B and not a0.
    EXPECT_EQ(view_.currentIndex(), Top(1));
    QApplication::clipboard()->setText("x");
    Press(view_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(model_.item(1)->text(), "B");
}

}  // namespace
}  // namespace harlo
