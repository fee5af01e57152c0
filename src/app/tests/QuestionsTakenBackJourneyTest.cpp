// The window's questions as the user meets them: only opening the channel builder is no change
// to ask about, the data-channel dialog takes keys again once the builder is closed, and the
// property dialog's save question can be taken back with the typed value kept.
#include "app/tests/JourneyFixture.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/TxCircuitTab.h"
#include "property_dialogs/TxPropertyDlg.h"

#include <QCloseEvent>

#include "QStringPrinter.h"

namespace journey {
namespace {

class QuestionsJourney : public ChannelJourney {
protected:
    void SetUp() override {
        ChannelJourney::SetUp();
        harlo::SetPropertyDialogPrompts(&dialogPrompts_);
    }
    void TearDown() override {
        ChannelJourney::TearDown();
        harlo::SetPropertyDialogPrompts(nullptr);
    }
    template <typename Dialog>
    Dialog* Open(const QString& name) {
        DoubleClick(name);
        auto* dialog = window_->findChild<Dialog*>();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    // The title bar's X: the window system asks the window to close.
    static void CloseByTitleBar(QWidget* window) {
        QCloseEvent close;
        QApplication::sendEvent(window, &close);
        if (close.isAccepted()) window->hide();
    }
    ScriptedDialogPrompts dialogPrompts_;
};

// Launch ChannelBuilder, No to its results-path question, the title bar's X, then Esc on the
// data-channel dialog: nothing was changed, so nothing is asked and the project is as it was.
TEST_F(QuestionsJourney, EscAfterOnlyOpeningTheChannelBuilderAsksNothing) {
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "look_builder.harloe");
    builderPrompts_.yes = false;
    ChannelBuilder* builder = LaunchBuilder();
    ASSERT_NE(builder, nullptr) << LogText().toStdString();
    auto* dialog = window_->findChild<DCPropertyDlg*>();
    ASSERT_NE(dialog, nullptr);
    CloseByTitleBar(builder);
    ASSERT_FALSE(builder->isVisible());
    // The dialog has the keys again: Esc reaches it without a click on its title bar.
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), dialog);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_EQ(focus->window(), dialog);
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialogPrompts_.asked.isEmpty()) << dialogPrompts_.asked.join("\n").toStdString();
}

// Yes to the builder's results-path question is the user's change: Esc asks about it.
TEST_F(QuestionsJourney, EscAfterTakingTheResultsPathInTheBuilderAsks) {
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "take_path.harloe");
    builderPrompts_.yes = true;
    ChannelBuilder* builder = LaunchBuilder();
    ASSERT_NE(builder, nullptr) << LogText().toStdString();
    ASSERT_EQ(builderPrompts_.asked.size(), 1) << builderPrompts_.asked.join("\n").toStdString();
    auto* dialog = window_->findChild<DCPropertyDlg*>();
    ASSERT_NE(dialog, nullptr);
    CloseByTitleBar(builder);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), dialog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(dialogPrompts_.asked, QStringList{"Save Property Dialog Changes?"});
}

// A value typed into the transmitter's dialog, Esc, Cancel: the dialog is back as it was, the
// typed value in its field and still to be asked about; Discard then puts the value back.
TEST_F(QuestionsJourney, CancelOnTheSaveQuestionReturnsToTheDialogWithTheTypedValue) {
    OpenWithMenu(ExampleText("short_link.harlo"), "cancel_question.harloe");
    auto* dialog = Open<TXPropertyDlg>("TX");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "Circuit"));
    LineEdit* amplitude = ShownFieldHolding(dialog->circuitTab(), "0.8");
    ASSERT_NE(amplitude, nullptr);
    // The user's click into the dialog makes it the active window.
    QApplication::setActiveWindow(dialog);
    QTest::mouseClick(amplitude, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), amplitude);
    QTest::keyClick(amplitude, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(amplitude, "0.95");

    dialogPrompts_.saveAnswer = harlo::PropertyDialogPrompts::SaveAnswer::Cancel;
    QTest::keyClick(amplitude, Qt::Key_Escape);
    EXPECT_EQ(dialogPrompts_.asked, QStringList{"Save Property Dialog Changes?"});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->tabWidget()->tabText(dialog->tabWidget()->currentIndex()), "Circuit");
    EXPECT_EQ(amplitude->text(), "0.95");

    // Asked again, since the edit is still unsettled; Discard drops it.
    dialogPrompts_.saveAnswer = harlo::PropertyDialogPrompts::SaveAnswer::Discard;
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                    Qt::Key_Escape);
    EXPECT_EQ(dialogPrompts_.asked.size(), 2);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Configuration::instance()->GetParamValue(12, "TX"), "0.8");
}

}  // namespace
}  // namespace journey
