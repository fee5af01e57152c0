/*
 * Answers real modal prompts without a user. A prompt blocks in an event loop of its own, so each
 * test first queues a zero-delay timer. Its callback runs once the box is open, finds it as the
 * active modal widget and clicks a button, which lets the prompt return its answer.
 */
#include "widgets/MessageBoxRunPrompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>


namespace harlo {
namespace {

// Compares the visible text without the & that marks a shortcut key. The mark is removed from a
// copy, so the button keeps its label. The result is null when no button matches.
QAbstractButton* ButtonNamed(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text().remove('&') == text) return b;
    return nullptr;
}

TEST(MessageBoxRunPrompts, EmptySplitBoxOffersIgnoreAll) {
    MessageBoxRunPrompts prompts;
    QString title;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        ButtonNamed(box, "Ignore All")->click();
    });
    EXPECT_EQ(prompts.AskEmptySplitValue(nullptr, "q"), RunPrompts::EmptySplitAnswer::IgnoreAll);
    EXPECT_EQ(title, "Empty Split Value");
    // The first timer fired only once, so the second question needs its own, queued before the
    // blocking call.
    QTimer::singleShot(0, [] {
        qobject_cast<QMessageBox*>(QApplication::activeModalWidget())->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(prompts.AskEmptySplitValue(nullptr, "q"), RunPrompts::EmptySplitAnswer::No);
}

TEST(MessageBoxRunPrompts, AbortQuestionDefaultsToWaiting) {
    MessageBoxRunPrompts prompts;
    QString title, text, defaultButton;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        defaultButton = box->defaultButton()->text();
        // Plays a user who simply accepts the default; the answer must then be false, meaning that
        // processing goes on.
        box->defaultButton()->click();
    });
    EXPECT_FALSE(prompts.AskAbortProcessing());
    EXPECT_EQ(title, "Timeout");
    EXPECT_EQ(text,
              "The processing takes longer then expected, would you like to wait or abort "
              "operation?");
    EXPECT_EQ(defaultButton, "Wait Completion");
    QTimer::singleShot(0, [] {
        ButtonNamed(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()),
                    "Abort Processing")
            ->click();
    });
    EXPECT_TRUE(prompts.AskAbortProcessing());
}

TEST(MessageBoxRunPrompts, TickedBoxSilencesTheMessage) {
    MessageBoxRunPrompts prompts;
    QString checkText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        checkText = box->checkBox()->text();
        box->checkBox()->setChecked(true);
        box->button(QMessageBox::Ok)->click();
    });
    // The result is false when the box is ticked, so it tells whether to show the message again,
    // not the state of the tick.
    EXPECT_FALSE(prompts.ShowDontShowAgain(nullptr, "T", "x"));
    EXPECT_EQ(checkText, "Do not show this message again");
}

}  // namespace
}  // namespace harlo
