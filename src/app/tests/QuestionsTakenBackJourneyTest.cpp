// The window's questions as the user meets them: only opening the channel builder is no change
// to ask about, the data-channel dialog takes keys again once the builder is closed, and the
// property dialog's save question can be taken back with the typed value kept.
#include "app/tests/JourneyFixture.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/TxCircuitTab.h"
#include "property_dialogs/TxPropertyDlg.h"
#include "widgets/CpTreeWidget.h"

#include <QCloseEvent>
#include <QTreeWidget>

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

// Only opening the channel builder and closing it again is no change of the project either:
// quitting asks nothing. Yes to its results-path question is a change, and so is a block moved
// on the diagram before the builder was opened: quitting asks.
TEST_F(QuestionsJourney, QuitAfterOnlyOpeningTheChannelBuilderAsksOnlyAfterAChange) {
    const struct {
        const char* name;
        bool takePath;
        bool moveTransmitter;
        int quitQuestions;
    } cases[] = {{"only opened", false, false, 0},
                 {"results path taken", true, false, 1},
                 {"transmitter moved before", false, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithMenu(ExampleText("channel_builder_link.harlo"),
                     QString(c.name).replace(' ', '_') + ".harloe");
        if (c.moveTransmitter) {
            const QPointF was = Item("TX")->pos();
            Drag(TopologyView(), Centre(Item("TX")), Centre(Item("TX")) + QPointF(0, 60));
            ASSERT_NE(Item("TX")->pos(), was);
        }
        builderPrompts_.yes = c.takePath;
        ChannelBuilder* builder = LaunchBuilder();
        ASSERT_NE(builder, nullptr) << LogText().toStdString();
        auto* dialog = window_->findChild<DCPropertyDlg*>();
        ASSERT_NE(dialog, nullptr);
        CloseByTitleBar(builder);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), dialog);
        // Save in the dialog's question keeps the path in the project; Esc alone otherwise.
        dialogPrompts_.saveAnswer = harlo::PropertyDialogPrompts::SaveAnswer::Save;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_FALSE(dialog->isVisible());

        prompts_->closeQuestions = 0;
        prompts_->closeAnswer = harlo::WindowPrompts::CloseAnswer::Cancel;
        QApplication::setActiveWindow(window_);
        QTest::keyClick(window_, Qt::Key_Q, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(prompts_->closeQuestions, c.quitQuestions);
        EXPECT_EQ(window_.isNull(), c.quitQuestions == 0) << "Cancel keeps the window";
        if (window_.isNull()) {
            ASSERT_NO_FATAL_FAILURE(StartAgain());
        }
    }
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

// The Results path typed in the main window while the builder is open: the builder's question
// names both folders as the user finds them, not the builder's internals.
TEST_F(QuestionsJourney, ResultsPathTypedInTheMainWindowAsksInTheUsersWords) {
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "main_path.harloe");
    builderPrompts_.yes = false;
    ChannelBuilder* builder = LaunchBuilder();
    ASSERT_NE(builder, nullptr) << LogText().toStdString();
    ASSERT_EQ(builderPrompts_.asked.size(), 1);
    EXPECT_TRUE(builderPrompts_.asked[0].startsWith(
        "Update Channel Builder Results Path|The channel builder writes its results to its "
        "Result Directory, ~/cb_results (that is "))
        << builderPrompts_.asked[0].toStdString();
    CloseByTitleBar(builder);

    QApplication::setActiveWindow(window_);
    QTreeWidget* tree = window_->form()->simOptionsTree;
    const QList<QTreeWidgetItem*> rows =
        tree->findItems("Results path", Qt::MatchExactly | Qt::MatchRecursive, 0);
    ASSERT_FALSE(rows.isEmpty());
    tree->scrollToItem(rows.first());
    QWidget* cell = tree->itemWidget(rows.first(), 1);
    ASSERT_NE(cell, nullptr);
    auto* edit = cell->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    const QString typed = folder_.filePath("elsewhere");
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, typed);
    prompts_->asked.clear();
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_EQ(prompts_->asked.size(), 1) << LogText().toStdString();
    EXPECT_EQ(prompts_->asked[0],
              "update Channel Builder Results Path?|The channel builder writes its results to "
              "its Result Directory, ~/cb_results (that is " +
                  QFileInfo(Configuration::instance()->ResolveWorkDirPath("~/cb_results", 1))
                      .absoluteFilePath() +
                  "). The project's Results path is " + typed +
                  ".\n\nShould the channel builder write its results to the project's Results "
                  "path too?");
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
