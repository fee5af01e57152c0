/*
 * Checks that the equaliser tab keeps its tap edits, the tap placement and the project in step.
 * Taps arrive as dB values, as typed coefficients or from the project, and the tests compare the
 * resulting texts with parameters 34 and 402 for coefficients, 31 for placement and 30 for
 * adaptation. Dialog() builds the dialog on its first call and then returns the same one, so a
 * test that needs another project changes it first or goes through LoadWith(), which discards the
 * dialog.
 */
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/Plot.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/TxEqTab.h"
#include "property_dialogs/tests/TxDialogFixture.h"

#include <QRadioButton>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

namespace harlo {
namespace testing_support {
namespace {

using EqTab = TxDialogTest;

// Types into an edit as a user does, so textEdited fires.
void Type(QLineEdit* edit, const QString& text) {
    // clear() does not fire textEdited; the key presses do, once per character, so "-6" passes
    // through the tab as "-" and then as "-6". With an empty text no key is sent, and only the
    // Return in Enter() reports the change.
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Types and leaves the edit, so it commits and reports editingFinished.
void Enter(QLineEdit* edit, const QString& text) {
    Type(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// For 6 dB the post tap is -(1 - 10^(-6/20))/2 = -(1 - 0.501187)/2 = -0.249406. The sign is
// ignored in the calculation, yet the attribute keeps the text as typed.
TEST_F(EqTab, DeEmphasisGivesThePostTapWhateverItsSign) {
    EQTab* eq = Dialog()->eqTab();
    eq->deEmphasisButton()->click();
    for (const QString& dB : {QStringLiteral("6"), QStringLiteral("-6")}) {
        Type(eq->deEmphasisEdit(), dB);
        EXPECT_EQ(eq->postEdit()->text(), "-0.249406") << dB.toStdString();
        EXPECT_EQ(eq->preEdit()->text(), "0");
        EXPECT_EQ(Attribute(34, "de-emphasis"), "true");
        EXPECT_EQ(Attribute(34, "de-emphasis_value"), dB);
        EXPECT_EQ(Attribute(34, "pre-shoot"), "false");
    }
    EXPECT_FALSE(eq->preEdit()->isEnabled());
    EXPECT_FALSE(eq->preShootEdit()->isEnabled());
    // The taps and their placement reach the project.
    EXPECT_EQ(Value(402, "TX"), "[0 -0.249406]");
    // The pre tap of 0 keeps its position, so the two coefficients still match the two positions:
    // 0 at -1 and -0.249406 at 1.
    EXPECT_EQ(Value(31, "TX"), "[-1 1]");
}

TEST_F(EqTab, PreShootWithDeEmphasisGivesBothTapsAndStoresBothTexts) {
    struct Case {
        QString preShoot, deEmphasis, pre, post;
    };
    const Case cases[] = {{"3.5", "6", "-0.0995858", "-0.199732"}, {"0", "0", "0", "0"}};
    EQTab* eq = Dialog()->eqTab();
    eq->preShootButton()->click();
    for (const Case& c : cases) {
        Type(eq->preShootEdit(), c.preShoot);
        // The taps are compared only after both edits are typed. In between, the second row
        // briefly pairs its pre-shoot of 0 with the 6 left by the first row.
        Type(eq->andDeEmphasisEdit(), c.deEmphasis);
        EXPECT_EQ(eq->preEdit()->text(), c.pre) << c.preShoot.toStdString();
        EXPECT_EQ(eq->postEdit()->text(), c.post);
        EXPECT_EQ(Attribute(34, "pre-shoot"), "true");
        EXPECT_EQ(Attribute(34, "de-emphasis"), "false");
        // One attribute holds both texts, pre-shoot first, so the first row gives "3.5;6". The
        // de-emphasis flag stays false because it marks the mode without pre-shoot.
        EXPECT_EQ(Attribute(34, "pre-shoot_value"), c.preShoot + ";" + c.deEmphasis);
    }
    EXPECT_FALSE(eq->deEmphasisEdit()->isEnabled());
    // Choosing typed taps drops both dB modes.
    eq->firButton()->click();
    EXPECT_EQ(Attribute(34, "pre-shoot"), "false");
    EXPECT_EQ(Attribute(34, "de-emphasis"), "false");
    EXPECT_TRUE(eq->preEdit()->isEnabled());
}

// Pre taps are typed starting next to the main tap: "-0.1 -0.05" puts -0.1 at -1 and -0.05 at -2.
// The placement text and the stored coefficients both keep this order, followed by the post taps.
TEST_F(EqTab, TypedTapsSetThePlacementFromTheMainTapOutward) {
    TXPropertyDlg* dialog = Dialog();
    dialog->show();
    dialog->tabWidget()->setCurrentWidget(dialog->eqTab());
    EQTab* eq = dialog->eqTab();
    eq->firButton()->click();
    Enter(eq->postEdit(), "-0.2");
    Enter(eq->preEdit(), "-0.1 -0.05");
    EXPECT_EQ(eq->placementEdit()->text(), "[-1 -2 1]");
    EXPECT_EQ(Value(31, "TX"), "[-1 -2 1]");
    // The map sorts by position, so -2 comes first here although the placement text begins with
    // -1.
    const std::map<int, QString> expected{{-2, "-0.05"}, {-1, "-0.1"}, {1, "-0.2"}};
    EXPECT_EQ(eq->tapPositions(), expected);
    EXPECT_EQ(Value(402, "TX"), "[-0.1 -0.05 -0.2]");

    // Empty taps: no placement, and the plot keeps the baseline and the main tap at level 1.
    Enter(eq->preEdit(), "");
    Enter(eq->postEdit(), "");
    EXPECT_EQ(eq->placementEdit()->text(), "[]");
    const QList<QtCharts::QAbstractSeries*> series = eq->plot()->chart()->series();
    // This has to be an ASSERT, because series[0] is taken next and would be out of range in an
    // empty list.
    ASSERT_EQ(series.size(), 2);
    const auto* main = static_cast<QtCharts::QLineSeries*>(series[0]);
    bool mainTapAtOne = false;
    // Exact comparison works here since 1.0 and -0.5 have exact binary forms. One matching point
    // is enough.
    for (const QPointF& p : main->points()) mainTapAtOne |= (p.y() == 1.0 && p.x() == -0.5);
    EXPECT_TRUE(mainTapAtOne);
}

// The stored order is [-2 -1 1] with [-0.05 -0.1 -0.2], so coefficients are paired with positions
// by index first and only then sorted outward for display.
TEST_F(EqTab, LoadShowsPreTapsFromTheMainTapOutwardWhateverThePlacementOrder) {
    LoadWith(R"(value="[-1 1]")", R"(value="[-2 -1 1]")");
    // These values are written straight into the project document, which has to happen before
    // Dialog() reads it. Parameter 402 is emptied as well, so that the taps come from 34.
    Param(34, "TX").firstChildElement("column").setAttribute("value", "[-0.05 -0.1 -0.2]");
    Param(402, "TX").firstChildElement("column").setAttribute("value", "");
    EQTab* eq = Dialog()->eqTab();
    EXPECT_EQ(eq->preEdit()->text(), "-0.1 -0.05");
    EXPECT_EQ(eq->postEdit()->text(), "-0.2");
    const std::map<int, QString> expected{{-2, "-0.05"}, {-1, "-0.1"}, {1, "-0.2"}};
    EXPECT_EQ(eq->tapPositions(), expected);
    // Re-reading the texts gives the same taps back.
    eq->updateTapCoefficient();
    EXPECT_EQ(eq->tapPositions(), expected);
}

// One dialog serves all rows and is reloaded for each. The placement decides the split: with [-1 1
// 2] the first coefficient goes to the pre edit and the other two to the post edit.
TEST_F(EqTab, CoefficientTextForms) {
    struct Case {
        const char* coefficients;
        const char* placement;
        const char* pre;
        const char* post;
    };
    const Case cases[] = {
        {"[0.1,0.2] [0.3,0.4]", "[-1 1]", "0.1", "0.2"},    // first bracket group only
        {"{[0.1 0.2 0.3]}", "[-1 1 2]", "0.1", "0.2 0.3"},  // braces and blanks
        {"0.1,0.2,0.3", "-1,1,2", "0.1", "0.2 0.3"},        // commas everywhere
    };
    TXPropertyDlg* dialog = Dialog();
    for (const Case& c : cases) {
        config_->SetParamValue(c.coefficients, 34, "TX");
        config_->SetParamValue(c.placement, 31, "TX");
        config_->SetParamValue("", 402, "TX");
        dialog->loadXmlValues();
        EXPECT_EQ(dialog->eqTab()->preEdit()->text(), c.pre) << c.coefficients;
        EXPECT_EQ(dialog->eqTab()->postEdit()->text(), c.post) << c.coefficients;
    }
}

TEST_F(EqTab, PlacementEditKeepsKnownTapsAndLeavesReferencesAlone) {
    TXPropertyDlg* dialog = Dialog();
    dialog->show();
    dialog->tabWidget()->setCurrentWidget(dialog->eqTab());
    EQTab* eq = dialog->eqTab();
    // The results further down build on these two starting taps, so the test stops here if the
    // project holds others.
    ASSERT_EQ(eq->preEdit()->text(), "-0.1");
    ASSERT_EQ(eq->postEdit()->text(), "-0.2");
    eq->adaptiveButton()->click();  // the placement is a setting of adaptation
    ASSERT_TRUE(eq->placementEdit()->isEnabled());
    Enter(eq->placementEdit(), "[-2 -1 1 2]");
    EXPECT_EQ(eq->placementEdit()->text(), "[-2 -1 1 2]");
    // The known taps stay at -1 and 1, and the new positions -2 and 2 start at 0. The pre edit
    // reads outward, so the 0 of -2 comes second.
    EXPECT_EQ(eq->preEdit()->text(), "-0.1 0");
    EXPECT_EQ(eq->postEdit()->text(), "-0.2 0");
    EXPECT_EQ(Value(31, "TX"), "[-2 -1 1 2]");

    // An unresolved reference would read as position 0; the text stays as typed.
    Enter(eq->placementEdit(), "[%TAPS%]");
    EXPECT_EQ(eq->placementEdit()->text(), "[%TAPS%]");
    // The four taps of the placement before survive the reference.
    EXPECT_EQ(eq->tapPositions().size(), 4u);
}

TEST_F(EqTab, AdvancedTreeCoefficientsRealignThePlacement) {
    TXPropertyDlg* dialog = Dialog();
    config_->SetParamValue("[0.1 0.2 0.3]", 34, "TX");
    // The signal is sent by hand in place of an edit in the tree. Three coefficients no longer fit
    // the two positions [-1 1], so a further post position is added; an empty list empties the
    // placement too.
    emit dialog->tapCoeffChanged();
    EXPECT_EQ(dialog->eqTab()->placementEdit()->text(), "[-1 1 2]");
    EXPECT_EQ(Value(31, "TX"), "[-1 1 2]");
    config_->SetParamValue("[]", 34, "TX");
    emit dialog->tapCoeffChanged();
    EXPECT_EQ(Value(31, "TX"), "[]");
}

TEST_F(EqTab, AdaptiveRefusals) {
    // The value-list engine needs adaptation: unchecking is refused.
    LoadWith("Coordinate Descent", "Tx LE Value List Optimization");
    EQTab* eq = Dialog()->eqTab();
    EXPECT_TRUE(eq->adaptiveButton()->isChecked()) << "load switches adaptation on";
    EXPECT_EQ(Value(30, "TX"), "enable");
    EXPECT_TRUE(eq->sweepValuesEdit()->isEnabled());
    EXPECT_FALSE(eq->startingCoefficientsEdit()->isEnabled());
    // The click asks for the fixed settings, but the tab puts the check back and logs the reason,
    // so button and parameter 30 still agree.
    eq->eqSettingsButton()->click();
    EXPECT_TRUE(eq->adaptiveButton()->isChecked());
    EXPECT_EQ(Value(30, "TX"), "enable");
    EXPECT_TRUE(lines_.join("\n").contains("Disable Adaptive::Can't disable 'adaptive'"));
}

// The mirror case: with a disabled engine it is switching adaptation on that is refused.
TEST_F(EqTab, AdaptiveRefusedWhileTheEngineIsDisabled) {
    LoadWith("Coordinate Descent", "Disable");
    EQTab* eq = Dialog()->eqTab();
    eq->adaptiveButton()->click();
    EXPECT_TRUE(eq->eqSettingsButton()->isChecked());
    EXPECT_FALSE(eq->adaptiveButton()->isChecked());
    EXPECT_EQ(Value(30, "TX"), "disable");
    EXPECT_TRUE(lines_.join("\n").contains("Enable Adaptive::Can't enable 'adaptive'"));
    // Which of these edits is open depends on the chosen way of giving taps, so the test asks for
    // at least one.
    EXPECT_TRUE(eq->preEdit()->isEnabled() || eq->deEmphasisEdit()->isEnabled() ||
                eq->preShootEdit()->isEnabled());
    EXPECT_FALSE(eq->placementEdit()->isEnabled());
}

TEST_F(EqTab, EngineDecidesWhichAdaptiveEditsAreOpen) {
    struct Case {
        const char* engine;
        bool sweep, start;
    };
    const Case cases[] = {{"Coordinate Descent", false, true},
                          {"Sign-Sign LMS", false, true},
                          {"Exhaustive Search", false, false},
                          {"Tx LE presets", true, false}};
    QString engine = "Coordinate Descent";
    for (const Case& c : cases) {
        // LoadWith() edits the text left by the previous call, so it must be given the engine name
        // that stands there now. After the second row that is "Sign-Sign LMS", and searching for
        // "Coordinate Descent" again would fail. The first row needs no reload.
        if (engine != c.engine) LoadWith(engine, c.engine);
        engine = c.engine;
        EQTab* eq = Dialog()->eqTab();
        eq->adaptiveButton()->click();
        EXPECT_EQ(eq->sweepValuesEdit()->isEnabled(), c.sweep) << c.engine;
        EXPECT_EQ(eq->startingCoefficientsEdit()->isEnabled(), c.start) << c.engine;
        EXPECT_EQ(Value(30, "TX"), "enable");
    }
}

}  // namespace
}  // namespace testing_support
}  // namespace harlo
