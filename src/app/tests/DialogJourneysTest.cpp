// Dialogs of the workbench driven the way a user drives them: the window comes from the
// program's own start-up path with the shipped example, questions are counted at their seams.
#include "app/tests/JourneyFixture.h"
#include "channel_builder/RunTimeValues.h"
#include "channel_builder/canvas/ChannelBuilderView.h"
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"
#include "framework/ProgramTrust.h"
#include "framework/SplitVariablesTable.h"
#include "link_editors/VariablesTableWidget.h"
#include "property_dialogs/AmiTab.h"
#include "property_dialogs/GuiIdCompNamePair.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/TxDialogPrompts.h"
#include "property_dialogs/TxPropertyDlg.h"
#include "property_dialogs/data_channel/XTalkTab.h"
#include "widgets/CpTreeWidget.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <limits>
#include <set>

#include "QStringPrinter.h"

namespace journey {
namespace {

class CountedTxPrompts : public harlo::TxDialogPrompts {
public:
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        asked << title + "::" + text;
        return yes;
    }
    QStringList asked;
    bool yes = false;
};

class TxQuestionJourney : public DialogJourney {
protected:
    void SetUp() override {
        DialogJourney::SetUp();
        harlo::SetTxDialogPrompts(&txPrompts_);
    }
    void TearDown() override {
        DialogJourney::TearDown();
        harlo::SetTxDialogPrompts(nullptr);
    }
    QAbstractButton* Button(QDialog* dialog, QDialogButtonBox::StandardButton which) {
        return dialog->findChild<QDialogButtonBox*>()->button(which);
    }
    CountedTxPrompts txPrompts_;
};

// The transmitter takes its equaliser from an IBIS-AMI model while its built-in taps are set.
QString ExampleWithTxAmi() {
    return ExampleText("short_link.harlo")
        .replace(R"(gui_index="150" user_profile="0">
     <column no="1" value="analytical"/>)",
                 R"(gui_index="150" user_profile="0">
     <column no="1" value="other"/>)");
}

TEST_F(TxQuestionJourney, TxleQuestionIsAskedOncePerApplyAndOncePerOk) {
    // A first project with its dialog opened, then the project the user works on: the first
    // one's dialog must not ask along.
    OpenWithMenu(ExampleWithTxAmi(), "first.harloe");
    DoubleClick("TX");
    OpenWithMenu(ExampleWithTxAmi(), "tx.harloe");
    DoubleClick("TX");
    const QList<TXPropertyDlg*> dialogs = window_->findChildren<TXPropertyDlg*>();
    ASSERT_EQ(dialogs.size(), 1);
    TXPropertyDlg* dialog = dialogs.first();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(txPrompts_.asked.isEmpty()) << txPrompts_.asked.join("\n").toStdString();

    QTest::mouseClick(Button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
    EXPECT_EQ(txPrompts_.asked.size(), 1) << txPrompts_.asked.join("\n").toStdString();
    QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(txPrompts_.asked.size(), 2) << txPrompts_.asked.join("\n").toStdString();
    EXPECT_EQ(txPrompts_.asked.value(0),
              "Tx Property Params::Built-in VELDRA TXLE is enabled. Do you intend to disable it "
              "with AMI (yes) or superimpose its behavior (no)?");

    // Yes clears the built-in settings: the next save has nothing to ask about.
    txPrompts_.yes = true;
    DoubleClick("TX");
    QTest::mouseClick(Button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
    EXPECT_EQ(txPrompts_.asked.size(), 3);
    QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(txPrompts_.asked.size(), 3) << txPrompts_.asked.join("\n").toStdString();
}

class ScriptedRunPrompts : public harlo::RunPrompts {
public:
    EmptySplitAnswer AskEmptySplitValue(QWidget*, const QString&) override {
        return EmptySplitAnswer::Yes;
    }
    bool AskRegisterVariable(QWidget*, const QString& text) override {
        offers << text;
        return true;
    }
    bool ShowDontShowAgain(QWidget*, const QString&, const QString&) override { return true; }
    bool AskAbortProcessing() override { return false; }
    QStringList offers;
};

class ComponentDialogJourney : public ChannelJourney {
protected:
    void SetUp() override {
        ChannelJourney::SetUp();
        harlo::SetRunPrompts(&runPrompts_);
    }
    // Double-clicks the canvas component in the cell; the dialog it opens becomes the active
    // window, as the window system makes it.
    ComponentPropertyDlg* OpenComponent(ChannelBuilder* builder, int row, int column) {
        ChannelComponent* item = CanvasComponentAt(builder, row, column);
        auto* view = builder->findChild<ChannelBuilderView*>();
        if (!item || !view) return nullptr;
        const QPoint at = ViewPoint(view, item->sceneBoundingRect().center());
        // A double-click as the mouse makes it: a click, then the second press.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<ComponentPropertyDlg*>(top);
            if (dialog && dialog->isVisible()) {
                QApplication::setActiveWindow(dialog);
                return dialog;
            }
        }
        return nullptr;
    }
    // The entry on the same row as, and right of, the label with the text.
    static QLineEdit* EntryBeside(QWidget* dialog, const QString& labelText) {
        QLabel* label = FindByText<QLabel>(dialog, labelText);
        if (!label) return nullptr;
        const QPoint at = label->mapTo(dialog, label->rect().center());
        QLineEdit* nearest = nullptr;
        int best = std::numeric_limits<int>::max();
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            if (!edit->isVisible()) continue;
            const QPoint centre = edit->mapTo(dialog, edit->rect().center());
            if (centre.x() <= at.x() || std::abs(centre.y() - at.y()) > label->height()) continue;
            if (centre.x() - at.x() < best) {
                best = centre.x() - at.x();
                nearest = edit;
            }
        }
        return nearest;
    }
    std::set<QString> Registered() const {
        return ::Configuration::instance()->splitVariablesTable()->VariableNames();
    }
    ScriptedRunPrompts runPrompts_;
};

TEST_F(ComponentDialogJourney, TypedReferenceIsOfferedForRegistration) {
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "channel_link.harloe");
    ChannelBuilder* builder = LaunchBuilder();
    ASSERT_NE(builder, nullptr);

    // Each entry with the key that ends its edit: Return, or Tab on to the next entry. The
    // port count takes digits only, so a reference cannot be typed there.
    struct Typed {
        int column;
        const char* label;
        const char* text;
        Qt::Key leave;
        bool takesReference;
    };
    const Typed cases[] = {
        {1, "Number of repeats:", "%PKG_REPEATS%", Qt::Key_Tab, true},
        {1, "Reduce Ports:", "%PKG_REDUCED%", Qt::Key_Return, true},
        {1, "Number of ports:", "%PKG_PORTS%", Qt::Key_Return, false},
        {2, "Label:", "cap_%CAP_NAME%", Qt::Key_Return, true},
        {2, "Value:", "%CAP_VALUE%", Qt::Key_Tab, true},
    };
    for (const Typed& typed : cases) {
        SCOPED_TRACE(typed.label);
        runPrompts_.offers.clear();
        ComponentPropertyDlg* dialog = OpenComponent(builder, 1, typed.column);
        ASSERT_NE(dialog, nullptr);
        QLineEdit* entry = EntryBeside(dialog, typed.label);
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(entry, Qt::LeftButton);
        entry->selectAll();
        QTest::keyClicks(entry, typed.text);
        QTest::keyClick(entry, typed.leave);
        const QString name = QString(typed.text).section('%', 1, 1);
        if (!typed.takesReference) {
            EXPECT_FALSE(entry->text().contains('%'));
            EXPECT_TRUE(runPrompts_.offers.isEmpty());
            EXPECT_EQ(Registered().count(name), 0u);
            dialog->close();
            continue;
        }
        EXPECT_EQ(runPrompts_.offers,
                  QStringList{"Do you want to register the variable '" + name + "'?"});
        EXPECT_EQ(Registered().count(name), 1u);
        // Leaving the entry again without typing offers nothing more.
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_Return);
        EXPECT_EQ(runPrompts_.offers.size(), 1);
        dialog->close();
    }
}

class VariablesJourney : public WorkbenchJourney {
protected:
    QTableView* Table() const { return window_->form()->varTableWidget->findChild<QTableView*>(); }
    QPoint SectionPoint(int section) const {
        QHeaderView* header = Table()->horizontalHeader();
        return {header->sectionViewportPosition(section) + 5, header->height() / 2};
    }
    // The header's menu on a section, with the sections picked before by left clicks.
    void HeaderMenu(int section, const QString& choose, std::initializer_list<int> picked = {}) {
        QWidget* header = Table()->horizontalHeader()->viewport();
        Table()->clearSelection();
        for (int column : picked)
            QTest::mouseClick(header, Qt::LeftButton, Qt::ControlModifier, SectionPoint(column));
        EXPECT_EQ(ContextMenuChoiceAt(header, SectionPoint(section), choose),
                  QStringList({"Add split", "Remove split(s)"}));
    }
    QStringList Row(const QString& variable) const {
        QAbstractItemModel* model = Table()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() != variable) continue;
            QStringList values;
            for (int column = 1; column < model->columnCount(); ++column)
                values << model->index(row, column).data().toString();
            return values;
        }
        return {};
    }
};

TEST_F(VariablesJourney, VariableColumnHeaderOffersTheSplitActions) {
    const QString path = OpenWithMenu(ExampleText("short_link.harlo"), "variables.harloe");
    ASSERT_TRUE(ClickTab(window_->form()->OptionTabs, "Variables"));
    ASSERT_EQ(Row("length"), QStringList({"50", "100", "150"}));

    // From the "Variable" header as from a split's: a new split copies the last one...
    HeaderMenu(0, "Add split");
    EXPECT_EQ(Row("length"), QStringList({"50", "100", "150", "150"}));
    // ... or the split picked; the names column is no split to copy, a new split from it
    // starts empty.
    HeaderMenu(0, "Add split", {2});
    EXPECT_EQ(Row("length"), QStringList({"50", "100", "150", "150", "100"}));
    HeaderMenu(0, "Add split", {0});
    EXPECT_EQ(Row("length"), QStringList({"50", "100", "150", "150", "100", ""}));

    // Removal takes the picked splits; the names column stays whatever is picked.
    HeaderMenu(0, "Remove split(s)", {0, 4, 6});
    EXPECT_EQ(Row("length"), QStringList({"50", "100", "150", "100"}));

    SaveWithKeys();
    const QDomElement variables = ReadSaved(path).documentElement().firstChildElement("variables");
    QStringList saved;
    for (QDomElement row = variables.firstChildElement("row"); !row.isNull();
         row = row.nextSiblingElement("row"))
        saved << row.attribute("value1");
    EXPECT_EQ(saved, QStringList({"50", "100", "150", "100"}));
}

// At 1200 by 850 every column of the split table is as wide as its header and its cells need:
// the names (HARLO_INSTALL_DIR) and the values are read whole, also after an edit makes a value
// longer.
TEST_F(VariablesJourney, SplitTableColumnsShowTheirTextsWhole) {
    window_->resize(1200, 850);
    OpenWithMenu(ExampleText("short_link.harlo"), "variables.harloe");
    ASSERT_TRUE(ClickTab(window_->form()->OptionTabs, "Variables"));
    QTableView* table = Table();
    QCoreApplication::processEvents();
    ASSERT_FALSE(Row("HARLO_INSTALL_DIR").isEmpty());
    auto checkWhole = [table] {
        QHeaderView* header = table->horizontalHeader();
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            // A text needs its own width and the cell's margins (3 pixels a side).
            int needed = header->sectionSizeHint(column);
            for (int row = 0; row < table->model()->rowCount(); ++row)
                needed =
                    std::max(needed, table->fontMetrics().horizontalAdvance(
                                         table->model()->index(row, column).data().toString()) +
                                         6);
            if (needed > table->viewport()->width()) continue;  // no room: it scrolls
            EXPECT_GE(header->sectionSize(column), needed) << "column " << column;
        }
    };
    checkWhole();
    KeepShot(window_, "split_table_1200x850");

    // The user types a longer value into split 1 of "length".
    int row = 0;
    while (table->model()->index(row, 0).data().toString() != "length") ++row;
    const QModelIndex cell = table->model()->index(row, 1);
    table->scrollTo(cell);
    const QPoint at = table->visualRect(cell).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "50.000000000000000001");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the edit on the next turn of the event loop.
    QCoreApplication::processEvents();
    ASSERT_EQ(Row("length").first(), "50.000000000000000001");
    checkWhole();
}

TEST_F(DialogJourney, AmiParameterColumnShowsItsHeaderWhole) {
    OpenWithMenu(ExampleText("short_link.harlo"), "rx.harloe");
    DoubleClick("RX");
    auto* dialog = window_->findChild<RXPropertyDlg*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    // At user level 0 the AGC/VGA and Advanced pages are built but not shown.
    QStringList pages;
    for (int i = 0; i < dialog->tabWidget()->count(); ++i) pages << dialog->tabWidget()->tabText(i);
    EXPECT_EQ(pages,
              QStringList({"Termination", "CTLE", "DFE", "Jitter", "Noise", "Sampling", "AMI"}));
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "AMI"));
    QTreeWidget* tree = dialog->findChild<AMITab*>()->tree();
    QHeaderView* header = tree->header();
    ASSERT_EQ(tree->headerItem()->text(0), "Parameter Name");
    const int whole = header->fontMetrics().horizontalAdvance("Parameter Name");
    // The example has its AMI switched off: an empty tree, still with a readable header.
    KeepShot(dialog, "rx_ami_disabled");
    EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0));
    EXPECT_GT(header->sectionSize(0), whole);

    // Switched on with a click on the choice's text: the default parameters, header whole.
    QRadioButton* on = FindByText<QRadioButton>(dialog, "RX AMI");
    ASSERT_NE(on, nullptr);
    QTest::mouseClick(on, Qt::LeftButton, {},
                      QPoint(on->iconSize().width() + 10, on->height() / 2));
    ASSERT_TRUE(on->isChecked());
    KeepShot(dialog, "rx_ami_on");
    EXPECT_GT(tree->topLevelItemCount(), 0);
    EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0));
}

// DATA CHANNEL > ISI/XTalk > a double-click on the File cell: "Open Channel File" starts in the
// folder of the file the cell names (found as a run finds it, from the project's folder), and a
// file chosen over a name that follows the split variables replaces it only when the user says so.
TEST_F(DialogJourney, ChannelFileChooserStartsAtTheNamedFileAndAsksBeforeEndingTheSweep) {
    const QString channels = folder_.filePath("channels");
    ASSERT_TRUE(QDir().mkpath(channels));
    for (const char* name : {"trace_50mm.s4p", "trace_100mm.s4p"})
        ASSERT_TRUE(QFile::copy(HARLO_EXAMPLE_PROJECTS "/channels/" + QString(name),
                                channels + "/" + name));
    OpenWithMenu(ExampleText("short_link.harlo"), "channel_file.harloe");
    DoubleClick("DATA_CHANNEL");
    auto* dialog = window_->findChild<DCPropertyDlg*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "ISI/XTalk"));
    QTableWidget* table = dialog->xtalkTab()->table();
    QTableWidgetItem* file = table->item(1, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->text(), "channels/trace_%length%mm.s4p");
    const auto chooseOver = [&](const QString& chosen) {
        chooser_->calls.clear();
        chooser_->answers << chosen;
        table->scrollToItem(table->item(1, 0));
        const QPoint at = table->visualItemRect(table->item(1, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(chooser_->calls.size(), 1);
        EXPECT_EQ(chooser_->calls[0].caption, "Open Channel File");
    };
    KeepShot(dialog, "data_channel_isi_xtalk");

    const QString chosen = channels + "/trace_100mm.s4p";
    dialogPrompts_.yes = false;
    ASSERT_NO_FATAL_FAILURE(chooseOver(chosen));
    EXPECT_EQ(chooser_->calls[0].directory, channels);
    ASSERT_EQ(dialogPrompts_.asked.size(), 1);
    EXPECT_TRUE(dialogPrompts_.asked[0].startsWith(
        "Open Channel File::The file name channels/trace_%length%mm.s4p follows the split "
        "variables"))
        << dialogPrompts_.asked[0].toStdString();
    EXPECT_EQ(table->item(1, 0)->text(), "channels/trace_%length%mm.s4p");  // No keeps the sweep

    // Yes: the file below the project's folder is kept relative to it, as the sweep's name was.
    dialogPrompts_.yes = true;
    ASSERT_NO_FATAL_FAILURE(chooseOver(chosen));
    EXPECT_EQ(table->item(1, 0)->text(), "channels/trace_100mm.s4p");
    EXPECT_EQ(dialogPrompts_.asked.size(), 2);
    // A fixed name: the chooser starts at its folder and nothing is asked.
    ASSERT_NO_FATAL_FAILURE(chooseOver(channels + "/trace_50mm.s4p"));
    EXPECT_EQ(chooser_->calls[0].directory, channels);
    EXPECT_EQ(dialogPrompts_.asked.size(), 2);
    EXPECT_EQ(table->item(1, 0)->text(), "channels/trace_50mm.s4p");
    // A file outside the project's folder keeps its whole path.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::copy(chosen, elsewhere.filePath("far.s4p")));
    ASSERT_NO_FATAL_FAILURE(chooseOver(elsewhere.filePath("far.s4p")));
    EXPECT_EQ(table->item(1, 0)->text(), elsewhere.filePath("far.s4p"));
}

class SynthesisJourney : public ChannelJourney {
protected:
    // The example with its channel files beside it and the project's DOVEL setting naming a
    // stand-in engine that notes each start and runs until the test lets it end.
    QString ExampleWithStandInEngine() {
        const QString channels = folder_.filePath("channels");
        EXPECT_TRUE(QDir().mkpath(channels));
        const QDir shipped(QStringLiteral(HARLO_EXAMPLE_PROJECTS "/channels"));
        for (const QString& name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), channels + "/" + name);
        const QString engine = folder_.filePath("dovel.sh");
        QFile script(engine);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho started >> '%1'\n"
                                    "while [ ! -f '%2' ]; do sleep 0.02; done\n")
                         .arg(starts_, release_)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_TRUE(QDir().mkpath(folder_.filePath("runtime")));
        // The project's own engine: the user said yes to it before.
        harlo::RememberConfirmedProgram(engine);
        harlo::RememberConfirmedRuntimeFolder(folder_.filePath("runtime"));
        return ExampleText("channel_builder_link.harlo")
            .replace(R"(dovel="")",
                     QStringLiteral(R"(dovel="%1 %2")").arg(engine, folder_.filePath("runtime")));
    }
    static QToolButton* ToolButtonOf(QWidget* window, QAction* action) {
        for (QToolButton* button : window->findChildren<QToolButton*>())
            if (button->defaultAction() == action) return button;
        return nullptr;
    }
    const QString starts_ = folder_.filePath("starts");
    const QString release_ = folder_.filePath("release");
};

TEST_F(SynthesisJourney, BuildChannelClickedTwiceQuicklyStartsOneEngine) {
    OpenWithMenu(ExampleWithStandInEngine(), "synthesis.harloe");
    ChannelBuilder* builder = LaunchBuilder();
    ASSERT_NE(builder, nullptr);
    QToolButton* build = ToolButtonOf(builder, builder->buildAction());
    ASSERT_TRUE(build && build->isEnabled());

    bool clickedAgain = false;
    QTimer second;
    QObject::connect(&second, &QTimer::timeout, [&] {
        // The set-up waits for its engine's port tracking: the user clicks again.
        if (!QFile::exists(starts_)) return;
        second.stop();
        clickedAgain = true;
        QTest::mouseClick(build, Qt::LeftButton);
        QFile release(release_);
        release.open(QIODevice::WriteOnly);
    });
    second.start(10);
    QTimer wizardWatch;
    QObject::connect(&wizardWatch, &QTimer::timeout, [&] {
        if (auto* wizard = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            if (wizard->windowTitle() == "Channel Synthesis Setup Wizard") wizard->reject();
    });
    wizardWatch.start(10);
    QTest::mouseClick(build, Qt::LeftButton);
    second.stop();
    wizardWatch.stop();

    EXPECT_TRUE(clickedAgain) << LogText().toStdString()
                              << builderPrompts_.criticals.join("\n").toStdString();
    QFile counted(starts_);
    ASSERT_TRUE(counted.open(QIODevice::ReadOnly));
    EXPECT_EQ(counted.readAll().count('\n'), 1);
    EXPECT_TRUE(build->isEnabled());
}

class FixPathsJourney : public WorkbenchJourney {
protected:
    // The edit of the open dialog bound to the parameter.
    static QLineEdit* BoundEdit(QWidget* dialog, int guiId) {
        for (LineEdit* edit : dialog->findChildren<LineEdit*>())
            if (harlo::BindingOf(edit).gui_id == guiId) return edit;
        return nullptr;
    }
};

TEST_F(FixPathsJourney, OpenPropertyDialogsShowTheRebasedPaths) {
    const QString absolute = folder_.filePath("pdf/jitter.txt");
    const QString path =
        OpenWithMenu(ExampleText("short_link.harlo")
                         .replace(R"(gui_index="44" user_profile="0">
     <column no="1" value=""/>)",
                                  QStringLiteral(R"(gui_index="44" user_profile="0">
     <column no="1" value="%1"/>)")
                                      .arg(absolute)),
                     "paths.harloe");
    DoubleClick("TX");
    auto* dialog = window_->findChild<TXPropertyDlg*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    QLineEdit* pdf = BoundEdit(dialog, 44);
    ASSERT_NE(pdf, nullptr);
    ASSERT_EQ(pdf->text(), absolute);

    // In the fix-paths dialog the user selects every listed path, rebases it on the project
    // folder and closes with OK.
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto* fix = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!fix) return;
        auto* table = fix->findChild<QTableView*>();
        for (int row = 0; row < table->model()->rowCount(); ++row)
            for (int column = 0; column < table->model()->columnCount(); ++column)
                listed << table->model()->index(row, column).data().toString();
        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QTest::mouseClick(FindByText<QPushButton>(fix, "Rebase selected using ./"), Qt::LeftButton);
        QTest::mouseClick(fix->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    window_->form()->actionFixAbsPaths->trigger();
    EXPECT_TRUE(listed.contains(absolute)) << listed.join("\n").toStdString();
    EXPECT_EQ(pdf->text(), "./pdf/jitter.txt");

    SaveWithKeys();
    const QDomNodeList params =
        FirstTopologyComponent(ReadSaved(path), "TX").elementsByTagName("param");
    QString saved;
    for (int i = 0; i < params.size(); ++i)
        if (params.at(i).toElement().attribute("gui_index") == "44")
            saved = params.at(i).firstChildElement("column").attribute("value");
    EXPECT_EQ(saved, "./pdf/jitter.txt");
}

// A path holding a split variable is rebased on the folders before the variable; with no
// working directory set, "~" is refused with the setting named and nothing changes.
TEST_F(FixPathsJourney, VariablePathsRebaseAndAnEmptyWorkingDirectoryIsNamed) {
    const QString withVariable = "/w/runs/%length%/x.csv";
    const struct {
        QString workDir;
        QString value;     // the parameter's value after "Rebase selected using ~"
        QString critical;  // the box shown, if any
    } cases[] = {
        {"/w", "~/runs/%length%/x.csv", ""},
        {"", withVariable,
         "Working Directory Not Set|No path was rebased: the working directory is empty "
         "(Environment Settings \u203a veldra_workdir(~)), so a path written with \"~\" could "
         "not be resolved by any run. Set veldra_workdir first, or rebase with \"./\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workDir.toStdString());
        prompts_->criticals.clear();
        const QString path =
            OpenWithMenu(ExampleText("short_link.harlo")
                             .replace(R"(veldra_workdir="work")",
                                      QStringLiteral(R"(veldra_workdir="%1")").arg(c.workDir))
                             .replace(R"(gui_index="44" user_profile="0">
     <column no="1" value=""/>)",
                                      QStringLiteral(R"(gui_index="44" user_profile="0">
     <column no="1" value="%1"/>)")
                                          .arg(withVariable)),
                         "variable_paths.harloe");
        QStringList listed;
        QTimer::singleShot(0, [&] {
            auto* fix = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!fix) return;
            auto* table = fix->findChild<QTableView*>();
            for (int row = 0; row < table->model()->rowCount(); ++row)
                listed << table->model()->index(row, 0).data().toString();
            table->setFocus();
            QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
            QTest::mouseClick(FindByText<QPushButton>(fix, "Rebase selected using ~"),
                              Qt::LeftButton);
            KeepShot(fix, c.workDir.isEmpty() ? "fix_paths_no_work_dir" : "fix_paths_variable");
            QTest::mouseClick(fix->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        window_->form()->actionFixAbsPaths->trigger();
        EXPECT_TRUE(listed.contains(withVariable)) << listed.join("\n").toStdString();
        EXPECT_EQ(prompts_->criticals,
                  c.critical.isEmpty() ? QStringList() : QStringList{c.critical});
        SaveWithKeys();
        const QDomNodeList params =
            FirstTopologyComponent(ReadSaved(path), "TX").elementsByTagName("param");
        QString saved;
        for (int i = 0; i < params.size(); ++i)
            if (params.at(i).toElement().attribute("gui_index") == "44")
                saved = params.at(i).firstChildElement("column").attribute("value");
        EXPECT_EQ(saved, c.value);
    }
}

TEST_F(ChannelJourney, BuilderResultDirectoryReachesTheWindowsResultsPath) {
    cb_data::SetRunTimeValue(cb_data::kCurrentChannelBuilder, QString());
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "results.harloe");
    ChannelBuilder* builder = LaunchBuilder();
    ASSERT_NE(builder, nullptr);
    // The builder built last is the one the run-time values name.
    EXPECT_EQ(cb_data::RunTimeValue(cb_data::kCurrentChannelBuilder), "DATA_CHANNEL");

    QTreeWidget* options = nullptr;
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidget* tree : builder->findChildren<QTreeWidget*>()) {
        const QList<QTreeWidgetItem*> found =
            tree->findItems("Result Directory", Qt::MatchExactly | Qt::MatchRecursive, 0);
        if (!found.isEmpty()) {
            options = tree;
            row = found.first();
        }
    }
    ASSERT_TRUE(options && row);
    ASSERT_TRUE(ClickTab(builder->findChild<QTabWidget*>(), "Simulation Options"));
    options->scrollToItem(row);
    const QPoint cell(options->columnViewportPosition(1) + 5,
                      options->visualItemRect(row).center().y());
    QTest::mouseClick(options->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(options->viewport(), Qt::LeftButton, {}, cell);
    QLineEdit* editor = nullptr;
    for (QLineEdit* edit : options->viewport()->findChildren<QLineEdit*>())
        if (edit->isVisible()) editor = edit;
    ASSERT_NE(editor, nullptr);
    const QString chosen = folder_.filePath("cb_results");
    editor->selectAll();
    QTest::keyClicks(editor, chosen);
    builderPrompts_.yes = true;
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(builderPrompts_.asked.contains(
        "Update Veldra Results Path?|Would you like to update Veldra results path to the same "
        "location?"))
        << builderPrompts_.asked.join("\n").toStdString();

    // The main window's Simulation Options show the path in the "Results path" row.
    QTreeWidget* simulation = window_->form()->simOptionsTree;
    const QList<QTreeWidgetItem*> results =
        simulation->findItems("Results path", Qt::MatchExactly | Qt::MatchRecursive, 0);
    ASSERT_EQ(results.size(), 1);
    const int column = ::Configuration::instance()->defaultColumn();
    QWidget* shown = simulation->itemWidget(results.first(), column);
    const QString text = shown && shown->findChild<QLineEdit*>()
                             ? shown->findChild<QLineEdit*>()->text()
                             : results.first()->text(column);
    EXPECT_EQ(text, chosen);
    EXPECT_EQ(::Configuration::instance()->GetParamValue(400, QString()), chosen);
}

}  // namespace
}  // namespace journey
