// The save questions as the program shows them, answered from the keyboard: Alt and the letter
// of a button presses it, dropping the changes is Discard everywhere, and Cancel keeps the
// window, the project and the edit as they were.
#include "app/tests/JourneyFixture.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/TxCircuitTab.h"
#include "property_dialogs/TxPropertyDlg.h"

#include <QMessageBox>

#include "QStringPrinter.h"

namespace journey {
namespace {

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Waits for the next message box and answers it with Alt and the letter. A box the letter does
// not answer is closed, so nothing waits for a user.
class KeyAnswer : public QObject {
public:
    explicit KeyAnswer(Qt::Key letter) : letter_(letter) {
        connect(&look_, &QTimer::timeout, this, &KeyAnswer::Look);
        look_.start(5);
    }
    QString title;
    QStringList buttons;
    bool pressed = false;

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        look_.stop();
        title = box->windowTitle();
        for (QAbstractButton* button : box->buttons()) buttons << button->text();
        buttons.sort();
        QApplication::setActiveWindow(box);
        QTest::keyClick(box, letter_, Qt::AltModifier);
        // The letter presses its button at once; the box answers when it comes up again.
        for (QAbstractButton* button : box->buttons()) pressed |= button->isDown();
        if (!pressed) box->done(-1);
    }
    Qt::Key letter_;
    QTimer look_;
};

class SaveQuestionKeysJourney : public DialogJourney {
protected:
    void SetUp() override {
        DialogJourney::SetUp();
        // The program's own boxes, not the script: the window takes its prompts when made.
        delete window_.data();
        MainWindow::SetWindowPrompts(std::make_shared<harlo::MessageBoxWindowPrompts>());
        harlo::SetProjectFilePrompts(std::make_shared<harlo::MessageBoxProjectFilePrompts>());
        harlo::SetPropertyDialogPrompts(nullptr);
        window_ = harlo::ShowWorkbenchWindow();
        QApplication::setActiveWindow(window_);
    }
    // Split 1 of `length` on the Variables page becomes 55: double-click, type, Enter.
    void EditSplitValue() {
        QApplication::setActiveWindow(window_);
        ASSERT_TRUE(ClickTab(window_->form()->OptionTabs, "Variables"));
        const QModelIndex cell = Cell(SplitTable(), "length", 1);
        ASSERT_EQ(cell.data().toString(), "50");
        TypeWithoutEnter(SplitTable(), cell, "55");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_EQ(cell.data().toString(), "55");
    }
    QString ShownSplitValue() const { return Cell(SplitTable(), "length", 1).data().toString(); }
    static QString SavedSplitValue(const QDomDocument& saved) {
        return saved.documentElement()
            .firstChildElement("variables")
            .firstChildElement("row")
            .attribute("value1");
    }
};

// One answer to the quit or open question: the letter pressed with Alt, whether the window
// goes on (quits, opens the other project), and the value of the edit the file then holds.
struct KeyCase {
    Qt::Key letter;
    bool goesOn;
    const char* saved;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "Alt+" << QKeySequence(c.letter).toString().toStdString();
}

class SaveQuestionKeyCase : public SaveQuestionKeysJourney,
                            public ::testing::WithParamInterface<KeyCase> {};

// Ctrl+Q with an edit: Alt+C stays with the edit, Alt+D quits leaving the file as it was,
// Alt+S quits with the edit saved.
TEST_P(SaveQuestionKeyCase, QuitQuestionAnswersToAltAndItsLetter) {
    const KeyCase c = GetParam();
    const QString path = OpenWithMenu(ExampleText("short_link.harlo"), "quit.harloe");
    const QByteArray before = Bytes(path);
    ASSERT_NO_FATAL_FAILURE(EditSplitValue());
    KeyAnswer answer(c.letter);
    QApplication::setActiveWindow(window_);
    QTest::keyClick(window_, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(answer.title, "Close Application");
    EXPECT_EQ(answer.buttons, (QStringList{"&Cancel", "&Discard", "&Save"}));
    EXPECT_TRUE(answer.pressed);
    EXPECT_EQ(window_.isNull(), c.goesOn);
    EXPECT_EQ(SavedSplitValue(ReadSaved(path)), c.saved);
    if (!c.goesOn) {
        // Nothing dropped, nothing written: the edit is still there to save.
        EXPECT_EQ(Bytes(path), before);
        EXPECT_EQ(window_->projectFileName(), path);
        EXPECT_EQ(ShownSplitValue(), "55");
    }
}

// File > Open with an edit: Alt+C keeps the project and the edit, Alt+D opens the other
// project leaving the file as it was, Alt+S saves the edit first.
TEST_P(SaveQuestionKeyCase, OpenQuestionAnswersToAltAndItsLetter) {
    const KeyCase c = GetParam();
    const QString other = folder_.filePath("other.harloe");
    ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted(
        ExampleText("short_link.harlo"), other, std::make_shared<harlo::DevNullLogger>(), true));
    const QString path = OpenWithMenu(ExampleText("short_link.harlo"), "first.harloe");
    const QByteArray before = Bytes(path);
    ASSERT_NO_FATAL_FAILURE(EditSplitValue());
    KeyAnswer answer(c.letter);
    chooser_->answers << other;
    window_->form()->actionOpen->trigger();
    EXPECT_EQ(answer.title, "Save Changes");
    EXPECT_EQ(answer.buttons, (QStringList{"&Cancel", "&Discard", "&Save"}));
    EXPECT_TRUE(answer.pressed);
    EXPECT_EQ(window_->projectFileName(), c.goesOn ? other : path);
    EXPECT_EQ(SavedSplitValue(ReadSaved(path)), c.saved);
    if (!c.goesOn) {
        EXPECT_EQ(Bytes(path), before);
        EXPECT_EQ(ShownSplitValue(), "55");
    }
}

INSTANTIATE_TEST_SUITE_P(Letters, SaveQuestionKeyCase,
                         ::testing::Values(KeyCase{Qt::Key_C, false, "50"},
                                           KeyCase{Qt::Key_D, true, "50"},
                                           KeyCase{Qt::Key_S, true, "55"}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return QKeySequence(info.param.letter).toString().toStdString();
                         });

// The property dialog's question after a change, by Esc: Alt+C takes it back (the dialog stays
// with the value typed), Alt+D puts the value back, Alt+S keeps it (last, since each case starts
// from the opened 0.8).
TEST_F(SaveQuestionKeysJourney, PropertyDialogQuestionAnswersToAltAndItsLetters) {
    OpenWithMenu(ExampleText("short_link.harlo"), "dialog.harloe");
    const struct {
        Qt::Key letter;
        const char* kept;
        bool stays;
    } cases[] = {{Qt::Key_C, "0.9", true}, {Qt::Key_D, "0.8", false}, {Qt::Key_S, "0.9", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.letter).toString().toStdString());
        ASSERT_EQ(Configuration::instance()->GetParamValue(12, "TX"), "0.8");
        DoubleClick("TX");
        auto* dialog = window_->findChild<TXPropertyDlg*>();
        ASSERT_TRUE(dialog && dialog->isVisible());
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(ClickTab(dialog->tabWidget(), "Circuit"));
        LineEdit* amplitude = ShownFieldHolding(dialog->circuitTab(), "0.8");
        ASSERT_NE(amplitude, nullptr);
        QTest::mouseClick(amplitude, Qt::LeftButton);
        QTest::keyClick(amplitude, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(amplitude, "0.9");
        QTest::keyClick(amplitude, Qt::Key_Tab);
        ASSERT_EQ(Configuration::instance()->GetParamValue(12, "TX"), "0.9");
        {
            KeyAnswer answer(c.letter);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_EQ(answer.title, "Save Property Dialog Changes?");
            EXPECT_EQ(answer.buttons, (QStringList{"&Cancel", "&Discard", "&Save"}));
            EXPECT_TRUE(answer.pressed);
        }
        EXPECT_EQ(dialog->isVisible(), c.stays);
        EXPECT_EQ(Configuration::instance()->GetParamValue(12, "TX"), c.kept);
        if (!c.stays) continue;
        EXPECT_EQ(amplitude->text(), "0.9");
        // Back in the dialog; this time the change is dropped.
        KeyAnswer discard(Qt::Key_D);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                        Qt::Key_Escape);
        EXPECT_TRUE(discard.pressed);
        EXPECT_FALSE(dialog->isVisible());
    }
}

}  // namespace
}  // namespace journey
