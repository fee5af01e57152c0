// The first screens a new user meets, driven as the user drives them: what they show is true
// (one name per channel, a choice shown for every choice, a disabled slot greyed), the file
// boxes start where the user works and say what they do, and nothing offers what cannot be done.
#include "app/tests/JourneyFixture.h"
#include "property_dialogs/AmiTab.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/RepeaterPropertyDlg.h"
#include "property_dialogs/data_channel/XTalkTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListView>
#include <QRadioButton>
#include <QToolBar>

#include "QStringPrinter.h"

namespace journey {
namespace {

class FirstScreensJourney : public DialogJourney {
protected:
    template <typename Dialog>
    Dialog* Open(const QString& component) {
        DoubleClick(component);
        Dialog* shown = nullptr;
        for (Dialog* dialog : window_->findChildren<Dialog*>())
            if (dialog->isVisible() && dialog->isActiveWindow()) shown = dialog;
        if (!shown)
            for (Dialog* dialog : window_->findChildren<Dialog*>())
                if (dialog->isVisible()) shown = dialog;
        if (shown) QApplication::setActiveWindow(shown);
        return shown;
    }
    QAction* ToolBarDelete() const {
        for (QAction* action : window_->findChild<QToolBar*>("toolBar")->actions())
            if (action->toolTip() == "Delete item from canvas") return action;
        return nullptr;
    }
    // Picks the entry of the combo box: a click opens its list, the arrow keys walk to the
    // entry and Return takes it.
    static void PickEntry(QComboBox* combo, const QString& text) {
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* list = combo->view();
        const int row = combo->findText(text);
        ASSERT_GE(row, 0) << text.toStdString();
        ASSERT_TRUE(list->isVisible());
        for (int at = combo->currentIndex(); at < row; ++at) QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_EQ(combo->currentText(), text);
    }
};

// With no project open there is nothing to delete: the tool bar's delete icon is disabled, and
// stays so on an opened project until something deletable is selected.
TEST_F(FirstScreensJourney, DeleteIconIsDisabledWithNothingToDelete) {
    QAction* del = ToolBarDelete();
    ASSERT_NE(del, nullptr);
    EXPECT_FALSE(del->isEnabled());
    OpenWithMenu(ExampleText("repeater_link.harlo"), "nothing_selected.harloe");
    EXPECT_FALSE(del->isEnabled());
    KeepShot(window_, "first_screens_main_window");
}

// File > New asks for the new project's name in a save box: titled for what it does, its
// button says Save, and the folder of the last project is where it starts.
TEST_F(FirstScreensJourney, FileNewAsksInASaveBox) {
    FileDialog::SetChooser(std::make_shared<harlo::QtFileChooser>());
    QString title;
    QString button;
    bool saving = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!box) return;
        title = box->windowTitle();
        saving = box->acceptMode() == QFileDialog::AcceptSave;
        if (auto* buttons = box->findChild<QDialogButtonBox*>()) {
            QAbstractButton* accept = buttons->buttons().value(0);
            for (QAbstractButton* b : buttons->buttons())
                if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) accept = b;
            if (accept) button = accept->text();
        }
        box->resize(760, 460);
        KeepShot(box, "first_screens_file_new_box");
        box->reject();
    });
    window_->findChild<QAction*>("actionNew")->trigger();
    EXPECT_EQ(title, "New Project: Save As");
    EXPECT_TRUE(saving);
    EXPECT_EQ(button.remove('&'), "Save");
    EXPECT_TRUE(window_->projectFileName().isEmpty());
}

// In the repeater's link each channel goes by one name: the diagram's, which its dialog's title
// repeats.
TEST_F(FirstScreensJourney, ChannelDialogsAreTitledAsTheDiagramNamesThem) {
    OpenWithMenu(ExampleText("repeater_link.harlo"), "names.harloe");
    const struct {
        QString component;
        QString caption;
        QString title;
    } cases[] = {{"DATA_CHANNEL", "PRE_CHANNEL", "PRE CHANNEL Properties"},
                 {"DATA_CHANNEL2", "POST_CHANNEL", "POST CHANNEL Properties"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component.toStdString());
        EXPECT_EQ(Component::Caption(c.component), c.caption);
        auto* dialog = Open<DCPropertyDlg>(c.component);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->componentName(), c.component);
        EXPECT_EQ(dialog->windowTitle(), c.title);
        dialog->close();
    }
}

// The second channel's "Channel Builder output format" shows a choice: the one its S-parameter
// channel type stands for; looking writes nothing.
TEST_F(FirstScreensJourney, OutputFormatShowsTheChoiceTheProjectHolds) {
    OpenWithMenu(ExampleText("repeater_link.harlo"), "format.harloe");
    const QString before = Configuration::instance()->document()->toString();
    auto* dialog = Open<DCPropertyDlg>("DATA_CHANNEL2");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "ISI/XTalk"));
    XTalkTab* tab = dialog->xtalkTab();
    EXPECT_TRUE(tab->sParameterRadio()->isChecked());
    EXPECT_TRUE(tab->frequencyDomainRadio()->isChecked());
    EXPECT_FALSE(tab->timeDomainRadio()->isChecked());
    KeepShot(dialog, "first_screens_post_channel_xtalk");
    EXPECT_EQ(Configuration::instance()->document()->toString(), before);
}

// The repeater's TX slot with "Disable AMI" ticked shows its fields greyed; unticking makes
// them editable. The AMI file chooser starts in the project's folder.
TEST_F(FirstScreensJourney, RepeaterSlotWithAmiDisabledIsGreyedAndTheChooserStartsAtTheProject) {
    const QString path = OpenWithMenu(ExampleText("repeater_link.harlo"), "rep_slots.harloe");
    auto* dialog = Open<RepeaterPropertyDlg>("REP");
    ASSERT_NE(dialog, nullptr);
    AMITab* ami = dialog->amiTab();
    ASSERT_EQ(dialog->tabWidget()->currentWidget(), ami);
    QCheckBox* disable = nullptr;
    for (QCheckBox* box : ami->findChildren<QCheckBox*>())
        if (box->text() == "Disable AMI") disable = box;
    ASSERT_NE(disable, nullptr);

    ASSERT_NO_FATAL_FAILURE(PickEntry(ami->componentCombo(), "Repeater TX"));
    ASSERT_TRUE(disable->isVisible());
    ASSERT_TRUE(disable->isChecked());
    EXPECT_FALSE(ami->amiFileField()->isEnabled());
    EXPECT_FALSE(ami->libraryField()->isEnabled());
    KeepShot(dialog, "first_screens_repeater_tx_disabled");
    QTest::mouseClick(disable, Qt::LeftButton, {}, QPoint(8, disable->height() / 2));
    ASSERT_FALSE(disable->isChecked());
    EXPECT_TRUE(ami->amiFileField()->isEnabled());
    EXPECT_TRUE(ami->libraryField()->isEnabled());

    chooser_->answers << QString();
    auto* browse = ami->findChild<QPushButton*>("Browse for AMI");
    ASSERT_NE(browse, nullptr);
    QTest::mouseClick(browse, Qt::LeftButton);
    ASSERT_FALSE(chooser_->calls.isEmpty());
    EXPECT_EQ(chooser_->calls.last().caption, "Open AMI");
    EXPECT_EQ(chooser_->calls.last().directory, QFileInfo(path).absolutePath());
}

}  // namespace
}  // namespace journey
