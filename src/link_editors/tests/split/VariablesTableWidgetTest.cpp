// The split-variables widget offscreen over a project opened in the configuration: header
// actions, loading and saving variable files, and the variables the project lacks.
#include "framework/SplitVariablesTableModel.h"
#include "link_editors/VariablesTableWidget.h"
#include "link_editors/tests/split/SplitEditorsFixture.h"
#include "widgets/CpTableView.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

namespace harlo {
namespace {

class VariablesTableWidgetTest : public testing_split::SplitEditorsTest {
protected:
    void SetUp() override {
        SplitEditorsTest::SetUp();
        widget_.setLogger(log_);
    }
    // Opens the project and attaches the widget as its owners do.
    void Attach() {
        OpenProject(testing_split::kThreeSplits);
        widget_.config_ = config_;
        // The model is built from config_, so config_ has to be set before this call.
        widget_.onDataReset();
        ASSERT_NE(widget_.view()->model(), nullptr);
    }
    QAbstractItemModel* Model() { return widget_.view()->model(); }
    QString Cell(int row, int column) { return Model()->index(row, column).data().toString(); }
    // Select without Clear adds to the selection, so calling this for columns 1 and 3 leaves both
    // selected. SelectRow works the same way.
    void SelectColumn(int column) {
        widget_.view()->selectionModel()->select(
            Model()->index(0, column), QItemSelectionModel::Select | QItemSelectionModel::Columns);
    }
    void SelectRow(int row) {
        widget_.view()->selectionModel()->select(
            Model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    VariablesTableWidget widget_;
};

TEST_F(VariablesTableWidgetTest, HeaderActionsWaitForAModelAndNeverThrow) {
    for (QAction* action :
         {widget_.addSplitAction(), widget_.removeSplitAction(), widget_.removeVariableAction()})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    // The calls go straight to the methods because a disabled action does not trigger. Without a
    // model they must log and return.
    EXPECT_NO_THROW(widget_.addVarSplit());
    EXPECT_NO_THROW(QMetaObject::invokeMethod(&widget_, "removeSplit"));
    EXPECT_NO_THROW(QMetaObject::invokeMethod(&widget_, "removeRowsVariables"));
    EXPECT_TRUE(lines_.contains(
        "ERROR: VariablesTableWidget::addSplit: VariablesTableWidget::addSplit::varTable_->model() "
        "can't return nullpter.\n"));
    Attach();
    for (QAction* action :
         {widget_.addSplitAction(), widget_.removeSplitAction(), widget_.removeVariableAction()})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
}

TEST_F(VariablesTableWidgetTest, AddSplitCopiesTheSelectedSplitOrTheLast) {
    Attach();
    QSignalSpy changed(&widget_, &VariablesTableWidget::varValueChanged);
    // Nothing is selected yet, so the last split, with length 30 and width w3, is the one copied.
    widget_.addSplitAction()->trigger();
    ASSERT_EQ(Table()->SplitCount(), 4);
    EXPECT_EQ(Table()->Get("length", 4), "30");
    EXPECT_EQ(Table()->Get("width", 4), "w3");
    // Column 1 is split 1, so the fifth split must repeat 10 and s1 and not the values of the
    // fourth.
    SelectColumn(1);
    widget_.addVarSplit();
    ASSERT_EQ(Table()->SplitCount(), 5);
    EXPECT_EQ(Table()->Get("length", 5), "10");
    EXPECT_EQ(Table()->Get("swing", 5), "s1");
    EXPECT_GT(changed.count(), 0);
}

TEST_F(VariablesTableWidgetTest, RemoveSplitsTakesOnlyFullySelectedColumns) {
    Attach();
    // One cell in a column of three is not a full selection, so no split goes.
    widget_.view()->selectionModel()->select(Model()->index(0, 2), QItemSelectionModel::Select);
    widget_.removeSplitAction()->trigger();
    EXPECT_EQ(Table()->SplitCount(), 3);
    SelectColumn(1);
    SelectColumn(3);
    widget_.removeSplitAction()->trigger();
    ASSERT_EQ(Table()->SplitCount(), 1);
    // Splits 1 and 3 are gone, and the former split 2 is now number 1, with length 20.
    EXPECT_EQ(Table()->Get("length", 1), "20");
}

TEST_F(VariablesTableWidgetTest, RemovingSelectedVariablesGoesBottomUp) {
    Attach();
    SelectRow(0);
    SelectRow(1);
    // Rows 0 and 1 are length and swing. Removing row 0 first would move width up to row 1 and
    // delete it in place of swing, so the order matters.
    widget_.removeVariableAction()->trigger();
    EXPECT_EQ(Table()->VariableNames(), std::set<QString>({"width"}));
}

TEST_F(VariablesTableWidgetTest, LoadedFileGetsTheInstallFolderAndAFailureKeepsTheTable) {
    Attach();
    const QString file = PathOf("more.csv");
    ASSERT_TRUE(WriteText(file, "length,swing,width\n40,s4,w4\n"));
    QSignalSpy changed(Table(), &SplitVariablesTable::Changed);
    widget_.fileEdit()->setText(file);
    // Setting the text loads nothing; the load hangs on returnPressed, which is raised here by
    // name.
    QMetaObject::invokeMethod(widget_.fileEdit(), "returnPressed");
    // The values, the new variable and the install folder together make one Changed signal, so
    // listeners refresh once.
    EXPECT_EQ(changed.count(), 1);
    // Appending lays the file's splits over the table's from split 1 on.
    ASSERT_EQ(Table()->SplitCount(), 3);
    EXPECT_EQ(Table()->Get("length", 1), "40");
    EXPECT_EQ(Table()->Get("length", 2), "20");
    const QString install =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    // Neither the project nor the file names this variable, yet the load sets it in every split,
    // including those the file does not reach.
    for (int split = 1; split <= 3; ++split)
        EXPECT_EQ(Table()->Get("HARLO_INSTALL_DIR", split), install);

    // With false the file replaces the table, so three splits become one.
    widget_.loadVarFile(file, false);
    EXPECT_EQ(Table()->SplitCount(), 1);
    EXPECT_EQ(Table()->Get("swing", 1), "s4");

    // The file is read before the table is touched, so the single split from the load above
    // survives.
    widget_.loadVarFile(PathOf("missing.csv"), false);
    EXPECT_EQ(Table()->SplitCount(), 1);
    EXPECT_TRUE(
        lines_.contains("FATAL: Load Variables from file::Failed to load variables from file " +
                        PathOf("missing.csv")));
}

TEST_F(VariablesTableWidgetTest, SavingUnderAnUpperCaseSuffixAddsTheLowerCaseOne) {
    Attach();
    chooser_->answers << PathOf("table.CSV");
    // Buttons are picked by their position among the widget's children, so a button added ahead of
    // this one changes the index.
    widget_.findChildren<QPushButton*>().at(2)->click();
    EXPECT_EQ(chooser_->Captions(), QStringList({"Save File"}));
    // The suffix test is case-sensitive: .CSV does not count as .csv, so .csv is appended to the
    // chosen name.
    EXPECT_FALSE(QFileInfo::exists(PathOf("table.CSV")));
    EXPECT_TRUE(ReadText(PathOf("table.CSV.csv")).startsWith("length,swing,width"));
}

TEST_F(VariablesTableWidgetTest, MissingVariablesAreListedOnceAndAddedOnRequest) {
    Attach();
    ASSERT_TRUE(config_->document()->documentElement().firstChildElement("topology").isElement());
    // Both TX and RX refer to X, but it is listed once; length and swing are defined and stay out.
    EXPECT_EQ(widget_.getMissingVariablesList(), QStringList({"X"}));
    QSignalSpy changed(Table(), &SplitVariablesTable::Changed);
    QStringList shown;
    // Runs in place of the dialog's modal loop: it reads the offered names, selects them all and
    // presses the first button, whose result is handed back to the widget.
    prompts_.onDialog = [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Add Variable");
        QListWidget* list = widget_.missingList();
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        list->selectAll();
        dialog->findChildren<QPushButton*>().at(0)->click();
        return dialog->result();
    };
    widget_.findChildren<QPushButton*>().at(1)->click();
    EXPECT_EQ(shown, QStringList({"X"}));
    EXPECT_EQ(changed.count(), 1);
    // The added variable starts with an empty value. The empty list on the next line shows that it
    // is now defined.
    EXPECT_EQ(Table()->Get("X", 2), "");
    EXPECT_EQ(widget_.getMissingVariablesList(), QStringList());
}

TEST_F(VariablesTableWidgetTest, ShowsTheTableOnScreen) {
    Attach();
    EXPECT_TRUE(ShowsSomething(&widget_));
}

}  // namespace
}  // namespace harlo
