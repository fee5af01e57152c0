// Dialogs of the workbench driven the way a user drives them: the window comes from the
// program's own start-up path with the shipped example, questions are counted at their seams.
#include "app/tests/JourneyFixture.h"
#include "channel_builder/RunTimeValues.h"
#include "channel_builder/canvas/ChannelBuilderView.h"
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"
#include "framework/SplitVariablesTable.h"
#include "property_dialogs/TxDialogPrompts.h"
#include "property_dialogs/TxPropertyDlg.h"

#include <QDialogButtonBox>
#include <QLineEdit>

#include "QStringPrinter.h"

namespace journey {
namespace {

class CountedTxPrompts : public harlo::TxDialogPrompts {
public:
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        asked << title + "::" + text;
        return yes;
    }
    QStringList asked;
    bool yes = false;
};

class TxQuestionJourney : public DialogJourney {
protected:
    void SetUp() override {
        DialogJourney::SetUp();
        harlo::SetTxDialogPrompts(&txPrompts_);
    }
    void TearDown() override {
        DialogJourney::TearDown();
        harlo::SetTxDialogPrompts(nullptr);
    }
    QAbstractButton* Button(QDialog* dialog, QDialogButtonBox::StandardButton which) {
        return dialog->findChild<QDialogButtonBox*>()->button(which);
    }
    CountedTxPrompts txPrompts_;
};

// The transmitter takes its equaliser from an IBIS-AMI model while its built-in taps are set.
QString ExampleWithTxAmi() {
    return ExampleText("short_link.harlo")
        .replace(R"(gui_index="150" user_profile="0">
     <column no="1" value="analytical"/>)",
                 R"(gui_index="150" user_profile="0">
     <column no="1" value="other"/>)");
}

TEST_F(TxQuestionJourney, TxleQuestionIsAskedOncePerApplyAndOncePerOk) {
    // A first project with its dialog opened, then the project the user works on: the first
    // one's dialog must not ask along.
    OpenWithMenu(ExampleWithTxAmi(), "first.harloe");
    DoubleClick("TX");
    OpenWithMenu(ExampleWithTxAmi(), "tx.harloe");
    DoubleClick("TX");
    const QList<TXPropertyDlg*> dialogs = window_->findChildren<TXPropertyDlg*>();
    ASSERT_EQ(dialogs.size(), 1);
    TXPropertyDlg* dialog = dialogs.first();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(txPrompts_.asked.isEmpty()) << txPrompts_.asked.join("\n").toStdString();

    QTest::mouseClick(Button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
    EXPECT_EQ(txPrompts_.asked.size(), 1) << txPrompts_.asked.join("\n").toStdString();
    QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(txPrompts_.asked.size(), 2) << txPrompts_.asked.join("\n").toStdString();
    EXPECT_EQ(txPrompts_.asked.value(0),
              "Tx Property Params::Built-in VELDRA TXLE is enabled. Do you intend to disable it "
              "with AMI (yes) or superimpose its behavior (no)?");

    // Yes clears the built-in settings: the next save has nothing to ask about.
    txPrompts_.yes = true;
    DoubleClick("TX");
    QTest::mouseClick(Button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
    EXPECT_EQ(txPrompts_.asked.size(), 3);
    QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(txPrompts_.asked.size(), 3) << txPrompts_.asked.join("\n").toStdString();
}

}  // namespace
}  // namespace journey
