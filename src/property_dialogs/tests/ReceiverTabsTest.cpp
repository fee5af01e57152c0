/*
 * Checks single pages of the receiver dialog in both directions: how stored parameters set the
 * widgets, and what a change to a widget writes back. A test sets parameters, opens the dialog so
 * that its tabs load them, and then reads either the widgets or the project. Toggling a box or
 * clicking a radio button writes immediately. Edits to text fields need a further step, because
 * `setText` does not send the signals that typing would; those tests emit the signal or call
 * `saveWidgetValue` themselves.
 */
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/Plot.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/ReceiverTabs.h"
#include "property_dialogs/tests/ReceiverDialogFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QtCharts/QChart>
#include <QtCharts/QXYSeries>

namespace harlo {
namespace {

using testing_support::ReceiverDialogTest;

class ReceiverTabsTest : public ReceiverDialogTest {
protected:
    std::unique_ptr<RXPropertyDlg> Open() {
        return std::make_unique<RXPropertyDlg>(log_, "RX", false);
    }
};

TEST_F(ReceiverTabsTest, TerminationChoiceFollowsChannelType) {
    struct Case {
        QString type;
        bool channelFile;
    };
    // Only the exact text "Channel file" selects the channel's own termination. Other types, the
    // empty one included, count as ideal.
    const Case cases[] = {{"Channel file", true}, {"S-parameter synthesis", false}, {"", false}};
    for (const Case& c : cases) {
        Set(10, c.type, "DATA_CHANNEL");
        const auto dialog = Open();
        TerminationTab* tab = dialog->terminationTab();
        EXPECT_EQ(tab->channelFileRadio()->isChecked(), c.channelFile) << c.type.toStdString();
        EXPECT_EQ(tab->idealRadio()->isChecked(), !c.channelFile);
        EXPECT_EQ(tab->rEdit()->isEnabled(), !c.channelFile);
        // The resistance stays in the field even when the field is disabled, so it is there again
        // when the choice goes back to ideal.
        EXPECT_EQ(tab->rEdit()->text(), "50");
    }
}

TEST_F(ReceiverTabsTest, ChoosingChannelFileWritesTheSharedChannelType) {
    const auto dialog = Open();
    dialog->terminationTab()->channelFileRadio()->click();
    // The choice is stored in the data channel and not in the receiver, so other users of that
    // channel see it too.
    EXPECT_EQ(Get(10, "DATA_CHANNEL"), "Channel file");
    EXPECT_FALSE(dialog->terminationTab()->rEdit()->isEnabled());
}

// A channel behind a repeater comes later in the document; the receiver's termination still
// follows, and writes, the main data channel.
TEST_F(ReceiverTabsTest, TerminationUsesTheMainDataChannel) {
    LoadProject(QString::fromUtf8(testing_support::kLinkProject));
    Set(10, "Channel file", "DATA_CHANNEL2");
    const auto dialog = Open();
    EXPECT_TRUE(dialog->terminationTab()->idealRadio()->isChecked());
    dialog->terminationTab()->channelFileRadio()->click();
    EXPECT_EQ(Value(10, "DATA_CHANNEL"), "Channel file");
    EXPECT_EQ(Get(10, "DATA_CHANNEL2"), "Channel file");
    // The second channel is given the opposite of what is clicked next, as it was before the first
    // click. A tab that wrote to the wrong channel would therefore leave the main one unchanged
    // and fail.
    Set(10, "S-parameter synthesis", "DATA_CHANNEL2");
    dialog->terminationTab()->idealRadio()->click();
    EXPECT_EQ(Value(10, "DATA_CHANNEL"), "S-parameter synthesis");
}

TEST_F(ReceiverTabsTest, AgcRangeParses) {
    struct Case {
        QString stored;
        QString lower, upper;
    };
    // The text between the brackets is split at blanks: two parts are the lower and upper bound, a
    // single part serves as both, and other counts leave the fields empty. "[ 0.5 2]" splits into
    // "", "0.5" and "2".
    const Case cases[] = {{"[0.5 2]", "0.5", "2"},
                          {"[1.5]", "1.5", "1.5"},
                          {"[ 0.5 2]", "", ""},  // a leading blank makes three parts
                          {"", "", ""}};
    for (const Case& c : cases) {
        Set(91, c.stored);
        const auto dialog = Open();
        EXPECT_EQ(dialog->agcTab()->lowerEdit()->text(), c.lower) << c.stored.toStdString();
        EXPECT_EQ(dialog->agcTab()->upperEdit()->text(), c.upper);
        // Loading does not tidy up the stored text: "[1.5]" is not rewritten as "[1.5 1.5]".
        EXPECT_EQ(Get(91), c.stored);
    }
}

TEST_F(ReceiverTabsTest, AgcRangeEditWritesBothBounds) {
    const auto dialog = Open();
    LineEdit* upper = dialog->agcTab()->upperEdit();
    upper->setText("3");
    // Only the upper field is saved, yet both bounds share one parameter, so the lower 0.5 has to
    // be taken from its neighbour.
    PropertyDialog::saveWidgetValue(dialog.get(), upper);
    EXPECT_EQ(Get(91), "[0.5 3]");
}

TEST_F(ReceiverTabsTest, AgcEnableWritesEnableOrDisable) {
    const auto dialog = Open();
    dialog->agcTab()->enabledBox()->setChecked(false);
    EXPECT_EQ(Get(90), "disable");
    EXPECT_FALSE(dialog->agcTab()->lowerEdit()->isEnabled());
    dialog->agcTab()->enabledBox()->setChecked(true);
    EXPECT_EQ(Get(90), "enable");
}

TEST_F(ReceiverTabsTest, TypeListsDropChoicesByClockingAndControlLoops) {
    // No enabled control loops here: "Palvo" always goes.
    auto dialog = Open();
    QStringList items;
    for (int i = 0; i < dialog->agcTab()->typeCombo()->count(); ++i)
        items << dialog->agcTab()->typeCombo()->itemText(i);
    // Sorted because only the set of choices matters here, not their order in the list.
    items.sort();
    EXPECT_EQ(items.join(","), "analytical,none,other");
    // The dialog must be gone before `LoadProject` deletes the components and replaces the
    // configuration it works on.
    dialog.reset();

    LoadProject(QString::fromUtf8(testing_support::kReceiverProject).arg("empirical"));
    dialog = Open();
    QComboBox* agcType = dialog->agcTab()->typeCombo();
    ASSERT_EQ(agcType->count(), 1);
    EXPECT_EQ(agcType->currentText(), "analytical");
    EXPECT_FALSE(agcType->isEnabled());
    // Switching the AGC off and on again enables its widgets, but a type list with one remaining
    // choice must stay locked.
    dialog->agcTab()->enabledBox()->setChecked(false);
    dialog->agcTab()->enabledBox()->setChecked(true);
    EXPECT_FALSE(agcType->isEnabled());
    EXPECT_EQ(dialog->dfeTab()->typeCombo()->count(), 1);
}

TEST_F(ReceiverTabsTest, UnknownDfeTypeFallsBackToAnalytical) {
    const auto dialog = Open();
    // Changed after opening and loaded through the tab alone, so the fallback seen below is the
    // tab's own. It is also written back, which keeps the project in step with the display.
    Set(106, "mystery");
    dialog->dfeTab()->loadFromProject();
    EXPECT_EQ(dialog->dfeTab()->typeCombo()->currentText(), "analytical");
    EXPECT_EQ(Get(106), "analytical");
}

TEST_F(ReceiverTabsTest, TapNumberZeroDisablesAdaptation) {
    const auto dialog = Open();
    DFETab* tab = dialog->dfeTab();
    ASSERT_TRUE(tab->adaptationBox()->isChecked());
    tab->tapNumberEdit()->setText("0");
    emit tab->tapNumberEdit()->editingFinished();
    EXPECT_FALSE(tab->adaptationBox()->isChecked());
    EXPECT_EQ(Get(102), "disable");
    tab->tapNumberEdit()->setText("2");
    emit tab->tapNumberEdit()->editingFinished();
    EXPECT_TRUE(tab->adaptationBox()->isChecked());
    // A tap number above zero turns adaptation on again with a definite method: 0 gives "disable",
    // and 2 then gives "coefficient magnitude".
    EXPECT_EQ(Get(102), "coefficient magnitude");
}

TEST_F(ReceiverTabsTest, IntegratorWritesEnableOrDisable) {
    const auto dialog = Open();
    dialog->dfeTab()->integratorBox()->setChecked(true);
    EXPECT_EQ(Get(108), "enable");
    dialog->dfeTab()->integratorBox()->setChecked(false);
    EXPECT_EQ(Get(108), "disable");
}

TEST_F(ReceiverTabsTest, NoisePlotTakesEmptyEditsAsOneMillivolt) {
    Set(130, "");
    Set(131, "");
    const auto dialog = Open();
    QtCharts::QChart* chart = dialog->noiseTab()->plot()->chart();
    ASSERT_FALSE(chart->series().isEmpty());
    const auto* line = qobject_cast<QtCharts::QXYSeries*>(chart->series().first());
    ASSERT_NE(line, nullptr);
    ASSERT_GT(line->count(), 0);
    // sigma, U and B of 1 mV each span 6 sigma + U + B = 8 mV either side.
    EXPECT_NEAR(line->points().first().x(), -8.0, 1e-9);
    EXPECT_NEAR(line->points().last().x(), 8.0, 1e-9);

    // Typing volts replots in millivolts at once.
    dialog->noiseTab()->gaussianEdit()->setText("0.002");
    // Sent by hand, because `setText` emits only `textChanged` and the plot would not be redrawn.
    emit dialog->noiseTab()->gaussianEdit()->textEdited("0.002");
    // The series is looked up again, since redrawing may have replaced the one `line` pointed to.
    line =
        qobject_cast<QtCharts::QXYSeries*>(dialog->noiseTab()->plot()->chart()->series().first());
    ASSERT_NE(line, nullptr);
    // 0.002 V is a sigma of 2 mV, so the curve now ends at 6 * 2 + 1 + 1 = 14 mV.
    EXPECT_NEAR(line->points().last().x(), 6 * 2.0 + 1 + 1, 1e-9);
}

}  // namespace
}  // namespace harlo
