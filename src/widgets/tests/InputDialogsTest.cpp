// One-line questions show their whole title: a window manager elides a title wider than its
// window, and a question is otherwise only as wide as its label.
#include "widgets/InputDialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace harlo {
namespace {

const char* const kTitles[] = {"Enter no. of columns to insert to the right",
                               "Enter no. of rows to insert above", "Component Name", "X"};

TEST(InputDialogs, TextQuestionIsWideEnoughForItsTitle) {
    for (const char* title : kTitles) {
        SCOPED_TRACE(title);
        const auto dialog = MakeTextInputDialog(nullptr, title, "No. of columns:", "1");
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        const int text = QFontMetrics(dialog->font()).horizontalAdvance(title);
        EXPECT_GE(dialog->width(), text + kTitleBarRoom);
        EXPECT_EQ(dialog->windowTitle(), title);
        EXPECT_EQ(dialog->labelText(), "No. of columns:");
        EXPECT_EQ(dialog->textValue(), "1");
    }
}

// The question as the user answers it: typed text and Return give the text, Escape gives
// nothing and leaves the text as it was.
TEST(InputDialogs, AskedQuestionGivesTheTypedTextOrNothing) {
    const QString title = kTitles[0];
    struct Answer {
        QString typed;
        Qt::Key key;
    };
    for (const Answer& answer : {Answer{"3", Qt::Key_Return}, Answer{"7", Qt::Key_Escape}}) {
        int shownWidth = 0;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            shownWidth = dialog->width();
            auto* edit = dialog->findChild<QLineEdit*>();
            edit->selectAll();
            QTest::keyClicks(edit, answer.typed);
            QTest::keyClick(edit, answer.key);
        });
        QString text = "before";
        const bool given = AskTextInput(nullptr, title, "No. of columns:", "1", &text);
        EXPECT_GE(shownWidth, QFontMetrics(QApplication::font()).horizontalAdvance(title));
        EXPECT_EQ(given, answer.key == Qt::Key_Return);
        EXPECT_EQ(text, given ? answer.typed : QString("before"));
    }
}

}  // namespace
}  // namespace harlo
