// The signal-group and file-alias tables over a small case with CSV step responses.
#include "kestr/plugin/CtleParamsModel.h"
#include "kestr/plugin/CtleParamsPanel.h"
#include "kestr/plugin/FileAliasesTableModel.h"
#include "kestr/plugin/FileAliasesTablePanel.h"
#include "kestr/plugin/KestrTablePrompts.h"
#include "kestr/plugin/SignalGroupTableModel.h"
#include "kestr/plugin/SignalGroupTablePanel.h"
#include "kestr/tests/support/KestrFixture.h"
#include "widgets/CpTableView.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <QBrush>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QSignalSpy>
#include <QTabWidget>

namespace kestr_test {
namespace {

using kestr::SignalGroupTableModel;

// Answers the table prompts from its fields instead of opening dialogs. By default both questions
// are confirmed and the alias name is empty; a test sets a field just before the action that asks.
class ScriptedPrompts : public kestr::KestrTablePrompts {
public:
    QString AskAliasName() override { return name; }
    void WarnDuplicateAlias(const QString& alias) override { warnings << alias; }
    bool ConfirmRemoveAlias(QWidget*, const QString&) override { return remove; }
    bool ConfirmSameFiles() override { return proceed; }
    QString name;
    QStringList warnings;
    bool remove = true;
    bool proceed = true;
};

class KestrTablesTest : public KestrFixture {
protected:
    // The prompts and the file chooser are installed process-wide, so they must be in place before
    // a test triggers an action that asks. TearDown takes both out again.
    void SetUp() override {
        prompts_ = std::make_shared<ScriptedPrompts>();
        chooser_ = std::make_shared<harlo::testing::ScriptedFileChooser>();
        kestr::KestrTablePrompts::Set(prompts_);
        FileDialog::SetChooser(chooser_);
        data_ = std::make_shared<kestr::KestrData>(log_);
        WriteStepResponse("a.csv", {"n1", "n2", "N3"});
        // Table 0 starts with two rows on the same CSV file: row 0 is ISI on node n1 with the
        // extra x=1, row 1 is XTALK on node n2. The tests count on this order.
        ASSERT_TRUE(data_->ReadTableLine(0, "ISI " + dir_.filePath("a.csv") + " n1 x=1"));
        ASSERT_TRUE(data_->ReadTableLine(0, "XTALK " + dir_.filePath("a.csv") + " n2"));
        table_ = data_->table(0);
        ASSERT_TRUE(table_);
    }
    void TearDown() override {
        kestr::KestrTablePrompts::Set(nullptr);
        FileDialog::SetChooser(nullptr);
    }

    std::shared_ptr<ScriptedPrompts> prompts_;
    std::shared_ptr<harlo::testing::ScriptedFileChooser> chooser_;
    std::shared_ptr<kestr::KestrData> data_;
    std::shared_ptr<kestr::SignalGrpTable> table_;
};

TEST_F(KestrTablesTest, HeadersFollowTheSeparateFlag) {
    SignalGroupTableModel model(nullptr, log_, table_);
    // The 111 columns are six fixed ones (0 to 5), a hundred loads (6 to 105) and five more (106
    // to 110) that have no header. Load n sits in column n + 5, so Load 1 is column 6 and Load 100
    // is column 105.
    EXPECT_EQ(model.columnCount(), 111);
    EXPECT_EQ(model.rowCount(), 2);
    // A cell has no children, so asking for columns below a valid index must give 0, as Qt expects
    // of a flat table.
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    const QStringList combined{"FileName",          "Node",   "HIDDEN Fall FileName",
                               "HIDDEN Fall Node", "Extras", "HIDDEN INFO_COL"};
    const QStringList separate{"Rise File", "Rise Node", "Fall File",
                               "Fall Node", "Extras",    "HIDDEN INFO_COL"};
    for (bool hasFall : {false, true}) {
        // The flag is written through a cell of row 0 but belongs to the table as a whole, so it
        // changes the headers for both rows.
        ASSERT_TRUE(model.setData(model.index(0, SignalGroupTableModel::kHasFallColumn), hasFall));
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(),
                      (hasFall ? separate : combined).at(c));
    }
    EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), "Load 1");
    EXPECT_EQ(model.headerData(105, Qt::Horizontal).toString(), "Load 100");
    EXPECT_FALSE(model.headerData(106, Qt::Horizontal).isValid());
    // The row header shows the signal type of that row.
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), "XTALK");
    EXPECT_FALSE(model.headerData(2, Qt::Vertical).isValid());
    EXPECT_FALSE(model.setHeaderData(0, Qt::Horizontal, "x"));
}

// Red marks a name that cannot be resolved. In row 0 the loads are "n2", "" and "gone" in columns
// 6 to 8: the known node and the empty one stay plain, "gone" turns red, and column 9 lies past
// the loads and stays plain. In row 1 the unknown rise file also makes its node in column 1 red,
// since there is no file to find it in.
TEST_F(KestrTablesTest, RedCellsMarkUnknownAliasesAndNodes) {
    auto& rows = table_->rows();
    rows[0].riseNode = "n3";  // other case than the file's N3: still known
    rows[0].loads = QStringList{"n2", "", "gone"};
    rows[1].riseFile = "nowhere";
    rows[1].fallFile = rows[0].riseFile;
    rows[1].fallNode = "missing";
    SignalGroupTableModel model(nullptr, log_, table_);
    auto red = [&](int row, int column) {
        return model.data(model.index(row, column), Qt::ForegroundRole).value<QBrush>().color() ==
               QColor(Qt::red);
    };
    struct Case {
        int row, column;
        bool red;
    } cases[] = {{0, 0, false}, {0, 1, false}, {0, 2, true},  {0, 6, false}, {0, 7, false},
                 {0, 8, true},  {0, 9, false}, {1, 0, true},  {1, 1, true},  {1, 2, false},
                 {1, 3, true},  {1, 4, false}};
    for (const Case& c : cases) EXPECT_EQ(red(c.row, c.column), c.red) << c.row << "," << c.column;
}

TEST_F(KestrTablesTest, WritesStayInsideTheRowsAndLoads) {
    table_->rows()[0].loads = QStringList{"n1", "n2"};
    table_->rows()[1].loads = QStringList{"n1", "n2", "n1", "n2"};
    SignalGroupTableModel model(nullptr, log_, table_);
    // The row with the most loads sets the count: 2 and 4 loads give 4 columns.
    EXPECT_EQ(model.loadColumnCount(), 4);
    EXPECT_FALSE(model.data(model.index(0, 8)).isValid());
    // Column 8 is the third load, which row 0 with its two loads does not have. The write reports
    // success but must not make the list longer.
    EXPECT_TRUE(model.setData(model.index(0, 8), "n1"));
    EXPECT_EQ(table_->rows()[0].loads.size(), 2);
    // Column 7 is Load 2, which is index 1 in the row's list.
    EXPECT_TRUE(model.setData(model.index(1, 7), "N3"));
    EXPECT_EQ(table_->rows()[1].loads[1], "N3");
    // Writes are taken with the default edit role; the display role is refused, and so is a row
    // past the end.
    EXPECT_FALSE(model.setData(model.index(0, 1), "n2", Qt::DisplayRole));
    EXPECT_FALSE(model.setData(model.index(2, 1), "n2"));
    EXPECT_TRUE(model.setData(model.index(0, 5), "STB"));
    EXPECT_EQ(table_->rows()[0].type, "STB");
    // The table's own rise alias gets its path through column 107; empty stores nothing.
    EXPECT_TRUE(model.setData(model.index(0, 107), dir_.filePath("a.csv")));
    EXPECT_EQ(table_->RiseAliasPath(), dir_.filePath("a.csv"));
    EXPECT_TRUE(model.setData(model.index(0, 107), ""));
    EXPECT_EQ(table_->RiseAliasPath(), dir_.filePath("a.csv"));
}

TEST_F(KestrTablesTest, RowOperationsStayInsideTheTable) {
    SignalGroupTableModel model(nullptr, log_, table_);
    // The signal carries the parent, the first row and the last row, which is why arguments 1 and
    // 2 are read below.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    // With two rows, position 2 is one past the end. An insert needs an existing row to start
    // from, so appending this way is refused; the same rule refuses row 0 once the table is empty.
    EXPECT_FALSE(model.insertRows(2, 1));
    EXPECT_FALSE(model.cloneRow(-1, 1));
    // Two copies of row 0 go in right after it, so rows 1 and 2 are equal and the old row 1 moves
    // to row 3.
    ASSERT_TRUE(model.cloneRow(0, 2));
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(table_->rows()[1], table_->rows()[2]);
    // A count past the end removes and announces only the rows that exist.
    ASSERT_TRUE(model.removeRows(2, 10));
    EXPECT_EQ(model.rowCount(), 2);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_EQ(removed[0][2].toInt(), 3);
    EXPECT_FALSE(model.removeRows(2, 1));
    ASSERT_TRUE(model.removeRows(0, 2));
    EXPECT_FALSE(model.insertRows(0, 1));
    EXPECT_FALSE(model.data(model.index(0, 110)).isValid());
}

// A load column gives its load number, for example 8 - 5 = 3. The two node columns, 1 and 3, give
// 0, and a column that names no node gives -1, as does 106 just past the last load.
TEST_F(KestrTablesTest, HeaderColumnsNameTheirLoads) {
    const std::pair<int, int> cases[] = {{8, 3}, {6, 1}, {105, 100}, {1, 0},
                                         {3, 0}, {4, -1}, {0, -1},  {106, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(kestr::SignalGroupTablePanel::LoadOfColumn(c.first), c.second) << c.first;
}

TEST_F(KestrTablesTest, PanelShowsColumnsOfTheMode) {
    // Two loads in one row are enough to show columns 6 and 7; the other 98 load columns stay
    // hidden.
    table_->rows()[0].loads = QStringList{"n1", "n2"};
    kestr::SignalGroupTablePanel panel(table_, nullptr, log_);
    auto visible = [&]() {
        QList<int> shown;
        for (int c = 0; c < 111; ++c)
            if (!panel.view()->isColumnHidden(c)) shown << c;
        return shown;
    };
    EXPECT_EQ(visible(), (QList<int>{0, 1, 4, 6, 7}));
    panel.separateBox()->setChecked(true);
    EXPECT_EQ(visible(), (QList<int>{0, 1, 2, 3, 4, 6, 7}));
    EXPECT_TRUE(table_->hasFall());
    EXPECT_EQ(panel.model()->headerData(0, Qt::Horizontal).toString(), "Rise File");

    // Cancel leaves rows and widgets alone; Proceed names the table's aliases in every row.
    const auto before = table_->rows();
    prompts_->proceed = false;
    // click() acts like a user's press and toggles the box first, so on cancel the panel has to
    // take the tick back.
    panel.sameFilesBox()->click();
    EXPECT_FALSE(panel.sameFilesBox()->isChecked());
    EXPECT_EQ(table_->rows(), before);
    EXPECT_FALSE(panel.aliasPanel()->isHidden());
    prompts_->proceed = true;
    panel.sameFilesBox()->click();
    EXPECT_TRUE(table_->useSameFiles());
    for (const auto& row : table_->rows()) EXPECT_EQ(row.riseFile, table_->riseAlias());
    // Once the rows share the table's aliases, the file columns 0 and 2 have nothing of their own
    // to show and go away, while the node columns 1 and 3 stay.
    EXPECT_EQ(visible(), (QList<int>{1, 3, 4, 6, 7}));
    EXPECT_TRUE(panel.aliasPanel()->isHidden());
    EXPECT_FALSE(panel.riseFallFrame()->isHidden());

    panel.resize(900, 500);
    panel.show();
    const QImage shot = panel.grab().toImage();
    // A coarse check that something was painted: a pixel at the top left corner must differ from
    // one in the middle near the bottom.
    EXPECT_NE(shot.pixel(5, 5), shot.pixel(shot.width() / 2, shot.height() - 40));
}

TEST_F(KestrTablesTest, NullTableIsRefused) {
    EXPECT_THROW(kestr::SignalGroupTablePanel(nullptr, nullptr, log_), std::invalid_argument);
}

// Tabs are made for the tables a case has. A case without tables gets no tabs, not even CTLE and
// DFE, while one with just table 1 gets STROBE first and the two parameter tabs after it.
TEST_F(KestrTablesTest, TabsFollowTheTablesOfTheCase) {
    auto empty = std::make_shared<kestr::KestrData>(log_);
    kestr::SignalGroupTabsPanel none(empty, nullptr, log_);
    EXPECT_EQ(none.tabs()->count(), 0);
    auto strobe = std::make_shared<kestr::KestrData>(log_);
    ASSERT_TRUE(strobe->ReadTableLine(1, "STB " + dir_.filePath("a.csv") + " n1"));
    kestr::SignalGroupTabsPanel one(strobe, nullptr, log_);
    QStringList titles;
    for (int i = 0; i < one.tabs()->count(); ++i) titles << one.tabs()->tabText(i);
    EXPECT_EQ(titles, (QStringList{"STROBE", "CTLE", "DFE"}));
    EXPECT_EQ(one.tabs()->currentIndex(), 0);
    // The parameter tabs edit the case's own objects.
    auto* ctle = qobject_cast<kestr::CtleParamsPanel*>(one.tabs()->widget(1));
    ASSERT_NE(ctle, nullptr);
    // The write goes through the panel's model and is read back from the case, which proves that
    // the panel does not work on a copy.
    ctle->model()->setData(ctle->model()->index(0, 1), "c.csv");
    EXPECT_EQ(strobe->ctle()->file_, "c.csv");
    EXPECT_EQ(one.tabs()->objectName(), "KestrSignalGrpTabs");
}

TEST_F(KestrTablesTest, AliasTableAddsRemovesAndChoosesFiles) {
    auto aliases = std::make_shared<kestr::AliasedTr0s>();
    aliases->SetAlias("ab", dir_.filePath("a.csv"), true);
    kestr::FileAliasesTablePanel panel(aliases, nullptr, log_);
    auto* model = panel.model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Alias");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "File Path");

    // "ab" already exists, so the add must end in one warning and leave the count at 1.
    prompts_->name = "ab";
    panel.onAddAlias();
    EXPECT_EQ(prompts_->warnings, QStringList{"ab"});
    EXPECT_EQ(aliases->Count(), 1);

    // The new alias sorts before "ab" and its chooser opens at once; cancel keeps it pathless.
    prompts_->name = "a";
    panel.onAddAlias();
    EXPECT_EQ(chooser_->Captions(), QStringList{"Aliased File for a"});
    EXPECT_EQ(panel.view()->currentIndex().row(), 0);
    EXPECT_TRUE(aliases->Contains("a"));
    // An alias without a path is drawn in gray, whereas "ab" in row 1 has a path and no colour of
    // its own.
    EXPECT_EQ(model->data(model->index(0, 1), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::gray));
    EXPECT_FALSE(model->data(model->index(1, 1), Qt::ForegroundRole).isValid());

    // "AB" is a new alias next to "ab", and capitals sort first, so the rows are now AB, a, ab and
    // row 1 is "a" in the steps below.
    prompts_->name = "AB";  // names compare exactly
    chooser_->answer = dir_.filePath("a.csv");
    panel.onAddAlias();
    EXPECT_EQ(aliases->Path("AB"), dir_.filePath("a.csv"));

    ASSERT_TRUE(model->setData(model->index(1, 1), "/x.tr0"));
    EXPECT_EQ(aliases->Path("a"), "/x.tr0");
    // The alias name is fixed once added; the path in column 1 can be changed, as the write above
    // shows.
    EXPECT_EQ(model->flags(model->index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);

    panel.view()->setCurrentIndex(model->index(1, 0));
    // The first attempt is declined at the prompt and must leave the three aliases alone; the
    // second is confirmed and removes the selected "a".
    prompts_->remove = false;
    panel.onRemoveAlias();
    EXPECT_EQ(aliases->Count(), 3);
    prompts_->remove = true;
    panel.onRemoveAlias();
    EXPECT_EQ(aliases->Aliases(), (QStringList{"AB", "ab"}));
    EXPECT_FALSE(model->removeRows(5, 1));
}

}  // namespace
}  // namespace kestr_test
