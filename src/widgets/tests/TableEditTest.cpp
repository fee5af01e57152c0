// The table editor over the caller's own lists: edits land in them, short columns are safe.
#include "widgets/CpTableView.h"
#include "widgets/StringTableModel.h"
#include "widgets/TableEditDlg.h"
#include "widgets/TableEditPanel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>

#include <stdexcept>

namespace harlo {
namespace {

TEST(StringTableModel, EditsLandInTheCallersListsAndPassTheModelChecks) {
    QStringList first{"a", "b", "c"};
    QStringList second{"x", "y", "z"};
    // Each list is one column, so index(2, 1) is the third entry of the second list, "z". The
    // model works on these lists through pointers, so they must outlive it.
    QList<QStringList*> columns{&first, &second};
    StringTableModel model(&columns);
    // Watches the model for broken index, count and signal rules during the edits below, and ends
    // the program at the first one.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "z");
    EXPECT_EQ(model.data(model.index(1, 0), Qt::EditRole).toString(), "b");
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::ToolTipRole).isValid());
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));

    // The columns hold strings, so the number 7 is stored as the text "7".
    EXPECT_TRUE(model.setData(model.index(1, 1), 7, Qt::EditRole));
    EXPECT_EQ(second, (QStringList{"x", "7", "z"}));
    // Only the role differs from an accepted edit: a write through the display role is refused and
    // the list stays as it was.
    EXPECT_FALSE(model.setData(model.index(0, 0), "no", Qt::DisplayRole));
    EXPECT_EQ(first.at(0), "a");
}

TEST(StringTableModel, AColumnShorterThanTheFirstIsNeverReadOrWrittenPastItsEnd) {
    QStringList first{"a", "b", "c"};
    QStringList shorter{"x"};
    QList<QStringList*> columns{&first, &shorter};
    StringTableModel model(&columns);
    // There are 3 rows although the second list has one entry, so its rows 1 and 2 are cells with
    // no string behind them. Reading such a cell gives an invalid value.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "x");
    EXPECT_FALSE(model.data(model.index(2, 1)).isValid());
    // A write past the end is refused and does not lengthen the list.
    EXPECT_FALSE(model.setData(model.index(2, 1), "past", Qt::EditRole));
    EXPECT_EQ(shorter, QStringList{"x"});
}

TEST(TableEditPanel, NoColumnsIsRefusedAndLabelsReachTheHeaders) {
    QList<QStringList*> none;
    try {
        TableEditPanel panel(nullptr, nullptr, &none, {}, {});
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "TableEditPanel was initialized with 0 rows.");
    }

    QStringList values{"1", "2"};
    QList<QStringList*> columns{&values};
    // Row labels come before column labels: "B" heads the second row and "Param Value" the only
    // column.
    TableEditPanel panel(nullptr, nullptr, &columns, {"A", "B"}, {"Param Value"});
    EXPECT_EQ(panel.view()->model(), panel.model());
    EXPECT_EQ(panel.model()->headerData(0, Qt::Horizontal).toString(), "Param Value");
    EXPECT_EQ(panel.model()->headerData(1, Qt::Vertical).toString(), "B");

    // Ok accepts and Cancel rejects.
    auto* owned = new TableEditPanel(nullptr, nullptr, &columns, {"A", "B"}, {"v"});
    TableEditDlg dialog(owned, nullptr, Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    QDialogButtonBox* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    box->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The dialog was never run, so it can be answered twice. The result holds the latest answer,
    // and Cancel turns Accepted into Rejected.
    box->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace harlo
