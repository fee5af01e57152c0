/*
 * Checks the Qt item model that shows a split table with one row per variable, the names in column
 * 0 and one further column per split. Edits go in through the model and are checked in the table;
 * changes made directly to the table must reach the model as a reset. Signal spies compare what
 * the model announces with what the table accepted, and a logger shared by both collects the
 * refusals. The last test runs a longer session under Qt's own model tester.
 */
#include "framework/SplitVariablesTableModel.h"

#include "SplitVariablesTestSupport.h"

#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace harlo {
namespace {

using testing_support::FillTable;
using testing_support::NamesOf;
using testing_support::ValuesOf;

// Collects what QAbstractItemModelTester reports while it is installed.
class ModelTesterMessages {
public:
    // A Qt message handler is a plain function without a context argument, so the list is reached
    // through a static pointer. Only one object of this class can therefore collect at a time. The
    // pointer is set before the handler is installed, so the first message already finds it.
    ModelTesterMessages() {
        messages_ = &collected_;
        previous_ = qInstallMessageHandler(&Handler);
    }
    ~ModelTesterMessages() {
        // The old handler goes back in first, so no later message is sent to Handler once the
        // pointer is cleared.
        qInstallMessageHandler(previous_);
        messages_ = nullptr;
    }
    const QStringList& collected() const { return collected_; }

private:
    static void Handler(QtMsgType, const QMessageLogContext& context, const QString& text) {
        // Messages of other categories are dropped while this handler is installed; they are not
        // passed on to the previous one.
        if (messages_ && QLatin1String(context.category) == QLatin1String("qt.modeltest"))
            messages_->append(text);
    }

    static QStringList* messages_;
    QStringList collected_;
    QtMessageHandler previous_ = nullptr;
};
QStringList* ModelTesterMessages::messages_ = nullptr;

class SplitVariablesTableModelTest : public ::testing::Test {
protected:
    SplitVariablesTableModelTest()
        : logger(std::make_shared<StringListPrefixLogger>(5, &log)),
          model(&table, nullptr, logger) {
        // The model passes the logger on to its table, so refusals by the table end up in log as
        // well.
        model.setLogger(logger);
    }

    // Range (first, last) of the one signal a spy caught.
    static std::pair<int, int> Range(const QSignalSpy& spy) {
        EXPECT_EQ(spy.count(), 1);
        // EXPECT_EQ does not stop the function, so this return keeps at(0) from reaching into an
        // empty spy.
        if (spy.count() != 1) return {-1, -1};
        // The row and column signals carry the parent index as argument 0, then the first and last
        // position.
        return {spy.at(0).at(1).toInt(), spy.at(0).at(2).toInt()};
    }

    // The order of these members matters: the logger writes into log and the model points at
    // table, so both must be built before their users and destroyed after them.
    QStringList log;
    std::shared_ptr<Logger> logger;
    SplitVariablesTable table;
    SplitVariablesTableModel model;
};

TEST_F(SplitVariablesTableModelTest, ShapeFollowsTheTable) {
    struct Case {
        std::function<void(SplitVariablesTable&)> fill;
        int rows;
        int columns;
    };
    // Columns are the splits plus one for the names, so two splits give 3. Without variables the
    // count falls back to 1, even where the table still holds N = 2.
    const Case cases[] = {
        {[](SplitVariablesTable&) {}, 0, 1},
        {[](SplitVariablesTable& t) {
             FillTable(t, {{"A", {"1", "2"}}, {"B", {"3", "4"}}});
         },
         2, 3},
        {[](SplitVariablesTable& t) {
             FillTable(t, {{"A", {"1", "2"}}});
             t.RemoveVariable("A");  // N = 2, no variables
         },
         0, 1},
        {[](SplitVariablesTable& t) {
             FillTable(t, {{"A", {"1"}}, {"B", {"2"}}});
             t.RemoveSplit(1);  // variables, N = 0
         },
         2, 1},
    };
    for (const Case& c : cases) {
        SplitVariablesTable shaped;
        c.fill(shaped);
        // The model is built after the table was filled and must take its shape from what is
        // already there.
        SplitVariablesTableModel view(&shaped, nullptr, nullptr);
        EXPECT_EQ(view.rowCount(), c.rows);
        EXPECT_EQ(view.columnCount(), c.columns);
        EXPECT_EQ(view.rowCount(view.index(0, 0)), 0);  // a flat table: no children
    }
}

TEST_F(SplitVariablesTableModelTest, DataHeadersAndFlags) {
    // B is added first, yet row 0 shows A: rows follow the sorted names, not the order of adding.
    // Cell (1, 2) is thus B in split 2, which holds "2".
    FillTable(table, {{"B", {"1", "2"}}, {"A", {"3", "4"}}});
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "A");
    EXPECT_EQ(model.data(model.index(1, 2), Qt::EditRole).toString(), "2");
    EXPECT_FALSE(model.data(model.index(1, 2), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());

    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Variable");
    // Column 0 holds the names, so the column number is also the split number. With two splits,
    // section 3 lies outside and has no header.
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Split2");
    EXPECT_FALSE(model.headerData(3, Qt::Horizontal).isValid());
    // Row headers count from 1 and have to be integers, not text.
    const QVariant first = model.headerData(0, Qt::Vertical);
    EXPECT_EQ(first.type(), QVariant::Int);
    EXPECT_EQ(first.toInt(), 1);
    EXPECT_FALSE(model.headerData(2, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::EditRole).isValid());
    EXPECT_FALSE(model.setHeaderData(0, Qt::Horizontal, "x"));

    // Names cannot be edited in place, while the split cells can.
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsSelectable));
    EXPECT_TRUE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
}

TEST_F(SplitVariablesTableModelTest, EditChangesOneCellWithoutReset) {
    FillTable(table, {{"A", {"1", "2", "3"}}, {"B", {"", "", ""}}, {"C", {"", "", ""}}});
    // A table changed from elsewhere resets the model. An edit made through the model must not,
    // and shows up as a single dataChanged instead.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Row 2 is C and column 3 is split 3.
    ASSERT_TRUE(model.setData(model.index(2, 3), "v"));
    EXPECT_EQ(table.Get("C", 3), "v");
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.index(2, 3));
    EXPECT_EQ(changed.at(0).at(1).toModelIndex(), model.index(2, 3));

    // Only the edit role writes; another role is refused and leaves the value alone.
    EXPECT_FALSE(model.setData(model.index(2, 3), "w", Qt::DisplayRole));
    EXPECT_EQ(table.Get("C", 3), "v");
}

TEST_F(SplitVariablesTableModelTest, RefusedEditOfANameIsNotAnnounced) {
    FillTable(table, {{"A", {"1"}}});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Column 0 is passed to the table as split 0, which it refuses with a log line. The model then
    // returns false and sends no dataChanged.
    EXPECT_FALSE(model.setData(model.index(0, 0), "renamed"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(NamesOf(table), QStringList{"A"});
    EXPECT_EQ(log, QStringList{"ERROR: SplitVariablesTable::Set parameter split=0 exceeds max "
                               "number of splits in the table=1\n"});
}

TEST_F(SplitVariablesTableModelTest, ColumnRangesOutsideTheTableAreRefused) {
    FillTable(table, {{"A", {"1", "2"}}});
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The table has columns 0 to 2. Column 0 holds the names and cannot be removed, and position 3
    // is refused for inserting as well as for removing.
    EXPECT_FALSE(model.removeColumns(0, 1));
    EXPECT_FALSE(model.insertColumns(3, 1));
    EXPECT_FALSE(model.insertColumns(-1, 1));
    EXPECT_FALSE(model.removeColumns(3, 1));
    // There is only row 0, so a removal starting at row 1 has nothing to take.
    EXPECT_FALSE(model.removeRows(1, 1));
    EXPECT_EQ(table.SplitCount(), 2);
    EXPECT_EQ(ValuesOf(table, "A"), (QStringList{"1", "2"}));
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(SplitVariablesTableModelTest, RemoveMiddleColumnsKeepsOuterSplits) {
    FillTable(table, {{"A", {"1", "2", "3", "4"}}});
    QSignalSpy removed(&model, &QAbstractItemModel::columnsRemoved);
    ASSERT_TRUE(model.removeColumns(2, 2));
    EXPECT_EQ(Range(removed), std::make_pair(2, 3));
    // Splits 2 and 3 are gone and the former split 4 moves up to be split 2, with its value
    // intact.
    EXPECT_EQ(ValuesOf(table, "A"), (QStringList{"1", "4"}));
    EXPECT_EQ(model.columnCount(), 3);
}

TEST_F(SplitVariablesTableModelTest, InsertColumnsAlwaysAppendsSplits) {
    FillTable(table, {{"A", {"1", "2"}}});
    QSignalSpy inserted(&model, &QAbstractItemModel::columnsInserted);
    // The caller asks for position 1, but the table can only append splits. The signal has to name
    // columns 3 and 4, where the new ones really appear, and their cells start empty.
    ASSERT_TRUE(model.insertColumns(1, 2));
    EXPECT_EQ(Range(inserted), std::make_pair(3, 4));
    EXPECT_EQ(ValuesOf(table, "A"), (QStringList{"1", "2", "", ""}));
}

TEST_F(SplitVariablesTableModelTest, AnnouncesOnlyWhatTheTableAccepted) {
    FillTable(table, {{"A", {"1", "2", "3"}}, {"B", {"", "", ""}}, {"C", {"", "", ""}}});
    QSignalSpy columnsRemoved(&model, &QAbstractItemModel::columnsRemoved);
    // The count is cut down to what exists before anything is announced, so views hear of columns
    // 2 to 3 and not 2 to 6.
    ASSERT_TRUE(model.removeColumns(2, 5));  // only splits 2 and 3 exist
    EXPECT_EQ(Range(columnsRemoved), std::make_pair(2, 3));
    EXPECT_EQ(table.SplitCount(), 1);
    EXPECT_EQ(model.columnCount(), 2);

    QSignalSpy rowsRemoved(&model, &QAbstractItemModel::rowsRemoved);
    ASSERT_TRUE(model.removeRows(1, 10));  // only B and C exist past row 0
    EXPECT_EQ(Range(rowsRemoved), std::make_pair(1, 2));
    EXPECT_EQ(NamesOf(table), QStringList{"A"});
    // The surplus was cut off beforehand and not tried on the table, which would have logged
    // refusals.
    EXPECT_TRUE(log.isEmpty()) << log.join("|").toStdString();
}

TEST_F(SplitVariablesTableModelTest, InsertingSplitsWithoutVariablesAnnouncesNothing) {
    // The spy watches the signal sent before an insertion, so even an insertion that was begun and
    // then came to nothing would be noticed.
    QSignalSpy inserted(&model, &QAbstractItemModel::columnsAboutToBeInserted);
    EXPECT_FALSE(model.insertColumns(0, 2));
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model.columnCount(), 1);
    const QString refusal = "ERROR: SplitVariablesTable::AddVarSplit empty variable list.\n";
    // One line for each of the two requested splits, as the table refuses a split while it has no
    // variables.
    EXPECT_EQ(log, (QStringList{refusal, refusal}));
}

TEST_F(SplitVariablesTableModelTest, RemoveRowsRemovesVariablesByNameAndKeepsSplits) {
    FillTable(table, {{"A", {"1", "2"}}, {"B", {"3", "4"}}, {"C", {"5", "6"}}});
    // Removing A moves B up to row 0, so deleting by a running row number would hit C. The names
    // have to be settled first.
    ASSERT_TRUE(model.removeRows(0, 2));
    EXPECT_EQ(NamesOf(table), QStringList{"C"});
    EXPECT_EQ(table.SplitCount(), 2);
    EXPECT_EQ(ValuesOf(table, "C"), (QStringList{"5", "6"}));
}

TEST_F(SplitVariablesTableModelTest, RemovingEveryRowResetsBecauseTheColumnsGoToo) {
    FillTable(table, {{"A", {"1", "2"}}});
    // Without variables the column count drops from 3 to 1 along with the rows. A row signal
    // cannot express that, so a reset is expected.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(model.removeRows(0, 1));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 1);
    // The table keeps its two splits although the model no longer shows them.
    EXPECT_EQ(table.SplitCount(), 2);
}

TEST_F(SplitVariablesTableModelTest, TableChangesFromElsewhereResetTheModel) {
    FillTable(table, {{"B", {"1"}}});
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // This goes past the model, which learns of it only through the table's change signal. A sorts
    // before B and becomes row 0, so the rows shift as well.
    table.AddVariable("A");
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "A");

    // Reconnecting twice must not double the resets.
    model.ConnectToSplitVariablesTableChanged();
    // With doubled connections, the single Set below would raise the count from 1 to 3 instead of
    // 2.
    model.ConnectToSplitVariablesTableChanged();
    table.Set("x", "A", 1);
    EXPECT_EQ(reset.count(), 2);
}

TEST_F(SplitVariablesTableModelTest, SetLoggerReachesTheTable) {
    QStringList other;
    auto otherLogger = std::make_shared<StringListPrefixLogger>(5, &other);
    model.setLogger(otherLogger);
    EXPECT_EQ(table.logger(), model.logger());
    // The table is empty and refuses the split, and that one refusal must land in the new list.
    table.AddVarSplit();
    EXPECT_EQ(other.size(), 1);
}

TEST_F(SplitVariablesTableModelTest, ModelTesterFindsNothingOverAnEditingSession) {
    // Declared before the tester so that it catches messages from the tester's construction, and
    // is destroyed after it.
    ModelTesterMessages messages;
    // In warning mode the tester writes its findings as log messages, which the collector above
    // picks up.
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    FillTable(table, {{"A", {"1", "2"}}, {"B", {"3", "4"}}, {"C", {"5", "6"}}});
    // Brings the splits from 2 to 5, so column 4 in the next line is split 4 of B.
    EXPECT_TRUE(model.insertColumns(0, 3));
    EXPECT_TRUE(model.setData(model.index(1, 4), "edited"));
    EXPECT_FALSE(model.setData(model.index(1, 0), "name"));
    // Takes away splits 2 and 3 and leaves three, which the next call then removes as well, its
    // count of 99 being cut down.
    EXPECT_TRUE(model.removeColumns(2, 2));
    EXPECT_TRUE(model.removeColumns(1, 99));  // every split: one column left
    EXPECT_EQ(model.columnCount(), 1);
    table.AddVariable("D");  // reset from the table
    EXPECT_TRUE(model.insertColumns(0, 2));
    // The rows are A, B, C and D here, so B and C go, and the next call removes A and D.
    EXPECT_TRUE(model.removeRows(1, 2));
    EXPECT_TRUE(model.removeRows(0, 5));  // every variable: a reset
    // No variables are left, so no split can be added, although the table still remembers its
    // split count.
    EXPECT_FALSE(model.insertColumns(0, 1));
    table.AddVariableWithValue("v", "E");
    // Cell (0, 1) is split 1 of E, which is why the final list starts with w.
    EXPECT_TRUE(model.setData(model.index(0, 1), "w"));

    EXPECT_EQ(NamesOf(table), QStringList{"E"});
    EXPECT_EQ(ValuesOf(table, "E"), (QStringList{"w", "v", "v", "v"}));  // N was 3, so 4
    EXPECT_TRUE(messages.collected().isEmpty()) << messages.collected().join("\n").toStdString();
}

}  // namespace
}  // namespace harlo
