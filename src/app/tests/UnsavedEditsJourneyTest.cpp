// Edits on the Variables and DOE / Sweep pages reach the project file only when it is saved;
// until then they are changes like any other: quitting, opening another project, New and Recent
// Files ask about them, Save keeps them and Discard leaves the file as it was.
#include "JourneyFixture.h"

#include "link_editors/DOESweepTable.h"
#include "link_editors/VariablesTableWidget.h"
#include "widgets/CpTableWidget.h"

#include <QLineEdit>
#include <QTableView>

#include "QStringPrinter.h"

namespace journey {
namespace {

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

class UnsavedEditsJourney : public WorkbenchJourney {
protected:
    QTableView* SplitTable() const {
        return window_->form()->varTableWidget->findChild<QTableView*>();
    }
    QTableView* DoeTable() const { return DOESweepTable::instance()->table(); }

    // Double-click on the cell, type the text over what it holds, Enter: as the user edits.
    static void TypeIntoCell(QTableView* view, const QModelIndex& index, const QString& text) {
        ASSERT_TRUE(index.isValid());
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        // The user types into the editor that has the focus.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits the text on its next turn of the event loop.
        QCoreApplication::processEvents();
        ASSERT_EQ(index.data().toString(), text);
    }
    static QModelIndex Cell(QTableView* view, const QString& rowName, int column) {
        QAbstractItemModel* model = view->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == rowName) return model->index(row, column);
        return {};
    }
    // Split 1 of `length` on the Variables page: 50 becomes 55.
    void EditSplitValue() {
        ASSERT_TRUE(ClickTab(window_->form()->OptionTabs, "Variables"));
        ASSERT_EQ(Cell(SplitTable(), "length", 1).data().toString(), "50");
        TypeIntoCell(SplitTable(), Cell(SplitTable(), "length", 1), "55");
    }
    // The DOE minimum of `length` on the DOE / Sweep page.
    void EditDoeRow() {
        ASSERT_TRUE(ClickTab(window_->form()->OptionTabs, "DOE / Sweep"));
        TypeIntoCell(DoeTable(), Cell(DoeTable(), "length", DOESweepTable::kDoeMin), "77");
    }
    void Quit() {
        QApplication::setActiveWindow(window_);
        QTest::keyClick(window_, Qt::Key_Q, Qt::ControlModifier);
    }
    QMenu* RecentFiles() const {
        for (QAction* action : window_->form()->menuFile->actions())
            if (action->menu() && action->text() == "Recent Files") return action->menu();
        return nullptr;
    }
};

// Both pages edited, then Ctrl+Q: the question comes; Save writes both edits into the file,
// Discard leaves it byte for byte.
TEST_F(UnsavedEditsJourney, QuitAsksAboutSplitAndDoeEditsAndSaveKeepsThem) {
    const QString path = OpenWithMenu(ExampleText("short_link.harlo"), "kept.harloe");
    EditSplitValue();
    EditDoeRow();
    prompts_->closeAnswer = harlo::WindowPrompts::CloseAnswer::Save;
    Quit();
    EXPECT_EQ(prompts_->closeQuestions, 1) << LogText().toStdString();
    const QDomElement root = ReadSaved(path).documentElement();
    EXPECT_EQ(root.firstChildElement("variables").firstChildElement("row").attribute("value1"),
              "55");
    QString doeMin;
    for (QDomElement var = root.firstChildElement("doe_sweep").firstChildElement("var");
         !var.isNull(); var = var.nextSiblingElement("var"))
        if (var.attribute("name") == "length") doeMin = var.attribute("doe_min");
    EXPECT_EQ(doeMin, "77");
}

TEST_F(UnsavedEditsJourney, QuitAsksAboutSplitAndDoeEditsAndDiscardLeavesTheFile) {
    const QString path = OpenWithMenu(ExampleText("short_link.harlo"), "dropped.harloe");
    const QByteArray before = Bytes(path);
    EditSplitValue();
    EditDoeRow();
    prompts_->closeAnswer = harlo::WindowPrompts::CloseAnswer::Close;
    Quit();
    EXPECT_EQ(prompts_->closeQuestions, 1) << LogText().toStdString();
    EXPECT_EQ(Bytes(path), before);
}

// Each page's edit alone is asked about before the project goes: by File > Open, File > New and
// Recent Files. A project opened and left alone is dropped without a question.
TEST_F(UnsavedEditsJourney, OpenNewAndRecentFilesAskAboutEachPagesEdits) {
    const QString first = OpenWithMenu(ExampleText("short_link.harlo"), "first.harloe");
    const QString second = OpenWithMenu(ExampleText("short_link.harlo"), "second.harloe");
    EXPECT_EQ(projectPrompts_->saveQuestions, 0) << "nothing was edited";

    const struct {
        const char* edit;
        const char* way;
    } cases[] = {
        {"split", "Open"}, {"DOE", "Open"},     {"split", "New"},
        {"DOE", "New"},    {"split", "Recent"}, {"DOE", "Recent"},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " then " + c.way);
        if (QString(c.edit) == "split")
            EditSplitValue();
        else
            EditDoeRow();
        const int asked = projectPrompts_->saveQuestions;
        const QString next = window_->projectFileName() == first ? second : first;
        if (QString(c.way) == "Open") {
            chooser_->answers << next;
            window_->form()->actionOpen->trigger();
            EXPECT_EQ(window_->projectFileName(), next);
        } else if (QString(c.way) == "New") {
            const QString fresh = folder_.filePath(QStringLiteral("new%1.harloe").arg(++made));
            chooser_->answers << fresh;
            window_->findChild<QAction*>("actionNew")->trigger();
            EXPECT_EQ(window_->projectFileName(), fresh);
            // The template's splits differ from the example's; the next case starts from it.
            chooser_->answers << first;
            window_->form()->actionOpen->trigger();
            EXPECT_EQ(projectPrompts_->saveQuestions, asked + 1) << "the new project is untouched";
        } else {
            QMenu* recent = RecentFiles();
            ASSERT_NE(recent, nullptr);
            QAction* entry = nullptr;
            for (QAction* action : recent->actions())
                if (action->text() == next) entry = action;
            ASSERT_NE(entry, nullptr);
            entry->trigger();
            EXPECT_EQ(window_->projectFileName(), next);
        }
        EXPECT_EQ(projectPrompts_->saveQuestions, asked + 1) << LogText().toStdString();
    }
}

}  // namespace
}  // namespace journey
