/*
 * Checks how PropertyDialog::saveWidgetValue turns a widget's content into a parameter value in
 * the project document. Dynamic properties set by Bind tell the dialog which parameter a widget
 * belongs to and how to read it; a test then saves the widget and reads the document back through
 * the fixture. Each test gets a new dialog, but the steps inside a test share one document, so
 * later expectations often rest on the value an earlier step left there.
 */
#include "property_dialogs/AdvancedTab.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/TableWidget.h"
#include "property_dialogs/tests/PropertyDialogFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeWidget>

namespace harlo {
namespace {

using testing_support::PropertyDialogTest;

// Type selects how the widget is read: in these tests 0 is a radio button, 1 a line edit, 2 a
// check box, 4 a table, 5 a combo box, 6 a plain object and 7 a push button.
void Bind(QObject* widget, int gui, const QString& component, int type,
          const QVariant& value = QVariant()) {
    widget->setProperty("DomNode", QVariant::fromValue(gui_id_comp_name_pair(gui, component)));
    widget->setProperty("Type", type);
    // Binding a widget again without a value leaves its earlier Value property in place.
    if (value.isValid()) widget->setProperty("Value", value);
}

class WidgetBindingTest : public PropertyDialogTest {
protected:
    void SetUp() override {
        PropertyDialogTest::SetUp();
        dialog_ = std::make_unique<PropertyDialog>(log_, "TX", false);
    }
    void TearDown() override {
        // The dialog has to go before the base class tears down; left to the member's destructor,
        // it would outlive TearDown.
        dialog_.reset();
        PropertyDialogTest::TearDown();
    }
    // Two or more line edits joined into one value, as the tabs group them.
    QString Compose(int gui, const QString& separator, bool uiUnits, const QStringList& texts) {
        QList<LineEdit*> edits;
        QVariantList friends;
        for (const QString& text : texts) {
            auto* edit = new LineEdit(dialog_.get());
            edit->setText(text);
            edits << edit;
            // The cast makes the variant hold a QObject pointer; without it the variant would
            // carry the LineEdit pointer type.
            friends << QVariant::fromValue(static_cast<QObject*>(edit));
        }
        // A second loop is needed because setProperty stores a copy of the list: set in the first
        // loop, it would miss the edits created later.
        for (LineEdit* edit : edits) {
            Bind(edit, gui, "TX", 1);
            edit->setProperty("ConcatenateWidgetValuesWith", separator);
            edit->setProperty("FriendsList", friends);
            edit->setProperty("UIUnits", uiUnits);
        }
        // Only the last edit is saved, yet the result holds the texts of the whole group, gathered
        // through FriendsList.
        PropertyDialog::saveWidgetValue(dialog_.get(), edits.last());
        qDeleteAll(edits);
        return Value(gui, "TX");
    }
    // Searches the tree at any depth and reads the first match. The "<no row>" text lets a failed
    // comparison tell a missing row from an empty cell.
    QString AdvancedCell(const QString& row, int column = 1) {
        const QList<QTreeWidgetItem*> found = dialog_->advancedTab()->tree()->findItems(
            row, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return found.isEmpty() ? QStringLiteral("<no row>") : found.first()->text(column);
    }

    std::unique_ptr<PropertyDialog> dialog_;
};

TEST_F(WidgetBindingTest, ComposedValuesOfLineEditGroups) {
    struct Case {
        int gui;
        const char* separator;
        bool uiUnits;
        QStringList texts;
        const char* expected;
    };
    // With UI units, "0.1" and " 0.3 " are trimmed, joined and given one common factor:
    // [0.1:0.3]*UI. A blank text drops out together with its separator, and a typed *UI is taken
    // off so that the factor appears once. Id 83 instead scales each entry, so 1.5 becomes 1.5e9,
    // and text that is no number counts as 0.
    const Case cases[] = {
        {140, ":", true, {"0.1", " 0.3 "}, "[0.1:0.3]*UI"},
        {140, ":", true, {"", " 0.3 "}, "[0.3]*UI"},
        {140, ":", true, {"", ""}, "[]*UI"},
        {140, ":", true, {"0.1*UI", "0.2"}, "[0.1:0.2]*UI"},
        {140, ":", false, {"4", "5", "6"}, "[4:5:6]"},
        {83, " ", false, {"1.5", "abc"}, "[1.5e9 0e9]"},
        {141, "", true, {":", ":"}, "[0]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compose(c.gui, c.separator, c.uiUnits, c.texts), c.expected) << c.expected;
    // A composed value carries no source.
    EXPECT_FALSE(FindColumnByNumber(Param(83, "TX"), 1).hasAttribute("source"));
    EXPECT_TRUE(dialog_->isModified());
}

TEST_F(WidgetBindingTest, GuiId82WritesGigaUnitsAndCopiesSource) {
    LineEdit edit(dialog_.get());
    Bind(&edit, 82, "TX", 1);
    edit.setText("12");
    PropertyDialog::saveWidgetValue(dialog_.get(), &edit);
    EXPECT_EQ(Value(82, "TX"), "12e9");
    // In kLinkProject the source attribute sits on the parameter, so finding it on column 1 shows
    // that the save copied it there.
    EXPECT_EQ(FindColumnByNumber(Param(82, "TX"), 1).attribute("source"), "rate_table");

    // Another gui id writes the text as typed, not trimmed.
    Bind(&edit, 30, "TX", 1);
    edit.setText(" 750 ");
    PropertyDialog::saveWidgetValue(dialog_.get(), &edit);
    EXPECT_EQ(Value(30, "TX"), " 750 ");
    // NeedSpecialProcessing writes Value instead.
    edit.setProperty("NeedSpecialProcessing", true);
    // The edit still shows " 750 ", so the result proves that the property wins over the text.
    edit.setProperty("Value", "from value");
    PropertyDialog::saveWidgetValue(dialog_.get(), &edit);
    EXPECT_EQ(Value(30, "TX"), "from value");
}

TEST_F(WidgetBindingTest, EachKindWritesItsValue) {
    QRadioButton radio(dialog_.get());
    // The radio button is not checked here; its Value is written all the same.
    Bind(&radio, 20, "TX", 0, "enable");
    PropertyDialog::saveWidgetValue(dialog_.get(), &radio);
    EXPECT_EQ(Value(20, "TX"), "enable");

    QCheckBox box(dialog_.get());
    Bind(&box, 20, "TX", 2, "disable");
    box.setProperty("NeedSpecialProcessing", true);
    // In this mode the checked state decides what is written: checked gives "enable", unchecked
    // gives "disable".
    box.setChecked(true);
    PropertyDialog::saveWidgetValue(dialog_.get(), &box);
    EXPECT_EQ(Value(20, "TX"), "enable");
    box.setChecked(false);
    PropertyDialog::saveWidgetValue(dialog_.get(), &box);
    EXPECT_EQ(Value(20, "TX"), "disable");
    // Enable/disable mode with another Value writes nothing.
    box.setProperty("Value", "true");
    // The document holds "disable" at this point, so a write of either "enable" or "true" would
    // show.
    box.setChecked(true);
    PropertyDialog::saveWidgetValue(dialog_.get(), &box);
    EXPECT_EQ(Value(20, "TX"), "disable");
    // Plain mode writes Value.
    box.setProperty("NeedSpecialProcessing", QVariant());
    // Setting an invalid QVariant removed the dynamic property, which puts the box back in plain
    // mode.
    box.setProperty("Value", "plain");
    PropertyDialog::saveWidgetValue(dialog_.get(), &box);
    EXPECT_EQ(Value(20, "TX"), "plain");

    QComboBox combo(dialog_.get());
    combo.addItems({"nrz", "pam4"});
    combo.setCurrentIndex(1);
    Bind(&combo, 32, "TX", 5);
    PropertyDialog::saveWidgetValue(dialog_.get(), &combo);
    EXPECT_EQ(Value(32, "TX"), "pam4");

    // Type 6 needs no widget at all: a bare QObject without a parent can carry the value.
    QObject any;
    Bind(&any, 32, "TX", 6, "pam8");
    PropertyDialog::saveWidgetValue(dialog_.get(), &any);
    EXPECT_EQ(Value(32, "TX"), "pam8");

    QPushButton button(dialog_.get());
    Bind(&button, 21, "TX", 7, "/tmp/PRBS7.txt");
    PropertyDialog::saveWidgetValue(dialog_.get(), &button);
    EXPECT_EQ(Value(21, "TX"), "/tmp/PRBS7.txt");
    EXPECT_EQ(FindColumnByNumber(Param(21, "TX"), 1).attribute("source"), "prbs");

    // A widget of the wrong class for its kind writes nothing.
    QPushButton wrong(dialog_.get());
    // Type 0 expects a radio button, so this push button is passed over and "pam8" from the step
    // before stays.
    Bind(&wrong, 32, "TX", 0, "wrong");
    PropertyDialog::saveWidgetValue(dialog_.get(), &wrong);
    EXPECT_EQ(Value(32, "TX"), "pam8");
}

TEST_F(WidgetBindingTest, CodingTableIsSavedAsFileAndItsPathWritten) {
    TableWidget table(2, 3, dialog_.get());
    // The missing cell adds no character, so the second row is saved as "01", shorter than the
    // first, instead of being padded.
    const char* cells[2][3] = {{"1", "0", "1"}, {"0", nullptr, "1"}};  // one missing cell
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            if (cells[r][c]) table.setItem(r, c, new QTableWidgetItem(cells[r][c]));
    Bind(&table, 21, "TX", 4);
    PropertyDialog::saveWidgetValue(dialog_.get(), &table);
    const QString path = config_->workDirectory() + QDir::separator() + "codingFile.txt";
    EXPECT_EQ(Value(21, "TX"), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("101\n01\n"));
}

TEST_F(WidgetBindingTest, UnboundAndUnknownKindsWriteNothingButStillRefresh) {
    // The tree shows the loaded value; the document changes behind it.
    ASSERT_EQ(AdvancedCell("Output swing"), "800");
    // This goes straight to the configuration, past the dialog, so the tree keeps showing 800
    // until a save refreshes the row.
    config_->SetParamValue("850", 30, "TX", 1);
    for (int kind : {3, 9}) {
        QRadioButton radio(dialog_.get());
        Bind(&radio, 30, "TX", kind, "never");
        PropertyDialog::saveWidgetValue(dialog_.get(), &radio);
        EXPECT_EQ(Value(30, "TX"), "850") << kind;
    }
    EXPECT_EQ(AdvancedCell("Output swing"), "850") << "the row was refreshed";
    EXPECT_FALSE(dialog_->isModified());

    QRadioButton unbound(dialog_.get());
    unbound.setProperty("Type", 0);
    unbound.setProperty("Value", "lost");
    // A DomNode that does not hold the id and component pair leaves the widget unbound, even with
    // a valid Type and Value.
    unbound.setProperty("DomNode", QStringLiteral("not a pair"));
    PropertyDialog::saveWidgetValue(dialog_.get(), &unbound);
    EXPECT_FALSE(dialog_->isModified());
}

TEST_F(WidgetBindingTest, NotifyWritesThroughTheEnclosingDialogOnly) {
    QWidget page(dialog_.get());
    // The combo sits on a page inside the dialog, so the search for the owner has to climb past
    // its direct parent.
    auto* combo = new QComboBox(&page);
    combo->addItems({"nrz", "pam4"});
    combo->setCurrentIndex(1);
    Bind(combo, 32, "TX", 5);
    notifyOwningPropertyDialog(combo);
    EXPECT_EQ(Value(32, "TX"), "pam4");
    EXPECT_TRUE(dialog_->isModified());
    EXPECT_FALSE(dialog_->isHandled());

    // Without a parent there is no enclosing dialog to find, so "pam8" must not reach the
    // document.
    QComboBox loose;
    loose.addItem("pam8");
    Bind(&loose, 32, "TX", 5);
    notifyOwningPropertyDialog(&loose);
    EXPECT_EQ(Value(32, "TX"), "pam4");
}

TEST_F(WidgetBindingTest, DataChannelTypeWarningOnlyForTheMainChannel) {
    QSignalSpy special(dialog_.get(), &PropertyDialog::specialParamEdited);
    QComboBox combo(dialog_.get());
    combo.addItems({"file", "synthesis"});
    combo.setCurrentIndex(1);

    // Both channels use gui id 10, so only the component name can tell them apart. The indexed
    // channel is written without a prompt or signal.
    Bind(&combo, 10, "DATA_CHANNEL2", 5);
    PropertyDialog::saveWidgetValue(dialog_.get(), &combo);
    EXPECT_EQ(Value(10, "DATA_CHANNEL2"), "synthesis");
    EXPECT_TRUE(prompts_.warnings.isEmpty());
    EXPECT_EQ(special.count(), 0);

    Bind(&combo, 10, "DATA_CHANNEL", 5);
    PropertyDialog::saveWidgetValue(dialog_.get(), &combo);
    ASSERT_EQ(prompts_.warnings.size(), 1);
    EXPECT_EQ(prompts_.warnings.first(),
              "Data Channel Type Changed::\"Data Channel Type\" is changed to \"synthesis\". "
              "Synchronzing TX, RX and Channel Properties");
    EXPECT_EQ(special.count(), 1);
    // The pending flag is still set after the signal has been sent.
    EXPECT_TRUE(dialog_->specialParamPending());
}

}  // namespace
}  // namespace harlo
