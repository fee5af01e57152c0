/*
 * Drives the combo box delegates by hand through the steps a view would take: create the editor,
 * fill it from the model, place it, and write its text back. The first test follows one cell
 * through that cycle with a fixed list of choices. The others cover the variant that asks a
 * provider function for the choices of each cell.
 */
#include "widgets/ComboBoxDelegate.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

TEST(ComboBoxDelegateTest, EditsACellThroughTheCombo) {
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), "NRZ");
    ComboBoxDelegate delegate({"PAM4", "NRZ"});
    QWidget parent;
    QStyleOptionViewItem option;
    option.rect = QRect(3, 4, 50, 20);
    // The editor has both a parent widget and this owner. It is declared after the parent, so it
    // is deleted first and removes itself from the parent, which then does not delete it again.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, model.index(0, 0)));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->count(), 2);
    delegate.setEditorData(combo, model.index(0, 0));
    EXPECT_EQ(combo->currentIndex(), 1);
    delegate.updateEditorGeometry(combo, option, model.index(0, 0));
    EXPECT_EQ(combo->geometry(), option.rect);

    // A value that is not a choice is still shown; an empty text leaves the cell alone.
    model.setData(model.index(0, 0), "nrz");
    // Matching is case-sensitive: "nrz" is not the choice "NRZ", so the editable combo shows it as
    // free text.
    delegate.setEditorData(combo, model.index(0, 0));
    EXPECT_EQ(combo->currentText(), QString("nrz"));
    combo->setCurrentText("");
    delegate.setModelData(combo, &model, model.index(0, 0));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString("nrz"));
    combo->setCurrentText("PAM4");
    delegate.setModelData(combo, &model, model.index(0, 0));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString("PAM4"));
    EXPECT_EQ(delegate.property("items").toStringList(), QStringList({"PAM4", "NRZ"}));
}

TEST(ComboBoxDelegateTest, DynamicChoicesComeFromTheProviderPerCell) {
    QStandardItemModel model(2, 1);
    // The choice text is made from the row, so "row1" below proves that the provider was given the
    // index of the edited cell.
    DynamicListComboBoxDelegate delegate(
        [](const QModelIndex& index) { return QStringList{QString("row%1").arg(index.row())}; });
    QWidget parent;
    std::unique_ptr<QWidget> editor(
        delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(1, 0)));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->itemText(0), QString("row1"));
    EXPECT_EQ(combo->count(), 1);
}

// An empty std::function is refused on construction, before an editor could try to call it.
TEST(ComboBoxDelegateTest, DynamicDelegateWithoutProviderIsRejected) {
    EXPECT_THROW(DynamicListComboBoxDelegate(DynamicListComboBoxDelegate::Provider()),
                 std::invalid_argument);
}

}  // namespace
