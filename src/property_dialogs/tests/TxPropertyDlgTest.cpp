/*
 * Runs the transmitter dialog as a whole: which tabs it shows, how a reload or an edit elsewhere
 * reaches the pages, what Apply writes and asks, and how the circuit page opens and locks its
 * panels. Each test starts from the project the fixture loads and may swap pieces of its text with
 * LoadWith() before Dialog() is called. Because LoadWith() destroys the dialog, page pointers
 * taken earlier must be fetched again afterwards. Questions are answered by txPrompts_, which also
 * records them.
 */
#include "property_dialogs/AmiTab.h"
#include "property_dialogs/JitterPropertyTab.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/TxCircuitTab.h"
#include "property_dialogs/TxEqTab.h"
#include "property_dialogs/tests/TxDialogFixture.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace harlo {
namespace testing_support {
namespace {

using TxDialog = TxDialogTest;

// Goes through the real button, so the dialog's own Apply handling runs. The dialog must contain a
// button box with an Apply button, since neither lookup is checked.
void ClickApply(QDialog* dialog) {
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
}

// LoadWith() searches for this as plain text, so it has to match the project character for
// character. Both strings leave the param element open, and whatever follows in the project stays
// in place.
const char kModelChoice[] =
    R"(<param name="Tx model" gui_index="150"><column no="1" value="analytical"/>)";
const char kAmiChosen[] =
    R"(<param name="Tx model" gui_index="150"><column no="1" value="other"/>)";

TEST_F(TxDialog, FourTabsWithoutAnAmiModel) {
    EXPECT_EQ(TabTitles(), QStringList({"Circuit", "Bit Stream", "EQ", "Jitter"}));
    EXPECT_TRUE(Dialog()->eqTab()->amiButton()->isEnabled());
    // The page does not exist until an AMI model is chosen, so callers have to expect null.
    EXPECT_EQ(Dialog()->eqTab()->amiPage(), nullptr);
    EXPECT_EQ(Value(150, "TX"), "analytical");
}

TEST_F(TxDialog, AmiModelAddsTheAmiTabLast) {
    LoadWith(kModelChoice, kAmiChosen);
    EXPECT_EQ(TabTitles(), QStringList({"Circuit", "Bit Stream", "EQ", "Jitter", "AMI"}));
    AMITab* page = Dialog()->eqTab()->amiPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Dialog()->tabWidget()->widget(4), page);
    // Loaded from the AMI model value (151): library, .ami file and the file's sections.
    EXPECT_EQ(page->amiComponentName(), "TXLE");
    EXPECT_EQ(page->libraryField()->text(), "tx.so");
    EXPECT_EQ(page->amiField()->text(), "tx.ami");
    QStringList sections;
    for (int i = 0; i < page->tree()->topLevelItemCount(); ++i)
        sections << page->tree()->topLevelItem(i)->text(0);
    EXPECT_EQ(sections, QStringList({"AMI Model Specific Parameters", "AMI Reserved Parameters",
                                     "Veldra section"}));
    // The value has three parts separated by commas: the library, the .ami file and a text that
    // carries the component name TXLE.
    EXPECT_EQ(Value(151, "TX"), "tx.so,tx.ami,Empirical TXLE AMI col 1");
    EXPECT_TRUE(prompts_.criticals.isEmpty()) << prompts_.criticals.join("\n").toStdString();

    // A reload re-applies the page's model from the project.
    page->libraryField()->clear();
    Dialog()->loadXmlValuesToWidgets();
    // Clearing the edit did not touch parameter 151, so the reload finds the library name there
    // and restores it.
    EXPECT_EQ(page->libraryField()->text(), "tx.so");
    EXPECT_EQ(Value(150, "TX"), "other");
    EXPECT_EQ(Value(30, "TX"), "disable");

    // Leaving the AMI model takes the page out of the tab bar; choosing it again puts it back.
    Dialog()->eqTab()->eqSettingsButton()->click();
    EXPECT_EQ(TabTitles().size(), 4);
    EXPECT_EQ(Value(150, "TX"), "analytical");
    Dialog()->eqTab()->amiButton()->click();
    EXPECT_EQ(TabTitles().last(), "AMI");
    // Taking the page out of the tab bar does not delete it, which is why the pointer from the
    // start of the test is still good here.
    EXPECT_EQ(Dialog()->eqTab()->amiPage(), page) << "the page is made once";
}

// The two replacements add up, because LoadWith() keeps the changed text: the project has the AMI
// model chosen and empirical clocking as well. The clocking method wins, so the tab is left out
// and the choice is closed.
TEST_F(TxDialog, OtherClockingMethodsShowNoAmiChoice) {
    LoadWith(kModelChoice, kAmiChosen);
    LoadWith(R"(<param name="Clocking simulation method"><column no="1" value="analytical"/>)",
             R"(<param name="Clocking simulation method"><column no="1" value="empirical"/>)");
    ASSERT_EQ(config_->clockingMethod(), "empirical");
    EXPECT_EQ(TabTitles().size(), 4);
    EXPECT_FALSE(Dialog()->eqTab()->amiButton()->isEnabled());
}

TEST_F(TxDialog, ReloadKeepsTheCurrentTab) {
    TXPropertyDlg* dialog = Dialog();
    // Index 3 is the Jitter tab, the last of four. A reload that fell back to the first tab would
    // be noticed.
    dialog->tabWidget()->setCurrentIndex(3);
    config_->SetParamValue("7", 32, "TX");
    dialog->loadXmlValuesToWidgets();
    EXPECT_EQ(dialog->tabWidget()->currentIndex(), 3);
    EXPECT_EQ(dialog->eqTab()->precisionEdit()->text(), "7");
}

TEST_F(TxDialog, AdvancedTreeEditReloadsThePages) {
    TXPropertyDlg* dialog = Dialog();
    config_->SetParamValue("[0.3 0.4]", 402, "TX");
    emit dialog->advOptionEdited();
    EXPECT_EQ(dialog->eqTab()->preEdit()->text(), "0.3");
    EXPECT_EQ(dialog->eqTab()->postEdit()->text(), "0.4");
    // The reload must not add the pages a second time.
    EXPECT_EQ(TabTitles().size(), 4);
}

// Three Apply clicks share one prompt recorder, so the single question at the end also proves that
// the first two asked nothing.
TEST_F(TxDialog, SaveAsksOnlyWithAnAmiModelAndBuiltInSettings) {
    // No AMI model: no question whatever the edits hold.
    ClickApply(Dialog());
    EXPECT_TRUE(txPrompts_.asked.isEmpty());

    LoadWith(kModelChoice, kAmiChosen);
    TXPropertyDlg* dialog = Dialog();
    // setText() does not fire textEdited, so the edits hold this text without it being handled as
    // typing.
    for (QLineEdit* edit : dialog->builtInEqEdits()) edit->setText("[ + ]");
    ClickApply(dialog);
    EXPECT_TRUE(txPrompts_.asked.isEmpty()) << "brackets, plus signs and blanks hold nothing";

    for (QLineEdit* edit : dialog->builtInEqEdits()) edit->clear();
    // Two filled edits lead to one question, not one for each.
    dialog->eqTab()->placementEdit()->setText("[-1 1]");
    dialog->eqTab()->preEdit()->setText("-0.1");
    txPrompts_.answer = false;
    ClickApply(dialog);
    ASSERT_EQ(txPrompts_.asked.size(), 1);
    EXPECT_EQ(txPrompts_.asked[0],
              "Tx Property Params::Built-in VELDRA TXLE is enabled. Do you intend to disable it "
              "with AMI (yes) or superimpose its behavior (no)?");
    EXPECT_EQ(dialog->eqTab()->placementEdit()->text(), "[-1 1]") << "No changes nothing";
    EXPECT_EQ(dialog->eqTab()->preEdit()->text(), "-0.1");
}

// Starts from a de-emphasis of 6 dB, so that both the edits and the attribute of parameter 34 have
// something to clear. Lists are reset to "[]", while the tap and dB edits become empty.
TEST_F(TxDialog, YesClearsTheBuiltInEqualiser) {
    LoadWith(kModelChoice, kAmiChosen);
    TXPropertyDlg* dialog = Dialog();
    EQTab* eq = dialog->eqTab();
    eq->deEmphasisButton()->click();
    QTest::keyClicks(eq->deEmphasisEdit(), "6");
    ASSERT_EQ(Attribute(34, "de-emphasis"), "true");
    ASSERT_EQ(eq->placementEdit()->text(), "[-1 1]");
    ASSERT_EQ(eq->tapBoundEdit()->text(), "");
    txPrompts_.answer = true;
    ClickApply(dialog);
    ASSERT_EQ(txPrompts_.asked.size(), 1);
    EXPECT_EQ(eq->placementEdit()->text(), "[]");
    EXPECT_EQ(eq->startingCoefficientsEdit()->text(), "[]");
    EXPECT_EQ(eq->preEdit()->text(), "");
    EXPECT_EQ(eq->postEdit()->text(), "");
    EXPECT_EQ(eq->deEmphasisEdit()->text(), "");
    // The project follows, so the placement is not rebuilt from stale coefficients.
    EXPECT_EQ(Value(31, "TX"), "[]");
    EXPECT_EQ(Value(34, "TX"), "[]");
    EXPECT_EQ(Attribute(34, "de-emphasis"), "false");
    EXPECT_TRUE(eq->tapPositions().empty());
}

TEST_F(TxDialog, ApplyWritesTheJitterEdits) {
    TXPropertyDlg* dialog = Dialog();
    // Set by code, not typed, so it is Apply that has to carry the value to the project.
    dialog->jitterTab()->dcdEdit()->setText("0.1*UI");
    ClickApply(dialog);
    EXPECT_EQ(Value(43, "TX"), "0.1*UI");
    EXPECT_EQ(Attribute(43, "inherent"), "false");
}

TEST_F(TxDialog, CircuitPanelsShowTheStoredValues) {
    CircuitTab* circuit = Dialog()->circuitTab();
    EXPECT_TRUE(circuit->voltageSourceButton()->isChecked());
    EXPECT_EQ(circuit->voltageEdits()[1]->text(), "50");
    // Only the panel of the stored mode is filled at load. The current panel gets its values when
    // its source is chosen.
    EXPECT_EQ(circuit->currentEdits()[1]->text(), "");
    circuit->currentSourceButton()->click();
    EXPECT_EQ(circuit->currentEdits()[1]->text(), "50");
    EXPECT_EQ(circuit->currentEdits()[0]->text(), "0.8");
    EXPECT_EQ(Value(11, "TX"), "current mode");
    EXPECT_TRUE(circuit->currentEdits()[1]->isEnabled());
    EXPECT_FALSE(circuit->voltageEdits()[1]->isEnabled());
}

// The current source is chosen before locking, so that the test can tell after unlocking that this
// choice was kept.
TEST_F(TxDialog, CircuitFromTheTransientResponseLocksTheSources) {
    CircuitTab* circuit = Dialog()->circuitTab();
    EXPECT_TRUE(circuit->idealCircuitButton()->isChecked());
    circuit->currentSourceButton()->click();
    circuit->transientResponseButton()->click();
    EXPECT_EQ(Value(10, ""), "Channel file");
    EXPECT_FALSE(circuit->currentSourceButton()->isEnabled());
    EXPECT_FALSE(circuit->voltageSourceButton()->isEnabled());
    EXPECT_FALSE(circuit->currentPanel()->isEnabled());
    EXPECT_FALSE(circuit->voltagePanel()->isEnabled());
    circuit->idealCircuitButton()->click();
    EXPECT_TRUE(circuit->currentPanel()->isEnabled());
    // Locking works on the panels and the source mode on the edits inside them. Going back to the
    // ideal circuit therefore opens both panels, but only the edits of the current source.
    EXPECT_TRUE(circuit->voltagePanel()->isEnabled());
    EXPECT_TRUE(circuit->currentEdits()[0]->isEnabled());
    EXPECT_FALSE(circuit->voltageEdits()[0]->isEnabled()) << "the inactive panel stays closed";
}

// Covers a project with no circuit origin and a mode the page does not know. No button is checked
// in either pair, and the sources stay open so that one can still be chosen.
TEST_F(TxDialog, CircuitWithoutOriginOrKnownMode) {
    LoadWith(R"(value="S-parameter synthesis")", R"(value="")");
    LoadWith(R"(value="voltage mode")", R"(value="pulse mode")");
    CircuitTab* circuit = Dialog()->circuitTab();
    EXPECT_FALSE(circuit->transientResponseButton()->isChecked());
    EXPECT_FALSE(circuit->idealCircuitButton()->isChecked());
    EXPECT_TRUE(circuit->sourceGroup()->isEnabled());
    EXPECT_FALSE(circuit->currentSourceButton()->isChecked());
    EXPECT_FALSE(circuit->voltageSourceButton()->isChecked());
    // With the known mode this edit shows 50; without one the panel is not filled.
    EXPECT_EQ(circuit->voltageEdits()[1]->text(), "");
}

TEST_F(TxDialog, RendersEveryPage) {
    // The AMI model is loaded so that the fifth page is drawn too.
    LoadWith(kModelChoice, kAmiChosen);
    TXPropertyDlg* dialog = Dialog();
    dialog->resize(800, 760);
    dialog->show();
    for (int i = 0; i < dialog->tabWidget()->count(); ++i) {
        dialog->tabWidget()->setCurrentIndex(i);
        const QImage image = dialog->grab().toImage();
        ASSERT_FALSE(image.isNull());
        // More than one colour: the page drew something.
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        // Looks at every seventh pixel in both directions and stops at the first that differs from
        // the corner. For an image of 800 by 760 that is at most 115 times 109, or 12535 points,
        // instead of 608000.
        for (int y = 0; y < image.height() && !varied; y += 7)
            for (int x = 0; x < image.width() && !varied; x += 7)
                varied = image.pixel(x, y) != first;
        EXPECT_TRUE(varied) << dialog->tabWidget()->tabText(i).toStdString();
    }
}

}  // namespace
}  // namespace testing_support
}  // namespace harlo
