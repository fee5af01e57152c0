// What the user chose in the property dialogs is what a saved and reopened project shows, and a
// dialog only looked at asks nothing when it closes. The window comes from the program's own
// start-up path with the shipped examples; every question is answered at its seam.
#include "app/tests/JourneyFixture.h"
#include "property_dialogs/AmiTab.h"
#include "property_dialogs/BitStreamTab.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/RepeaterPropertyDlg.h"
#include "property_dialogs/TxCircuitTab.h"
#include "property_dialogs/TxPropertyDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QDir>
#include <QRadioButton>
#include <QTreeWidget>

#include "QStringPrinter.h"

namespace journey {
namespace {

// Counts the save question of the property dialogs; the user answers Discard.
using CountingDialogPrompts = ScriptedDialogPrompts;

class ChoicesJourney : public DialogJourney {
protected:
    void SetUp() override {
        DialogJourney::SetUp();
        harlo::SetPropertyDialogPrompts(&counting_);
    }
    // Quits with Ctrl+Q, starts the workbench again and opens the saved project with
    // File > Open: only what the file holds comes back.
    void Reopen(const QString& path) {
        ASSERT_NO_FATAL_FAILURE(QuitAndStartAgain());
        ASSERT_NO_FATAL_FAILURE(OpenExisting(path));
    }
    template <typename Dialog>
    Dialog* Open(const QString& component) {
        DoubleClick(component);
        auto* dialog = window_->findChild<Dialog*>();
        if (!dialog || !dialog->isVisible()) return nullptr;
        QApplication::setActiveWindow(dialog);
        return dialog;
    }
    static void Press(QDialog* dialog, QDialogButtonBox::StandardButton which) {
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
    }
    // Clicks on the radio button's text, as the user picks it.
    static void Pick(QRadioButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {},
                          QPoint(button->iconSize().width() + 10, button->height() / 2));
    }
    // The edit, as drawn, shows its text whole: the character at its left edge is the first,
    // and the end of the text lies inside it.
    static bool ShowsWhole(QLineEdit* edit) {
        edit->grab();  // where the text starts is settled when it is drawn
        const QRect inside = edit->contentsRect();
        const int y = inside.center().y();
        return edit->cursorPositionAt(QPoint(inside.left() + 1, y)) == 0 &&
               edit->cursorPositionAt(QPoint(inside.right() - 1, y)) == edit->text().size();
    }
    CountingDialogPrompts counting_;
};

// The first column's value of the component's parameter of that GUI index.
QString ParamValue(const QDomElement& component, const QString& guiIndex) {
    const QDomNodeList params = component.elementsByTagName("param");
    for (int i = 0; i < params.size(); ++i) {
        const QDomElement param = params.at(i).toElement();
        if (param.attribute("gui_index") == guiIndex)
            return param.firstChildElement("column").attribute("value");
    }
    return "<none>";
}

// The repeater's receive-side AMI file picked in its AMI tab is there again after saving,
// quitting the project and opening it anew, as the receiver's is.
TEST_F(ChoicesJourney, RepeaterAmiFileSurvivesSaveAndReopen) {
    const QString ami = folder_.filePath("rx_example.ami");
    ASSERT_TRUE(QFile::copy(HARLO_EXAMPLE_PROJECTS "/models/rx_example.ami", ami));
    const QString path = OpenWithMenu(ExampleText("repeater_link.harlo"), "repeater.harloe");
    auto* dialog = Open<RepeaterPropertyDlg>("REP");
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->tabWidget()->currentWidget(), dialog->amiTab());
    // The example's receive side uses no AMI model: "Disable AMI" is ticked until the user
    // unticks it to pick one.
    QCheckBox* disable = dialog->amiTab()->disableAmiBox();
    ASSERT_TRUE(disable->isChecked());
    QTest::mouseClick(disable, Qt::LeftButton);
    ASSERT_FALSE(disable->isChecked());
    chooser_->answers << ami;
    auto* browse = dialog->amiTab()->findChild<QPushButton*>("Browse for AMI");
    ASSERT_NE(browse, nullptr);
    QTest::mouseClick(browse, Qt::LeftButton);
    ASSERT_EQ(dialog->amiTab()->amiField()->text(), ami);
    const int sections = dialog->amiTab()->tree()->topLevelItemCount();
    ASSERT_EQ(sections, 3) << LogText().toStdString();
    Press(dialog, QDialogButtonBox::Ok);
    SaveWithKeys();

    const QDomElement rep = FirstTopologyComponent(ReadSaved(path), "REP");
    const QDomElement amicomp = rep.firstChildElement("ami").firstChildElement("amicomp");
    EXPECT_EQ(amicomp.attribute("type"), "RRR2");
    EXPECT_EQ(ParamValue(rep, "156"), "other");  // the receive side now uses its AMI model
    EXPECT_EQ(amicomp.attribute("file"), ami);

    ASSERT_NO_FATAL_FAILURE(Reopen(path));
    dialog = Open<RepeaterPropertyDlg>("REP");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->amiTab()->amiField()->text(), ami);
    EXPECT_EQ(dialog->amiTab()->tree()->topLevelItemCount(), sections);
    EXPECT_TRUE(counting_.asked.isEmpty()) << counting_.asked.join("\n").toStdString();
}

// Each slot of the repeater's AMI tab shows its own use of the AMI model, from the first look
// on: looking at another slot neither shows its state in this one nor changes the project.
TEST_F(ChoicesJourney, EachRepeaterAmiSlotShowsItsOwnState) {
    OpenWithMenu(ExampleText("repeater_link.harlo"), "slots.harloe");
    auto* dialog = Open<RepeaterPropertyDlg>("REP");
    ASSERT_NE(dialog, nullptr);
    AMITab* ami = dialog->amiTab();
    QComboBox* slot = ami->componentCombo();
    QCheckBox* disable = ami->disableAmiBox();
    ASSERT_EQ(slot->currentText(), "Repeater RX");
    // The example uses no model on either side: ticked, the fields greyed.
    EXPECT_TRUE(disable->isChecked());
    EXPECT_FALSE(ami->amiField()->isEnabled());

    // The receive side takes a model; then the user looks at the transmit side and back.
    QTest::mouseClick(disable, Qt::LeftButton);
    ASSERT_FALSE(disable->isChecked());
    ASSERT_TRUE(ami->amiField()->isEnabled());
    slot->setFocus();
    QTest::keyClick(slot, Qt::Key_Down);
    ASSERT_EQ(slot->currentText(), "Repeater TX");
    EXPECT_TRUE(disable->isChecked());
    EXPECT_FALSE(ami->amiField()->isEnabled());
    KeepShot(dialog, "repeater_tx_slot");
    QTest::keyClick(slot, Qt::Key_Up);
    ASSERT_EQ(slot->currentText(), "Repeater RX");
    EXPECT_FALSE(disable->isChecked());
    EXPECT_TRUE(ami->amiField()->isEnabled());
    KeepShot(dialog, "repeater_rx_slot");
    // The long parameter names leave the value column its whole header.
    const QHeaderView* header = ami->tree()->header();
    EXPECT_GE(header->sectionSize(1), header->sectionSizeHint(1));
    // Only the click wrote: the receive side uses its model, the transmit side still none.
    Configuration* project = Configuration::instance();
    EXPECT_EQ(project->GetParamValue(156, QString()), "other");
    EXPECT_EQ(project->GetParamValue(158, QString()), "default");

    // Cancelled and opened again: the receive side as the project holds it.
    Press(dialog, QDialogButtonBox::Cancel);
    dialog = Open<RepeaterPropertyDlg>("REP");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(slot->currentText(), "Repeater RX");
    EXPECT_EQ(disable->isChecked(), project->GetParamValue(156, QString()) != "other");
    EXPECT_EQ(ami->amiField()->isEnabled(), !disable->isChecked());
}

// PRBS of order 9 chosen on the Bit Stream tab: reopened, the tab shows order 9 and the length
// of that pattern, not the default order 7.
TEST_F(ChoicesJourney, PrbsOrderSurvivesSaveAndReopen) {
    const QString path = OpenWithMenu(ExampleText("short_link.harlo"), "prbs.harloe");
    auto* dialog = Open<TXPropertyDlg>("TX");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "Bit Stream"));
    BitStreamTab* tab = dialog->bitStreamTab();
    Pick(tab->prbsButton());
    ASSERT_TRUE(tab->prbsButton()->isChecked());
    QTest::mouseClick(tab->orderEdit(), Qt::LeftButton);
    QTest::keyClick(tab->orderEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(tab->orderEdit(), "9");
    QTest::keyClick(tab->orderEdit(), Qt::Key_Return);
    ASSERT_EQ(tab->lengthEdit()->text(), "511");
    const QString seed = tab->seedEdit()->text();
    ASSERT_EQ(seed.size(), 9);
    EXPECT_FALSE(tab->seedEdit()->isEnabled());
    EXPECT_TRUE(ShowsWhole(tab->seedEdit()));
    Press(dialog, QDialogButtonBox::Ok);
    SaveWithKeys();
    const QDomElement tx = FirstTopologyComponent(ReadSaved(path), "TX");
    QString stored;
    const QDomNodeList params = tx.elementsByTagName("param");
    for (int i = 0; i < params.size(); ++i)
        if (params.at(i).toElement().attribute("gui_index") == "21")
            stored = params.at(i).firstChildElement("column").attribute("value");
    ASSERT_TRUE(stored.endsWith("/PRBS9.txt")) << stored.toStdString();

    ASSERT_NO_FATAL_FAILURE(Reopen(path));
    dialog = Open<TXPropertyDlg>("TX");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "Bit Stream"));
    tab = dialog->bitStreamTab();
    EXPECT_TRUE(tab->prbsButton()->isChecked());
    EXPECT_EQ(tab->orderEdit()->text(), "9");
    EXPECT_EQ(tab->lengthEdit()->text(), "511");
    // The register the stored pattern began from, shown but never typed.
    EXPECT_EQ(tab->seedEdit()->text(), seed);
    EXPECT_FALSE(tab->seedEdit()->isEnabled());
    EXPECT_TRUE(ShowsWhole(tab->seedEdit()));
}

// Looking at every tab of the transmitter's dialog and pressing Esc changes nothing, so
// nothing is asked, and the project file stays as it was.
TEST_F(ChoicesJourney, EscAfterOnlyLookingAsksNothing) {
    OpenWithMenu(ExampleText("short_link.harlo"), "look.harloe");
    auto* dialog = Open<TXPropertyDlg>("TX");
    ASSERT_NE(dialog, nullptr);
    const QString before = Configuration::instance()->document()->toString();
    for (const QString tab : {"Bit Stream", "EQ", "Jitter", "Circuit", "Bit Stream"})
        ASSERT_TRUE(ClickTab(dialog->tabWidget(), tab)) << tab.toStdString();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                    Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(counting_.asked.isEmpty()) << counting_.asked.join("\n").toStdString();
    EXPECT_EQ(Configuration::instance()->document()->toString(), before);
}

// A value typed and then typed back is no change either; a real change still asks.
TEST_F(ChoicesJourney, EscAsksOnlyWhenAValueDiffersFromTheOpenedOne) {
    OpenWithMenu(ExampleText("short_link.harlo"), "typed.harloe");
    auto* dialog = Open<TXPropertyDlg>("TX");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "Circuit"));
    LineEdit* amplitude = ShownFieldHolding(dialog->circuitTab(), "0.8");
    ASSERT_NE(amplitude, nullptr);
    auto type = [&](const QString& text) {
        QTest::mouseClick(amplitude, Qt::LeftButton);
        QTest::keyClick(amplitude, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(amplitude, text);
        // Tab leaves the field, which writes it (Return would press the default Apply).
        QTest::keyClick(amplitude, Qt::Key_Tab);
        ASSERT_EQ(Configuration::instance()->GetParamValue(12, "TX"), text);
    };
    type("0.9");
    type("0.8");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(counting_.asked.isEmpty()) << counting_.asked.join("\n").toStdString();

    dialog = Open<TXPropertyDlg>("TX");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "Circuit"));
    type("0.9");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(counting_.asked, QStringList{"Save Property Dialog Changes?"});
    // Discard puts the value back.
    EXPECT_EQ(Configuration::instance()->GetParamValue(12, "TX"), "0.8");
}

}  // namespace
}  // namespace journey
