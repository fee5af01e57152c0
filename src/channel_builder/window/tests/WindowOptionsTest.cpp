// The options tree, the options mirrored in the project, the result directory and the run
// action's enabling.
#include "WindowFixture.h"

#include "channel_builder/window/OptionComboBox.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace window_test {
namespace {

// Gives the first row, at whatever depth, whose column 0 text equals the name, or nullptr. Tests
// that dereference the result directly crash rather than fail when the row is absent, so check for
// null where absence is possible. The tree keeps ownership of the item.
QTreeWidgetItem* Row(QTreeWidget* tree, const QString& name) {
    // MatchRecursive takes in child rows; without it the search would cover the top level alone.
    const QList<QTreeWidgetItem*> rows =
        tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return rows.isEmpty() ? nullptr : rows.first();
}

// A document with the combined and check-box kinds of option.
const char kOptions[] =
    "<DOVEL><OPTIONS>"
    "<param label='Result Directory' value=''/>"
    "<param label='Working Directory' value='w'/>"
    "<param label='voltage or current' value='voltage mode' drop_down='voltage mode,current mode'/>"
    "<param label='Single' value='x' drop_down='x'/>"
    "<param label='Plot TD data' value='1' checkbox='1'/>"
    "<param label='COM' value='/c/p cfg.txt'/>"
    "<param label='OPA ICN' value='1,/k/p'/>"
    "<param label='TD Metric' value='a,b'/>"
    "<param label='Outputs' value='B' checkbox_tree='all,A,B+C'/>"
    "<param label='Every' value='all A' checkbox_tree='all A B'/>"
    "<param label='Lone' value='' checkbox_tree='only'/>"
    "<param label='Bad' value='A Z' checkbox_tree='all A B'/>"
    "<param label='Hidden' value='x' external='0'/>"
    "<param label='Chan2L' value='1' external='0' checkbox='1'/>"
    "<param label='TX IL Ports' value='[]'/><param label='RX IL Ports' value='[]'/>"
    "<param label='Number of Ports' value=''/><param label='TX Port Numbers' value='[]'/>"
    "</OPTIONS><CascadeList/></DOVEL>";

class CbWindowOptionsTest : public CbWindowTest {
protected:
    // Opens the window, then puts these options in place of the template's and shows them.
    void OpenWithOptions(const char* dovel) {
        // The window starts from an empty OPTIONS element, which gives replaceChild below a node
        // to swap out.
        Open("<DOVEL><OPTIONS/><CascadeList/></DOVEL>");
        QDomDocument own;
        // A fatal assertion in a helper leaves only the helper. The calling test goes on, here
        // with an options tree that was never filled.
        ASSERT_TRUE(own.setContent(QString::fromLatin1(dovel)));
        QDomNode channel = window_->dovelElement();
        // A DOM node belongs to the document that made it, so it is imported into the project's
        // document before it is inserted. The true asks for a deep copy, which brings the param
        // children along. OPTIONS has to be the first child in the text passed in, since
        // firstChild() picks it.
        const QDomNode options = Configuration::instance()->document()->importNode(
            own.documentElement().firstChild(), true);
        channel.replaceChild(options, channel.firstChildElement("OPTIONS"));
        // The rows still show the empty element that was just replaced, so they are rebuilt from
        // the new one.
        window_->reloadOptionsTree();
    }
    QTreeWidget* Tree() const { return window_->optionsTree(); }
    // An edit as the tree reports it, through its itemChanged signal.
    void Edit(const QString& row, const QString& text) {
        QTreeWidgetItem* item = Row(Tree(), row);
        ASSERT_NE(item, nullptr) << row.toStdString();
        // Column 1 holds the value. setText emits itemChanged before it returns, so the caller can
        // check the document at once. Setting the text a row already has emits nothing and would
        // test nothing.
        item->setText(1, text);
    }
};

TEST_F(CbWindowOptionsTest, RowsShowDisplayNamesAndCombinedValues) {
    OpenWithOptions(kOptions);
    QTreeWidget* tree = Tree();
    // Both Hidden and Chan2L carry external='0'. That keeps Hidden out of the tree, while Chan2L
    // gets a row all the same.
    EXPECT_EQ(Row(tree, "Hidden"), nullptr);
    ASSERT_NE(Row(tree, "Chan2L"), nullptr) << "Chan2L is always shown";
    EXPECT_NE(Row(tree, "Data channel driver mode"), nullptr);
    QTreeWidgetItem* work = Row(tree, "veldra_workdir");
    ASSERT_NE(work, nullptr);
    // The row shows a display name, and the option's own label travels in the WhatsThisRole of
    // column 1. That label ties an edited row back to its option, so it has to survive any
    // renaming of rows.
    EXPECT_EQ(work->data(1, Qt::WhatsThisRole).toString(), "Working Directory");

    QTreeWidgetItem* plot = Row(tree, "Save TD data");
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->checkState(1), Qt::Checked);
    // A check-box option shows its value as the tick alone: '1' becomes Checked and leaves the
    // text empty.
    EXPECT_TRUE(plot->text(1).isEmpty());
    // One option can feed two rows. '/c/p cfg.txt' is divided at the blank into path and file, and
    // '1,/k/p' below at the comma into a tick and a path.
    EXPECT_EQ(Row(tree, "COM Path")->text(1), "/c/p");
    EXPECT_EQ(Row(tree, "COM Configuration File")->text(1), "cfg.txt");
    EXPECT_EQ(Row(tree, "OPA ICN Enable")->checkState(1), Qt::Checked);
    EXPECT_EQ(Row(tree, "OPA ICN k-param path")->text(1), "/k/p");

    // Two parts are not the three sub-values: defaults, unchecked.
    QTreeWidgetItem* metrics = Row(tree, "Generate TD Metrics");
    ASSERT_NE(metrics, nullptr);
    EXPECT_EQ(metrics->checkState(1), Qt::Unchecked);
    ASSERT_EQ(metrics->childCount(), 3);
    EXPECT_EQ(metrics->child(0)->text(1), "[-1 1]");
    EXPECT_EQ(metrics->child(1)->text(1), "[0 0]");
    EXPECT_EQ(metrics->child(2)->text(1), "0");
}

TEST_F(CbWindowOptionsTest, CheckboxTreesFollowTheirValues) {
    OpenWithOptions(kOptions);
    QTreeWidgetItem* outputs = Row(Tree(), "Outputs");
    // 'all,A,B+C' gives the children A, B and C: both the comma and the plus separate choices, and
    // 'all' is represented by the parent row. With the value 'B' one of three is ticked, hence the
    // partial state of the parent.
    ASSERT_EQ(outputs->childCount(), 3);
    EXPECT_EQ(outputs->checkState(1), Qt::PartiallyChecked);
    EXPECT_EQ(outputs->child(1)->text(0), "B");
    EXPECT_EQ(outputs->child(1)->checkState(1), Qt::Checked);
    // "all" selects every child and the rest of the value is not read.
    QTreeWidgetItem* every = Row(Tree(), "Every");
    EXPECT_EQ(every->checkState(1), Qt::Checked);
    EXPECT_EQ(every->child(1)->checkState(1), Qt::Checked);
    // With a single choice there is nothing to unfold: the row has no children and is ticked even
    // though its value is empty.
    QTreeWidgetItem* lone = Row(Tree(), "Lone");
    EXPECT_EQ(lone->checkState(1), Qt::Checked);
    EXPECT_EQ(lone->childCount(), 0);
    // An unknown word in the value is reported by name and skipped. For 'A Z' the pane names Z,
    // and A is still ticked.
    EXPECT_TRUE(
        PaneText().contains("Unsupported value inside the param 'Bad->value':'Z' "
                            "supported values: 'all A B'"));
    EXPECT_EQ(Row(Tree(), "Bad")->child(0)->checkState(1), Qt::Checked);

    // Ticking a child writes the children, never the "all" choice.
    every->child(0)->setCheckState(1, Qt::Unchecked);
    // 'all A' had ticked both A and B. Unticking A leaves B, so the stored value becomes 'B' and
    // the parent drops to partially checked.
    EXPECT_EQ(cb_window::FindOptionParam("Every", window_->dovelElement()).attribute("value"), "B");
    EXPECT_EQ(every->checkState(1), Qt::PartiallyChecked);
    outputs->child(0)->setCheckState(1, Qt::Checked);
    outputs->child(2)->setCheckState(1, Qt::Checked);
    // B was ticked from the start, then A and C were added. The value reads 'A B C', in the order
    // of the children and not in the order of ticking.
    EXPECT_EQ(Option("Outputs"), "A B C");
    EXPECT_EQ(outputs->checkState(1), Qt::Checked);
}

TEST_F(CbWindowOptionsTest, EditsReachTheDocumentAndTheProject) {
    OpenWithOptions(kOptions);
    // The spy is made after the options are loaded, so signals sent while opening are not counted.
    QSignalSpy changed(window_.get(), &ChannelBuilder::optionsChanged);
    Row(Tree(), "Save TD data")->setCheckState(1, Qt::Unchecked);
    EXPECT_EQ(Option("Plot TD data"), "0");
    Row(Tree(), "OPA ICN Enable")->setCheckState(1, Qt::Unchecked);
    // Only the flag before the comma is rewritten; the path that shares the option stays. The COM
    // edit below likewise replaces the part before the blank and keeps cfg.txt.
    EXPECT_EQ(Option("OPA ICN"), "0,/k/p");
    Edit("COM Path", "/d");
    EXPECT_EQ(Option("COM"), "/d cfg.txt");
    Edit("Data channel driver mode", "current mode");
    EXPECT_EQ(Option("voltage or current"), "current mode");
    // The driver mode is mirrored in the project, as parameter 11 of TX, as well as stored in the
    // options.
    EXPECT_EQ(Param(11, "TX"), "current mode");
    // Four rows have been edited by now, and together they gave a single optionsChanged.
    EXPECT_EQ(changed.count(), 1);
    // Column 0 edits change nothing.
    Row(Tree(), "COM Path")->setText(0, "renamed");
    EXPECT_EQ(Option("COM"), "/d cfg.txt");
    // A row whose option has gone is reported.
    Row(Tree(), "Chan2L")->setData(1, Qt::WhatsThisRole, "gone");
    Row(Tree(), "Chan2L")->setText(0, "gone too");
    // The row has to be looked up by its new column 0 text. The message quotes that text, then in
    // brackets the row's kind and the label that found no option: 'gone too(checkable,gone)'.
    Row(Tree(), "gone too")->setText(1, "x");
    EXPECT_TRUE(
        PaneText().contains("The change of parameter gone too(checkable,gone) hasn't "
                            "match any option."));
}

TEST_F(CbWindowOptionsTest, DropDownCommitsAChoice) {
    OpenWithOptions(kOptions);
    QTreeWidgetItem* mode = Row(Tree(), "Data channel driver mode");
    // Puts the drop-down list into column 1 of the row as an item widget, which is why the test
    // can fetch it with itemWidget.
    window_->setDelegateForItem(mode, 1);
    auto* combo = qobject_cast<cb_window::OptionComboBox*>(Tree()->itemWidget(mode, 1));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "voltage mode");
    // Choosing an entry commits at once: the row's text changes, and the option in the document
    // follows it.
    combo->setCurrentIndex(1);
    EXPECT_EQ(mode->text(1), "current mode");
    EXPECT_EQ(Option("voltage or current"), "current mode");
    // An object given to deleteLater goes away when its DeferredDelete event is delivered. No
    // event loop runs here, so the event is delivered by hand before the test checks that the list
    // is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Tree()->itemWidget(mode, 1), nullptr);
}

TEST_F(CbWindowOptionsTest, FullSynchronisationWritesProjectAndSignalsOnce) {
    Open();
    QSignalSpy changed(window_.get(), &ChannelBuilder::optionsChanged);
    // This writes straight into the document, past the tree, so no row edit carries the value on.
    // The project has it, as parameter 14 of TX, once the window has been reloaded and closed.
    cb_window::SetOptionValue(window_->dovelElement(), "TX Rterm", "42");
    window_->reloadOptionsTree();
    window_->close();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Param(14, "TX"), "42");
}

// Closing writes the driver magnitude to the transmitter, and to the channel's own copy of the
// swing where the project keeps one; a project without that copy logs no failed look-up by
// name (this small project lacks some of the endpoint indexes, looked up by index).
TEST_F(CbWindowOptionsTest, DriverMagnitudeReachesTheChannelsSwingWhereThereIsOne) {
    // Each pass opens a fresh window, first over a project with parameter 90 in the channel and
    // then over one without it. SCOPED_TRACE puts the pass into any failure message.
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "the channel keeps a swing" : "the channel keeps none");
        Open(kept ? "<param name='Voltage swing at channel input' gui_index='90'>"
                    "<column no='1' value=''/></param>"
                  : "");
        lines_.clear();  // what reading this small project said
        cb_window::SetOptionValue(window_->dovelElement(), "driver magnitude", "0.6");
        window_->reloadOptionsTree();
        window_->close();
        EXPECT_EQ(Param(12, "TX"), "0.6");
        if (kept) {
            // Checked in the first pass only, because the second project has no parameter 90 to
            // read back.
            EXPECT_EQ(Param(90, "DATA_CHANNEL"), "0.6");
        }
        // Holds for both passes: the absent swing must not show up as a failed search by name.
        EXPECT_FALSE(lines_.join(QString()).contains("Failed to find requested parameter name"))
            << lines_.join(QString()).toStdString();
    }
}

TEST_F(CbWindowOptionsTest, RunDovelEnablesOnceTheFourOptionsAreFilled) {
    Open();
    EXPECT_FALSE(window_->runDovelAction()->isEnabled());
    // The options are filled one at a time, and after each step the action must still be off.
    // After the third, TX Port Numbers is the one that is left.
    const struct {
        const char* label;
        const char* value;
    } steps[] = {{"TX IL Ports", "[1 2]"}, {"RX IL Ports", "[3 4]"}, {"Number of Ports", "4"}};
    for (const auto& s : steps) {
        cb_window::SetOptionValue(window_->dovelElement(), s.label, s.value);
        // Evaluates the action now, so the negative checks need not wait for the window's timer.
        window_->updateToolBar();
        EXPECT_FALSE(window_->runDovelAction()->isEnabled()) << s.label;
    }
    // "[]" counts as empty.
    cb_window::SetOptionValue(window_->dovelElement(), "TX Port Numbers", "[]");
    window_->updateToolBar();
    EXPECT_FALSE(window_->runDovelAction()->isEnabled());
    // updateToolBar is deliberately not called after this change, so the action can only come on
    // through the timer. The limit of 1100 ms allows one period of a second plus a little slack.
    cb_window::SetOptionValue(window_->dovelElement(), "TX Port Numbers", "[1 3]");
    // The window's own timer notices within a second.
    QTRY_VERIFY_WITH_TIMEOUT(window_->runDovelAction()->isEnabled(), 1100);
}

TEST_F(CbWindowOptionsTest, SuffixesFollowTheBuilderNameDigit) {
    Open(QString(), "DATA_CHANNEL2");
    EXPECT_EQ(window_->nameDigit(), "2");
    EXPECT_EQ(window_->stepResponseSuffix(), "_stepResponse2");
    EXPECT_EQ(window_->cascadedSuffix(), "_cascadedSParameter2");
    window_.reset();
    Open(QString(), "DATA_CHANNEL22");
    // One digit at the end of the name is appended to the suffixes, so DATA_CHANNEL2 gives
    // '_stepResponse2'. With two digits, as in DATA_CHANNEL22, the suffix stays bare.
    EXPECT_EQ(window_->stepResponseSuffix(), "_stepResponse");
}

TEST_F(CbWindowOptionsTest, EmptyResultDirectoryGetsTheProjectDefault) {
    Open();
    cb_window::SetOptionValue(window_->dovelElement(), "Result Directory", "");
    const QString expected = Path("CB_results_link/");
    // For an empty option the call picks the default, creates the folder, writes the path back
    // into the option and returns it with its final separator.
    EXPECT_EQ(window_->prepareResultDirectory(), expected);
    EXPECT_EQ(Option("Result Directory"), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_TRUE(
        PaneText().contains("Setting result directory to : " + dir_.path() + "/CB_results_link"));
    // A value with a final separator stays as it is.
    EXPECT_EQ(window_->prepareResultDirectory(), expected);
    // On Linux the farm mode uses the result folder too.
    window_->setTolvarSynthesis();
    EXPECT_EQ(window_->prepareResultDirectory(), expected);
}

TEST_F(CbWindowOptionsTest, UncreatableResultDirectoryIsReported) {
    Open();
    // A plain file stands where a parent folder would be needed, so creating 'file/sub' fails
    // whatever rights the user has.
    ASSERT_TRUE(WriteText(Path("file"), "x"));
    cb_window::SetOptionValue(window_->dovelElement(), "Result Directory", Path("file/sub"));
    // Failure is told by an empty string. The option keeps the path the user entered, so it can
    // still be seen and corrected.
    EXPECT_TRUE(window_->prepareResultDirectory().isEmpty());
    EXPECT_TRUE(PaneText().contains("Failed to create directory path '" + Path("file/sub") + "'"));
    EXPECT_EQ(Option("Result Directory"), Path("file/sub"));
}

TEST_F(CbWindowOptionsTest, ResultDirectoryEditAsksBeforeChangingTheMainPath) {
    Open(QString(), "DATA_CHANNEL", "/r/main");
    // The start-up check offered the main path; it was declined.
    ASSERT_EQ(prompts_.asked.size(), 1);
    // The fixture records a question as its title, a bar and its text.
    EXPECT_TRUE(prompts_.asked[0].startsWith("Update Channel Builder Results Path|"));
    prompts_.asked.clear();
    // Equal paths leave nothing to ask about; only an edit that makes the two differ, like the
    // next one, raises the question.
    Edit("Result Directory", "/r/main");
    EXPECT_TRUE(prompts_.asked.isEmpty()) << "same path: no question";
    prompts_.yes = true;
    Edit("Result Directory", "/r/other");
    EXPECT_EQ(prompts_.asked, QStringList({"Update Veldra Results Path?|Would you like to update "
                                           "Veldra results path to the same location?"}));
    // After Yes the new path is in the project as parameter 400, which is read with an empty
    // builder name.
    EXPECT_EQ(Param(400, ""), "/r/other");
}

TEST_F(CbWindowOptionsTest, WorkDirectoryRowsWriteTheEnvironment) {
    Open();
    // These rows stand for settings in the configuration, so an edit has to arrive there and not
    // just in the DOVEL options.
    Edit("veldra_workdir", "/new/work");
    EXPECT_EQ(Configuration::instance()->environmentAttribute("veldra_workdir"), "/new/work");
    Edit("Linux Work Directory", "/l/w");
    EXPECT_EQ(Configuration::instance()->linuxTolvarAttribute("linux_work_directory"), "/l/w");
    Edit("Windows Mapped Work Directory", "/mnt/w");
    // The window copies the environment into its options on the next event turn; without this call
    // the two checks below would come too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(Option("Linux Work Directory"), "/l/w");
    EXPECT_EQ(Option("Windows Mapped Work Directory"), "/mnt/w");
    // Only the leading mapped folder is exchanged. '/mnt/w/run/mnt/w' becomes '/l/w/run/mnt/w',
    // and the second '/mnt/w' stays as it is.
    EXPECT_EQ(window_->toLinuxPath("/mnt/w/run/mnt/w"), "/l/w/run/mnt/w");
}

TEST_F(CbWindowOptionsTest, StartUpCheckTakesTheMainPathOnYes) {
    // The answer has to be set before Open, because the check asks its question while the window
    // is opening.
    prompts_.yes = true;
    Open(
        "<DOVEL><OPTIONS><param label='Result Directory' value='/cb/old'/></OPTIONS>"
        "<CascadeList/></DOVEL>",
        "DATA_CHANNEL", "/r/main");
    EXPECT_EQ(prompts_.asked,
              QStringList({"Update Channel Builder Results Path|The channel builder writes its "
                           "results to its Result Directory, /cb/old. The project's Results path "
                           "is /r/main.\n\nShould the channel builder write its results to the "
                           "project's Results path too?"}));
    EXPECT_EQ(Option("Result Directory"), "/r/main");
    EXPECT_EQ(Row(window_->optionsTree(), "Result Directory")->text(1), "/r/main");
}

TEST_F(CbWindowOptionsTest, MainWindowPathReachesTheRowWithoutAQuestionBack) {
    Open();
    prompts_.asked.clear();
    bool called = false;
    // The callback is registered on the class, not on this window, and it captures a local by
    // reference. It is therefore cleared at the end of the test; left in place it would point at a
    // dead variable.
    ChannelBuilder::SetMainResultsPathSync([&](const QString&, bool, bool) { called = true; });
    QSignalSpy changed(window_->optionsTree(), &QTreeWidget::itemChanged);
    // Backslashes are turned into forward slashes before the path is stored.
    window_->syncResultsPath("C:\\r\\new", false, false);
    EXPECT_EQ(Option("Result Directory"), "C:/r/new");
    EXPECT_EQ(Row(window_->optionsTree(), "Result Directory")->text(1), "C:/r/new");
    // On Linux the mapped path also lands in the result folder.
    window_->syncResultsPath("/m/r", false, true);
    EXPECT_EQ(Option("Result Directory"), "/m/r");
    // The row's text was changed without an itemChanged signal. That signal is what makes a user's
    // edit raise the question about the main path, so sending it here would bounce the change back
    // to its source.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(prompts_.asked.isEmpty());
    EXPECT_FALSE(called);
    ChannelBuilder::SetMainResultsPathSync(nullptr);
}

TEST_F(CbWindowOptionsTest, ModeSwitchesAndFarmEnd) {
    Open();
    window_->setSaveDovelWithoutSynthesis();
    // The modes are 2 for writing files only, 1 for the farm and 0 for a local run.
    EXPECT_EQ(window_->synthesisMode(), 2);
    window_->setTolvarSynthesis();
    EXPECT_EQ(window_->synthesisMode(), 1);
    EXPECT_TRUE(window_->buildAction()->menu()->actions()[0]->isChecked())
        << "a caller's mode does not change the checked entry";
    window_->setLocalSynthesis();
    EXPECT_EQ(window_->synthesisMode(), 0);
    QSignalSpy finished(window_.get(), &ChannelBuilder::channelSynthFinishedSuccessfully);
    // Called directly, this performs the closing steps of a farm run: the success signal,
    // parameter 69 of the channel set to 0 and the closing message in the pane.
    window_->setTolvarOutput();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(Param(69, "DATA_CHANNEL"), "0");
    EXPECT_TRUE(PaneText().contains("*************Channel Synthesis Finished************"));
}

TEST_F(CbWindowOptionsTest, EscapeDropsTheListAndKeepsTheValue) {
    OpenWithOptions(kOptions);
    QTreeWidgetItem* mode = Row(Tree(), "Data channel driver mode");
    window_->setDelegateForItem(mode, 1);
    auto* combo = qobject_cast<cb_window::OptionComboBox*>(Tree()->itemWidget(mode, 1));
    ASSERT_NE(combo, nullptr);
    QTest::keyClick(combo, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Escape removes the list just as a choice does, but nothing is written to the row's option.
    EXPECT_EQ(Tree()->itemWidget(mode, 1), nullptr);
    EXPECT_EQ(Option("voltage or current"), "voltage mode");
    // One choice is no choice: no list at all.
    QTreeWidgetItem* single = Row(Tree(), "Single");
    window_->setDelegateForItem(single, 1);
    EXPECT_EQ(Tree()->itemWidget(single, 1), nullptr);
}

}  // namespace
}  // namespace window_test
