/*
 * Works the jitter page of a TX dialog through its edits and buttons, then compares the message,
 * the plot and the values stored in the project. Component texts go through plotJitter(), which
 * stores them and then either draws a curve or explains what is wrong with them. Other tests
 * follow the choice between inherent and user-defined values and the life of a PDF file name: kept
 * on reload, dropped for components, written on focus loss. Where a test needs different project
 * content, it changes it before the first call of Page() or Dialog().
 */
#include "property_dialogs/JitterPropertyTab.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/Plot.h"
#include "property_dialogs/tests/TxDialogFixture.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QtCharts/QChart>

namespace harlo {
namespace testing_support {
namespace {

// Two attributes share the name "inherent": the one on the param records the choice, the one on
// the column holds a value.
const char kRandomParam[] =
    R"(<param name="Tx random jitter" gui_index="42" inherent="false"><column no="1" value="1e-12" custom="1e-12" inherent="0.5e-12"/></param>)";

class JitterTab : public TxDialogTest {
protected:
    // The page on screen, user-defined values in use, as a user sees it.
    TxJitterPropertyTab* Page() {
        // isVisible() is true for a widget only if its parents are shown as well, so the dialog
        // has to be on screen with this tab in front.
        TXPropertyDlg* dialog = Dialog();
        dialog->show();
        dialog->tabWidget()->setCurrentWidget(dialog->jitterTab());
        return dialog->jitterTab();
    }
    // Sets the four user-defined texts and replots.
    void Set(TxJitterPropertyTab* page, const QString& random, const QString& uniform,
             const QString& bimodal, const QString& dcd) {
        page->randomEdit()->setText(random);
        page->uniformEdit()->setText(uniform);
        page->bimodalEdit()->setText(bimodal);
        page->dcdEdit()->setText(dcd);
        // Setting a text in code is no edit by a user, so the replot is asked for explicitly.
        page->plotJitter();
    }
    static bool Plotted(TxJitterPropertyTab* page) {
        return !page->plot()->chart()->series().isEmpty();
    }
};

TEST_F(JitterTab, ComponentsAgainstHalfAUnitInterval) {
    TxJitterPropertyTab* page = Page();
    // The rows given in UI rest on this: with 100 ps, 0.4*UI is 40, and 0.5*UI is exactly the
    // limit of 50.
    ASSERT_EQ(page->unitIntervalPs(), 100);
    ASSERT_TRUE(page->userDefinedRadio()->isChecked());
    struct Case {
        const char *random, *uniform, *bimodal, *dcd;
        const char* names;  // empty: accepted and plotted
    };
    const Case cases[] = {
        {"1e-12", "0", "0", "60e-12", "DCD"},
        {"1e-12", "0", "0", "0.4*UI", ""},
        {"1e-12", "0", "0", "0.5*UI", "DCD"},  // half a unit interval is already too much
        {"60e-12", "50e-12", "0", "0.6*UI", "DCD,Gaussian Sigma,Uniform"},
        {"1e-12", "0", "0.7*UI", "0", "Bi-modal"},
    };
    // The rows share one page, so each also shows that the message or curve left by the row before
    // is replaced.
    for (const Case& c : cases) {
        Set(page, c.random, c.uniform, c.bimodal, c.dcd);
        const QString message = page->messageLabel()->text();
        if (QString(c.names).isEmpty()) {
            EXPECT_TRUE(message.isEmpty()) << c.dcd << ": " << message.toStdString();
            EXPECT_TRUE(Plotted(page)) << c.dcd;
        } else {
            EXPECT_EQ(message, QString("<b><font color='red'>Jitter component values for \"%1\" "
                                       "should be less than 0.5*UI</font></b>")
                                   .arg(c.names));
            EXPECT_FALSE(Plotted(page)) << c.names;
        }
    }
    // Every replot writes the edits into the project.
    EXPECT_EQ(Value(40, "TX"), "0.7*UI");
}

TEST_F(JitterTab, RandomPartMustNotBeZeroNextToOthers) {
    TxJitterPropertyTab* page = Page();
    Set(page, "0", "5e-12", "0", "0");
    EXPECT_EQ(page->messageLabel()->text(),
              "<b><font color='red'>Jitter component value 'Gaussian Sigma' shouldn't be equal "
              "to 0</font></b>");
    EXPECT_FALSE(Plotted(page));

    // An empty random edit counts as 1 ps, so the same uniform part is accepted.
    Set(page, "", "5e-12", "0", "0");
    // Shows why the empty edit passed: its sigma is 1 ps and not 0.
    EXPECT_EQ(page->componentValuePs(""), 1.0);
    EXPECT_TRUE(page->messageLabel()->text().isEmpty());
    EXPECT_TRUE(Plotted(page));

    // All zero: nothing to say and nothing to draw.
    Set(page, "0", "0", "0", "0");
    EXPECT_TRUE(page->messageLabel()->text().isEmpty());
    EXPECT_FALSE(Plotted(page));
}

// The page applies its own unit interval of 100 ps here, so 0.4*UI comes out as 40.
TEST_F(JitterTab, ComponentTextsInPicoseconds) {
    TxJitterPropertyTab* page = Page();
    EXPECT_DOUBLE_EQ(page->componentValuePs("60e-12"), 60.0);
    EXPECT_DOUBLE_EQ(page->componentValuePs("0.4*UI"), 40.0);
    EXPECT_DOUBLE_EQ(page->componentValuePs("abc"), 0.0);
}

TEST_F(JitterTab, InherentValuesShownWhenTheChoiceWasNeverRecorded) {
    QString withoutFlag = kRandomParam;
    // Takes away the recorded choice alone. The column's inherent="0.5e-12" does not match the
    // pattern and stays.
    withoutFlag.replace(R"( inherent="false")", "");
    LoadWith(kRandomParam, withoutFlag);
    TxJitterPropertyTab* page = Page();
    EXPECT_TRUE(page->inherentRadio()->isChecked());
    EXPECT_TRUE(page->inherentRandomEdit()->isVisible());
    EXPECT_FALSE(page->randomEdit()->isVisible());
    EXPECT_EQ(page->inherentUniformEdit()->text(), "2e-12");
    // The inherent values are the ones checked and drawn.
    EXPECT_TRUE(page->messageLabel()->text().isEmpty());
    EXPECT_TRUE(Plotted(page));

    page->userDefinedRadio()->click();
    EXPECT_TRUE(page->randomEdit()->isVisible());
    EXPECT_FALSE(page->inherentRandomEdit()->isVisible());
    // The click records the choice: the attribute that was absent from the loaded project now
    // reads "false".
    EXPECT_EQ(Attribute(42, "inherent"), "false");
}

TEST_F(JitterTab, ReloadKeepsAStoredPdfFile) {
    config_->SetParamValue("jitter.zvd", 44, "TX");
    TXPropertyDlg* dialog = Dialog();
    EXPECT_EQ(dialog->jitterTab()->pdfFileEdit()->text(), "jitter.zvd");
    EXPECT_TRUE(dialog->jitterTab()->pdfRadio()->isChecked());
    // Loading sets the widgets a second time. That must not pass for a user choosing the
    // components, which would empty parameter 44 as the click further down does.
    dialog->loadXmlValues();
    EXPECT_EQ(dialog->jitterTab()->pdfFileEdit()->text(), "jitter.zvd");
    EXPECT_EQ(Value(44, "TX"), "jitter.zvd");

    // Choosing the components afterwards drops the file.
    JitterPropertyTab* page = dialog->jitterTab();
    page->setJitterMode(true);
    page->componentsRadio()->click();
    EXPECT_EQ(Value(44, "TX"), "");
}

TEST_F(JitterTab, ChosenPdfFileIsWrittenWhenTheEditLosesTheFocus) {
    auto chooser = std::make_shared<testing::ScriptedFileChooser>();
    // Answers in place of a real file dialog, which would wait for a user. The chooser is set for
    // FileDialog as a whole, so the test takes it out again at its end.
    FileDialog::SetChooser(chooser);
    TxJitterPropertyTab* page = Page();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Dialog()));
    Dialog()->activateWindow();
    page->setJitterMode(true);
    page->pdfRadio()->click();
    EXPECT_TRUE(page->pdfFileEdit()->isEnabled());
    EXPECT_TRUE(page->browseButton()->isEnabled());

    // Has to be set before the click, because the edit is expected to hold the chosen name as soon
    // as click() returns.
    chooser->answer = dir_.filePath("jitter.zvd");
    page->browseButton()->click();
    EXPECT_EQ(chooser->CaptionsWithFilters(":").value(0),
              "Jitter PDF file:Zorvic files (*.zvd);;All files (*.*)");
    EXPECT_EQ(page->pdfFileEdit()->text(), chooser->answer);
    // The edit has the focus after browsing, so the write comes when the user moves on; focusing
    // the button below stands for that.
    EXPECT_TRUE(page->pdfFileEdit()->hasFocus());
    page->browseButton()->setFocus();
    EXPECT_EQ(Value(44, "TX"), chooser->answer);
    FileDialog::SetChooser(nullptr);
}

TEST_F(JitterTab, LabelsMoveTheFocusToTheirEdits) {
    TxJitterPropertyTab* page = Page();
    QApplication::setActiveWindow(Dialog());
    for (const auto& [label, edit] :
         {std::pair<const char*, QLineEdit*>{"&DCD (mean-to-peak in seconds): ", page->dcdEdit()},
          {"&Random (sigma in seconds): ", page->randomEdit()}}) {
        QLabel* found = nullptr;
        // The buddy is compared along with the text, so a label with the right words that leads to
        // another edit does not count. The ampersand marks the shortcut letter that moves the
        // focus to the buddy.
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->text() == label && l->buddy() == edit) found = l;
        EXPECT_NE(found, nullptr) << label;
    }
}

}  // namespace
}  // namespace testing_support
}  // namespace harlo
