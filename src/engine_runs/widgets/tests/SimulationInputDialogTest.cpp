// The run-range dialog: notice, end-after-start rules, disabled columns, results, reuse.
#include "engine_runs/widgets/SimulationInputDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One warning as the dialog would have presented it, kept so that a test can compare its words and
// count.
struct Warning {
    QString title;
    QString text;
};

// All cases of this fixture work on one shared dialog, because instance() hands out the same
// object while it lives. SetUp restores ranges and enabled states, but a box keeps any earlier
// value that fits its range, so a case sets each value it depends on.
class SimulationInputDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The presenter stands in for a message box, which would block the test. It holds this
        // fixture's address and is therefore taken out in TearDown.
        SimulationInputDialog::setWarningPresenter(
            [this](QWidget*, const QString& title, const QString& text) {
                warnings_.push_back({title, text});
            });
        dialog_ = SimulationInputDialog::instance(Parent());
        dialog_->setMissingVariables({});
        dialog_->setSplitMinRange(1, 10);
        dialog_->setSplitMaxRange(1, 10);
        dialog_->setColMinRange(1, 4);
        dialog_->setColMaxRange(1, 4);
        // The case for disabled columns switches these off on the shared dialog, so they are
        // switched on again for each test.
        dialog_->setColMinEnabled(true);
        dialog_->setColMaxEnabled(true);
    }
    void TearDown() override { SimulationInputDialog::setWarningPresenter(nullptr); }

    QSpinBox* Box(const char* name) { return dialog_->findChild<QSpinBox*>(name); }
    // Types a value into the box and finishes the edit as Return does.
    void Enter(const char* name, int value) {
        QSpinBox* box = Box(name);
        box->setValue(value);
        // setValue alone doesn't emit editingFinished, and the rules on start and end run on that
        // signal. Plain Box(...)->setValue calls in the tests thus prepare values without setting
        // off a rule.
        emit box->editingFinished();
    }

    // Lives as long as the process, as the main window does.
    // Runs the action once the modal loop shows the dialog (exec processes events before it).
    void WhenShown(std::function<void()> action) {
        // exec() blocks its caller, so the action has to be queued beforehand. The timer looks
        // every 10 ms and starts itself again until the dialog is visible. The action is captured
        // by value because this function has returned long before the timer fires.
        QTimer::singleShot(10, [this, action]() {
            if (dialog_->isVisible())
                action();
            else
                WhenShown(action);
        });
    }
    static QWidget* Parent() {
        // Made on first use, when the application object exists, and never deleted, so the shared
        // dialog isn't destroyed with its parent between cases.
        static QWidget* parent = new QWidget();
        return parent;
    }
    SimulationInputDialog* dialog_ = nullptr;
    std::vector<Warning> warnings_;
};

TEST(SimulationInputDialogLabels, RangeLabelsShowTheirWholeTextInAWideFont) {
    // A dialog of its own, made under the wide font.
    delete SimulationInputDialog::instance(nullptr);
    const QFont programFont = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("Adobe Helvetica"), 12));
    std::unique_ptr<SimulationInputDialog> dialog(SimulationInputDialog::instance(nullptr));
    // The font is put back before the first ASSERT, which could end the test early and leave the
    // wide font to later cases.
    QApplication::setFont(programFont);
    for (const char* name : {"splitLbl", "columnLbl"}) {
        const auto* label = dialog->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        // A label is wide enough when the drawn width of its text doesn't exceed its own width.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << name;
    }
}

TEST_F(SimulationInputDialogTest, FormHasItsFixedSizeTitleAndButtons) {
    // Without a notice the ranges start at the top; a notice gets its band above them.
    dialog_->setMissingVariables({});
    EXPECT_EQ(dialog_->size(), QSize(493, 129));
    EXPECT_EQ(Box("colMax")->geometry(), QRect(340, 40, 61, 31));
    dialog_->setMissingVariables({"A"});
    // The notice adds a band of 40 pixels: the height goes from 129 to 169, and the column box
    // moves from y 40 to y 80.
    EXPECT_EQ(dialog_->size(), QSize(493, 169));
    // Equal minimum and maximum sizes keep the user from resizing the form.
    EXPECT_EQ(dialog_->minimumSize(), dialog_->maximumSize());
    EXPECT_EQ(dialog_->windowTitle(), "Enter splits and columns to be simulated");
    auto* buttons = dialog_->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    // A doubled ampersand is how Qt button text spells a visible "&"; a single one would mark a
    // shortcut key.
    EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text(), "Save && Run");
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    for (const char* name : {"splitMin", "splitMax", "colMin", "colMax"})
        EXPECT_NE(Box(name), nullptr) << name;
    EXPECT_EQ(Box("colMax")->geometry(), QRect(340, 80, 61, 31));
    dialog_->setMissingVariables({});
    EXPECT_EQ(SimulationInputDialog::instance(nullptr), dialog_);
}

TEST_F(SimulationInputDialogTest, MissingVariablesNoticeNamesThemOrHides) {
    auto* notice = dialog_->findChild<QTextEdit*>("missingVarsEdit");
    dialog_->setMissingVariables({"A", "B"});
    // The dialog isn't shown here, so isVisible() would be false for any child. isHidden() tells
    // the notice's own state.
    EXPECT_FALSE(notice->isHidden());
    EXPECT_TRUE(notice->toPlainText().contains(
        "The variable(s) \"A,B\" are referenced but are not defined. Do you want to remove the "
        "references?"))
        << notice->toPlainText().toStdString();
    EXPECT_TRUE(notice->toHtml().contains("#ff0000")) << notice->toHtml().toStdString();

    // A name that looks like markup shows as typed.
    dialog_->setMissingVariables({"<b>x</b>"});
    // Had the name been taken as markup, the plain text would hold only "x" without its tags.
    EXPECT_TRUE(notice->toPlainText().contains("\"<b>x</b>\""));

    dialog_->setMissingVariables({});
    EXPECT_TRUE(notice->isHidden());
    EXPECT_TRUE(notice->toPlainText().isEmpty());
}

TEST_F(SimulationInputDialogTest, EndsKeepAtOrAfterTheirStarts) {
    Box("splitMin")->setValue(3);
    Box("splitMax")->setValue(5);
    // An end of 2 below the start of 3 gives a warning, and the end is then raised to 3. It
    // doesn't go back to its earlier 5.
    Enter("splitMax", 2);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].title, "Invalid End Split Value");
    EXPECT_EQ(warnings_[0].text,
              "End split should be greater than or equal to start split. Please fix the value.");
    EXPECT_EQ(dialog_->splitMaxValue(), 3);

    Enter("splitMax", 3);  // equal is fine
    Enter("splitMin", 7);  // start above end moves the end silently
    EXPECT_EQ(dialog_->splitMaxValue(), 7);
    EXPECT_EQ(warnings_.size(), 1u);

    // The column pair follows the same rules. An end of 1 under a start of 2 warns and becomes 2,
    // and a start of 4 then lifts the end to 4 without a warning.
    Box("colMin")->setValue(2);
    Enter("colMax", 1);
    ASSERT_EQ(warnings_.size(), 2u);
    EXPECT_EQ(warnings_[1].title, "Invalid End Column Value");
    EXPECT_EQ(warnings_[1].text,
              "End column should be greater than or equal to start column. Please fix the value.");
    EXPECT_EQ(dialog_->colMaxValue(), 2);
    Enter("colMin", 4);
    EXPECT_EQ(dialog_->colMaxValue(), 4);
    EXPECT_EQ(warnings_.size(), 2u);
}

TEST_F(SimulationInputDialogTest, DisabledColumnsReadOneAndIgnoreEdits) {
    Box("colMin")->setValue(3);
    Box("colMax")->setValue(4);
    dialog_->setColMinEnabled(false);
    dialog_->setColMaxEnabled(false);
    // The getters give 1 while the boxes are disabled, although the boxes still hold 3 and 4.
    EXPECT_EQ(dialog_->colMinValue(), 1);
    EXPECT_EQ(dialog_->colMaxValue(), 1);
    // An end of 2 under a start of 3 would warn if the columns were enabled, and the later start
    // of 4 would move the end to 4. Neither happens, so the box still holds 2 at the close.
    Box("colMax")->setValue(2);
    emit Box("colMax")->editingFinished();
    Box("colMin")->setValue(4);
    emit Box("colMin")->editingFinished();
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(Box("colMax")->value(), 2);
}

TEST_F(SimulationInputDialogTest, ExecReportsTheButtonAndKeepsValuesClamped) {
    Box("splitMin")->setValue(4);
    dialog_->setSplitMaxValue(9);
    // Each action is queued before the exec() it is meant for, since that call returns only once
    // the dialog is finished.
    WhenShown([this]() {
        dialog_->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
    });
    EXPECT_EQ(dialog_->exec(), QDialog::Accepted);
    WhenShown([this]() {
        dialog_->findChild<QDialogButtonBox*>("buttonBox")
            ->button(QDialogButtonBox::Cancel)
            ->click();
    });
    EXPECT_EQ(dialog_->exec(), QDialog::Rejected);
    // Closing the window counts as a rejection, just like Cancel.
    WhenShown([this]() { dialog_->close(); });
    EXPECT_EQ(dialog_->exec(), QDialog::Rejected);

    // The next run keeps the values, clamped to its limits.
    dialog_->setSplitMinRange(1, 6);
    // The start of 4 lies within the new limits and stays, while the end of 9 is cut to 6.
    dialog_->setSplitMaxRange(1, 6);
    EXPECT_EQ(dialog_->splitMinValue(), 4);
    EXPECT_EQ(dialog_->splitMaxValue(), 6);
}

TEST_F(SimulationInputDialogTest, GrabShowsTheForm) {
    dialog_->setMissingVariables({"Rate", "Gain"});
    // show() is used here instead of exec(), so the test keeps control and can take the picture at
    // once.
    dialog_->show();
    const QImage image = dialog_->grab().toImage();
    dialog_->hide();
    ASSERT_FALSE(image.isNull());
    if (!qEnvironmentVariableIsEmpty("HARLO_SHOT_DIR"))
        image.save(qEnvironmentVariable("HARLO_SHOT_DIR") + "/simulation_input_dialog.png");
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
}

// A window made after the first one was closed gets a dialog of its own, not the deleted one.
TEST(SimulationInputDialogOwner, ALaterOwnerGetsALiveDialog) {
    // Whatever dialog earlier cases of this process made goes first.
    delete SimulationInputDialog::instance(nullptr);
    auto* first = new QWidget;
    // A QPointer turns null when its object is deleted, which makes the dialog's end visible to
    // the test.
    QPointer<SimulationInputDialog> dialog = SimulationInputDialog::instance(first);
    ASSERT_FALSE(dialog.isNull());
    // Qt deletes the dialog along with its parent. instance() must notice this and make a new
    // dialog for the next owner.
    delete first;
    EXPECT_TRUE(dialog.isNull());
    QWidget second;
    SimulationInputDialog* next = SimulationInputDialog::instance(&second);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->parentWidget(), &second);
    next->setSplitMaxRange(1, 3);
    // The new dialog's end split reads 1, the bottom of the range just given, and carries nothing
    // over from an earlier dialog.
    EXPECT_EQ(next->splitMaxValue(), 1);
}

}  // namespace
