/*
 * Opens the receiver and repeater dialogs on a test project and checks what opening, reloading,
 * editing, applying and closing them do to it. Most tests set parameters by number first, because
 * a dialog reads them, and may correct them, while it is constructed. Apply is played by emitting
 * `saveParamChanges`, whose handlers finish before the next line, so the results can be read at
 * once. Questions raised on the way take their answers from `answers_` in order. Where a dialog
 * must leave the project alone, the whole document is compared as text.
 */
#include "property_dialogs/AmiTab.h"
#include "property_dialogs/CtleTab.h"
#include "property_dialogs/JitterPropertyTab.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/ReceiverTabs.h"
#include "property_dialogs/RepeaterPropertyDlg.h"
#include "property_dialogs/tests/ReceiverDialogFixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace harlo {
namespace {

using testing_support::ReceiverDialogTest;

QStringList TabTitles(const PropertyDialog& dialog) {
    QStringList titles;
    for (int i = 0; i < dialog.tabWidget()->count(); ++i) titles << dialog.tabWidget()->tabText(i);
    return titles;
}

class ReceiverDialogBehaviour : public ReceiverDialogTest {
protected:
    std::unique_ptr<RXPropertyDlg> Open() {
        return std::make_unique<RXPropertyDlg>(log_, "RX", false);
    }
    // Serialises the complete document, so a comparison also catches changes to parameters that a
    // test does not name.
    QString Document() { return config_->document()->toString(); }
};

TEST_F(ReceiverDialogBehaviour, TabsInDisplayOrderWithoutUserLevelTabs) {
    const auto dialog = Open();
    EXPECT_EQ(TabTitles(*dialog).join(","), "Termination,CTLE,DFE,Jitter,Noise,Sampling,AMI");
    // The hidden AGC/VGA tab is still built and loaded.
    EXPECT_EQ(dialog->agcTab()->lowerEdit()->text(), "0.5");
    // `isVisibleTo` asks whether the box would show if its tab were shown. The dialog is never
    // shown here, so `isVisible` would be false for every widget and prove nothing.
    EXPECT_FALSE(dialog->dfeTab()->integratorBox()->isVisibleTo(dialog->dfeTab()));
}

TEST_F(ReceiverDialogBehaviour, OpeningAndReloadingLeaveTheProjectAlone) {
    const QString before = Document();
    auto dialog = Open();
    EXPECT_EQ(Document(), before);
    EXPECT_FALSE(dialog->isModified());
    dialog->loadXmlValuesToWidgets();
    // Raised by hand: what the dialog does in response must not write to the project either.
    emit dialog->advOptionEdited();
    EXPECT_EQ(Document(), before);
    EXPECT_FALSE(dialog->isModified());
    dialog->reject();
    // The document is compared after destruction too, so a write from the destructor would be
    // noticed.
    dialog.reset();
    EXPECT_EQ(Document(), before);
}

TEST_F(ReceiverDialogBehaviour, OpeningFixesOnlyWhatNeedsFixing) {
    // "none" belongs to a CTLE or DFE that has handed its work to the AMI AGC model. That model is
    // off here, so opening has to correct both values.
    Set(87, "none");
    Set(106, "none");
    const auto dialog = Open();
    // The AMI AGC model is off, so the built-in CTLE and DFE are analytical again.
    EXPECT_EQ(Get(87), "analytical");
    EXPECT_EQ(Get(106), "analytical");
    // A correction counts as a change, unlike a plain opening, which leaves the dialog unmodified.
    EXPECT_TRUE(dialog->isModified());
}

TEST_F(ReceiverDialogBehaviour, AmiSelectionFollowsTheTypes) {
    struct Case {
        QString fullEqType, agcType;
        QString checked, amiName, library, amiFile;
    };
    // The RHO model has precedence: in the first case both types are "other" and RHO is still the
    // one chosen. The AGC model is taken only when 162 does not ask for RHO, and with neither the
    // page is disabled.
    const Case cases[] = {{"other", "other", "RX RHO", "FullEQ", "rho.so", "rho.ami"},
                          {"", "other", "RX AMI", "AGC", "rx.so", "rx.ami"},
                          {"", "analytical", "Disable AMI", "", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checked.toStdString());
        Set(162, c.fullEqType);
        Set(92, c.agcType);
        // The choice is made while loading, so each case needs a new dialog, opened after its two
        // types are set.
        const auto dialog = Open();
        AMITab* ami = dialog->amiTab();
        QAbstractButton* checked = ami->rxAmiButton()->group()->checkedButton();
        ASSERT_NE(checked, nullptr);
        EXPECT_EQ(checked->text(), c.checked);
        EXPECT_EQ(ami->amiComponentName(), c.amiName);
        EXPECT_EQ(ami->libraryField()->text(), c.library);
        EXPECT_EQ(ami->amiField()->text(), c.amiFile);
        // A chosen model shows its file's sections above the Veldra section; none, no tree.
        EXPECT_EQ(ami->tree()->topLevelItemCount(), c.amiName.isEmpty() ? 0 : 3);
        // The AMI page has to stay last for each of the selections, including the disabled one.
        EXPECT_EQ(dialog->tabWidget()->indexOf(ami), dialog->tabWidget()->count() - 1);
    }
    EXPECT_TRUE(prompts_.criticals.isEmpty()) << prompts_.criticals.join("\n").toStdString();
}

// The counterpart of the correction to "analytical": here the AMI AGC model is on, and opening
// alone moves both types to "none".
TEST_F(ReceiverDialogBehaviour, AmiAgcModelTurnsBuiltInBlocksToNone) {
    Set(92, "other");
    const auto dialog = Open();
    EXPECT_EQ(Get(87), "none");
    EXPECT_EQ(Get(106), "none");
}

TEST_F(ReceiverDialogBehaviour, AnalyticalClockingWithOtherCtleKindUnchecksTheBuiltInCtle) {
    Set(87, "other");
    Set(92, "other");  // keeps 87 from being rewritten before the CTLE tab reads it
    auto dialog = Open();
    // Written again so that the reload below reads "other", whatever opening the dialog has left
    // in 87.
    Set(87, "other");
    dialog->ctleTab()->loadFromProject();
    EXPECT_FALSE(dialog->ctleTab()->enableBox()->isChecked());
    // Unchecking the box during a load reaches the project as well, not just the widget.
    EXPECT_EQ(Get(80), "none(disable)");
}

TEST_F(ReceiverDialogBehaviour, ApplyAsksInOrderAndClearsWhatYesGivesUp) {
    Set(92, "other");
    Set(105, "[ ]");
    const auto dialog = Open();
    ASSERT_TRUE(dialog->amiTab()->rxAmiButton()->isChecked());
    answers_ = {false, true, true};  // keep the CTLE, give the AGC and DFE to AMI
    // The first No keeps the CTLE but does not end the sequence; the questions about the AGC and
    // the DFE still follow.
    emit dialog->saveParamChanges();
    ASSERT_EQ(questions_.size(), 3);
    EXPECT_TRUE(questions_[0].startsWith("Rx Property Params::Built-in VELDRA CTLE is enabled."));
    EXPECT_TRUE(questions_[1].startsWith("Rx Property Params::Built-in VELDRA AGC"));
    EXPECT_TRUE(questions_[2].startsWith("Rx Property Params::Built-in VELDRA DFE"));
    EXPECT_EQ(Get(80), "pole/zero");
    EXPECT_EQ(Get(82), "2.5e10");
    EXPECT_EQ(Get(90), "disable");
    // From here on the checks concern the Yes for the DFE. Each value is emptied according to its
    // stored form, so a list stays a list: a plain number becomes "", a filled "[...]" becomes
    // "[]", and the "[ ]" set above is already empty and keeps its blank.
    EXPECT_EQ(Get(102), "disable");
    EXPECT_EQ(Get(100), "");    // a plain number empties
    EXPECT_EQ(Get(101), "[]");  // a bracketed list becomes "[]"
    EXPECT_EQ(Get(103), "[]");
    EXPECT_EQ(Get(105), "[ ]");  // brackets and blanks only: left alone
    EXPECT_EQ(Get(104), "8");    // precision is not the AMI model's
    EXPECT_EQ(Get(106), "none");
    EXPECT_EQ(Get(108), "disable");
}

TEST_F(ReceiverDialogBehaviour, YesToCtleClearsItsValuesAndDisablesIt) {
    Set(92, "other");
    const auto dialog = Open();
    // Yes for the CTLE only, so the AGC must still read "enable" at the end.
    answers_ = {true, false, false};
    emit dialog->saveParamChanges();
    EXPECT_EQ(Get(80), "none(disable)");
    // The field on the page is emptied together with the stored value; otherwise a later save
    // could write the old number back.
    EXPECT_EQ(dialog->ctleTab()->gbwEdit()->text(), "");
    EXPECT_EQ(Get(81), "");
    EXPECT_EQ(Get(83), "[]");
    EXPECT_EQ(Get(84), "[]");
    EXPECT_EQ(Get(90), "enable");
}

// Follows one jitter value from the page to the project and pins the order within Apply: pending
// edits are written first, then the questions are asked.
TEST_F(ReceiverDialogBehaviour, JitterTabEditsTheReceiversJitterAndSavesBeforeTheQuestions) {
    Set(92, "other");
    const auto dialog = Open();
    RxJitterPropertyTab* jitter = dialog->jitterTab();
    ASSERT_NE(jitter, nullptr);
    EXPECT_EQ(jitter->randomEdit()->text(), "0.01*UI");
    EXPECT_EQ(jitter->uniformEdit()->text(), "2e-12");
    EXPECT_EQ(jitter->unitIntervalPs(), 100);  // 100 steps of 1 ps
    // Reduced mode at user level 0, user-defined values as the project says.
    EXPECT_FALSE(jitter->pdfRadio()->isVisibleTo(jitter));
    EXPECT_TRUE(jitter->userDefinedRadio()->isChecked());

    // Typed but not yet written back: Apply saves it before the first question is asked.
    jitter->randomEdit()->setText("0.02*UI");
    QString seenByQuestion;
    // Replaces the fixture's answerer, so nothing is added to `questions_` in this test. The first
    // call keeps what the project holds at that moment, which would still be "0.01*UI" if the
    // questions came before the save. Every answer is No, so the built-in blocks are not given up.
    RXPropertyDlg::SetQuestionAnswerer([&](QWidget*, const QString&, const QString&) {
        if (seenByQuestion.isEmpty()) seenByQuestion = Get(122);
        return false;
    });
    emit dialog->saveParamChanges();
    EXPECT_EQ(seenByQuestion, "0.02*UI");
    EXPECT_EQ(Get(122), "0.02*UI");
    EXPECT_EQ(Get(42, "TX"), "");  // the transmitter's random jitter is not the receiver's
}

TEST_F(ReceiverDialogBehaviour, ReloadKeepsTheJitterPdfFile) {
    Set(124, "rx_jitter.zvd");
    const auto dialog = Open();
    EXPECT_EQ(dialog->jitterTab()->pdfFileEdit()->text(), "rx_jitter.zvd");
    // A reload fills the widgets a second time; a field cleared on the way must not write its
    // empty text over the stored name.
    dialog->loadXmlValuesToWidgets();
    EXPECT_EQ(dialog->jitterTab()->pdfFileEdit()->text(), "rx_jitter.zvd");
    EXPECT_EQ(Get(124), "rx_jitter.zvd");
}

TEST_F(ReceiverDialogBehaviour, RhoModelAsksNothing) {
    // With the AGC type at "other" alone, Apply asks three questions. Setting 162 as well makes
    // RHO the chosen model, and then none is asked.
    Set(162, "other");
    Set(92, "other");
    const auto dialog = Open();
    emit dialog->saveParamChanges();
    EXPECT_TRUE(questions_.isEmpty());
}

TEST_F(ReceiverDialogBehaviour, ChoosingTheAmiAgcModelOnThePageHandsTheBlocksToIt) {
    const auto dialog = Open();
    AMITab* ami = dialog->amiTab();
    ASSERT_TRUE(ami->disableButton()->isChecked());
    // `click()` acts like the user's click, so the page writes the new types straight away. No
    // Apply is needed before the checks below.
    ami->rxAmiButton()->click();
    EXPECT_EQ(Get(92), "other");
    EXPECT_EQ(Get(87), "none");
    EXPECT_EQ(Get(106), "none");
    EXPECT_EQ(ami->libraryField()->text(), "rx.so");
    EXPECT_TRUE(ami->isEnabled());

    // Switching the model off has to undo all three types, or the CTLE and DFE would stay at
    // "none" with no AMI model to take over their work.
    ami->disableButton()->click();
    EXPECT_EQ(Get(92), "analytical");
    EXPECT_EQ(Get(87), "analytical");
    EXPECT_EQ(Get(106), "analytical");
    EXPECT_EQ(ami->tree()->topLevelItemCount(), 0);
}

TEST_F(ReceiverDialogBehaviour, SaveWritesThePagesTreeIntoTheReceiver) {
    Set(92, "other");
    const auto dialog = Open();
    emit dialog->saveParamChanges();
    const QDomNodeList found = config_->document()->elementsByTagName("amicomp");
    // The search covers the whole document, so a second copy written under another component would
    // fail here too.
    ASSERT_EQ(found.size(), 1);
    const QDomElement amicomp = found.at(0).toElement();
    // The element sits one level below its component, hence two steps up to reach the name. A null
    // parent is harmless here: QDom returns null nodes and an empty attribute, and the comparison
    // fails.
    EXPECT_EQ(amicomp.parentNode().parentNode().toElement().attribute("name"), "RX");
    EXPECT_EQ(amicomp.attribute("name"), "Empirical AGC AMI col 1");
    EXPECT_EQ(amicomp.attribute("file"), "rx.ami");
    // `elementsByTagName` also finds nested elements, so 3 is the number of sections at any depth.
    EXPECT_EQ(amicomp.elementsByTagName("section").size(), 3);
}

TEST_F(ReceiverDialogBehaviour, AmiPageBoxesBelongToTheDialogWindow) {
    const auto dialog = Open();
    dialog->resize(700, 500);
    dialog->show();
    dialog->tabWidget()->setCurrentWidget(dialog->amiTab());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->amiTab()->logger()->fatal()->Write("Parsing AMI::bad file");
    ASSERT_EQ(prompts_.criticals, QStringList{"Parsing AMI::bad file"});
    // The box must hang on the dialog window and not on the page inside it. `value(0)` yields null
    // for an empty list, so a parent that was not recorded fails the check without a crash.
    EXPECT_EQ(prompts_.criticalParents.value(0), dialog.get());
}

// ---------------------------------------------------------------- repeater

class RepeaterDialogBehaviour : public ReceiverDialogBehaviour {};

TEST_F(RepeaterDialogBehaviour, ReadsTheFirstAmiModelAndItsOwnTermination) {
    const auto dialog = std::make_unique<RepeaterPropertyDlg>(log_, "REP2", false);
    EXPECT_EQ(TabTitles(*dialog).join(","), "AMI,Termination,Advanced");
    EXPECT_EQ(dialog->amiTab()->componentCombo()->currentText(), "Repeater RX");
    EXPECT_EQ(dialog->amiTab()->amiComponentName(), "RRR2");
    // The page keeps its tree under the component named after its kind; there is none here.
    EXPECT_EQ(dialog->amiTab()->tree()->topLevelItemCount(), 0);
    // The fields are addressed by their position in the list, so a new field order in the tab has
    // to be followed here.
    const QList<LineEdit*> edits = dialog->terminationTab()->edits();
    EXPECT_EQ(edits[0]->text(), "55");
    EXPECT_EQ(edits[3]->text(), "0.8");
    EXPECT_EQ(edits[1]->text(), "");
    EXPECT_TRUE(dialog->amiTab()->isEnabled());
}

TEST_F(RepeaterDialogBehaviour, AmiPageLoadsTheFirstModelIntoTheComponentOfItsKind) {
    // Renaming REP2 to RRR gives the project a component named after the model's kind, which is
    // where the page keeps its tree. In the test above there is none, and the tree stays empty.
    LoadProject(QString::fromUtf8(testing_support::kReceiverProject)
                    .arg("analytical")
                    .replace(R"(name="REP2")", R"(name="RRR")"));
    const auto dialog = std::make_unique<RepeaterPropertyDlg>(log_, "RRR", false);
    AMITab* ami = dialog->amiTab();
    EXPECT_EQ(ami->libraryField()->text(), "first.so");
    EXPECT_EQ(ami->amiField()->text(), "first.ami");
    ASSERT_EQ(ami->tree()->topLevelItemCount(), 3);
    // The file's own sections take positions 0 and 1, so the Veldra section is the last of the
    // three.
    EXPECT_EQ(ami->tree()->topLevelItem(2)->text(0), "Veldra section");
    EXPECT_TRUE(prompts_.criticals.isEmpty()) << prompts_.criticals.join("\n").toStdString();
}

TEST_F(RepeaterDialogBehaviour, AmiTabFollowsTheClockingMethod) {
    LoadProject(QString::fromUtf8(testing_support::kReceiverProject).arg("empirical"));
    const auto dialog = std::make_unique<RepeaterPropertyDlg>(log_, "REP1", false);
    EXPECT_FALSE(dialog->amiTab()->isEnabled());
    // Under empirical clocking the tab is greyed out but keeps its place; it is not removed.
    EXPECT_EQ(dialog->tabWidget()->indexOf(dialog->amiTab()), 0);
    QObject methods;
    methods.setProperty("clocking", "analytical");
    // Carries the clocking method from the object's property into the configuration, the opposite
    // of what the project was loaded with.
    config_->SyncSimulationMethods(&methods, false);
    ASSERT_EQ(config_->clockingMethod(), "analytical");
    // The same dialog is loaded again, which shows that the enabled state is worked out on each
    // load and not fixed at construction.
    dialog->loadXmlValuesToWidgets();
    EXPECT_TRUE(dialog->amiTab()->isEnabled());
}

TEST_F(RepeaterDialogBehaviour, OpeningLeavesTheProjectAlone) {
    const QString before = Document();
    auto dialog = std::make_unique<RepeaterPropertyDlg>(log_, "REP1", false);
    dialog->loadXmlValuesToWidgets();
    EXPECT_FALSE(dialog->isModified());
    dialog.reset();
    EXPECT_EQ(Document(), before);
}

// The shipped example: opening and closing either dialog must not touch the project.
TEST_F(ReceiverDialogBehaviour, ExampleProjectIsLeftByteIdentical) {
    // The build must define the macro as a string literal, since it is joined to the file name by
    // literal concatenation.
    QFile example(QStringLiteral(HARLO_EXAMPLE_PROJECTS "/short_link.harlo"));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    // Only the text is taken from the example. `LoadProject` saves it under the fixture's own
    // directory, so the shipped file is not written to.
    LoadProject(QString::fromUtf8(example.readAll()));
    const QString before = Document();
    {
        // Each dialog lives in a block of its own and is destroyed before the comparison, so
        // changes made by a destructor count as well.
        RXPropertyDlg rx(log_, "RX", false);
        rx.show();
        rx.loadXmlValuesToWidgets();
        EXPECT_FALSE(rx.isModified());
        rx.reject();
    }
    {
        RepeaterPropertyDlg repeater(log_, "RX", false);
        repeater.show();
        EXPECT_FALSE(repeater.isModified());
        repeater.reject();
    }
    EXPECT_EQ(Document(), before);
}

}  // namespace
}  // namespace harlo

namespace harlo {
namespace {

// Every tab of both dialogs is drawn with content; with HARLO_SHOT_DIR set the grabs are kept
// for a look.
TEST_F(ReceiverDialogBehaviour, EveryTabIsDrawn) {
    RXPropertyDlg rx(log_, "RX", false);
    RepeaterPropertyDlg repeater(log_, "REP1", false);
    // An unset variable gives an empty array, and then no picture is saved.
    const QByteArray shots = qgetenv("HARLO_SHOT_DIR");
    for (PropertyDialog* dialog : {static_cast<PropertyDialog*>(&rx),
                                   static_cast<PropertyDialog*>(&repeater)}) {
        dialog->resize(700, 760);
        dialog->show();
        for (int i = 0; i < dialog->tabWidget()->count(); ++i) {
            // Only the current page is painted, so each tab is selected before the grab.
            dialog->tabWidget()->setCurrentIndex(i);
            const QImage image = dialog->grab().toImage();
            QSet<QRgb> colours;
            // Every fifth pixel in both directions is enough: at 700 by 760 that makes 140 times
            // 152, or 21,280 samples.
            for (int y = 0; y < image.height(); y += 5)
                for (int x = 0; x < image.width(); x += 5) colours.insert(image.pixel(x, y));
            // A page painted in a plain background, or with little more than a frame, has few
            // colours; more than four are taken as a sign of real content.
            EXPECT_GT(colours.size(), 4) << dialog->tabWidget()->tabText(i).toStdString();
            // Names are built from the component and the tab index counted from 0, so the
            // receiver's second page ends in "_1.png". The result of the save is not checked, and
            // the directory has to exist already.
            if (!shots.isEmpty())
                image.save(QStringLiteral("%1/%2_%3.png")
                               .arg(QString::fromLocal8Bit(shots), dialog->componentName())
                               .arg(i));
        }
        dialog->hide();
    }
}

}  // namespace
}  // namespace harlo
