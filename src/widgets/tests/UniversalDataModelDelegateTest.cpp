/*
 * Checks how the delegate picks, fills, reads back and sizes cell editors. Each test puts a value,
 * with or without a list of choices, into a fixture-owned model, then calls the delegate directly,
 * with no view involved. The usual path is createEditor, setEditorData, then setModelData; the
 * geometry test needs only a style option.
 */
#include "widgets/UniversalDataModelDelegate.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QWidget>

#include "QStringPrinter.h"

#include <memory>

namespace harlo {
namespace {

class DelegateTest : public ::testing::Test {
protected:
    QModelIndex Cell(const QVariant& value, const QVariant& choices) {
        auto* item = new QStandardItem;
        item->setData(value, Qt::EditRole);
        // An invalid QVariant leaves the role unset, while an empty list is still valid and gets
        // stored.
        if (choices.isValid()) item->setData(choices, UniversalDataModelDelegate::ValueListRole);
        model_.appendRow(item);
        // The item has an index only once the model holds it, so the append comes first; the model
        // then owns it.
        return item->index();
    }

    std::unique_ptr<QWidget> Editor(const QModelIndex& index) {
        // The editor is deleted before parent_, and a dying child leaves its parent's list, so
        // nothing is deleted twice.
        return std::unique_ptr<QWidget>(delegate_.createEditor(&parent_, option_, index));
    }

    QStandardItemModel model_;
    UniversalDataModelDelegate delegate_;
    QWidget parent_;
    QStyleOptionViewItem option_;
};

TEST_F(DelegateTest, ChoicesGiveAnEditableComboBoxThatShowsAnUnlistedValue) {
    const QModelIndex index = Cell("D", QStringList{"A", "B", "C"});
    auto editor = Editor(index);
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0) + combo->itemText(1) + combo->itemText(2), "ABC");

    delegate_.setEditorData(combo, index);
    EXPECT_EQ(combo->currentText(), "D");

    // This changes the text but not the current index, so "C" must be read from the text.
    combo->setEditText("C");
    delegate_.setModelData(combo, &model_, index);
    EXPECT_EQ(index.data(Qt::EditRole).toString(), "C");
}

TEST_F(DelegateTest, ListedValueBecomesTheCurrentItemCaseSensitively) {
    const QModelIndex listed = Cell("B", QStringList{"A", "B", "b"});
    auto editor = Editor(listed);
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    delegate_.setEditorData(combo, listed);
    EXPECT_EQ(combo->currentIndex(), 1);

    // A lookup ignoring case would stop at "B", index 1, instead of 2.
    const QModelIndex lower = Cell("b", QStringList{"A", "B", "b"});
    delegate_.setEditorData(combo, lower);
    EXPECT_EQ(combo->currentIndex(), 2);
}

TEST_F(DelegateTest, NoChoicesGiveTheStandardEditor) {
    for (const QVariant& choices : {QVariant(), QVariant(QStringList{})}) {
        auto editor = Editor(Cell("x", choices));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(qobject_cast<QComboBox*>(editor.get()), nullptr);
    }
}

TEST_F(DelegateTest, EditorIsOnePointTwoTimesTheCell) {
    struct Case {
        QSize cell, editor;
    };
    // 100 x 1.2 = 120, 20 x 1.2 = 24; 33 x 1.2 = 39.6 -> 39, 17 x 1.2 = 20.4 -> 20.
    for (const Case& c : {Case{{100, 20}, {120, 24}}, Case{{33, 17}, {39, 20}}}) {
        QWidget editor(&parent_);
        option_.rect = QRect(QPoint(5, 7), c.cell);
        delegate_.updateEditorGeometry(&editor, option_, QModelIndex());
        // The corner stays at (5, 7); rounding 39.6 would give 40 and fail.
        EXPECT_EQ(editor.geometry(), QRect(QPoint(5, 7), c.editor));
    }
}

}  // namespace
}  // namespace harlo
