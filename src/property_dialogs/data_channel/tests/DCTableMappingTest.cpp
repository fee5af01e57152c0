// The table's cells against the data channel's parameters: what a load shows and fills in, and
// what an edited cell stores.
#include "property_dialogs/data_channel/tests/DataChannelFixture.h"

#include <QAbstractItemDelegate>

namespace dc_test {
namespace {

using namespace xtalk;

TEST_F(DataChannelTest, ShowsEveryRowFromItsParameter) {
    Open();
    struct Case {
        int row;
        QStringList texts;  // ISI, Xtalk1, Xtalk2
    };
    const Case cases[] = {
        // 32 steps of 1 ps; the empty crosstalk list takes the victim's steps.
        {kUiRow, {"32", "32", "32"}},
        {kFileRow, {"isi.csv", "x1.csv", "x2.csv"}},
        {kNodeRow, {"3", "5", "7"}},
        {kScaleRow, {"1", "1", "0.5"}},
        {kTapLocationRow, {"[-1 0 1]", "'default'", "'default'"}},
        {kTapValueRow, {"[-0.1 0.8 -0.1]", "[0 1 0]", "[1 0 0]"}},
        {kMultipleRow, {"", "1", "2"}},
        {kMethodRow, {"", "Peak CCI distribution", "Peak CCI distribution"}},
        {kPhaseRow, {"", "0", "4"}},
    };
    for (const Case& c : cases)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(Text(c.row, col), c.texts.at(col)) << "row " << c.row << " col " << col;

    // The victim's derived and TX cells, the empty victim cells and the shared method are
    // read-only.
    for (int row : {kUiRow, kTapLocationRow, kTapValueRow, kMultipleRow, kMethodRow, kPhaseRow})
        EXPECT_EQ(table_->item(row, 0)->flags(), Qt::NoItemFlags) << row;
    EXPECT_EQ(table_->item(kMethodRow, 2)->flags(), Qt::NoItemFlags);
    EXPECT_TRUE(table_->item(kMethodRow, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(table_->item(kScaleRow, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(table_->item(kMultipleRow, 0)->background().color(), QColor(Qt::black));
    EXPECT_EQ(table_->item(kUiRow, 1)->toolTip(), QString("Data CCI steps per UI"));
    EXPECT_EQ(table_->item(kPhaseRow, 2)->toolTip(), QString("Data CCI phase shift (time steps)"));

    auto* delegate = qobject_cast<ComboBoxDelegate*>(table_->itemDelegateForRow(kMethodRow));
    ASSERT_NE(delegate, nullptr);
    // The value list comes from attributes, whose order the document does not keep.
    QStringList choices = delegate->items();
    choices.sort();
    EXPECT_EQ(choices, QStringList({"Full CCI distribution", "Peak CCI distribution"}));
    // Only the first three rows until "Show Advanced".
    EXPECT_TRUE(table_->isRowHidden(kScaleRow));
    EXPECT_FALSE(table_->isRowHidden(kNodeRow));
}

TEST_F(DataChannelTest, ShortListIsPaddedWithTheDefaultAndWrittenBack) {
    Open({{kCrosstalkCount, "[3]"}});
    EXPECT_EQ(Text(kScaleRow, 1), QString("1"));
    EXPECT_EQ(Text(kScaleRow, 2), QString("0.5"));
    EXPECT_EQ(Text(kScaleRow, 3), QString("1"));
    EXPECT_EQ(Value(kCrosstalkScale), QString("[1 0.5 1]"));
    EXPECT_EQ(Value(kCrosstalkMultiple), QString("[1 2 1]"));
    EXPECT_EQ(Value(kCrosstalkPhase), QString("[0 4 0]"));
    // 'default' lists pad themselves; a missing method takes the default too.
    EXPECT_EQ(Text(kTapLocationRow, 3), QString("'default'"));
    EXPECT_TRUE(dialog_->isModified());
}

TEST_F(DataChannelTest, ScaleListFormsReadAlike) {
    for (const char* stored : {"{1,0.5}", "[1 0.5]", "1 0.5"}) {
        Open({{kCrosstalkScale, stored}});
        EXPECT_EQ(Text(kScaleRow, 1), QString("1")) << stored;
        EXPECT_EQ(Text(kScaleRow, 2), QString("0.5")) << stored;
        dialog_.reset();
    }
}

TEST_F(DataChannelTest, TapListsRoundTripUnchanged) {
    Open();
    Edit(kScaleRow, 1, "0.75");  // stores every row of the edited cell only
    tab_->saveXTalkColumn(1);
    EXPECT_EQ(Value(kCrosstalkTapCoefficients), QString("{[0 1 0],[1 0 0]}"));
    EXPECT_EQ(Value(kCrosstalkTapPlacement), QString("{'default','default'}"));
    EXPECT_EQ(Value(kCrosstalkScale), QString("[0.75 0.5]"));
}

TEST_F(DataChannelTest, OneDefaultTapPlacementIsStoredInBraces) {
    Open({{kCrosstalkCount, "[3]"}, {kCrosstalkTapPlacement, "'default'"}});
    for (int col = 1; col <= 3; ++col) EXPECT_EQ(Text(kTapLocationRow, col), QString("'default'"));
    dialog_.reset();
    Open({{kCrosstalkCount, "1"}, {kCrosstalkTapPlacement, "'default'"}});
    Edit(kTapLocationRow, 1, "'default'");
    tab_->saveXTalkColumn(1);
    EXPECT_EQ(Value(kCrosstalkTapPlacement), QString("{'default'}"));
}

TEST_F(DataChannelTest, UnitIntervalShowsPicosecondsAndStoresSteps) {
    // 8 steps of 1 ps show as 8 and store as 8.
    Open({{kCrosstalkUi, "{8,'default'}"}});
    EXPECT_EQ(Text(kUiRow, 1), QString("8"));
    EXPECT_EQ(Text(kUiRow, 2), QString("32"));  // the victim's 32 ps
    Edit(kUiRow, 2, "16");
    EXPECT_EQ(Value(kCrosstalkUi), QString("{8,16}"));
    dialog_.reset();

    // With 2 ps steps: 16 steps show as 32 ps; 10 ps typed store as 5 steps.
    Open({{kCrosstalkUi, "{16,8}"}}, QString(), "2e-12");
    EXPECT_EQ(Text(kUiRow, 0), QString("64"));
    EXPECT_EQ(Text(kUiRow, 1), QString("32"));
    EXPECT_EQ(Text(kUiRow, 2), QString("16"));
    Edit(kUiRow, 1, "10");
    EXPECT_EQ(Value(kCrosstalkUi), QString("{5,8}"));
}

TEST_F(DataChannelTest, SplitVariableUnitIntervalShowsItsSplitOneValue) {
    // %ui% is 16 steps in split 1: 16 ps; storing the row puts the number in its place.
    Open({{kCrosstalkUi, "{%ui%,8}"}});
    EXPECT_EQ(Text(kUiRow, 1), QString("16"));
    Edit(kUiRow, 2, "12");
    EXPECT_EQ(Value(kCrosstalkUi), QString("{16,12}"));
}

TEST_F(DataChannelTest, UnitIntervalThatIsNoNumberIsNeverStoredAsNan) {
    Open({{kCrosstalkUi, "{abc,8}"}});
    EXPECT_EQ(Text(kUiRow, 1), QString("abc"));
    Edit(kUiRow, 2, "12");
    EXPECT_EQ(Value(kCrosstalkUi), QString("{abc,8}"));
    Edit(kUiRow, 1, "9");
    EXPECT_EQ(Value(kCrosstalkUi), QString("{9,12}"));
    Edit(kUiRow, 1, "nine");
    EXPECT_EQ(Value(kCrosstalkUi), QString("{9,12}"));
    EXPECT_TRUE(lines_.filter("UI (ps) of a crosstalk channel is not a number").size() >= 2)
        << lines_.join('\n').toStdString();
    EXPECT_FALSE(Value(kCrosstalkUi).contains("nan", Qt::CaseInsensitive));

    // A time step that is no number shows an empty victim, not "nan".
    dialog_.reset();
    Open({}, QString(), "step");
    EXPECT_EQ(Text(kUiRow, 0), QString());
}

TEST_F(DataChannelTest, NodesStoreByKindAndLoadBack) {
    Open();
    Edit(kNodeRow, 0, "'rx'");
    EXPECT_EQ(Value(kIsiNode), QString("{'rx'}"));
    Edit(kNodeRow, 1, "'agg'");
    EXPECT_EQ(Value(kCrosstalkNodes), QString("{'agg',7}"));
    tab_->loadValuesToWidget();
    EXPECT_EQ(Text(kNodeRow, 0), QString("'rx'"));
    EXPECT_EQ(Text(kNodeRow, 1), QString("'agg'"));

    Edit(kNodeRow, 0, "3");
    EXPECT_EQ(Value(kIsiNode), QString("[3]"));
    tab_->loadValuesToWidget();
    EXPECT_EQ(Text(kNodeRow, 0), QString("3"));
}

TEST_F(DataChannelTest, PortGroupsStoreOneGroupPerAggressor) {
    Open({{kChannelType, "S-parameter synthesis"}});
    ASSERT_EQ(tab_->sourceMode(), XTalkTab::kSParameter);
    EXPECT_EQ(Text(kNodeRow, 0), QString("[1 2]>>[3 4]"));
    EXPECT_EQ(Text(kNodeRow, 2), QString("[9 10]>>[11 12]"));

    Edit(kNodeRow, 1, "[1 2]>>[5 6]");
    Edit(kNodeRow, 2, "[3 4]>>[7 8]");
    EXPECT_EQ(Value(kTxCrosstalkPorts), QString("[1 2;3 4]"));
    EXPECT_EQ(Value(kRxCrosstalkPorts), QString("[5 6;7 8]"));
    tab_->loadValuesToWidget();
    EXPECT_EQ(Text(kNodeRow, 1), QString("[1 2]>>[5 6]"));
    EXPECT_EQ(Text(kNodeRow, 2), QString("[3 4]>>[7 8]"));

    // The victim's ports; a cell without ">>" stores nothing.
    Edit(kNodeRow, 0, "[1] >> [2]");
    EXPECT_EQ(Value(kTxInsertionPorts), QString("[1]"));
    EXPECT_EQ(Value(kRxInsertionPorts), QString("[2]"));
    Edit(kNodeRow, 0, "[5 6]");
    EXPECT_EQ(Value(kTxInsertionPorts), QString("[1]"));
    // A last aggressor without ">>" is left out of both lists.
    Edit(kNodeRow, 2, "[3 4]");
    EXPECT_EQ(Value(kTxCrosstalkPorts), QString("[1 2]"));
}

TEST_F(DataChannelTest, ClearingAMiddleCellKeepsTheLaterAggressorsInTheirColumns) {
    Open({{kCrosstalkCount, "[3]"},
          {kCrosstalkScale, "[1 0.5 0.25]"},
          {kCrosstalkNodes, "[5,6,7]"},
          {kCrosstalkFiles, "{'x1.csv','x2.csv','x3.csv'}"}});
    Edit(kScaleRow, 2, "");
    EXPECT_EQ(Value(kCrosstalkScale), QString("[1 1 0.25]"));
    Edit(kNodeRow, 2, "");
    EXPECT_EQ(Value(kCrosstalkNodes), QString("{5,'default',7}"));
    Edit(kFileRow, 2, "");
    EXPECT_EQ(Value(kCrosstalkFiles), QString("{'x1.csv','isi.csv','x3.csv'}"));

    tab_->loadValuesToWidget();
    EXPECT_EQ(Text(kScaleRow, 3), QString("0.25"));
    EXPECT_EQ(Text(kNodeRow, 3), QString("7"));
    EXPECT_EQ(Text(kNodeRow, 2), QString("3"));  // the victim's node
    EXPECT_EQ(Text(kFileRow, 3), QString("x3.csv"));

    // Clearing the last one shortens the list, and the next load fills in the default.
    Edit(kScaleRow, 3, "");
    EXPECT_EQ(Value(kCrosstalkScale), QString("[1 1]"));
}

TEST_F(DataChannelTest, CrosstalkFilesAreQuotedWhenThereAreSeveral) {
    Open();
    Edit(kFileRow, 1, "a.tr0");
    Edit(kFileRow, 2, "'b.tr0'");
    EXPECT_EQ(Value(kCrosstalkFiles), QString("{'a.tr0','b.tr0'}"));
    tab_->loadValuesToWidget();
    EXPECT_EQ(Text(kFileRow, 1), QString("a.tr0"));
    EXPECT_EQ(Text(kFileRow, 2), QString("b.tr0"));
    dialog_.reset();

    Open({{kCrosstalkCount, "[1]"}});
    Edit(kFileRow, 1, "a.tr0");
    EXPECT_EQ(Value(kCrosstalkFiles), QString("a.tr0"));
}

TEST_F(DataChannelTest, OneCalculationMethodForAllAggressors) {
    Open({{kCrosstalkMethod, ""}});
    // A missing method is filled in and written back.
    EXPECT_EQ(Value(kCrosstalkMethod), QString("Peak CCI distribution"));
    Edit(kMethodRow, 1, "Full CCI distribution");
    EXPECT_EQ(Value(kCrosstalkMethod), QString("Full CCI distribution"));
    EXPECT_EQ(Text(kMethodRow, 2), QString("Full CCI distribution"));
}

TEST_F(DataChannelTest, CountThatIsNoNumberShowsTheVictimOnly) {
    Open({{kCrosstalkCount, "two"}});
    EXPECT_EQ(table_->columnCount(), 1);
    EXPECT_FALSE(tab_->removeButton()->isEnabled());
    EXPECT_EQ(Text(kScaleRow, 0), QString("1"));
}

TEST_F(DataChannelTest, SwitchingBackToStepResponsesMakesTheFileCellsEditable) {
    Open({{kChannelType, "S-parameter synthesis"}});
    EXPECT_EQ(Text(kFileRow, 0), QString("link.s4p"));
    EXPECT_EQ(table_->item(kFileRow, 1)->flags(), Qt::NoItemFlags);
    tab_->showTrInput(true);
    EXPECT_EQ(tab_->sourceMode(), XTalkTab::kStepResponse);
    EXPECT_TRUE(table_->item(kFileRow, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(Text(kFileRow, 1), QString("x1.csv"));
    EXPECT_EQ(Value(kChannelType), QString("Channel file"));
}

}  // namespace
}  // namespace dc_test
