/*
 * Drives a property dialog through edits, button clicks and ways of closing, then reads the
 * project back to see which values survived. An edit is undone from a snapshot of the document:
 * loading takes the first one, Apply and a Save answer move it forward, and Cancel or a Discard
 * answer goes back to the latest. Some edits go through the dialog, which marks it modified, and
 * others straight to `config_`, which stand for changes made elsewhere. The recorded prompts show
 * whether a close asked first.
 */
#include "property_dialogs/AdvancedTab.h"
#include "property_dialogs/tests/PropertyDialogFixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace harlo {
namespace {

using testing_support::PropertyDialogTest;

class DialogLifecycleTest : public PropertyDialogTest {
protected:
    void SetUp() override {
        PropertyDialogTest::SetUp();
        // Built only after the base SetUp, because the dialog takes `log_` and edits the project
        // that the base fixture provides.
        dialog_ = std::make_unique<PropertyDialog>(log_, "TX", false);
        dialog_->show();
    }
    void TearDown() override {
        // The dialog goes before the base TearDown, while the log and the project it was built on
        // still exist.
        dialog_.reset();
        PropertyDialogTest::TearDown();
    }
    void Click(QDialogButtonBox::StandardButton which) {
        dialog_->findChild<QDialogButtonBox*>()->button(which)->click();
    }
    // An edit through the dialog's binding, as a tab makes it.
    void EditThroughDialog(int gui, const QString& component, const QString& value) {
        // The close tests depend on this flag: an unmodified dialog closes without a question and
        // without putting anything back.
        dialog_->setModified(true);
        dialog_->setNodeValue(gui_id_comp_name_pair(gui, component), value);
    }
    QString CompositeValue(const QString& model, const QString& param) {
        return ValueIn(model, param);
    }

    std::unique_ptr<PropertyDialog> dialog_;
};

TEST_F(DialogLifecycleTest, ButtonsAndLayout) {
    auto* box = dialog_->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->button(QDialogButtonBox::Apply)->isDefault());
    EXPECT_EQ(box->button(QDialogButtonBox::Ok)->toolTip(), "Apply and Close");
    EXPECT_EQ(dialog_->tabWidget()->objectName(), "PropertyTabs");
    ASSERT_EQ(dialog_->tabWidget()->count(), 1);
    EXPECT_EQ(dialog_->tabWidget()->tabText(0), "Advanced");
    EXPECT_EQ(dialog_->minimumSize(), QSize(600, 700));
}

TEST_F(DialogLifecycleTest, CancelRestoresOnlyTheComponentAndTheCompositeModelsListingIt) {
    QSignalSpy compModel(dialog_.get(), &PropertyDialog::compModelEdited);
    EditThroughDialog(30, "TX", "111");
    config_->SetParamValue("222", 50, "RX", 1);  // another component
    config_->SetParamValue("7", 61, "", 1);      // Equaliser lists TX
    config_->SetParamValue("9", 62, "", 1);      // Receiver only does not
    Click(QDialogButtonBox::Cancel);

    // TX goes from 111 back to 800, the value in the snapshot taken at load, while the edit to RX
    // below survives because Cancel does not restore the whole document.
    EXPECT_EQ(Value(30, "TX"), "800");
    EXPECT_EQ(Value(50, "RX"), "222");
    EXPECT_EQ(CompositeValue("Equaliser", "Taps"), "3");
    EXPECT_EQ(CompositeValue("Receiver only", "Offset"), "9");
    // One signal for the one composite model that was put back; "Receiver only" was edited as well
    // but raises none.
    EXPECT_EQ(compModel.count(), 1);
    EXPECT_EQ(dialog_->advancedTab()->editedCompositeModel().attribute("name"), "Equaliser");
    EXPECT_FALSE(dialog_->isVisible());

    // The parameters of the restored component are written again, not into the dropped copy.
    dialog_->setNodeValue(gui_id_comp_name_pair(30, "TX"), "333");
    EXPECT_EQ(ValueIn("TX", "Output swing"), "333");
    // The re-read composite model stays shown for every component that lists it.
    Component* receiver = GuiConfiguration::instance()->componentRegistry()->value("RX");
    ASSERT_TRUE(receiver->compositeModels().contains("Equaliser"));
    EXPECT_TRUE(receiver->compositeModels().value("Equaliser")->isSelected());
    // The diagram item follows the restored element.
    Component* item = GuiConfiguration::instance()->componentRegistry()->value("TX");
    // QDomNode equality means the same underlying node, not equal content. An item still holding
    // the replaced element would fail here even if both elements read the same.
    EXPECT_EQ(item->domNode(), config_->FindParamNode(30, "TX").parentNode());
}

// Values go 800, 850, Apply, 860, Cancel, 850. Going back to 800 would mean that Apply had saved
// without taking a new snapshot.
TEST_F(DialogLifecycleTest, ApplySnapshotsAndCancelThenKeepsApplied) {
    QSignalSpy saving(dialog_.get(), &PropertyDialog::saveParamChanges);
    EditThroughDialog(30, "TX", "850");
    Click(QDialogButtonBox::Apply);
    EXPECT_EQ(saving.count(), 1);
    EXPECT_FALSE(dialog_->isModified());
    EXPECT_TRUE(dialog_->isHandled());
    EditThroughDialog(30, "TX", "860");
    Click(QDialogButtonBox::Cancel);
    EXPECT_EQ(Value(30, "TX"), "850");
}

TEST_F(DialogLifecycleTest, TitleBarCloseWithoutChangesKeepsEditsMadeElsewhere) {
    // Another editor changes this component after the load's snapshot.
    config_->SetParamValue("999", 30, "TX", 1);
    // The dialog's own modified flag was never set, so closing must not restore: that would put
    // 800 back over the 999 written by the other editor.
    dialog_->close();
    EXPECT_EQ(Value(30, "TX"), "999");
    EXPECT_TRUE(prompts_.asked.isEmpty());
}

TEST_F(DialogLifecycleTest, TitleBarCloseWithChangesAsksAndFollowsTheAnswer) {
    // Discard in the question reverts.
    EditThroughDialog(30, "TX", "870");
    prompts_.saveAnswer = PropertyDialogPrompts::SaveAnswer::Discard;
    dialog_->close();
    // Stops the test if nothing was asked, since `first()` on an empty list is not allowed.
    ASSERT_EQ(prompts_.asked.size(), 1);
    EXPECT_EQ(prompts_.asked.first(),
              "Save Property Dialog Changes?::Do you want to save your changes in the property "
              "dialog?");
    EXPECT_EQ(Value(30, "TX"), "800");

    // Save keeps the edit and takes a snapshot, so a later Cancel comes back to it.
    dialog_->show();
    EditThroughDialog(30, "TX", "880");
    prompts_.saveAnswer = PropertyDialogPrompts::SaveAnswer::Save;
    dialog_->close();
    EXPECT_EQ(Value(30, "TX"), "880");
    // The saved document is checked apart from the live one, because it is what the Cancel below
    // restores from.
    EXPECT_EQ(ValueIn(config_->savedDocument(), "TX", "Output swing"), "880");
    dialog_->show();
    EditThroughDialog(30, "TX", "890");
    Click(QDialogButtonBox::Cancel);
    EXPECT_EQ(Value(30, "TX"), "880");
}

// Esc closes the dialog the way its title bar does: the unsaved edit is asked about and, on
// Discard, put back; a dialog only hidden by a reject would keep it unsettled.
TEST_F(DialogLifecycleTest, EscapeClosesAsTheTitleBarDoes) {
    EditThroughDialog(30, "TX", "875");
    prompts_.saveAnswer = PropertyDialogPrompts::SaveAnswer::Discard;
    QTest::keyClick(dialog_.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog_->isVisible());
    // Exactly one question: the key press must not run the closing path twice.
    EXPECT_EQ(prompts_.asked.size(), 1);
    EXPECT_EQ(Value(30, "TX"), "800");
}

TEST_F(DialogLifecycleTest, SnapshotThatIsNoProjectIsRefused) {
    QDomDocument other;
    other.setContent(QStringLiteral("<OTHER/>"));
    // Takes the place of the snapshot made at load, so Cancel finds a document whose root element
    // is not a project.
    config_->SnapshotDocument(other);
    EditThroughDialog(30, "TX", "876");
    Click(QDialogButtonBox::Cancel);
    EXPECT_EQ(prompts_.criticals, QStringList{"Input file error::Not an HARLO input file"});
    // With nothing usable to restore from, Cancel reports the error and leaves the edited value as
    // it was.
    EXPECT_EQ(Value(30, "TX"), "876");
}

TEST_F(DialogLifecycleTest, CancelAfterDataChannelTypeChangeWritesBackThroughTheWidget) {
    // The data-channel dialog's widget changed the type; the channel itself is then restored.
    auto channel = std::make_unique<PropertyDialog>(log_, "DATA_CHANNEL", false);
    QSignalSpy special(channel.get(), &PropertyDialog::specialParamEdited);
    // Declared after `channel`, its parent, so it is destroyed first and leaves the parent's child
    // list. In the other order the parent would try to delete an object on the stack.
    QComboBox combo(channel.get());
    combo.addItems({"file", "synthesis"});
    combo.setCurrentIndex(1);
    // `saveWidgetValue` learns from the widget's properties which parameter to write, so a bare
    // combo box can stand for one on a tab. Index 1 makes the written value "synthesis".
    combo.setProperty("DomNode", QVariant::fromValue(gui_id_comp_name_pair(10, "DATA_CHANNEL")));
    combo.setProperty("Type", 5);
    channel->setModified(true);
    PropertyDialog::saveWidgetValue(channel.get(), &combo);
    ASSERT_EQ(special.count(), 1);
    ASSERT_EQ(Value(10, "DATA_CHANNEL"), "synthesis");

    channel->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(Value(10, "DATA_CHANNEL"), "file");
    EXPECT_EQ(special.count(), 2) << "once more, for the restore";
    // The restore must also settle the pending state, or the dialog would still count the type
    // change as open.
    EXPECT_FALSE(channel->specialParamPending());
}

TEST_F(DialogLifecycleTest, ControlLoopsFollowTheEnabledLoopModel) {
    EXPECT_FALSE(dialog_->controlLoopsEnabled());
    QDomElement use = config_->document()->elementsByTagName("use").item(0).toElement();
    config_->SetNodeValue(use, "enable", 1, false);
    // The dialog was opened before the loop model was enabled, so the answer has to come from the
    // current document and not from a value kept at construction.
    EXPECT_TRUE(dialog_->controlLoopsEnabled());
}

TEST_F(DialogLifecycleTest, HelpersClearAndEnableDirectChildrenOnly) {
    QWidget page;
    auto* frame = new QWidget(&page);
    auto* inner = new QWidget(frame);
    auto* combo = new QComboBox(&page);
    combo->addItems({"a", "b"});
    setChildWidgetsEnabled(&page, false);
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(combo->isEnabled());
    // Qt sets this attribute on a widget that was disabled by its own call, not on one that is
    // disabled through its parent. `isEnabled()` would be false for `inner` in both cases and
    // could not tell them apart.
    EXPECT_FALSE(inner->testAttribute(Qt::WA_ForceDisabled)) << "grandchildren are not visited";
    clearChildEditors(&page);
    EXPECT_EQ(combo->count(), 0);
}

}  // namespace
}  // namespace harlo
