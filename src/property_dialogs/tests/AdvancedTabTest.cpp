/*
 * Tests the advanced tab of the property dialog by driving its tree as a user would and then
 * checking both the rows and the stored project values. Each test opens a dialog for one
 * component, finds rows by their text, and edits them through setText, a double click with the
 * value editor, or a button inside a cell. Results are read back from the configuration document,
 * the component registry and signal spies. Spies count from their construction, so they are
 * created after the dialog opens and before the edit they watch.
 */
#include "property_dialogs/AdvancedTab.h"
#include "property_dialogs/tests/PropertyDialogFixture.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

namespace harlo {
namespace {

using testing_support::PropertyDialogTest;

// Holds the dialog under test and small helpers around its tree. The helpers other than Open
// dereference the dialog, so a test calls Open first.
class AdvancedTabTest : public PropertyDialogTest {
protected:
    // The chooser is set statically on FileDialog and would otherwise carry over into later tests.
    // The dialog is destroyed before the base class tears down its own set-up.
    void TearDown() override {
        FileDialog::SetChooser(nullptr);
        dialog_.reset();
        PropertyDialogTest::TearDown();
    }
    // The returned tab belongs to the dialog, so the pointer is good until the next Open or
    // TearDown.
    AdvancedTab* Open(const QString& component, bool singleColumn = false) {
        dialog_ = std::make_unique<PropertyDialog>(log_, component, singleColumn);
        return dialog_->advancedTab();
    }
    // Searches all levels of the tree for an exact match in the first column and gives the first
    // hit, or null when there is none. With repeated names such as "model", later rows are not
    // reachable this way.
    QTreeWidgetItem* Row(const QString& name) {
        const QList<QTreeWidgetItem*> found = dialog_->advancedTab()->tree()->findItems(
            name, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    // An empty list means either that no editor is open or that the open one has no entries.
    QStringList EditorEntries() {
        QStringList entries;
        if (ComboBox* editor = dialog_->advancedTab()->valueEditor())
            for (int i = 0; i < editor->count(); ++i) entries << editor->itemText(i);
        return entries;
    }
    // Emits the tree's signal directly, so no mouse position, visible window or event processing
    // is needed.
    void DoubleClick(QTreeWidgetItem* item, int column) {
        emit dialog_->advancedTab()->tree()->itemDoubleClicked(item, column);
    }

    std::unique_ptr<PropertyDialog> dialog_;
};

TEST_F(AdvancedTabTest, HeadersFollowColumnsAndSingleColumnView) {
    QTreeWidget* tree = Open("TX")->tree();
    ASSERT_EQ(tree->columnCount(), 4);
    const QStringList expected{"Property", "Column 1", "Column 2", "Column 3"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tree->headerItem()->text(i), expected[i]);
    EXPECT_FALSE(tree->isColumnHidden(3));
    // Column 0 holds the names, so the single-column view keeps columns 0 and 1 and hides the two
    // value columns after them.
    dialog_->setSingleColumnView(true);
    EXPECT_FALSE(tree->isColumnHidden(1));
    EXPECT_TRUE(tree->isColumnHidden(2));
    EXPECT_TRUE(tree->isColumnHidden(3));
    EXPECT_EQ(tree->objectName(), "Advanced Tab Param Tree");
}

TEST_F(AdvancedTabTest, RowsInOrderWithUserProfileFilter) {
    QTreeWidget* tree = Open("TX")->tree();
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) top << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(top.first(), "Selected Model");
    // Each of the two models has its own top-level row, directly below the selection.
    EXPECT_EQ(top.mid(1, 2), (QStringList{"model", "model"}));
    EXPECT_TRUE(top.contains("Pattern kind")) << "empty user_profile reads as 0";
    EXPECT_TRUE(top.contains("Zero level"));
    EXPECT_FALSE(top.contains("Hidden level")) << "user_profile 1 lies above the level";
    EXPECT_EQ(top.last(), "Composite Model");

    EXPECT_EQ(Row("Selected Model")->text(1), "ideal");
    EXPECT_EQ(Row("Selected Model")->text(2), "circuit");
    EXPECT_EQ(Row("Output swing")->text(3), "1000");
    EXPECT_EQ(Row("Rise time")->text(1), "20p");
    // The composite model's enable state per column, and its parameters.
    QTreeWidgetItem* equaliser = Row("Equaliser");
    // Stops the test here on a missing row, as the next lines dereference the pointer.
    ASSERT_NE(equaliser, nullptr);
    EXPECT_EQ(equaliser->text(1), "enable");
    EXPECT_EQ(equaliser->text(2), "disable");
    EXPECT_EQ(equaliser->text(3), "enable");
    EXPECT_EQ(Row("Taps")->parent()->text(0), "Composite Model");
    EXPECT_EQ(Row("Receiver only"), nullptr) << "not listed for TX";
}

TEST_F(AdvancedTabTest, EditingACellWritesThatColumn) {
    Open("TX");
    QSignalSpy edited(dialog_.get(), &PropertyDialog::advOptionEdited);
    // Changing the item's text stands in for a finished cell edit. Tree column 2 maps to value
    // column 2, so column 1 must still read 800.
    Row("Output swing")->setText(2, "950");
    EXPECT_EQ(Value(30, "TX", 2), "950");
    EXPECT_EQ(Value(30, "TX", 1), "800");
    EXPECT_EQ(edited.count(), 1);
    EXPECT_TRUE(dialog_->isModified());

    // A model parameter and a composite-model parameter.
    Row("Rise time")->setText(1, "15p");
    EXPECT_EQ(Value(40, "TX"), "15p");
    // Created after the "Rise time" edit, so the single count below belongs to the "Taps" edit
    // alone.
    QSignalSpy composite(dialog_.get(), &PropertyDialog::compModelEdited);
    Row("Taps")->setText(1, "5");
    EXPECT_EQ(ValueIn("Equaliser", "Taps"), "5");
    EXPECT_EQ(composite.count(), 1);
    EXPECT_EQ(dialog_->advancedTab()->editedCompositeModel().attribute("name"), "Equaliser");
}

TEST_F(AdvancedTabTest, SelectedModelOffersModelNamesAndWritesTheSelection) {
    Open("TX");
    QTreeWidgetItem* selected = Row("Selected Model");
    DoubleClick(selected, 1);
    EXPECT_TRUE(selected->flags() & Qt::ItemIsEditable) << "two models: editable";
    EXPECT_EQ(EditorEntries(), (QStringList{"ideal", "circuit"}));
    // Moving from "ideal" at index 0 to "circuit" at index 1 commits the choice and closes the
    // editor, so an editor pointer taken earlier must not be used afterwards.
    dialog_->advancedTab()->valueEditor()->setCurrentIndex(1);
    const QDomElement selection =
        config_->document()->elementsByTagName("model_selection").item(0).toElement();
    // The choice has to reach two places: the model_selection element in the document and the
    // label of the registered component.
    EXPECT_EQ(GetNodeColumnValue(selection, 1, true), "circuit");
    EXPECT_EQ(GuiConfiguration::instance()->componentRegistry()->value("TX")->label(), "circuit");
    EXPECT_TRUE(dialog_->isModified());
    EXPECT_EQ(dialog_->advancedTab()->valueEditor(), nullptr) << "the editor is dropped";

    // The model row itself is never editable.
    QTreeWidgetItem* model = Row("model");
    DoubleClick(model, 1);
    EXPECT_FALSE(model->flags() & Qt::ItemIsEditable);
}

TEST_F(AdvancedTabTest, ValueListEditorWritesOnlyAChangedChoice) {
    Open("TX");
    QSignalSpy edited(dialog_.get(), &PropertyDialog::advOptionEdited);
    DoubleClick(Row("Pattern kind"), 1);
    ComboBox* editor = dialog_->advancedTab()->valueEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(EditorEntries(), (QStringList{"nrz", "pam4", "pam8"}));
    EXPECT_EQ(editor->currentText(), "nrz");
    editor->setCurrentIndex(0);  // the same entry again
    EXPECT_EQ(edited.count(), 0);
    // The same editor is still open because choosing the current entry neither wrote nor closed
    // anything. Index 2 is "pam8".
    editor->setCurrentIndex(2);
    EXPECT_EQ(Value(32, "TX"), "pam8");
    EXPECT_EQ(edited.count(), 1);
}

TEST_F(AdvancedTabTest, ReceiverOffersPalvoOnlyWithControlLoopsEnabled) {
    Open("RX");
    DoubleClick(Row("CDR kind"), 1);
    EXPECT_EQ(EditorEntries(), (QStringList{"Bang", "Linear"}));
    // Escape drops the editor without a choice, so the next double click starts afresh.
    emit dialog_->advancedTab()->valueEditor()->escKeyPressed();
    EXPECT_EQ(dialog_->advancedTab()->valueEditor(), nullptr);

    QDomElement use = config_->document()->elementsByTagName("use").item(0).toElement();
    // Changes the document while the dialog stays open. The second double click must therefore
    // build its list from the current setting, now with "Palvo" in front.
    config_->SetNodeValue(use, "enable", 1, false);
    DoubleClick(Row("CDR kind"), 1);
    EXPECT_EQ(EditorEntries(), (QStringList{"Palvo", "Bang", "Linear"}));
}

// The arguments are kept as two comma-separated lists matched by position: fc with 1e6, order with
// 2. The third name, gain, starts with no value and shows an empty cell; entering 3 must extend
// the values to "1e6,2,3" and leave the names as they were.
TEST_F(AdvancedTabTest, JitterTransferArgumentsAreRowsAndEditsRewriteBothLists) {
    QTreeWidget* tree = Open("JTF")->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(1)->text(1), "2");
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "gain");
    EXPECT_EQ(tree->topLevelItem(2)->text(1), "");
    tree->topLevelItem(2)->setText(1, "3");
    QDomElement element =
        GuiConfiguration::instance()->componentRegistry()->value("JTF")->domNode().toElement();
    EXPECT_EQ(element.attribute("inargs"), "fc,order,gain");
    EXPECT_EQ(element.attribute("invals"), "1e6,2,3");
}

TEST_F(AdvancedTabTest, LossFileRefreshSetsResponseAndFileType) {
    Open("DATA_CHANNEL");
    struct Case {
        const char* path;
        const char* response;
        const char* filter;
    };
    // The cases share one dialog, so each starts from the state the previous one left. For
    // example, "ch.s4p" must turn the "*.csv" left by "step.csv" into "*.tr0".
    const Case cases[] = {
        {"pulse.zvd", "Impulse response", "*.zvd"},
        {"step.csv", "Step response", "*.csv"},
        {"ch.s4p", "Step response", "*.tr0"},
        {"upper.ZVD", "Step response", "*.tr0"},  // the suffix is compared case-sensitively
    };
    for (const Case& c : cases) {
        QWidget holder(dialog_.get());  // the widget sits inside the dialog
        QObject widget(&holder);
        // saveWidgetValue is handed a plain object here, so the parameter, type and value it works
        // with are supplied as dynamic properties instead of by a real input widget.
        widget.setProperty("DomNode",
                           QVariant::fromValue(gui_id_comp_name_pair(76, "DATA_CHANNEL")));
        widget.setProperty("Type", 6);
        widget.setProperty("Value", c.path);
        PropertyDialog::saveWidgetValue(dialog_.get(), &widget);
        EXPECT_EQ(Row("Data insertion loss file path")->text(1), c.path);
        EXPECT_EQ(Row("Data Response type")->text(1), c.response) << c.path;
        EXPECT_EQ(Row("Data File type")->text(1), c.filter) << c.path;
        // The derived values must be stored as well as shown: the response under 78 and the file
        // type under 77.
        EXPECT_EQ(Value(78, ""), c.response);
        EXPECT_EQ(Value(77, ""), c.filter);
    }
}

TEST_F(AdvancedTabTest, DataChannelTypeEditWarnsOnlyInTheDefaultColumn) {
    Open("DATA_CHANNEL");
    QSignalSpy special(dialog_.get(), &PropertyDialog::specialParamEdited);
    QSignalSpy edited(dialog_.get(), &PropertyDialog::advOptionEdited);
    QTreeWidgetItem* type = Row("Data channel file or S-parameter synthesis");
    // An edit in column 2 counts as an ordinary one: advOptionEdited fires and there is no
    // warning.
    type->setText(2, "synthesis");
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(special.count(), 0);
    EXPECT_TRUE(prompts_.warnings.isEmpty());

    // The same text in column 1 takes the other path: one warning, specialParamEdited and a
    // pending flag. The edited count stays at the 1 from the column 2 edit.
    type->setText(1, "synthesis");
    EXPECT_EQ(Value(10, "DATA_CHANNEL"), "synthesis");
    EXPECT_EQ(special.count(), 1);
    EXPECT_EQ(edited.count(), 1) << "no advOptionEdited with the warning";
    ASSERT_EQ(prompts_.warnings.size(), 1);
    EXPECT_TRUE(prompts_.warnings.first().startsWith("Data Channel Type Changed::"));
    EXPECT_TRUE(dialog_->specialParamPending());
}

TEST_F(AdvancedTabTest, FileCellsChooseSaveOrFolderChooserAndWriteThePath) {
    // The test keeps its own shared pointer so that it can change the answer between clicks and
    // read which kind of chooser was asked for.
    auto chooser = std::make_shared<testing::ScriptedFileChooser>();
    FileDialog::SetChooser(chooser);
    QTreeWidget* tree = Open("TX")->tree();
    QTreeWidgetItem* output = Row("Model output");
    QWidget* cell = tree->itemWidget(output, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->findChild<QLineEdit*>()->text(), "out.sp");
    // The line edit's object name is the row's name followed by the column number.
    EXPECT_EQ(cell->findChild<QLineEdit*>()->objectName(), "Model output 1");

    chooser->answer = dir_.filePath("new.sp");
    cell->findChild<QPushButton*>()->click();
    EXPECT_EQ(chooser->Described().last(), "save:Model output:SPICE files (*.sp)");
    EXPECT_EQ(Value(350, "TX"), chooser->answer);

    chooser->answer = dir_.path();
    tree->itemWidget(Row("Model folder"), 1)->findChild<QPushButton*>()->click();
    EXPECT_EQ(chooser->Described().last(), "folder:Model folder");
    EXPECT_EQ(Value(36, "TX"), dir_.path());

    // A cancelled chooser changes nothing.
    chooser->answer.clear();
    tree->itemWidget(Row("Model folder"), 1)->findChild<QPushButton*>()->click();
    EXPECT_EQ(Value(36, "TX"), dir_.path());
}

TEST_F(AdvancedTabTest, TabIsNotBlank) {
    Open("TX");
    dialog_->resize(700, 700);
    dialog_->show();
    const QImage image = dialog_->advancedTab()->grab().toImage();
    QSet<QRgb> colours;
    // Samples every third pixel in both directions, which is enough to tell drawn content from a
    // plain fill: a tab painted in one colour would give a set of size 1.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 10) << "text and rows are drawn";
}

}  // namespace
}  // namespace harlo
