/*
 * Tests the node-assignment page from the tracking run to the edited table. A stub script plays
 * the engine: it records its arguments, writes prepared output and exits with a chosen code. Tests
 * either run it through portTracking() or load an output file directly, then check the rows, the
 * restored pairs and the context menu. Messages and menu choices go through scripted prompts, so
 * no dialog opens. Load() comes before Make(), because the page takes its project data from what
 * is loaded.
 */
#include "WizardFixture.h"

#include "channel_builder/wizard/NodeAssignmentPage.h"
#include "framework/RunPrompts.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace wizard_test {
namespace {

// Holds the page under test and plays the user's part: selecting rows and choosing from the
// context menu.
class NodeAssignmentPageTest : public WizardTest {
protected:
    // The page keeps a plain pointer to the scene, so it is destroyed before the base fixture
    // cleans up.
    void TearDown() override {
        page_.reset();
        WizardTest::TearDown();
    }
    // The suffix becomes part of the output file's name. Calling this again replaces the page,
    // which tests use to repeat the set-up work done in the constructor.
    NodeAssignmentPage* Make(const QString& suffix = QStringLiteral("1")) {
        page_ = std::make_unique<NodeAssignmentPage>(scene_.get(), ResultDirectory(), log_,
                                                     TrackingInput(), nullptr, suffix, &prompts_);
        return page_.get();
    }
    QTableWidget* Table() const { return page_->nodeTable(); }
    // Selects whole rows, as the table's row selection does.
    void SelectRows(std::initializer_list<int> rows) {
        Table()->clearSelection();
        for (int row : rows)
            Table()->selectionModel()->select(
                Table()->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Sets the answer first, because the signal runs the menu at once and the scripted prompts
    // reply during the emit. An empty choice stands for a menu closed without choosing.
    void ContextMenu(const QString& choice) {
        prompts_.choice = choice;
        emit Table()->customContextMenuRequested(QPoint(5, 5));
    }

    std::unique_ptr<NodeAssignmentPage> page_;
};

// Answers yes when asked whether to abort a run, and counts how often that was asked.
class AbortingRunPrompts : public harlo::RunPrompts {
public:
    EmptySplitAnswer AskEmptySplitValue(QWidget*, const QString&) override {
        return EmptySplitAnswer::Yes;
    }
    bool AskRegisterVariable(QWidget*, const QString&) override { return false; }
    bool ShowDontShowAgain(QWidget*, const QString&, const QString&) override { return false; }
    bool AskAbortProcessing() override {
        ++asked;
        return true;
    }
    int asked = 0;
};

TEST_F(NodeAssignmentPageTest, OutputFileIsComposedAndOnlyThatFileIsDeleted) {
    Load();
    // The name is project, suffix and a fixed ending joined by underscores, so suffix "1" gives
    // "myproj_1_..." and an empty one "myproj__...".
    const QString output = ResultDirectory() + "/myproj_1_dovel_port_tracking_output";
    ASSERT_TRUE(QDir().mkpath(ResultDirectory()));
    ASSERT_TRUE(WriteBytes(output, "stale"));
    ASSERT_TRUE(WriteBytes(ResultDirectory() + "/other_output", "keep"));
    // Building the page is what deletes the old output, so results of an earlier run cannot be
    // taken for new ones.
    Make();
    EXPECT_EQ(page_->outputFolder(), ResultDirectory());
    EXPECT_EQ(page_->outputFile(), output);
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_TRUE(QFile::exists(ResultDirectory() + "/other_output"));

    // A folder that happens to bear the name is left alone; a missing result folder is made.
    ASSERT_TRUE(QDir().mkpath(ResultDirectory() + "/myproj__dovel_port_tracking_output/x"));
    Make(QString());
    EXPECT_TRUE(QFileInfo(ResultDirectory() + "/myproj__dovel_port_tracking_output/x").isDir());
    ASSERT_TRUE(QDir(ResultDirectory()).removeRecursively());
    Make();
    EXPECT_TRUE(QFileInfo(ResultDirectory()).isDir());
}

TEST_F(NodeAssignmentPageTest, PortTrackingRunsTheEngineWithAnArgumentList) {
    Load();
    // The count is the number after "=" on the first output line, whatever name stands before it.
    EngineWrites(FourPaths("total_ports = 12"));
    Make();
    EXPECT_EQ(page_->portTracking(), 12);
    EXPECT_EQ(page_->trackedPortCount(), 12);
    // The input's blank and ";" reach the engine as one argument: no shell reads them.
    const QStringList record = ReadLines(Path("record"));
    // Four arguments and one environment line. A blank in the input path that split it in two
    // would make the record longer.
    ASSERT_EQ(record.size(), 5) << record.join('\n').toStdString();
    EXPECT_EQ(record.mid(0, 4),
              (QStringList{Path("runtime"), "-CB", TrackingInput(), page_->outputFile()}));
    const QString cache = QDir::homePath() + "/.cache/harlo/zvrt";
    EXPECT_EQ(record[4], "ZVRT_CACHE_ROOT=" + cache);
    // The cache folder must not be readable or writable by other users.
    EXPECT_EQ(QFile(cache).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
    // The log shows the command as one readable line, although the engine gets its arguments as a
    // list.
    EXPECT_TRUE(Logged("INFO: Generating port tracking output file using the command - " +
                       QStringLiteral(HARLO_WIZARD_STUBS "/port_tracking_stub.sh ") +
                       Path("runtime") + " -CB " + TrackingInput() + " " + page_->outputFile()));
    EXPECT_TRUE(prompts_.shown.isEmpty());
}

// A project's own engine, from a folder the installation does not name, is not run unasked; a
// relative one is looked for in the project folder, never in the current one.
TEST_F(NodeAssignmentPageTest, AProjectsOwnEngineIsNotRunUnasked) {
    const QString foreign = Path("tools/run_dovel_x.sh");
    ASSERT_TRUE(QDir().mkpath(Path("tools")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(HARLO_WIZARD_STUBS "/port_tracking_stub.sh"), foreign));
    // The same script is named by its full path and relative to the project folder. Both must end
    // in the same refusal, quoting the full path.
    for (const QString& setting : {foreign + " " + Path("runtime"),
                                   QStringLiteral("tools/run_dovel_x.sh ") + Path("runtime")}) {
        SCOPED_TRACE(setting.toStdString());
        Load(setting);
        prompts_.shown.clear();
        Make();
        // A refusal gives -1, which differs from the 0 of a run that started and failed.
        EXPECT_EQ(page_->portTracking(), -1);
        ASSERT_EQ(prompts_.shown.size(), 1);
        EXPECT_TRUE(prompts_.shown.first().startsWith(
            "DOVEL Engine Not Allowed|The DOVEL engine '" + foreign + "' named by the project"))
            << prompts_.shown.first().toStdString();
        // The stub writes this record when it runs, so its absence proves that nothing was
        // started.
        EXPECT_FALSE(QFile::exists(Path("record")));
    }
}

TEST_F(NodeAssignmentPageTest, UnusableEngineSettingIsRefusedWithoutARun) {
    const QString stub = QStringLiteral(HARLO_WIZARD_STUBS "/port_tracking_stub.sh");
    // The setting must be exactly two words, the script and the runtime. The cases are an empty
    // setting, a third word, a script that does not exist and a runtime that does not exist, each
    // with its own message.
    const struct {
        QString setting;
        QString shown;
    } cases[] = {
        {"",
         "Zorvic Runtime Is Missing|Please add zorvic runtime to  binary path under "
         "Environment Settings"},
        {stub + " " + Path("runtime") + " extra",
         "Zorvic Runtime Is Missing|Please add zorvic runtime to " + stub + " " + Path("runtime") +
             " extra binary path under Environment Settings"},
        {Path("none.sh") + " " + Path("runtime"),
         Path("none.sh") + " " + Path("runtime") + " Binary Error|" + Path("none.sh") + " " +
             Path("runtime") + " binary is not accessible"},
        {stub + " " + Path("gone"), "Zorvic Runtime Not Found|" + Path("gone") +
                                        " is not accessible. Please check " + stub + " " +
                                        Path("gone") +
                                        " binary path and correct the zorvic runtime under "
                                        "Environment Settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        Load(c.setting);
        prompts_.shown.clear();
        Make();
        EXPECT_EQ(page_->portTracking(), -1);
        EXPECT_EQ(prompts_.shown, QStringList{c.shown});
        EXPECT_FALSE(QFile::exists(Path("record")));
        // A refused setting is reported by a prompt alone; the tracking error in the log belongs
        // to runs that failed.
        EXPECT_FALSE(Logged("Port Tracking Error"));
    }
}

TEST_F(NodeAssignmentPageTest, FailedOrEmptyRunsCountZero) {
    // Exit code 3 gives 0 and an error even though the output is complete. With exit code 0, a
    // first line without a number, without "=" or no output at all also gives 0, but logs no
    // error.
    const struct {
        const char* exitCode;
        QByteArray output;
        bool error;
    } cases[] = {
        {"3", FourPaths(), true},
        {"0", FourPaths("total_ports="), false},
        {"0", FourPaths("total_ports 12"), false},
        {"0", QByteArray(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.left(20).toStdString() + " exit " + c.exitCode);
        Load();
        // Logged() searches the lines collected so far, so an error from the previous case would
        // otherwise be found again.
        lines_.clear();
        qputenv("TRACKING_EXIT", c.exitCode);
        EngineWrites(c.output);
        Make();
        EXPECT_EQ(page_->portTracking(), 0);
        EXPECT_EQ(Logged("FATAL: Port Tracking Error::Port tracking failed. See the message "
                         "window for error. You can still proceed to assign ISI and crosstalk "
                         "nodes manually"),
                  c.error);
    }
}

TEST_F(NodeAssignmentPageTest, AbortedWaitStopsTheEngine) {
    Load();
    // Keeps the stub from finishing, so the wait can end only through the abort answer.
    qputenv("TRACKING_HOLD", "1");
    Make();
    // A short interval lets the abort question come quickly instead of after the normal wait.
    page_->setPollInterval(20);
    AbortingRunPrompts abort;
    harlo::SetRunPrompts(&abort);
    const int count = page_->portTracking();
    // The prompts are global and point to a local object, so they must be reset before it goes out
    // of scope.
    harlo::SetRunPrompts(nullptr);
    EXPECT_EQ(count, 0);
    // The exact number of questions depends on timing, so one is the least that can be required.
    EXPECT_GE(abort.asked, 1);
    EXPECT_TRUE(Logged("FATAL: Port Tracking Error::"));
}

TEST_F(NodeAssignmentPageTest, OutputFillsTheNodeTable) {
    Load();
    Make();
    // The first line holds the port count and the second a header; table rows start with the
    // third.
    ASSERT_TRUE(WriteBytes(Path("out"), FourPaths()));
    page_->loadPortTrackingOutput(Path("out"));
    EXPECT_EQ(page_->totalPortsLabel()->text(), QStringLiteral("12"));
    ASSERT_EQ(Table()->rowCount(), 5);
    EXPECT_EQ(Row(Table(), 1), (QStringList{"pkg <2>@(1  1)", "2", "", "8", "<2>@(1  2)"}));
    // One blank between row and column matches no component.
    EXPECT_EQ(Row(Table(), 4), (QStringList{"", "5", "", "11", ""}));
    // The output port's tooltip repeats the source node of its row.
    EXPECT_EQ(Table()->item(1, 3)->toolTip(), QStringLiteral("pkg <2>@(1  1)"));
    // Port numbers are read-only, since pairing and restoring find rows by them; the assignment
    // column is the one meant for typing.
    EXPECT_EQ(Table()->item(1, 1)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_TRUE(Table()->item(1, 2)->flags() & Qt::ItemIsEditable);

    // Exactly two lines: no rows. A missing file: the rows stay, emptied.
    ASSERT_TRUE(WriteBytes(Path("two"), "k=2\nheader\n"));
    page_->loadPortTrackingOutput(Path("two"));
    EXPECT_EQ(Table()->rowCount(), 0);
    page_->loadPortTrackingOutput(Path("out"));
    page_->loadPortTrackingOutput(Path("missing"));
    EXPECT_EQ(Table()->rowCount(), 5);
    EXPECT_EQ(Table()->item(0, 0), nullptr);
    // A short line fills what it has.
    ASSERT_TRUE(WriteBytes(Path("short"), "k=1\nheader\n6,1\n"));
    page_->loadPortTrackingOutput(Path("short"));
    EXPECT_EQ(Row(Table(), 0), (QStringList{"", "6", "", "", ""}));
}

TEST_F(NodeAssignmentPageTest, EnteringRestoresVectorIsiPathAndPairs) {
    Load();
    EngineWrites(FourPaths());
    // Two sources are restored at once: these params name the ISI path, the nonISI attributes
    // below name the other pair.
    SetParam(62, "[3 4]");
    SetParam(63, "[9 10]");
    IlParam("TX IL Ports").setAttribute("nonISI", "[1 2]");
    IlParam("RX IL Ports").setAttribute("nonISI", "[7 8]");
    // "[]" means that no custom vector was stored, so the pre-calculated one stays chosen. A
    // filled vector selects the custom button and fills the entry.
    for (const char* stored : {"[]", "[1 2 5 6]"}) {
        SCOPED_TRACE(stored);
        SetParam(75, stored);
        Make();
        ASSERT_EQ(page_->portTracking(), 12);
        page_->initializePage();
        EXPECT_EQ(page_->preCalculatedLabel()->text(), QStringLiteral("[1 2 3 4]"));
        const bool custom = QString(stored) != "[]";
        EXPECT_EQ(page_->customButton()->isChecked(), custom);
        EXPECT_EQ(page_->customEntry()->isEnabled(), custom);
        EXPECT_EQ(page_->txPortVector(), custom ? stored : "[1 2 3 4]");
        // Five rows become three, because ports 1 and 2 as well as 3 and 4 are joined. Only the
        // second pair gets the ISI mark.
        ASSERT_EQ(Table()->rowCount(), 3);
        EXPECT_EQ(Row(Table(), 0),
                  (QStringList{"pkg <1 2>@(1  1)", "[1 2]", "", "[7 8]", "<1 2>@(1  2)"}));
        EXPECT_EQ(Row(Table(), 1),
                  (QStringList{"pkg <3 4>@(1  1)", "[3 4]", "ISI", "[9 10]", "<3 4>@(1  2)"}));
    }
    // Choosing the pre-calculated vector disables the entry and gives the label's vector.
    page_->preCalculatedButton()->setChecked(true);
    EXPECT_FALSE(page_->customEntry()->isEnabled());
    EXPECT_EQ(page_->txPortVector(), QStringLiteral("[1 2 3 4]"));

    // Without a tracked count the vector is the stored one.
    Make();
    EXPECT_EQ(page_->txPortVector(), QStringLiteral("[1 2 5 6]"));
}

// validatePage() returns true in each case, so the message informs but never blocks. It appears
// when ports were tracked and no row is marked ISI; a port total of 0 silences it, as there is
// nothing to assign.
TEST_F(NodeAssignmentPageTest, InsertionLossWarningWithoutAnIsiRow) {
    Load();
    Make();
    ASSERT_TRUE(WriteBytes(Path("out"), FourPaths()));
    page_->loadPortTrackingOutput(Path("out"));
    EXPECT_TRUE(page_->validatePage());
    EXPECT_EQ(prompts_.shown,
              QStringList{"Insertion Loss Error|Insertion loss nodes are not assigned"});
    prompts_.shown.clear();
    Table()->item(2, 2)->setText("ISI");
    EXPECT_TRUE(page_->validatePage());
    Table()->item(2, 2)->setText("N/A");
    page_->totalPortsLabel()->setText("0");
    EXPECT_TRUE(page_->validatePage());
    EXPECT_TRUE(prompts_.shown.isEmpty());
}

TEST_F(NodeAssignmentPageTest, ContextMenuGroupsAndUndoesPairs) {
    Load();
    Make();
    ASSERT_TRUE(WriteBytes(Path("out"), FourPaths()));
    page_->loadPortTrackingOutput(Path("out"));

    SelectRows({0, 1, 2});
    ContextMenu("Define Differential Pair");
    EXPECT_EQ(prompts_.offered, QStringList{"Define Differential Pair"});
    EXPECT_EQ(prompts_.shown, QStringList{"Grouping Error|Please select two rows to group"});

    // The rows need not be adjacent: ports 2 and 4 are joined at the upper row, the lower one
    // disappears, and node names and ports are merged in row order.
    SelectRows({1, 3});
    ContextMenu("Define Differential Pair");
    ASSERT_EQ(Table()->rowCount(), 4);
    EXPECT_EQ(Row(Table(), 1),
              (QStringList{"pkg <2 4>@(1  1)", "[2 4]", "", "[8 10]", "<2 4>@(1  2)"}));

    // Joining a pair row again, and rows of different cells, are refused with their texts.
    Table()->item(3, 0)->setText("via <5>@(2  1)");
    Table()->item(3, 4)->setText("<5>@(2  2)");
    SelectRows({1, 2});
    ContextMenu("Define Differential Pair");
    SelectRows({0, 3});
    ContextMenu("Define Differential Pair");
    EXPECT_EQ(prompts_.shown.mid(1),
              (QStringList{"Grouping Error|Cannot define differential pair with an existing "
                           "differential pair row.",
                           "Grouping Error|Cannot group nodes from different cells"}));

    // The undo entry is offered for one pair row only.
    SelectRows({1});
    ContextMenu("Undo Differential Pairing");
    EXPECT_EQ(prompts_.offered,
              (QStringList{"Undo Differential Pairing", "Define Differential Pair"}));
    // Splitting puts the halves at rows 1 and 2, so port 4 now comes before port 3 instead of
    // going back to its old place.
    ASSERT_EQ(Table()->rowCount(), 5);
    EXPECT_EQ(Row(Table(), 1), (QStringList{"pkg <2>@(1  1)", "2", "", "8", "<2>@(1  2)"}));
    EXPECT_EQ(Row(Table(), 2), (QStringList{"pkg <4>@(1  1)", "4", "", "10", "<4>@(1  2)"}));
    // The row is single again, so the undo entry is no longer offered, and closing the menu
    // changes nothing.
    SelectRows({1});
    ContextMenu(QString());
    EXPECT_EQ(prompts_.offered, QStringList{"Define Differential Pair"});

    // Nothing selected: only the pairing entry, which says what it needs; no choice, no change.
    Table()->clearSelection();
    prompts_.shown.clear();
    ContextMenu("Define Differential Pair");
    EXPECT_EQ(prompts_.offered, QStringList{"Define Differential Pair"});
    EXPECT_EQ(prompts_.shown, QStringList{"Grouping Error|Please select two rows to group"});
    EXPECT_EQ(Table()->rowCount(), 5);
}

}  // namespace
}  // namespace wizard_test
