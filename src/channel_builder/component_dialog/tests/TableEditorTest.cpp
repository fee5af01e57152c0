// The Define tab's table editors and the readers of sub-circuit parameter names.
#include "DialogFixture.h"

#include "framework/EncryptedFile.h"
#include "framework/tests/support/TestKey.h"
#include "widgets/StringTableModel.h"
#include "widgets/TableEditPanel.h"

#include <QTextEdit>

namespace dialog_test {
namespace {

// The 8-port Welement at column 1 serves the skew test through Edit(1, 1). The Subcircuit at
// column 2 serves the parameter tests through Edit(1, 2).
const char kParts[] = R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Welement" row="1" column="1" ports="8" mult="1*0.0254"/>
<Component type="Subcircuit" row="1" column="2" ports="2" port_definition="iEEE"/>)";

class TableEditorTest : public DialogTest {
protected:
    // What the editor showed: rows as "label=value", and the column label.
    void RecordTable(const std::function<void(harlo::StringTableModel*)>& edit = {}) {
        // The hook stays installed until the next RecordTable() call. It copies rows and column
        // before it runs edit, so a test sees what the editor opened with, not what edit typed.
        prompts.onTable = [this, edit](QDialog* dialog) {
            auto* panel = dialog->findChild<harlo::TableEditPanel*>();
            // An ASSERT inside a lambda leaves only the lambda, so the test body goes on after a
            // missing panel.
            ASSERT_NE(panel, nullptr);
            harlo::StringTableModel* model = panel->model();
            rows.clear();
            for (int r = 0; r < model->rowCount(); ++r)
                rows << model->headerData(r, Qt::Vertical).toString() + "=" +
                            model->data(model->index(r, 0)).toString();
            column = model->headerData(0, Qt::Horizontal).toString();
            if (edit) edit(model);
        };
    }
    // Writes through setData() with the edit role, as a cell editor would, and fails the test if
    // the model refuses the text.
    static void SetCell(harlo::StringTableModel* model, int row, const QString& text) {
        EXPECT_TRUE(model->setData(model->index(row, 0), text, Qt::EditRole));
    }
    QTextEdit* FileView() const { return dialog_->definitionTab()->findChild<QTextEdit*>(); }

    QStringList rows;
    QString column;
};

// Eight ports make four pairs, so the editor has four rows whatever the entry holds.
TEST_F(TableEditorTest, SkewTableHasOneRowPerPairOfPorts) {
    OpenChannel(kParts);
    DefinitionTabAccess tab = Edit(1, 1);
    ASSERT_EQ(tab.count(), 8);
    RecordTable();
    // Brackets and plus signs only part the values: "1 2+3 [4]" is read as 1, 2, 3 and 4, and
    // accepting the table writes them back with single spaces.
    tab.skew()->setText("1 2+3 [4]");
    dialog_->definitionTab()->editSkew();
    EXPECT_EQ(prompts.shown.last(), "table|Edit Skew");
    EXPECT_EQ(rows, (QStringList{"1=1", "2=2", "3=3", "4=4"}));
    EXPECT_EQ(column, "Skew");
    EXPECT_EQ(tab.skew()->text(), "1 2 3 4");

    // Three values for four lines: four zeros, and Ok without edits clears the entry.
    tab.skew()->setText("[1 2 3]");
    dialog_->definitionTab()->editSkew();
    EXPECT_EQ(rows, (QStringList{"1=0", "2=0", "3=0", "4=0"}));
    EXPECT_EQ(tab.skew()->text(), "");

    // Values that are no number other than 0 clear it too; Cancel keeps the entry.
    tab.skew()->setText("1 2 3 4");
    // One cell gets "abc" and the others "0", so no cell holds a number other than 0.
    RecordTable([](harlo::StringTableModel* m) {
        for (int r = 0; r < 4; ++r) SetCell(m, r, r == 0 ? "abc" : "0");
    });
    // Cancel comes first because the accepted run that follows empties the entry, and then there
    // would be nothing left to see kept.
    prompts.tableAnswer = QDialog::Rejected;
    dialog_->definitionTab()->editSkew();
    EXPECT_EQ(tab.skew()->text(), "1 2 3 4");
    prompts.tableAnswer = QDialog::Accepted;
    dialog_->definitionTab()->editSkew();
    EXPECT_EQ(tab.skew()->text(), "");
}

// Browsing to a file fills the value entry with one %name% placeholder per parameter name, joined
// by commas, and shows the text of the file.
TEST_F(TableEditorTest, SubcircuitFileGivesNamesAndReferenceValues) {
    OpenChannel(kParts);
    DefinitionTabAccess tab = Edit(1, 2);
    // Names may be parted by commas or spaces, and the names come from the first PARAM line: A, B
    // and C are expected, while X on the second line is not.
    const QByteArray text = "* sub\nPARAM,A,B C\nPARAM,X\n.ends\n";
    prompts.chosen = WriteFile("sub.sdovel", text);
    tab.browse()->click();
    EXPECT_EQ(tab.mult()->text(), "%A%,%B%,%C%");
    EXPECT_EQ(FileView()->toPlainText(), QString::fromUtf8(text));
    // Picking a file also replaces the port count of 2 from kParts with -1.
    EXPECT_EQ(tab.ports()->text(), "-1");

    // Two values for three names: three empty rows.
    tab.mult()->setText("1,2");
    RecordTable();
    dialog_->definitionTab()->editSubcircuitParams();
    EXPECT_EQ(prompts.shown.last(), "table|Subcirc Params Values");
    EXPECT_EQ(rows, (QStringList{"A=", "B=", "C="}));
    EXPECT_EQ(column, "Param Value");

    // Blanks around a value are dropped, so " 2 " shows as 2. Emptying the middle cell keeps its
    // comma, and the 3 therefore stays in third place in "1,,3".
    tab.mult()->setText("1, 2 ,3");
    RecordTable([](harlo::StringTableModel* m) { SetCell(m, 1, ""); });
    dialog_->definitionTab()->editSubcircuitParams();
    EXPECT_EQ(rows, (QStringList{"A=1", "B=2", "C=3"}));
    EXPECT_EQ(tab.mult()->text(), "1,,3");
    // Opened again on "1,,3", the editor shows three empty rows, the same result as for an entry
    // with too few values.
    RecordTable();
    dialog_->definitionTab()->editSubcircuitParams();
    EXPECT_EQ(rows, (QStringList{"A=", "B=", "C="}));
}

// The names and the file view must show the plain text, although the file on disk was written by
// WriteEncryptedFile().
TEST_F(TableEditorTest, EncipheredSubcircuitFileIsReadThroughTheDecryptor) {
    // The key is made before the file is written and stays in scope to the end of the test, so
    // writing and reading both happen while it exists.
    harlo::TestKey key;
    ASSERT_TRUE(key.isValid());
    OpenChannel(kParts);
    DefinitionTabAccess tab = Edit(1, 2);
    const QString path = work.filePath("sub.sdovele");
    ASSERT_TRUE(harlo::WriteEncryptedFile("PARAM,W,L\n", QFile::encodeName(path).toStdString()));
    prompts.chosen = path;
    tab.browse()->click();
    EXPECT_EQ(tab.mult()->text(), "%W%,%L%");
    EXPECT_EQ(FileView()->toPlainText(), "PARAM,W,L\n");
}

// A good file is loaded first so that there are names and values which the refused file could have
// overwritten.
TEST_F(TableEditorTest, MalformedParameterLineIsRefusedWithAMessage) {
    OpenChannel(kParts);
    DefinitionTabAccess tab = Edit(1, 2);
    prompts.chosen = WriteFile("good.sdovel", "PARAM,A\n");
    tab.browse()->click();
    ASSERT_EQ(tab.mult()->text(), "%A%");
    prompts.chosen = WriteFile("bad.sdovel", "PARAM,A=1,B\n");
    tab.browse()->click();
    // The message quotes the whole offending line, and exactly one such message is expected. The
    // joined log is printed if the count is wrong.
    EXPECT_EQ(log_.filter("ERROR: The parameter line 'PARAM,A=1,B' of").size(), 1)
        << log_.join("").toStdString();
    // The names and values of the earlier file stay.
    EXPECT_EQ(tab.mult()->text(), "%A%");
    RecordTable();
    dialog_->definitionTab()->editSubcircuitParams();
    // The row label comes from the names kept from the good file and the value from the entry,
    // which still holds the placeholder %A%.
    EXPECT_EQ(rows, QStringList{"A=%A%"});
}

// For a .subxml file the names are the label attributes of the p elements. The p without a label
// is passed over, so three elements give two names.
TEST_F(TableEditorTest, SubChannelLabelsAreTheNames) {
    OpenChannel(kParts);
    DefinitionTabAccess tab = Edit(1, 2);
    prompts.chosen = WriteFile(
        "part.subxml",
        "<DOVEL><OPTIONS/><SUB_Params><p label=\"x\"/><p/><p label=\"y\"/></SUB_Params></DOVEL>");
    tab.browse()->click();
    EXPECT_EQ(tab.mult()->text(), "%x%,%y%");
    EXPECT_TRUE(FileView()->toPlainText().contains("<SUB_Params>"));
    EXPECT_EQ(tab.ports()->text(), "-1");

    // This is well-formed XML with another root element. It is refused with a prompt, and the
    // entry keeps the names of the file before it.
    prompts.chosen = WriteFile("other.subxml", "<HARLO/>");
    tab.browse()->click();
    EXPECT_TRUE(prompts.shown.contains(
        "DOVEL File Error|This is not a channel builder input. Please check your file."));
    EXPECT_EQ(tab.mult()->text(), "%x%,%y%");
}

// Opening a saved component differs from browsing: the names are read from the file for the row
// labels, but the stored values and port count are not replaced by placeholders and -1.
TEST_F(TableEditorTest, LoadingReadsOnlyTheNames) {
    // Both files must exist before the channel is opened, since the components refer to them by
    // name. The "~/" in filename stands for the folder that WriteFile() writes to.
    WriteFile("names.sdovel", "PARAM,P,Q\n");
    WriteFile("plain.sdovel", "* no parameters\n");
    OpenChannel(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Subcircuit" row="1" column="1" ports="4" mult="1,2" filename="~/names.sdovel"/>
<Component type="Subcircuit" row="1" column="2" ports="4" mult="7" filename="~/plain.sdovel"/>)");
    DefinitionTabAccess named = Edit(1, 1);
    EXPECT_EQ(named.mult()->text(), "1,2");
    EXPECT_EQ(named.ports()->text(), "4");
    RecordTable();
    dialog_->definitionTab()->editSubcircuitParams();
    EXPECT_EQ(rows, (QStringList{"P=1", "Q=2"}));

    // A file without a PARAM line is still shown in the view, and the entry keeps its 7.
    DefinitionTabAccess plain = Edit(1, 2);
    EXPECT_EQ(plain.mult()->text(), "7");
    EXPECT_EQ(plain.ports()->text(), "4");
    EXPECT_EQ(FileView()->toPlainText(), "* no parameters\n");
}

}  // namespace
}  // namespace dialog_test
