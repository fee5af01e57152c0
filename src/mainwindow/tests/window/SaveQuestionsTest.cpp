// The save questions as message boxes on screen: the quit, open and property-dialog questions
// name dropping the changes with one word, Discard, and each button answers to Alt and its
// letter; Cancel, where the question has it, only cancels.
#include "mainwindow/ProjectFilePrompts.h"
#include "mainwindow/WindowPrompts.h"
#include "property_dialogs/PropertyDialogPrompts.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

struct Seen {
    QStringList buttons;
    bool answered = false;
};

// Runs `ask`; once its box is up, records its buttons' texts and presses Alt and the letter.
// A box the keys did not reach is closed, so nothing waits.
template <typename Result>
Result AnswerWithKeys(Qt::Key letter, const std::function<Result()>& ask, Seen& seen) {
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
        // Letters reach the buttons of the active window, as the box is once shown.
        QApplication::setActiveWindow(box);
        QTest::keyClick(box, letter, Qt::AltModifier);
        // A button's letter presses it at once and lets it go on the box's own timer, which
        // then answers the box; a letter no button has leaves them all up.
        for (QAbstractButton* button : box->buttons()) seen.answered |= button->isDown();
        if (!seen.answered) box->done(-1);
    });
    return ask();
}

TEST(SaveQuestions, QuitQuestionAnswersToItsLetters) {
    harlo::MessageBoxWindowPrompts prompts;
    using Answer = harlo::WindowPrompts::CloseAnswer;
    const std::pair<Qt::Key, Answer> cases[] = {
        {Qt::Key_S, Answer::Save}, {Qt::Key_D, Answer::Close}, {Qt::Key_C, Answer::Cancel}};
    for (const auto& [letter, expected] : cases) {
        Seen seen;
        const Answer answer = AnswerWithKeys<Answer>(
            letter, [&] { return prompts.AskCloseApplication(); }, seen);
        EXPECT_TRUE(seen.answered) << letter;
        EXPECT_EQ(answer, expected) << letter;
        seen.buttons.sort();
        EXPECT_EQ(seen.buttons, (QStringList{"&Cancel", "&Discard", "&Save"}));
    }
}

TEST(SaveQuestions, OpenQuestionAnswersToItsLetters) {
    harlo::MessageBoxProjectFilePrompts prompts;
    const std::pair<Qt::Key, int> cases[] = {{Qt::Key_S, QMessageBox::Save},
                                             {Qt::Key_D, QMessageBox::Discard},
                                             {Qt::Key_C, QMessageBox::Cancel}};
    for (const auto& [letter, expected] : cases) {
        Seen seen;
        const int answer =
            AnswerWithKeys<int>(letter, [&] { return prompts.AskSaveChanges(); }, seen);
        EXPECT_TRUE(seen.answered) << letter;
        EXPECT_EQ(answer, expected) << letter;
        seen.buttons.sort();
        EXPECT_EQ(seen.buttons, (QStringList{"&Cancel", "&Discard", "&Save"}));
    }
}

// The property dialog's question can be taken back: Cancel, by its letter or by Esc, returns
// to the dialog.
TEST(SaveQuestions, PropertyDialogQuestionAnswersToItsLettersAndEsc) {
    harlo::MessageBoxPropertyDialogPrompts prompts;
    using Answer = harlo::PropertyDialogPrompts::SaveAnswer;
    const std::pair<Qt::Key, Answer> cases[] = {
        {Qt::Key_S, Answer::Save}, {Qt::Key_D, Answer::Discard}, {Qt::Key_C, Answer::Cancel}};
    auto ask = [&] {
        return prompts.AskSaveChanges(nullptr, "Save Property Dialog Changes?",
                                      "Do you want to save your changes in the property dialog?");
    };
    for (const auto& [letter, expected] : cases) {
        Seen seen;
        const Answer answer = AnswerWithKeys<Answer>(letter, ask, seen);
        EXPECT_TRUE(seen.answered) << letter;
        EXPECT_EQ(answer, expected) << letter;
        seen.buttons.sort();
        EXPECT_EQ(seen.buttons, (QStringList{"&Cancel", "&Discard", "&Save"}));
    }
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            QApplication::setActiveWindow(box);
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    EXPECT_EQ(ask(), Answer::Cancel);
}

}  // namespace
