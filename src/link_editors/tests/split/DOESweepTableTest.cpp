// The DOE and sweep table offscreen: rows that follow the split table, the selection boxes per
// simulation type, the project section, and generator runs through a stand-in program.
#include "framework/tests/support/Waits.h"
#include "link_editors/DOESweepTable.h"
#include "link_editors/tests/split/SplitEditorsFixture.h"
#include "widgets/CpTableWidget.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QValidator>

namespace harlo {
namespace {

// Drives a DOESweepTable through its widgets and checks what it leaves in the grid, the project
// document, the generator's files and the log. A test opens one of the two projects below through
// Init, which fills the grid from the split table and from a stored doe_sweep section; most then
// pick a simulation type, edit cells or press a button. The program to run comes from a settings
// file named by an environment variable, which the fixture points at its own file. A generator run
// ends asynchronously, so its results are read only after the event loop has run.
constexpr char kProject[] = R"xml(<HARLO columns="1" rows="2">
 <environment veldra_workdir="work"/>
 <topology name="link"><component name="TX" type="TX"/><component name="RX" type="RX"/></topology>
 <variables><var_list count="5" value1="width" value2="length" value3="HARLO_INSTALL_DIR" value4="_stepResponse1" value5="_stepResponse12"/>
  <row no="1" value1="1" value2="10" value3="/opt" value4="a" value5="b"/>
  <row no="2" value1="2" value2="20" value3="/opt" value4="a" value5="b"/>
 </variables>
</HARLO>)xml";

// The stored values carry edge cases: " 1" and "2 " have blanks that the generator input must
// lose, and C:\x has a backslash that it must double. length is stored for DOE and width for
// Sweep, so the two types start with different rows checked.
constexpr char kProjectWithSection[] = R"xml(<HARLO columns="1" rows="1">
 <topology name="link"><component name="TX" type="TX"/><component name="RX" type="RX"/></topology>
 <variables><var_list count="2" value1="length" value2="width"/><row no="1" value1="10" value2="1"/></variables>
 <doe_sweep><doe_variables var_names="length"/><sweep_variables var_names="width"/>
  <var name="length" single="5" doe_min=" 1" doe_typ="2 " doe_max="3" sweep_range=""/>
  <var name="width" single="C:\x" doe_min="" doe_typ="" doe_max="" sweep_range="1:1:4"/>
 </doe_sweep>
</HARLO>)xml";

class DOESweepTableTest : public testing_split::SplitEditorsTest {
protected:
    // settings_ must be set before SetGenerator, which writes to that path. The environment
    // belongs to the whole process and is inherited by the generator, so TearDown takes the
    // variables out again for the next test.
    void SetUp() override {
        SplitEditorsTest::SetUp();
        table_.setLogger(log_);
        settings_ = PathOf("install.ini");
        qputenv("HARLO_SETTINGS_FILE", settings_.toUtf8());
        SetGenerator(QStringLiteral(HARLO_DOE_STUB));
        qputenv("DOE_STUB_RECORD", PathOf("record.txt").toUtf8());
    }
    void TearDown() override {
        qunsetenv("HARLO_SETTINGS_FILE");
        qunsetenv("DOE_STUB_RECORD");
        qunsetenv("DOE_STUB_EXIT");
        SplitEditorsTest::TearDown();
    }
    // The local QSettings writes its file when it is destroyed at the end of this method, so the
    // new program is on disk before the next press of the create button. A second call replaces
    // the first value.
    void SetGenerator(const QString& program) {
        QSettings ini(settings_, QSettings::IniFormat);
        ini.setValue("doe/generator_program", program);
    }
    // The project has to be open before init(), which takes its rows from the configuration's
    // split table.
    void Init(const char* xml) {
        OpenProject(xml);
        table_.init();
    }
    CpTableWidget* Grid() { return table_.table(); }
    // Reads from the top row down, so a comparison checks the order of the rows as well as their
    // names.
    QStringList Names() {
        QStringList names;
        for (int row = 0; row < Grid()->rowCount(); ++row) names << Grid()->item(row, 0)->text();
        return names;
    }
    void SetType(const QString& type) { table_.simTypeCombo()->setCurrentText(type); }
    // Setting the item's text skips the cell editor and its validator, so a test can store text
    // that typing would refuse, such as "1,5".
    void SetCell(int row, int column, const QString& text) {
        Grid()->item(row, column)->setText(text);
    }
    void Check(int row, bool on) {
        Grid()
            ->item(row, DOESweepTable::kSelection)
            ->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    bool Editable(int row, int column) {
        return Grid()->item(row, column)->flags().testFlag(Qt::ItemIsEditable);
    }
    // The generator's files, in the project's work folder.
    QString InPath() const { return config_->workDirectory() + "/link_doesweep_in.csv"; }
    QString OutPath() const { return config_->workDirectory() + "/link_doesweep_out.csv"; }

    DOESweepTable table_;
    QString settings_;
};

TEST_F(DOESweepTableTest, RowsFollowTheSplitTableWithoutItsHelpers) {
    Init(kProject);
    EXPECT_EQ(Grid()->columnCount(), 7);
    EXPECT_EQ(Grid()->horizontalHeaderItem(DOESweepTable::kSweepRange)->toolTip(),
              "format: min:step:max or semicolon separated strings/numbers");
    // The project lists width before length, yet the rows start sorted by name. HARLO_INSTALL_DIR
    // and _stepResponse1 are helpers and get no row, while _stepResponse12 does.
    EXPECT_EQ(Names(), QStringList({"_stepResponse12", "length", "width"}));
    EXPECT_EQ(Grid()->item(1, DOESweepTable::kSelection)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Grid()->item(1, DOESweepTable::kDoeTyp)->toolTip(), "length");
    EXPECT_EQ(table_.splitSpinBox()->maximum(), 2);

    Table()->AddVariable("depth");
    Table()->RemoveVariable("length");
    // A variable added later goes to the end and is not sorted in: depth stands after width.
    EXPECT_EQ(Names(), QStringList({"_stepResponse12", "width", "depth"}));
    for (const QString& name : Table()->VariableNames()) Table()->RemoveVariable(name);
    EXPECT_EQ(Grid()->rowCount(), 0);
    // With no variable left the spin box still has the range 1 to 1, so its value stays a valid
    // split number.
    EXPECT_EQ(table_.splitSpinBox()->minimum(), 1);
    EXPECT_EQ(table_.splitSpinBox()->maximum(), 1);
}

TEST_F(DOESweepTableTest, TypeChoiceChecksStoredVariablesAndGreysTheOtherCells) {
    Init(kProjectWithSection);
    EXPECT_EQ(table_.doeVariables(), QStringList({"length"}));
    SetType("DOE");
    EXPECT_EQ(Grid()->item(0, DOESweepTable::kSelection)->checkState(), Qt::Checked);
    EXPECT_EQ(Grid()->item(1, DOESweepTable::kSelection)->checkState(), Qt::Unchecked);
    // A checked row opens the cells of the chosen type and locks its fixed value; an unchecked row
    // does the reverse. Here length is checked for DOE and width is not.
    EXPECT_FALSE(Editable(0, DOESweepTable::kSingle));
    EXPECT_TRUE(Editable(0, DOESweepTable::kDoeMax));
    // The cells of the other type lose every flag, so they are not even enabled, whereas the
    // checks above ask only about editing.
    EXPECT_EQ(Grid()->item(0, DOESweepTable::kSweepRange)->flags(), Qt::NoItemFlags);
    EXPECT_TRUE(Editable(1, DOESweepTable::kSingle));
    EXPECT_FALSE(Editable(1, DOESweepTable::kDoeMin));

    Check(1, true);
    EXPECT_EQ(table_.doeVariables(), QStringList({"length", "width"}));
    EXPECT_TRUE(Editable(1, DOESweepTable::kDoeMin));
    // Each type keeps its own selection. Switching to Sweep shows width checked and length not,
    // although both are now chosen for DOE, and unchecking width here must leave the DOE list
    // alone.
    SetType("Sweep");
    EXPECT_EQ(Grid()->item(0, DOESweepTable::kSelection)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(Editable(1, DOESweepTable::kSweepRange));
    Check(1, false);
    EXPECT_EQ(table_.sweepVariables(), QStringList());
    EXPECT_EQ(table_.doeVariables(), QStringList({"length", "width"}));
}

TEST_F(DOESweepTableTest, SelectionHeaderChecksAllThenNone) {
    Init(kProjectWithSection);
    SetType("DOE");
    // Only length is checked at this point, and a partial selection counts as not all, so the
    // first click checks both rows. The second finds all checked and clears them.
    emit Grid()->horizontalHeader()->sectionClicked(DOESweepTable::kSelection);
    EXPECT_EQ(Grid()->item(1, DOESweepTable::kSelection)->checkState(), Qt::Checked);
    EXPECT_EQ(table_.doeVariables(), QStringList({"length", "width"}));
    emit Grid()->horizontalHeader()->sectionClicked(DOESweepTable::kSelection);
    EXPECT_EQ(Grid()->item(0, DOESweepTable::kSelection)->checkState(), Qt::Unchecked);
    EXPECT_EQ(table_.doeVariables(), QStringList());
}

TEST_F(DOESweepTableTest, SectionRoundTripsThroughTheProject) {
    Init(kProjectWithSection);
    SetCell(0, DOESweepTable::kSingle, "6");
    table_.saveToProject();
    const QDomNodeList sections = config_->document()->elementsByTagName("doe_sweep");
    // One section after saving means the stored one was replaced; a second one beside it would
    // leave two sets of values to read.
    ASSERT_EQ(sections.count(), 1);
    // A second table reads the same document, so the edited 6 can only reach it through what
    // saveToProject wrote.
    DOESweepTable again;
    again.init();
    EXPECT_EQ(again.table()->item(0, DOESweepTable::kSingle)->text(), "6");
    EXPECT_EQ(again.table()->item(1, DOESweepTable::kSweepRange)->text(), "1:1:4");
    EXPECT_EQ(again.sweepVariables(), QStringList({"width"}));
    // Both tables are alive here, and instance() gives the newer one.
    EXPECT_EQ(DOESweepTable::instance(), &again);
}

TEST_F(DOESweepTableTest, LoadCopiesTheChosenSplitIntoTheFixedColumn) {
    Init(kProject);
    // Split 2 holds width 2 and length 20. The rows are _stepResponse12, length and width, so row
    // 1 must show 20 and row 2 must show 2.
    table_.splitSpinBox()->setValue(2);
    table_.loadButton()->click();
    EXPECT_EQ(Grid()->item(1, DOESweepTable::kSingle)->text(), "20");
    EXPECT_EQ(Grid()->item(2, DOESweepTable::kSingle)->text(), "2");
}

TEST_F(DOESweepTableTest, GeneratorGetsTheInputFileAndItsSplitsAreAnnounced) {
    Init(kProjectWithSection);
    SetType("DOE");
    QSignalSpy announced(&table_, &DOESweepTable::updateVarTableWithDOE);
    table_.createButton()->click();
    // The click returns while the generator is still running. The end of the process is handled in
    // the event loop, so the flag stays up and the button stays off until then.
    EXPECT_TRUE(table_.generationRunning());
    EXPECT_FALSE(table_.createButton()->isEnabled());
    ASSERT_TRUE(harlo::test::Emitted(announced));
    EXPECT_EQ(announced.at(0).at(0).toString(), OutPath());
    EXPECT_FALSE(table_.generationRunning());
    EXPECT_TRUE(table_.createButton()->isEnabled());
    // The stub records its arguments one per line: the input path first, then the output path.
    EXPECT_EQ(ReadText(PathOf("record.txt")), (InPath() + "\n" + OutPath() + "\n").toUtf8());
    // length is checked, so its trimmed DOE values 1, 2 and 3 are written and its fixed 5 is left
    // out. width is unchecked, so only its fixed value is written, in the third field and with the
    // backslash doubled.
    EXPECT_EQ(ReadText(PathOf("record.txt.input")), "length,1,2,3,\nwidth,,C:\\\\x,,");
    EXPECT_TRUE(lines_.contains("INFO: Updated variable table with DOE/Sweep information\n"));
}

TEST_F(DOESweepTableTest, SecondPressWhileRunningStartsNothing) {
    Init(kProjectWithSection);
    SetType("Single");
    QSignalSpy announced(&table_, &DOESweepTable::updateVarTableWithDOE);
    // The slot is invoked by name because the create button is disabled during a run, and a click
    // on a disabled button does nothing. No events are handled between the two calls, so the
    // second finds the first run unfinished.
    QMetaObject::invokeMethod(&table_, "generateDOESweep");
    QMetaObject::invokeMethod(&table_, "generateDOESweep");
    EXPECT_EQ(lines_.filter("Launching DOE generator").size(), 1);
    EXPECT_TRUE(
        lines_.contains("WARNING: A DOE/Sweep generation is still running; wait for it to end.\n"));
    ASSERT_TRUE(harlo::test::Emitted(announced));
    EXPECT_EQ(announced.count(), 1);
}

TEST_F(DOESweepTableTest, FailedGenerationIsReported) {
    Init(kProjectWithSection);
    SetType("Sweep");
    qputenv("DOE_STUB_EXIT", "3");
    QSignalSpy announced(&table_, &DOESweepTable::updateVarTableWithDOE);
    table_.createButton()->click();
    // A failed run announces nothing, so the wait watches the running flag instead of the signal.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !table_.generationRunning(); }, test::kWaitMs));
    EXPECT_EQ(announced.count(), 0);
    EXPECT_TRUE(lines_.contains("ERROR: Could not generate DOE/Sweep\n"));
}

TEST_F(DOESweepTableTest, RefusedRowsLeaveTheOldFilesAndStartNothing) {
    Init(kProjectWithSection);
    ASSERT_TRUE(WriteText(OutPath(), "previous"));
    SetType("DOE");
    // A cell with only a blank counts as empty.
    SetCell(0, DOESweepTable::kDoeTyp, " ");
    table_.createButton()->click();
    EXPECT_TRUE(
        lines_.contains("FATAL: DOE parameters are empty for the selected variable 'length'\n"));
    // Restoring the DOE value and changing the type leaves the comma as the only reason for the
    // second refusal. A comma inside a value would shift the later fields of its line.
    SetCell(0, DOESweepTable::kDoeTyp, "2");
    SetType("Single");
    SetCell(0, DOESweepTable::kSingle, "1,5");
    table_.createButton()->click();
    EXPECT_EQ(lines_.filter("holds a comma or a line break").size(), 1);
    EXPECT_EQ(ReadText(OutPath()), "previous");
    // The check comes before any writing, so a refused run leaves no input file either.
    EXPECT_FALSE(QFileInfo::exists(InPath()));
    EXPECT_FALSE(table_.generationRunning());
}

TEST_F(DOESweepTableTest, GeneratorNamedByBareNameIsNotStarted) {
    Init(kProjectWithSection);
    ASSERT_TRUE(WriteText(OutPath(), "previous"));
    SetType("Single");
    // The name is changed after Init, so the table has to look the program up when the button is
    // pressed; a value kept from init() would start the stub.
    SetGenerator("plovik");
    table_.createButton()->click();
    // No wait is needed: the refusal happens within the click itself.
    EXPECT_FALSE(table_.generationRunning());
    EXPECT_TRUE(lines_.contains("ERROR: Could not generate DOE/Sweep\n"));
    EXPECT_EQ(ReadText(OutPath()), "previous");
    EXPECT_FALSE(QFileInfo::exists(PathOf("record.txt")));
}

TEST_F(DOESweepTableTest, TypeAndValuesAreRequiredFirst) {
    Init(kProject);
    // No type is chosen yet, so this press stops at the first message. The later one has a type,
    // but this project stores no DOE values, so it stops at the second.
    table_.createButton()->click();
    SetType("DOE");
    table_.createButton()->click();
    EXPECT_EQ(prompts_.criticals,
              QStringList({"DOE/Sweep Generator Error|Please select a simulation type for "
                           "DOE/Sweep generation",
                           "DOE/Sweep Generator Error|Please fill the table with Single/DOE/Sweep "
                           "information."}));
}

TEST_F(DOESweepTableTest, CellEditorsDoNotTakeAComma) {
    Init(kProjectWithSection);
    QStyleOptionViewItem option;
    const QModelIndex index = Grid()->model()->index(0, DOESweepTable::kSingle);
    // The caller owns the editor and deletes it at the end. If an assertion leaves the test early,
    // the viewport, as its parent, still destroys it.
    QWidget* editor = Grid()->itemDelegate()->createEditor(Grid()->viewport(), option, index);
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->validator(), nullptr);
    QString text = "1,2";
    int position = 0;
    // Invalid makes the line edit reject the keystroke, while Intermediate would let the comma in.
    // Colons and decimal points must pass, since ranges such as 1:0.5:3 need them.
    EXPECT_EQ(line->validator()->validate(text, position), QValidator::Invalid);
    text = "1:0.5:3";
    EXPECT_EQ(line->validator()->validate(text, position), QValidator::Acceptable);
    delete editor;
}

TEST_F(DOESweepTableTest, ShowsTheTableOnScreen) {
    Init(kProjectWithSection);
    EXPECT_TRUE(ShowsSomething(&table_));
}

}  // namespace
}  // namespace harlo
