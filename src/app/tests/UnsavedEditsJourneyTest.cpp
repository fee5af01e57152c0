// Edits on the Variables, DOE / Sweep and KESTR pages reach the project file only when it is
// saved; until then they are changes like any other: quitting, opening another project, New and
// Recent Files ask about them, Save keeps them and Discard leaves the file as it was.
#include "JourneyFixture.h"

#include "kestr/KestrData.h"
#include "kestr/KestrSettingsData.h"
#include "kestr/plugin/KestrSettingsPanel.h"
#include "link_editors/DOESweepTable.h"
#include "link_editors/VariablesTableWidget.h"
#include "widgets/CpTableWidget.h"

#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>

#include <cctype>

#include "QStringPrinter.h"

namespace journey {
namespace {

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

class UnsavedEditsJourney : public WorkbenchJourney {
protected:
    // Double-click on the cell, type the text over what it holds, Enter: as the user edits.
    static void TypeIntoCell(QTableView* view, const QModelIndex& index, const QString& text) {
        TypeWithoutEnter(view, index, text);
        auto* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits the text on its next turn of the event loop.
        QCoreApplication::processEvents();
        ASSERT_EQ(index.data().toString(), text);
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
    // The shipped KESTR example with the files its case names, in a folder of the test's own.
    QString OpenKestrExample(const QString& folder) {
        const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
        EXPECT_TRUE(QDir().mkpath(folder_.filePath(folder + "/kestr/results")));
        for (const QString file : {"kestr/ddr_platform.xml", "kestr/dq_byte0_steps.csv"})
            EXPECT_TRUE(QFile::copy(examples + "/" + file, folder_.filePath(folder + "/" + file)));
        return OpenWithMenu(ExampleText("kestr_link.harlo"), folder + "/kestr_link.harloe");
    }
    kestr::KestrSettingsPanel* ShowKestrPage() {
        if (!ClickTab(window_->form()->PluginViewTabs, "KESTR")) return nullptr;
        QCoreApplication::processEvents();
        for (auto* panel : window_->findChildren<kestr::KestrSettingsPanel*>())
            if (panel->isVisible()) return panel;
        return nullptr;
    }
    // A new Output Folder typed on the KESTR page: click into the field, select, type, Enter.
    void EditKestrOutputFolder(const QString& text) {
        kestr::KestrSettingsPanel* panel = ShowKestrPage();
        ASSERT_NE(panel, nullptr);
        QLineEdit* field = panel->outputFolderEdit();
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();  // the mapper commits queued
        ASSERT_EQ(panel->settings()->caseData()->outFile_, text);
    }
    static QStringList KestrLines(const QDomDocument& document) {
        QStringList lines;
        for (QDomElement cfg = document.documentElement()
                                   .firstChildElement("PELIX")
                                   .firstChildElement("grp")
                                   .firstChildElement("cfg");
             !cfg.isNull(); cfg = cfg.nextSiblingElement("cfg"))
            lines << cfg.text();
        return lines;
    }
    QMenu* RecentFiles() const {
        for (QAction* action : window_->form()->menuFile->actions())
            if (action->menu() && action->iconText() == "Recent Files") return action->menu();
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

// File > Open of a file that is no project, the edits not saved: one box says why, and the open
// project stays open as it was, edits and all, so Ctrl+S still saves them into it.
TEST_F(UnsavedEditsJourney, AFailedOpenKeepsTheOpenProjectAndItsEdits) {
    const QString path = OpenWithMenu(ExampleText("short_link.harlo"), "kept_open.harloe");
    const QString title = window_->windowTitle();
    EditSplitValue();
    QByteArray noise(3000, '\0');
    quint32 state = 12345;  // bytes of no pattern, the same in every run
    for (char& byte : noise) byte = char((state = state * 1103515245u + 12345u) >> 24);
    const QString noisePath = folder_.filePath("noise.harloe");
    QFile noiseFile(noisePath);
    ASSERT_TRUE(noiseFile.open(QIODevice::WriteOnly));
    noiseFile.write(noise);
    noiseFile.close();

    harlo::ConverterInstall converter;
    ASSERT_TRUE(converter.isValid());
    prompts_->criticals.clear();
    projectPrompts_->saveAnswer = QMessageBox::Discard;
    chooser_->answers << noisePath;
    window_->form()->actionOpen->trigger();
    EXPECT_EQ(projectPrompts_->saveQuestions, 1);
    ASSERT_EQ(prompts_->criticals.size(), 1) << prompts_->criticals.join("\n").toStdString()
                                              << LogText().toStdString();
    EXPECT_TRUE(prompts_->criticals[0].contains(noisePath + ": the file is neither XML text nor an "
                                                "enciphered file"))
        << prompts_->criticals[0].toStdString();
    EXPECT_FALSE(LogText().contains("No project is open")) << LogText().toStdString();

    EXPECT_EQ(window_->projectFileName(), path);
    EXPECT_EQ(window_->windowTitle(), title);
    EXPECT_EQ(Cell(SplitTable(), "length", 1).data().toString(), "55");
    SaveWithKeys();
    EXPECT_EQ(ReadSaved(path)
                  .documentElement()
                  .firstChildElement("variables")
                  .firstChildElement("row")
                  .attribute("value1"),
              "55");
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

// An edit typed on the KESTR page lives in the plug-in's panel until a save writes it; Ctrl+Q
// asks about it, Discard leaves the file byte for byte and Save writes the edit.
TEST_F(UnsavedEditsJourney, QuitAsksAboutAKestrPageEditAndDiscardLeavesTheFile) {
    const QString path = OpenKestrExample("dropped");
    const QByteArray before = Bytes(path);
    EditKestrOutputFolder("kestr/edited");
    prompts_->closeAnswer = harlo::WindowPrompts::CloseAnswer::Close;
    Quit();
    EXPECT_EQ(prompts_->closeQuestions, 1) << LogText().toStdString();
    EXPECT_EQ(Bytes(path), before);
}

TEST_F(UnsavedEditsJourney, QuitAsksAboutAKestrPageEditAndSaveKeepsIt) {
    const QString path = OpenKestrExample("kept/deeper");
    ASSERT_TRUE(KestrLines(ReadSaved(path)).contains("OUT_FILE kestr/results/out_file"));
    EditKestrOutputFolder("kestr/edited");
    prompts_->closeAnswer = harlo::WindowPrompts::CloseAnswer::Save;
    Quit();
    EXPECT_EQ(prompts_->closeQuestions, 1) << LogText().toStdString();
    const QStringList lines = KestrLines(ReadSaved(path));
    EXPECT_TRUE(lines.contains("OUT_FILE kestr/edited/out_file")) << lines.join("\n").toStdString();
}

// The KESTR example opened and its page looked at, then quit: nothing was edited, nothing is
// asked.
TEST_F(UnsavedEditsJourney, UntouchedKestrExampleQuitsWithoutAQuestion) {
    OpenKestrExample("untouched");
    ASSERT_NE(ShowKestrPage(), nullptr);
    prompts_->closeAnswer = harlo::WindowPrompts::CloseAnswer::Cancel;
    Quit();
    EXPECT_EQ(prompts_->closeQuestions, 0) << LogText().toStdString();
    EXPECT_FALSE(window_->isVisible());
}

// Saved without edits, the KESTR example is untouched again: opening another project, reopening
// the saved one and quitting ask nothing.
TEST_F(UnsavedEditsJourney, SavedKestrExampleIsUntouchedAfterSaveAndReopen) {
    const QString path = OpenKestrExample("saved");
    ASSERT_NE(ShowKestrPage(), nullptr);
    SaveWithKeys();
    const QString other = OpenKestrExample("other");
    ASSERT_NE(ShowKestrPage(), nullptr);
    chooser_->answers << path;
    window_->form()->actionOpen->trigger();
    ASSERT_EQ(window_->projectFileName(), path);
    ASSERT_NE(ShowKestrPage(), nullptr);
    SaveWithKeys();
    chooser_->answers << other;
    window_->form()->actionOpen->trigger();
    EXPECT_EQ(projectPrompts_->saveQuestions, 0) << LogText().toStdString();
    prompts_->closeAnswer = harlo::WindowPrompts::CloseAnswer::Cancel;
    Quit();
    EXPECT_EQ(prompts_->closeQuestions, 0) << LogText().toStdString();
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

// The value of `length` that a page holds in the saved project: split 1 on the Variables page,
// DOE Max on the DOE / Sweep page.
QString SavedLength(const QDomDocument& saved, const QString& page) {
    const QDomElement root = saved.documentElement();
    if (page == "Variables")
        return root.firstChildElement("variables").firstChildElement("row").attribute("value1");
    for (QDomElement var = root.firstChildElement("doe_sweep").firstChildElement("var");
         !var.isNull(); var = var.nextSiblingElement("var"))
        if (var.attribute("name") == "length") return var.attribute("doe_max");
    return "<no DOE row>";
}

class TypedValueJourney : public UnsavedEditsJourney {
protected:
    // On the page, the cell of `length` that `SavedLength` reads.
    QModelIndex LengthCell(const QString& page) const {
        return page == "Variables" ? Cell(SplitTable(), "length", 1)
                                   : Cell(DoeTable(), "length", int(DOESweepTable::kDoeMax));
    }
    void TypeOnPage(const QString& page, const QString& text) {
        ASSERT_TRUE(ClickTab(window_->form()->OptionTabs, page));
        TypeWithoutEnter(page == "Variables" ? SplitTable() : DoeTable(), LengthCell(page), text);
    }
};

// What the user typed into a cell without pressing Enter is what Save writes: Ctrl+S and the
// tool-bar Save button, on the Variables page (split 1 of `length`) and the DOE page (DOE Max);
// the project opened again shows it.
TEST_F(TypedValueJourney, SaveWritesTheValueStillBeingTyped) {
    const struct {
        const char* page;
        const char* way;
    } cases[] = {{"Variables", "Ctrl+S"},
                 {"Variables", "Save button"},
                 {"DOE / Sweep", "Ctrl+S"},
                 {"DOE / Sweep", "Save button"}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " then " + c.way);
        const QString path = OpenWithMenu(ExampleText("short_link.harlo"),
                                          QStringLiteral("typed%1.harloe").arg(++made));
        TypeOnPage(c.page, "444");
        if (QString(c.way) == "Ctrl+S") {
            SaveWithKeys();
        } else {
            QToolBar* bar = window_->findChild<QToolBar*>();
            ASSERT_NE(bar, nullptr);
            QTest::mouseClick(bar->widgetForAction(window_->form()->actionSave), Qt::LeftButton);
        }
        ASSERT_TRUE(LogText().contains("Project saved to")) << LogText().toStdString();
        EXPECT_EQ(SavedLength(ReadSaved(path), c.page), "444");
        // The page shows what was saved, and so does the project opened again.
        EXPECT_EQ(LengthCell(c.page).data().toString(), "444");
        chooser_->answers << path;
        window_->form()->actionOpen->trigger();
        ASSERT_TRUE(ClickTab(window_->form()->OptionTabs, c.page));
        EXPECT_EQ(LengthCell(c.page).data().toString(), "444");
    }
    // Each saved project was dropped for the next without a question: nothing was left unsaved.
    OpenWithMenu(ExampleText("short_link.harlo"), "last.harloe");
    EXPECT_EQ(projectPrompts_->saveQuestions, 0);
}

// Save As writes the value still being typed; Open, New and Recent Files ask about it as a
// change, and Save in their question writes it.
TEST_F(TypedValueJourney, SaveAsOpenNewAndRecentFilesTakeTheValueStillBeingTyped) {
    const QString other = OpenWithMenu(ExampleText("short_link.harlo"), "other.harloe");
    const struct {
        const char* page;
        const char* way;
    } cases[] = {{"Variables", "Save As"}, {"DOE / Sweep", "Save As"}, {"Variables", "Open"},
                 {"DOE / Sweep", "New"},   {"Variables", "Recent"},    {"DOE / Sweep", "Recent"}};
    projectPrompts_->saveAnswer = QMessageBox::Save;
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " then " + c.way);
        QString path = OpenWithMenu(ExampleText("short_link.harlo"),
                                    QStringLiteral("way%1.harloe").arg(++made));
        TypeOnPage(c.page, "321");
        const int asked = projectPrompts_->saveQuestions;
        QApplication::setActiveWindow(window_);
        const QString way = c.way;
        if (way == "Save As") {
            path = folder_.filePath(QStringLiteral("saved_as%1.harloe").arg(made));
            chooser_->answers << path;
            QTest::keyClick(window_, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(window_->projectFileName(), path);
        } else if (way == "Open") {
            chooser_->answers << other;
            QTest::keyClick(window_, Qt::Key_O, Qt::ControlModifier);
            EXPECT_EQ(window_->projectFileName(), other);
        } else if (way == "New") {
            const QString fresh = folder_.filePath(QStringLiteral("new%1.harloe").arg(made));
            chooser_->answers << fresh;
            QTest::keyClick(window_, Qt::Key_N, Qt::ControlModifier);
            EXPECT_EQ(window_->projectFileName(), fresh);
        } else {
            QMenu* recent = RecentFiles();
            ASSERT_NE(recent, nullptr);
            QAction* entry = nullptr;
            for (QAction* action : recent->actions())
                if (action->text() == other) entry = action;
            ASSERT_NE(entry, nullptr);
            entry->trigger();
            EXPECT_EQ(window_->projectFileName(), other);
        }
        EXPECT_EQ(projectPrompts_->saveQuestions, asked + (way == "Save As" ? 0 : 1))
            << LogText().toStdString();
        EXPECT_EQ(SavedLength(ReadSaved(path), c.page), "321");
    }
}

// A value still being typed is a change: Ctrl+Q, File > Exit and the title bar's close ask
// about it, and Save in the question writes it.
struct TypedQuitCase {
    const char* page;
    const char* way;
};

void PrintTo(const TypedQuitCase& c, std::ostream* os) {
    *os << c.page << " then " << c.way;
}

class TypedQuitJourney : public TypedValueJourney,
                         public ::testing::WithParamInterface<TypedQuitCase> {};

TEST_P(TypedQuitJourney, QuitAsksAboutTheValueStillBeingTyped) {
    const TypedQuitCase c = GetParam();
    const QString path = OpenWithMenu(ExampleText("short_link.harlo"), "quit.harloe");
    TypeOnPage(c.page, "123");
    prompts_->closeAnswer = harlo::WindowPrompts::CloseAnswer::Save;
    if (QString(c.way) == "Ctrl+Q") {
        Quit();
    } else if (QString(c.way) == "File menu") {
        // Alt+F opens File; its letter x chooses Exit.
        QTest::keyClick(window_, Qt::Key_F, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(menu, window_->form()->menuFile);
        QTest::keyClick(menu, Qt::Key_X);
    } else {
        window_->close();  // the title bar's close button
    }
    EXPECT_EQ(prompts_->closeQuestions, 1) << LogText().toStdString();
    EXPECT_EQ(SavedLength(ReadSaved(path), c.page), "123");
}

INSTANTIATE_TEST_SUITE_P(Ways, TypedQuitJourney,
                         ::testing::Values(TypedQuitCase{"Variables", "Ctrl+Q"},
                                           TypedQuitCase{"DOE / Sweep", "Ctrl+Q"},
                                           TypedQuitCase{"Variables", "File menu"},
                                           TypedQuitCase{"DOE / Sweep", "title bar"}),
                         [](const ::testing::TestParamInfo<TypedQuitCase>& info) {
                             std::string name = std::string(info.param.page) + "_" + info.param.way;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace journey
