/*
 * Drives the sampling tab of the receiver dialog through the project: a test puts a scheme code
 * into parameter 141, opens the dialog and looks at the radios, ratio combos and range edits that
 * result. Changes then go the other way, through combos and clicks, and parameter 141 is read
 * back. The code must be stored before Open(), because building the dialog already reads it. A
 * reload after opening can also rewrite the stored code in its normal form.
 */
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/RxSamplingTab.h"
#include "property_dialogs/tests/ReceiverDialogFixture.h"

#include <QComboBox>
#include <QPushButton>

namespace harlo {
namespace {

using testing_support::ReceiverDialogTest;

class RxSamplingTabTest : public ReceiverDialogTest {
protected:
    // The caller owns the dialog, while tab_ merely points into it. After dialog.reset() tab_ must
    // not be used until the next Open() sets it again.
    std::unique_ptr<RXPropertyDlg> Open() {
        auto dialog = std::make_unique<RXPropertyDlg>(log_, "RX", false);
        tab_ = dialog->cdrTab();
        return dialog;
    }
    CDRTab* tab_ = nullptr;
};

TEST_F(RxSamplingTabTest, EngineCodesSelectTheirScheme) {
    struct Case {
        QString stored;
        // A pointer to the getter instead of a radio, since the table is built before any dialog
        // exists; it is applied to the tab of the dialog opened for that row.
        RadioButton* (CDRTab::*radio)() const;
        QString value;    // the checked radio's Value
        QString project;  // parameter 141 after the load
    };
    // The last rows show how a range is read. Two numbers are minimum and maximum, so "[-0.2
    // 0.2]*UI" gains a step of 0 between them. One number only gains the unit. Four numbers are no
    // valid range, so "[1:2:3:4]" gives way to "[-0.4:0.05:0.4]*UI".
    const Case cases[] = {
        {"EQ_MM", &CDRTab::zeroPrecursorRadio, "EQ_MM", "EQ_MM"},
        {"zeroFirstPrecursor", &CDRTab::zeroPrecursorRadio, "zeroFirstPrecursor",
         "zeroFirstPrecursor"},
        {"UNEQ_MM_4", &CDRTab::unequalizedRadio, "UNEQ_MM_4", "UNEQ_MM_4"},
        // The reload writes the checked Bang-Bang scheme back under its current name.
        {"BB_SampPhase", &CDRTab::alexanderRadio, "Alexander_BB", "Alexander_BB"},
        {"PSA_3", &CDRTab::psaRadio, "PSA_3", "PSA_3"},
        {"Custom = /x/MMB.m", &CDRTab::mmbRadio, "MMB", "MMB"},
        {"MMB", &CDRTab::mmbRadio, "MMB", "MMB"},
        {"prpeak", &CDRTab::peakRadio, "prpeak", "prpeak"},
        {"[-0.3:0.1:0.3]*UI", &CDRTab::eyeCentreRadio, "[-0.3:0.1:0.3]*UI", "[-0.3:0.1:0.3]*UI"},
        {"[-0.2 0.2]*UI", &CDRTab::eyeCentreRadio, "[-0.2:0:0.2]*UI", "[-0.2:0:0.2]*UI"},
        {"[0]", &CDRTab::eyeCentreRadio, "[0]*UI", "[0]*UI"},
        {"[1:2:3:4]", &CDRTab::eyeCentreRadio, "[-0.4:0.05:0.4]*UI", "[-0.4:0.05:0.4]*UI"},
    };
    for (const Case& c : cases) {
        Set(141, c.stored);
        // The dialog lives for one pass of the loop, so each row starts from a fresh one and
        // nothing carries over from the row before.
        const auto dialog = Open();
        // The main window reloads a dialog each time it shows it; the range is written then.
        dialog->loadXmlValuesToWidgets();
        // The outer parentheses are needed: a call binds tighter than ->*.
        RadioButton* radio = (tab_->*c.radio)();
        EXPECT_TRUE(radio->isChecked()) << c.stored.toStdString();
        EXPECT_EQ(radio->property("Value").toString(), c.value) << c.stored.toStdString();
        EXPECT_EQ(Get(141), c.project) << c.stored.toStdString();
    }
}

// The number that ends the code selects the ratio, "4" from "UNEQ_MM_4" and "3" from "PSA_3", and
// the combo of the other scheme stays closed.
TEST_F(RxSamplingTabTest, RatiosFollowTheStoredCode) {
    Set(141, "UNEQ_MM_4");
    auto dialog = Open();
    EXPECT_EQ(tab_->unequalizedRatioCombo()->currentText(), "4");
    EXPECT_TRUE(tab_->unequalizedRatioCombo()->isEnabled());
    EXPECT_FALSE(tab_->psaRatioCombo()->isEnabled());
    // Without this reset the old dialog would still be alive while Open() builds the next, because
    // the assignment destroys it only afterwards.
    dialog.reset();
    Set(141, "PSA_3");
    dialog = Open();
    EXPECT_EQ(tab_->psaRatioCombo()->currentText(), "3");
    EXPECT_FALSE(tab_->unequalizedRatioCombo()->isEnabled());
}

TEST_F(RxSamplingTabTest, SearchRangeFillsTheEdits) {
    Set(141, "[0]");
    auto dialog = Open();
    dialog->loadXmlValuesToWidgets();
    EXPECT_EQ(tab_->minEdit()->text(), "0*UI");
    // A single number fills the minimum alone; step and maximum stay empty instead of showing 0.
    EXPECT_EQ(tab_->stepEdit()->text(), "");
    EXPECT_EQ(tab_->maxEdit()->text(), "");
    EXPECT_TRUE(dialog->isModified());  // "[0]" was rewritten as "[0]*UI"
    dialog.reset();
    Set(141, "[-0.3:0.1:0.3]*UI");
    dialog = Open();
    dialog->loadXmlValuesToWidgets();
    EXPECT_FALSE(dialog->isModified());  // the same range written back changes nothing
    dialog.reset();
    Set(141, "[-0.2 0.2]*UI");
    dialog = Open();
    // There is no reload here, so building the dialog is enough to fill the edits. The missing
    // step shows as a plain 0, without the unit.
    EXPECT_EQ(tab_->stepEdit()->text(), "0");
    EXPECT_EQ(tab_->maxEdit()->text(), "0.2*UI");
}

TEST_F(RxSamplingTabTest, UnequalizedRatioIsStoredOnlyWhileItsRadioIsChecked) {
    Set(141, "UNEQ_MM_2");
    auto dialog = Open();
    tab_->unequalizedRatioCombo()->setCurrentText("4");
    EXPECT_EQ(Get(141), "UNEQ_MM_4");
    dialog.reset();

    Set(141, "EQ_MM");
    dialog = Open();
    tab_->unequalizedRatioCombo()->setCurrentText("4");
    // The combo now says 4 but its radio is not checked, so the project keeps "EQ_MM". The click
    // below then picks up the waiting 4.
    EXPECT_EQ(Get(141), "EQ_MM");
    tab_->unequalizedRadio()->click();
    EXPECT_EQ(Get(141), "UNEQ_MM_4");
    EXPECT_TRUE(tab_->unequalizedRatioCombo()->isEnabled());
    EXPECT_FALSE(tab_->psaRatioCombo()->isEnabled());
}

TEST_F(RxSamplingTabTest, EmpiricalMethodStoresEmpiricalBangBang) {
    Set(141, "Alexander_BB");
    const auto dialog = Open();
    tab_->methodCombo()->setCurrentText("empirical");
    EXPECT_EQ(Get(140), "empirical");
    // Parameter 140 holds the method and 141 the scheme. Changing the method swaps the Bang-Bang
    // code for its empirical counterpart, and changing back restores it.
    EXPECT_EQ(Get(141), "BB_EmpSampPhase");
    // The dialog is never shown, so isVisible() would be false for every radio. isVisibleTo()
    // tells whether the radio would appear if the tab did.
    EXPECT_TRUE(tab_->psaRadio()->isVisibleTo(tab_));
    EXPECT_FALSE(tab_->eyeCentreRadio()->isVisibleTo(tab_));
    tab_->methodCombo()->setCurrentText("analytical");
    EXPECT_EQ(Get(141), "Alexander_BB");
}

TEST_F(RxSamplingTabTest, AdvancedButtonShowsTheAdvancedSchemes) {
    const auto dialog = Open();
    EXPECT_FALSE(tab_->peakRadio()->isVisibleTo(tab_));
    tab_->advancedButton()->click();
    EXPECT_EQ(tab_->advancedButton()->text(), "Hide adv. options");
    EXPECT_TRUE(tab_->peakRadio()->isVisibleTo(tab_));
    EXPECT_TRUE(tab_->mmbRadio()->isVisibleTo(tab_));
    EXPECT_TRUE(tab_->minEdit()->isVisibleTo(tab_));
}

}  // namespace
}  // namespace harlo
