// The column and categorical translation dialog offscreen over a project opened in the
// configuration; every change is checked in the document.
#include "framework/HarloProjectXml.h"
#include "link_editors/ColTranslationDlg.h"
#include "link_editors/tests/split/SplitEditorsFixture.h"
#include "widgets/CpTableWidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

namespace harlo {
namespace {

// Holds neither translation section, so whatever the tests find there was created by the dialog.
// Three variables over two rows give a categorical table of three rows, with a name column and two
// split columns.
constexpr char kProject[] = R"xml(<HARLO columns="2" rows="2">
 <topology name="link"><component name="TX" type="TX"/><component name="RX" type="RX"/></topology>
 <variables><var_list count="3" value1="a" value2="b" value3="c"/>
  <row no="1" value1="1" value2="2" value3="3"/><row no="2" value1="4" value2="5" value3="6"/></variables>
</HARLO>)xml";

// All four tabs carry the same first group, 1:3, and a different letter as second group, so a test
// can tell from the cell text which tab a table row shows.
constexpr char kTranslated[] = R"xml(<HARLO columns="2" rows="1">
 <topology name="link"><component name="TX" type="TX"/><component name="RX" type="RX"/></topology>
 <variables><var_list count="1" value1="a"/><row no="1" value1="1"/></variables>
 <column_translation enable="1" size="2">
  <translate tab="analytical" group1="1:3" group2="x"/><translate tab="data channel" group1="1:3" group2="y"/>
  <translate tab="empirical" group1="1:3" group2="z"/><translate tab="clock channel" group1="1:3" group2="w"/>
 </column_translation>
</HARLO>)xml";

class ColTranslationDlgTest : public testing_split::SplitEditorsTest {
protected:
    // A missing section yields a null element whose attributes read as empty text, so comparing an
    // attribute with "0" also proves that the section exists.
    QDomElement Section(const QString& tag) {
        return config_->document()->documentElement().firstChildElement(tag);
    }
    // A cell without an item reads as empty text, the same as a blank one.
    QString Text(CpTableWidget* table, int row, int column) {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    }
    // Returns the first button with exactly this text, or null. The tests click the result
    // unchecked, so changing a button's caption in the dialog means changing it here too.
    QPushButton* Button(ColTranslationDlg& dialog, const QString& text) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == text) return button;
        return nullptr;
    }
};

// Merely constructing the dialog changes the document: both sections are added, switched off, and
// the categorical one takes over the project's variable names. No warning may be shown for this.
TEST_F(ColTranslationDlgTest, OpeningAddsBothSectionsDisabled) {
    OpenProject(kProject);
    ColTranslationDlg dialog;
    const QDomElement columns = Section("column_translation");
    EXPECT_EQ(columns.attribute("enable"), "0");
    EXPECT_EQ(columns.attribute("size"), "0");
    const QDomElement categorical = Section("categorical_translation");
    EXPECT_EQ(categorical.attribute("enable"), "0");
    EXPECT_EQ(categorical.firstChildElement("var_list").attribute("value3"), "c");
    EXPECT_EQ(dialog.categoricalTable()->rowCount(), 3);
    EXPECT_EQ(dialog.categoricalTable()->columnCount(), 3);
    EXPECT_EQ(dialog.categoricalTable()->horizontalHeaderItem(2)->text(), "Split2");
    EXPECT_EQ(Text(dialog.categoricalTable(), 1, 0), "b");
    EXPECT_TRUE(prompts_.warnings.isEmpty());
}

// Row 0 shows the numbers the groups get when laid side by side. Group 1:3 is three wide and takes
// 1 to 3, so the single x gets 4; changing x to 5:6 makes that group two wide and gives 4:5.
TEST_F(ColTranslationDlgTest, TranslatedNumbersFollowTheGroups) {
    OpenProject(kTranslated);
    ColTranslationDlg dialog;
    CpTableWidget* table = dialog.columnTable();
    ASSERT_EQ(table->columnCount(), 2);
    EXPECT_EQ(Text(table, 0, 0), "1:3");
    EXPECT_EQ(Text(table, 0, 1), "4");
    EXPECT_EQ(Text(table, 4, 1), "y");
    EXPECT_TRUE(dialog.columnGroup()->buttons().at(0)->isChecked());

    // An edit of a tab row is stored and renumbers; an edit of row 0 is not stored.
    table->item(3, 1)->setText("5:6");
    EXPECT_EQ(Section("column_translation").firstChildElement("translate").attribute("group2"),
              "5:6");
    EXPECT_EQ(Text(table, 0, 1), "4:5");
    table->item(0, 0)->setText("99");
    EXPECT_EQ(Text(table, 0, 0), "1:3");
}

// The table's first action adds a column. Starting from size 0 it also has to create the four tab
// elements, each row of which can be edited only after a double click; the computed row 0 stays
// locked even then.
TEST_F(ColTranslationDlgTest, FirstAddedColumnMakesTheFourTabsWithEmptyGroups) {
    OpenProject(kProject);
    ColTranslationDlg dialog;
    dialog.columnTable()->actions().at(0)->trigger();
    const QDomElement section = Section("column_translation");
    EXPECT_EQ(section.attribute("size"), "1");
    const QDomNodeList tabs = section.elementsByTagName("translate");
    ASSERT_EQ(tabs.count(), 4);
    EXPECT_EQ(tabs.item(3).toElement().attribute("tab"), "clock channel");
    // Checked with hasAttribute because attribute() returns empty text both for an empty group and
    // for one that is absent.
    EXPECT_TRUE(tabs.item(0).toElement().hasAttribute("group1"));
    EXPECT_EQ(Text(dialog.columnTable(), 0, 0), "");
    EXPECT_FALSE(dialog.columnTable()->item(3, 0)->flags().testFlag(Qt::ItemIsEditable));
    emit dialog.columnTable()->cellDoubleClicked(3, 0);
    EXPECT_TRUE(dialog.columnTable()->item(3, 0)->flags().testFlag(Qt::ItemIsEditable));
    emit dialog.columnTable()->cellDoubleClicked(0, 0);
    EXPECT_FALSE(dialog.columnTable()->item(0, 0)->flags().testFlag(Qt::ItemIsEditable));
}

// Three columns are added to the existing two, making 5 in the configuration and in the document
// alike. The signal comes once for the whole addition, not once per column.
TEST_F(ColTranslationDlgTest, AddAppendsSimulationColumnsAndAsksForARefresh) {
    OpenProject(kProject);
    ColTranslationDlg dialog;
    QSignalSpy refresh(&dialog, &ColTranslationDlg::columnCountChanged);
    dialog.columnsSpinBox()->setValue(3);
    Button(dialog, "Add")->click();
    EXPECT_EQ(config_->columnCount(), 5);
    EXPECT_EQ(config_->document()->documentElement().attribute("columns"), "5");
    EXPECT_EQ(refresh.count(), 1);
}

TEST_F(ColTranslationDlgTest, EnableButtonsAndTypedValuesGoIntoTheDocument) {
    OpenProject(kProject);
    ColTranslationDlg dialog;
    dialog.categoricalGroup()->buttons().at(0)->click();
    dialog.columnGroup()->buttons().at(0)->click();
    EXPECT_EQ(Section("categorical_translation").attribute("enable"), "1");
    EXPECT_EQ(Section("column_translation").attribute("enable"), "1");
    // Placing an item counts as a cell change, which carries the value into the document; the
    // table takes ownership of the item. The table is transposed against the document: table row
    // 1, column 2 is value2 of the row numbered 2.
    dialog.categoricalTable()->setItem(1, 2, new QTableWidgetItem("fast"));
    const QDomElement row = Section("categorical_translation").firstChildElement("row");
    // Row 2 is the first row element, so typing a value for the second split does not create an
    // element for the first.
    EXPECT_EQ(row.attribute("no"), "2");
    EXPECT_EQ(row.attribute("value2"), "fast");
}

// Values have to follow their variable's name, not its position. With b gone, c moves from value3
// to value2 and C1 moves with it, replacing B1; the leftover value3 must vanish, or it would
// belong to no variable.
TEST_F(ColTranslationDlgTest, RefreshDropsADeletedVariableAndShiftsTheLaterOnes) {
    OpenProject(kProject);
    ColTranslationDlg dialog;
    dialog.categoricalTable()->setItem(0, 1, new QTableWidgetItem("A1"));
    dialog.categoricalTable()->setItem(1, 1, new QTableWidgetItem("B1"));
    dialog.categoricalTable()->setItem(2, 1, new QTableWidgetItem("C1"));
    Table()->RemoveVariable("b");
    config_->project()->DumpSplitTable();
    Button(dialog, "Refresh")->click();
    const QDomElement section = Section("categorical_translation");
    const QDomElement list = section.firstChildElement("var_list");
    EXPECT_EQ(list.attribute("count"), "2");
    EXPECT_EQ(list.attribute("value2"), "c");
    const QDomElement row = section.firstChildElement("row");
    EXPECT_EQ(row.attribute("value1"), "A1");
    EXPECT_EQ(row.attribute("value2"), "C1");
    EXPECT_FALSE(row.hasAttribute("value3"));
    EXPECT_EQ(dialog.categoricalTable()->rowCount(), 2);
    EXPECT_EQ(Text(dialog.categoricalTable(), 1, 1), "C1");
}

TEST_F(ColTranslationDlgTest, CsvLoadsIntoTheSectionAndAnUnreadableFileIsReported) {
    OpenProject(kProject);
    ColTranslationDlg dialog;
    const QString csv = PathOf("categories.csv");
    // The header names variables and each further line is one split. The known c fills its
    // existing table row 2, while speed is new and is appended as value4, so "slow" from the
    // second line lands in row 3, column 2.
    ASSERT_TRUE(WriteText(csv, "c,speed\nlow,fast\nhigh,slow\n"));
    // The chooser hands out one path per click: first the written file, then one that does not
    // exist, which must lead to a single error message.
    chooser_->answers << csv << PathOf("absent.csv");
    Button(dialog, "Load from CSV")->click();
    EXPECT_EQ(chooser_->Captions().value(0), "Sweeps file");
    const QDomElement list = Section("categorical_translation").firstChildElement("var_list");
    EXPECT_EQ(list.attribute("value4"), "speed");
    EXPECT_EQ(dialog.categoricalTable()->rowCount(), 4);
    EXPECT_EQ(Text(dialog.categoricalTable(), 3, 2), "slow");
    EXPECT_EQ(Text(dialog.categoricalTable(), 2, 1), "low");
    Button(dialog, "Load from CSV")->click();
    EXPECT_EQ(prompts_.criticals,
              QStringList({"Input File Error|Can not open categorical translation file for "
                           "reading!"}));
}

TEST_F(ColTranslationDlgTest, ShowsBothTablesOnScreen) {
    // The translated project is used so that the column table has content as well; with the plain
    // one its size would be 0.
    OpenProject(kTranslated);
    ColTranslationDlg dialog;
    EXPECT_TRUE(ShowsSomething(&dialog));
}

}  // namespace
}  // namespace harlo
