// The window's "Simulation Options", "Variables" and "DOE / Sweep" pages offscreen, with the
// profile, tool and simulation-method switches. Every question is answered by a script.
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/ParamHelpers.h"
#include "framework/Preferences.h"
#include "framework/SplitVariablesTable.h"
#include "framework/tests/support/TestKey.h"
#include "link_editors/ColTranslationDlg.h"
#include "link_editors/DOESweepTable.h"
#include "link_editors/VariablesTableWidget.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/WindowPrompts.h"
#include "mainwindow/tests/window/ScriptedProjectFixture.h"
#include "property_dialogs/ComboBox.h"
#include "widgets/CpTableView.h"
#include "widgets/CpTableWidget.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/FileDialog.h"
#include "widgets/TableParamView.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>

namespace harlo {
namespace {

// Answers each prompt from the fields below and opens no dialog. Criticals, warnings, yes/no
// questions and number requests are kept as "title|text" style strings, so a case can check what
// was asked and how often; ShowMessage and AskCloseApplication leave no record.
class ScriptedPrompts : public WindowPrompts {
public:
    CloseAnswer AskCloseApplication() override { return CloseAnswer::Close; }
    bool ShowMessage(const QString&, const QString&, bool) override { return false; }
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        criticals << title + "|" + text;
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        questions << title + "|" + text;
        return yes;
    }
    void ShowWarning(QWidget*, const QString& title, const QString& text) override {
        warnings << title + "|" + text;
    }
    // A negative number plays the cancelled dialog: value keeps what the caller passed in and the
    // result is false. Any other number is handed back without a check against minimum and
    // maximum, so a case must pick one inside the range.
    bool AskInt(QWidget*, const QString& title, const QString&, int& value, int minimum,
                int maximum) override {
        // Recorded before the answer is applied, so the entry shows the value offered to the user.
        // An offer of 1 in a two-column project reads "Enter column|1|1..2".
        numbers << QString("%1|%2|%3..%4").arg(title).arg(value).arg(minimum).arg(maximum);
        if (number < 0) return false;
        value = number;
        return true;
    }
    bool yes = true;
    // Starts as cancel; a case that wants a number accepted has to set it first.
    int number = -1;
    QStringList criticals;
    QStringList questions;
    QStringList warnings;
    QStringList numbers;
};

// The crosstalk rule reads the aggressor count of the data channel listed last.
constexpr char kProject[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<HARLO columns="2" rows="2">
 <environment veldra="veldra_run.sh" dovel="dovel_run.sh" kestr="kestr_run.sh" veldra_workdir="work">
  <linux_tolvar linux_host="" windows_mapped_results_path=""/>
 </environment>
 <settings>
  <empirical tool_scope="veldra">
   <param name="UI" display="Unit interval (ps)" gui_index="19" user_profile="0"><column no="1" value="50"/><column no="2" value="60"/></param>
   <param name="Expert knob" gui_index="20" user_profile="1"><column no="1" value="k"/></param>
  </empirical>
  <simulation tool_scope="veldra:kestr">
   <param name="Clocking simulation method" gui_index="210" user_profile="0"><column no="1" value="analytical"/><value_list a="analytical" b="empirical"/></param>
   <param name="Signaling simulation method" gui_index="211" user_profile="0"><column no="1" value="analytical"/><value_list a="analytical"/></param>
   <param name="Adaptation engine" gui_index="164" user_profile="0"><column no="1" value="Coordinate Descent"/><value_list a="Coordinate Descent" b="Disable"/></param>
  </simulation>
  <outputs tool_scope="veldra">
   <param name="Results path" gui_index="400" user_profile="0" filetypes="none"><column no="1" value="res"/></param>
  </outputs>
 </settings>
 <topology name="link">
  <component name="TX" type="TX" previous="-1" next="DATA_CHANNEL" xloc="0" yloc="0" tool_scope="veldra" user_profile="0">
   <param name="TXLE adaptation" gui_index="30" user_profile="0"><column no="1" value="lms"/></param>
  </component>
  <component name="DATA_CHANNEL2" type="DATA_CHANNEL" previous="-1" next="-1" xloc="200" yloc="200" tool_scope="veldra" user_profile="0">
   <param name="Xtalk count" gui_index="52" user_profile="0"><column no="1" value="1"/></param>
   <param name="Xtalk UIs" gui_index="53" user_profile="0"><column no="1" value="old"/></param>
  </component>
  <component name="DATA_CHANNEL3" type="DATA_CHANNEL" previous="-1" next="-1" xloc="200" yloc="400" tool_scope="veldra" user_profile="0">
   <param name="Xtalk count" gui_index="52" user_profile="0"><column no="1" value="0"/></param>
   <param name="Xtalk UIs" gui_index="53" user_profile="0"><column no="1" value="old"/></param>
  </component>
  <component name="DATA_CHANNEL" type="DATA_CHANNEL" previous="TX" next="RX" xloc="200" yloc="0" tool_scope="veldra" user_profile="0">
   <param name="Xtalk count" gui_index="52" user_profile="0"><column no="1" value="[3]"/></param>
   <param name="Xtalk UIs" gui_index="53" user_profile="0"><column no="1" value="old"/></param>
  </component>
  <component name="RX" type="RX" previous="DATA_CHANNEL" next="-1" xloc="400" yloc="0" tool_scope="veldra" user_profile="0">
   <param name="CTLE mode" gui_index="80" user_profile="0"><column no="1" value="pole/zero"/></param>
   <param name="CTLE table" gui_index="81" user_profile="0"><column no="1" value=""/></param>
   <param name="DFE adaptation" gui_index="102" user_profile="0"><column no="1" value="coefficient magnitude"/></param>
   <param name="Label" gui_index="1301" user_profile="0"><column no="1" value="%A%_%B%"/></param>
  </component>
 </topology>
 <variables><var_list count="1" value1="B"/><row no="1" value1="b1"/><row no="2" value1="b2"/></variables>
</HARLO>
)xml";

// Opens kProject under the name options.harloe. The helpers read the tree and the configuration
// separately, which lets a case check that an edit made in one has reached the other.
class OptionsPaneTest : public ScriptedProjectFixture<ScriptedPrompts> {
protected:
    OptionsPaneTest() : ScriptedProjectFixture("options.harloe", kProject) {}
    void BeforeWindow() override {
        // The preferences object outlives a case; the project opens at column 1.
        Preferences::instance()->SetDefaultColumn("1");
    }

    CpTreeWidget* Tree() { return window_->form()->simOptionsTree; }
    // Searches groups and their children for the exact text in column 0. Gives the first match, or
    // nullptr when no row has that text, which cases also use to prove a row is absent.
    QTreeWidgetItem* Row(const QString& text) {
        const QList<QTreeWidgetItem*> rows =
            Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return rows.isEmpty() ? nullptr : rows.first();
    }
    // The parameter's value at the column, in the named component ("" for the first).
    QString Value(int guiId, const QString& component = QString(), int column = 1) {
        return GetNodeColumnValue(Configuration::instance()->FindParamNode(guiId, component),
                                  column, false);
    }
    // Keeps the order of the tree, so comparing the list checks the order of the groups as well as
    // their presence.
    QStringList GroupTexts() {
        QStringList texts;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            texts << Tree()->topLevelItem(i)->text(0);
        return texts;
    }
    QAction* Profile(int level) { return window_->getUserProfileAction(level); }
    // A missing menu counts as 0, so the comparison fails cleanly where a null pointer would
    // otherwise be followed.
    int MethodActionCount() {
        QMenu* menu = window_->form()->actionVELDRA->menu();
        return menu ? menu->actions().size() : 0;
    }
};

TEST_F(OptionsPaneTest, RowsOfProfileAboveZeroAreNotShown) {
    EXPECT_EQ(GroupTexts(), QStringList({"empirical", "simulation", "outputs"}));
    QTreeWidgetItem* ui = Row("Unit interval (ps)");
    ASSERT_NE(ui, nullptr);
    // The row shows the display attribute while whatsThis carries the parameter's name. That is
    // why Row() is given "Unit interval (ps)" and not "UI".
    EXPECT_EQ(ui->whatsThis(0), "UI");
    EXPECT_EQ(ui->text(1), "50");
    EXPECT_EQ(ui->text(2), "60");
    // This parameter has user_profile 1 in the project; the rows that are found have 0.
    EXPECT_EQ(Row("Expert knob"), nullptr);
    EXPECT_EQ(Tree()->headerItem()->text(2), "Column 2");
    // The second value column is filled and titled even while hidden: its text was read as 60
    // above.
    EXPECT_TRUE(Tree()->isColumnHidden(2));
    EXPECT_TRUE(Tree()->topLevelItem(0)->font(0).bold());
}

TEST_F(OptionsPaneTest, ComboBoxOnlyForTwoOrMoreValuesAndItsChoiceIsWritten) {
    // Its value_list holds the single entry "analytical", so there is nothing to choose and the
    // cell stays without a widget. The clocking row has two entries and gets the combo box.
    QTreeWidgetItem* single = Row("Signaling simulation method");
    window_->setDelegateForItem(single, 1);
    EXPECT_EQ(Tree()->itemWidget(single, 1), nullptr);
    QTreeWidgetItem* clocking = Row("Clocking simulation method");
    // Emitting the signal stands in for the mouse; the combo box is expected as soon as the emit
    // returns.
    emit Tree()->itemDoubleClicked(clocking, 1);
    auto* combo = qobject_cast<ComboBox*>(Tree()->itemWidget(clocking, 1));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "analytical");
    // The choice must reach both the item text and the configuration at once, before the editor is
    // closed.
    combo->setCurrentText("empirical");
    EXPECT_EQ(clocking->text(1), "empirical");
    EXPECT_EQ(Value(210), "empirical");
    // The editor's removal may wait for the event loop, so events run before the cell is checked.
    // Do not use combo after this point, as it may be gone.
    QApplication::processEvents();
    EXPECT_EQ(Tree()->itemWidget(clocking, 1), nullptr);
}

TEST_F(OptionsPaneTest, DisablingTheAdaptationEngineDisablesCtleDfeAndTxle) {
    // Setting the item text makes the tree report a changed item, the same route an edit by the
    // user takes.
    Row("Adaptation engine")->setText(1, "Disable");
    EXPECT_EQ(Value(164), "Disable");
    // The CTLE mode has its own word for off, "none(disable)", while the DFE and TXLE parameters
    // take "disable".
    EXPECT_EQ(Value(80), "none(disable)");
    EXPECT_EQ(Value(102), "disable");
    EXPECT_EQ(Value(30), "disable");
    Row("Adaptation engine")->setText(1, "Coordinate Descent");
    // These equal the values the project starts with, so the check holds for a remembered value
    // and for a fixed default alike.
    EXPECT_EQ(Value(80), "pole/zero");
    EXPECT_EQ(Value(102), "coefficient magnitude");
}

TEST_F(OptionsPaneTest, EnabledAdaptationTakesTheEngineBackFromDisable) {
    // Written straight to the configuration and not through the tree row, so the CTLE, DFE and
    // TXLE parameters keep their enabled values and contradict the disabled engine. The next call
    // settles this in favour of the engine.
    Configuration::instance()->SetParamValue("Disable", 164, QString(), 1);
    window_->setAdaptationOptimizationEngine();
    EXPECT_EQ(Value(164), "Coordinate Descent");
    // Asserted, because first() below needs a list that is not empty.
    ASSERT_EQ(prompts_->warnings.size(), 1);
    EXPECT_TRUE(
        prompts_->warnings.first().endsWith("Changing Adaptation Optimization Engine to "
                                            "\"Coordinate Descent\""));
    EXPECT_TRUE(window_->form()->messageBox->toPlainText().contains(
        "-I- Adaptation optimization engine: Coordinate Descent"));
}

TEST_F(OptionsPaneTest, NewUnitIntervalBecomesTheCrosstalkUnitIntervals) {
    // The edit triggers the question, and since yes is true by default the crosstalk values are
    // rewritten before setText returns.
    Row("Unit interval (ps)")->setText(1, "40");
    ASSERT_EQ(prompts_->questions,
              QStringList({"Update Cross-Talk UI(s)?|Would you like to change cross-talk UIs "
                           "accordingly?"}));
    // The aggressor count shapes the value: "[3]" gives three copies in braces, 1 gives the bare
    // number, and 0 gives an empty value in place of "old".
    EXPECT_EQ(Value(53, "DATA_CHANNEL"), "{40,40,40}");
    EXPECT_EQ(Value(53, "DATA_CHANNEL2"), "40");
    EXPECT_EQ(Value(53, "DATA_CHANNEL3"), "");

    // A referenced value is no number: nothing is asked or written.
    Row("Unit interval (ps)")->setText(1, "%B%");
    EXPECT_EQ(prompts_->questions.size(), 1);
    prompts_->yes = false;
    Row("Unit interval (ps)")->setText(1, "30");
    // The question is asked again, but the refusal leaves 40 in place and 30 is not written.
    EXPECT_EQ(prompts_->questions.size(), 2);
    EXPECT_EQ(Value(53, "DATA_CHANNEL2"), "40");
}

TEST_F(OptionsPaneTest, HighlightPaintsTheRowRedAndClearsIt) {
    window_->HighlightErrorInSimulationOptionsTree("Unit interval (ps)", true, 1);
    QTreeWidgetItem* row = Row("Unit interval (ps)");
    // Highlighting also brings the page to the front and opens the group, so the marked row can be
    // seen.
    EXPECT_EQ(window_->form()->OptionTabs->currentWidget(), window_->form()->simOptionsTab);
    EXPECT_TRUE(row->parent()->isExpanded());
    EXPECT_EQ(row->background(0).color(), QColor(Qt::red));
    EXPECT_EQ(row->background(1).color(), QColor(Qt::red));
    // Just the name cell and the requested column are painted; the other value column keeps its
    // unset brush.
    EXPECT_EQ(row->background(2).style(), Qt::NoBrush);
    window_->HighlightErrorInSimulationOptionsTree("Unit interval (ps)", false, 1);
    // Clearing sets a transparent colour. An unset QBrush would not pass here, since its default
    // colour is opaque black.
    EXPECT_EQ(row->background(0).color().alpha(), 0);
    EXPECT_EQ(row->background(1).color().alpha(), 0);
    // "veldra" is an attribute of the environment element and not a simulation option, so the same
    // call turns to the environment page.
    window_->HighlightErrorInSimulationOptionsTree("veldra", true, 2);
    EXPECT_EQ(window_->form()->OptionTabs->currentWidget(), window_->form()->envSettingsTab);
}

// Either condition alone is enough for eight actions: profile 4 with analytical clocking, or
// empirical clocking under profile 2. With neither, the menu has four.
TEST_F(OptionsPaneTest, JitterProfileAndEmpiricalClockingGetTheEightActionMenu) {
    EXPECT_EQ(MethodActionCount(), 4);
    Profile(4)->trigger();
    EXPECT_EQ(Configuration::instance()->userProfile(), 4);
    EXPECT_EQ(MethodActionCount(), 8);
    Profile(2)->trigger();
    EXPECT_EQ(MethodActionCount(), 4);

    // Kept for its address, which is compared at the end; the menu behind it is not touched again
    // and may have been replaced.
    QMenu* methods = window_->form()->actionVELDRA->menu();
    Profile(4)->trigger();
    QAction* empirical = nullptr;
    // Actions are recognised by their clocking and signaling properties, so the case does not
    // depend on menu texts.
    for (QAction* action : window_->form()->actionVELDRA->menu()->actions())
        if (action->property("clocking") == "empirical" && action->property("signaling") == "PDA")
            empirical = action;
    ASSERT_NE(empirical, nullptr);
    empirical->trigger();
    EXPECT_EQ(Configuration::instance()->clockingMethod(), "empirical");
    EXPECT_EQ(Value(210), "empirical");
    // The action writes both methods, and "PDA" is stored although the parameter's value_list
    // names just "analytical".
    EXPECT_EQ(Value(211), "PDA");
    Profile(2)->trigger();
    // The same switch to profile 2 gave four actions earlier; now the empirical clocking holds the
    // menu at eight.
    EXPECT_EQ(MethodActionCount(), 8);
    EXPECT_NE(window_->form()->actionVELDRA->menu(), methods);
    // Uses the action found before the profile switch, so it relies on the eight-action menu
    // surviving a switch that still calls for eight.
    EXPECT_TRUE(empirical->isChecked());
}

TEST_F(OptionsPaneTest, MissingReferenceGoesOnlyWhenTheUserAgrees) {
    prompts_->yes = false;
    // The label refers to A and B, but the project defines B alone. A refusal returns false and
    // leaves the label untouched.
    EXPECT_FALSE(window_->clearMissingVariableReferences());
    EXPECT_EQ(Value(1301), "%A%_%B%");
    prompts_->yes = true;
    EXPECT_TRUE(window_->clearMissingVariableReferences());
    // Just the "%A%" part is cut out; the underscore and the defined reference stay.
    EXPECT_EQ(Value(1301), "_%B%");
    EXPECT_TRUE(prompts_->questions.last().contains("\"A\" are referenced but are not defined"));
    // With nothing missing the call succeeds without asking, so the count stays at two: one
    // refusal and one consent.
    EXPECT_TRUE(window_->clearMissingVariableReferences());
    EXPECT_EQ(prompts_->questions.size(), 2);
}

TEST_F(OptionsPaneTest, SingleColumnViewKeepsPropertyAndColumnOne) {
    // Raised from the project's two columns, so that there are several value columns to hide.
    Configuration::instance()->SetColumnCount(5);
    window_->showSimColumns(true);
    // Five value columns plus the property column. Columns are hidden and not removed, so the
    // count stays at six in the single-column view.
    EXPECT_EQ(Tree()->columnCount(), 6);
    EXPECT_FALSE(Tree()->isColumnHidden(1));
    for (int column = 2; column <= 5; ++column) EXPECT_TRUE(Tree()->isColumnHidden(column));
    window_->showSimColumns(false);
    EXPECT_FALSE(Tree()->isColumnHidden(5));
}

TEST_F(OptionsPaneTest, DefaultColumnIsAskedWithinTheProjectColumns) {
    prompts_->number = 2;
    window_->onSetDefaultColumn();
    // The current default is offered, and the upper limit is the project's column count.
    EXPECT_EQ(prompts_->numbers, QStringList({"Enter column|1|1..2"}));
    EXPECT_EQ(Configuration::instance()->defaultColumn(), 2);
    // The choice goes to the preferences as well as the project, and would carry over into later
    // cases if BeforeWindow did not put it back to "1".
    EXPECT_EQ(Preferences::instance()->defaultColumn(), "2");
    EXPECT_EQ(Row("Unit interval (ps)")->text(2), "60");
}

TEST_F(OptionsPaneTest, ResultsPathIsAFolderChoice) {
    QTreeWidgetItem* results = Row("Results path");
    QWidget* cell = Tree()->itemWidget(results, 1);
    ASSERT_NE(cell, nullptr);
    // Set before the click, because the click runs the whole choice and returns with the path
    // already taken.
    chooser_->answer = folder_.filePath("results");
    cell->findChild<QPushButton*>()->click();
    EXPECT_EQ(chooser_->Captions(), QStringList({"Results path"}));
    EXPECT_EQ(cell->findChild<QLineEdit*>()->text(), folder_.filePath("results"));
    EXPECT_EQ(Value(400), folder_.filePath("results"));
    QLineEdit* edit = cell->findChild<QLineEdit*>();
    edit->setText("elsewhere");
    // setText does not emit editingFinished, which normally comes from Return or loss of focus, so
    // the case emits it to have the text written.
    emit edit->editingFinished();
    EXPECT_EQ(Value(400), "elsewhere");
    // Must update the existing line edit as well as the configuration; edit is still the widget
    // fetched before the call.
    window_->syncChannelBuilderResultsPath("from_builder", false, false);
    EXPECT_EQ(edit->text(), "from_builder");
    EXPECT_EQ(Value(400), "from_builder");
}

TEST_F(OptionsPaneTest, OutputsStartWithPlotAllAndAnEmptyResultsPathGetsTheDefault) {
    QTreeWidgetItem* outputs = Tree()->topLevelItem(2);
    ASSERT_EQ(outputs->text(0), "outputs");
    // The project has no such parameter; the window adds the row itself, ahead of "Results path".
    QTreeWidgetItem* plotAll = outputs->child(0);
    EXPECT_EQ(plotAll->text(0), "Plot all");
    auto* box = qobject_cast<QCheckBox*>(Tree()->itemWidget(plotAll, 2));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("column").toInt(), 2);
    // Only the outputs group has it.
    EXPECT_EQ(Tree()->findItems("Plot all", Qt::MatchExactly | Qt::MatchRecursive, 0).size(), 1);
    // A set path stays as it is.
    EXPECT_EQ(Value(400), "res");

    Configuration* configuration = Configuration::instance();
    configuration->SetNodeValue(configuration->FindParamNode(400, QString()), "", -1);
    // The default is filled in when the options are displayed, so emptying the value needs a fresh
    // display to show its effect.
    window_->displaySimOptions();
    // The last part matches the tool name veldra and the base name of options.harloe.
    const QString expected = configuration->workDirectory() + "/veldra_results_options";
    EXPECT_EQ(Value(400), expected);
    // Looked up again after the display call, since rows and cell widgets from before it may no
    // longer exist.
    QWidget* cell = Tree()->itemWidget(Row("Results path"), 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->findChild<QLineEdit*>()->text(), expected);
}

TEST_F(OptionsPaneTest, GeneratedSplitFileReplacesTheSplits) {
    const QString csv = folder_.filePath("generated.csv");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("B,C\nx1,y1\nx2,y2\nx3,y3\n");
    // Closed before the signal so that buffered text is on disk when the file is read.
    file.close();
    // Shows the page once more before the signal, so a handler connected on each display would
    // load the file repeatedly and be noticed.
    window_->displayVariables();
    emit DOESweepTable::instance()->updateVarTableWithDOE(csv);
    SplitVariablesTable* table = Configuration::instance()->splitVariablesTable();
    EXPECT_EQ(table->SplitCount(), 3);
    // Splits count from 1, so number 3 is the last data line, "x3,y3".
    EXPECT_EQ(table->Get("C", 3), "y3");
    // Loaded once, however often the pages were shown.
    EXPECT_EQ(window_->form()->varTableWidget->view()->model()->columnCount(), 4);
    EXPECT_EQ(DOESweepTable::instance()->table()->rowCount(), 2);
}

TEST_F(OptionsPaneTest, SaveWritesTheDoeSection) {
    ASSERT_TRUE(window_->saveProject());
    // The project starts without this element. The check looks at the document in memory, not at
    // the saved file.
    EXPECT_EQ(Configuration::instance()->document()->elementsByTagName("doe_sweep").count(), 1);
}

TEST_F(OptionsPaneTest, ToolChoiceShowsTheGroupsOfThatTool) {
    window_->form()->actionPELIX->trigger();
    EXPECT_EQ(Configuration::instance()->toolScope(), "kestr");
    // The simulation group lists "veldra:kestr" as its tool_scope and so stays; the other two name
    // veldra alone and drop out.
    EXPECT_EQ(GroupTexts(), QStringList({"simulation"}));
    window_->form()->actionVELDRA->trigger();
    EXPECT_EQ(GroupTexts(), QStringList({"empirical", "simulation", "outputs"}));
}

TEST_F(OptionsPaneTest, ParameterTablesOpenOverTheGlobalModel) {
    window_->ShowTableParamView();
    QStringList titles;
    // findChildren follows the window's child order, so the comparison covers the order of the
    // views as well as their titles.
    for (TableParamView* view : window_->findChildren<TableParamView*>())
        titles << view->windowTitle();
    EXPECT_EQ(titles, QStringList({"RX", "TX", "Settings", "Global Model"}));
}

TEST_F(OptionsPaneTest, EachTranslationCallOpensADialog) {
    // The second call is reached only if the first returns without waiting for the user, and it
    // must not reuse the dialog already open.
    window_->showColTranslationDlg();
    window_->showColTranslationDlg();
    EXPECT_EQ(window_->findChildren<ColTranslationDlg*>().size(), 2);
}

TEST_F(OptionsPaneTest, OptionsPageIsDrawn) {
    window_->resize(1100, 800);
    window_->show();
    window_->form()->OptionTabs->setCurrentWidget(window_->form()->simOptionsTab);
    Tree()->expandAll();
    QApplication::processEvents();
    const QImage image = window_->form()->OptionTabs->grab().toImage();
    // Optional: with the variable set, a picture of the whole window is saved too. The result of
    // the case does not depend on it.
    const QString folder = qEnvironmentVariable("HARLO_SNAPSHOT_DIR");
    if (!folder.isEmpty()) window_->grab().save(folder + "/OptionsPane.png");
    bool drawn = false;
    // Samples every second pixel in both directions and stops at the first that differs from the
    // top left corner. A page of one flat colour leaves drawn false.
    for (int y = 0; y < image.height() && !drawn; y += 2)
        for (int x = 0; x < image.width() && !drawn; x += 2)
            drawn = image.pixel(x, y) != image.pixel(0, 0);
    EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace harlo
