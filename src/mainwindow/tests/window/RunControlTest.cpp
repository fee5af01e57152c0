// Local run control of the window with a stand-in engine: ranges, checks, the save, the
// engine command, abort, the results tab, usage texts and the command-line hooks.
#include "RunControlTestSupport.h"

#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/ParamHelpers.h"
#include "framework/Preferences.h"
#include "framework/SplitVariablesTable.h"
#include "mainwindow/ResultsTabForm.h"
#include "property_dialogs/data_channel/DCPropertyDlg.h"
#include "widgets/CpTableView.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>

namespace harlo {
namespace testing_window {
namespace {

using RunControl = RunControlFixture;

// Each request that cannot go on says what is missing and where to set it, in the log and in
// a box, and changes nothing.
TEST_F(RunControl, RequestsWithoutWhatTheyNeedSayWhatIsMissing) {
    // Nothing has been opened yet, so both requests have to stop before a range dialog, a usage
    // entry or a busy cursor appears.
    window_->simulateAction()->trigger();
    EXPECT_EQ(runPrompts_->rangeDialogs, 0);
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(usage_.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    window_->form()->actionFixAbsPaths->trigger();
    ASSERT_EQ(prompts_->criticals.size(), 2);
    EXPECT_TRUE(prompts_->criticals[0].startsWith("Simulate|No project is open."));
    EXPECT_TRUE(prompts_->criticals[1].startsWith("Fix Absolute Paths|No project is open."));
    EXPECT_TRUE(LogText().contains("Simulate: No project is open."));
    EXPECT_TRUE(LogText().contains("Fix Absolute Paths: No project is open."));

    // The second argument is the engine setting written into the project. Empty, it gets past the
    // project check and fails at the engine.
    OpenLink(3, "");
    // The recorded boxes pile up over the test, so they are cleared before each request whose
    // number of boxes is checked.
    prompts_->criticals.clear();
    window_->simulateAction()->trigger();
    EXPECT_EQ(runPrompts_->rangeDialogs, 0);
    EXPECT_TRUE(Idle());
    ASSERT_EQ(prompts_->criticals.size(), 1);
    EXPECT_TRUE(prompts_->criticals[0].startsWith(
        "VELDRA Engine Not Found|No Veldra engine is set for this project: Environment Settings "
        "\u203a veldra is empty"));
    EXPECT_TRUE(LogText().contains("VELDRA Engine Not Found: No Veldra engine is set"));
    EXPECT_TRUE(LogText().trimmed().endsWith("No simulation was started."));

    // A folder without results: no tab, and what a results folder holds.
    const int tabs = window_->form()->PluginViewTabs->count();
    prompts_->criticals.clear();
    // The temporary folder holds the project but no result files, so the loader has nothing to
    // derive a layout from.
    chooser_->answers = QStringList{folder_.path()};
    window_->form()->actionLoadResults->trigger();
    EXPECT_EQ(window_->form()->PluginViewTabs->count(), tabs);
    ASSERT_EQ(prompts_->criticals.size(), 1);
    EXPECT_TRUE(prompts_->criticals[0].startsWith("Load External Results|" + folder_.path() +
                                                  " holds no Veldra results."));
}

TEST_F(RunControl, LocalRunStartsTheEngineAndShowsItsResults) {
    const QString project = OpenLink(3);
    RecordConverterCalls();
    // The answers of the range dialog have to be set before the run starts, as the dialog is
    // answered without a user. Two of the project's three splits are chosen, to tell the range
    // that was run from the whole project.
    runPrompts_->firstSplit = 1;
    runPrompts_->lastSplit = 2;
    // Single-column view: the column boxes are off and read as column 1.
    runPrompts_->firstColumn = 2;
    runPrompts_->lastColumn = 2;
    SimulateAndWait();
    EXPECT_EQ(runPrompts_->splitLimit, 3);
    EXPECT_FALSE(runPrompts_->columnsEnabled);

    const QString input = folder_.filePath("veldraxml_link.xmle");
    // The order is runtime folder, input, columns, splits. Columns read 1:1 although the dialog
    // was set to 2, and splits read 1:2.
    EXPECT_EQ(EngineArguments(), (QStringList{tools_.filePath("runtime"), input, "1:1", "1:2"}));
    // The converter read a copy of the project as saved for this run, made beside it and
    // gone once converted.
    const QStringList converted = RecordedArguments();
    // The converter gets a switch, the file to read and the file to write. The copy is named .run_
    // plus more text plus the project's file name, so the test compares its two ends and not the
    // whole name.
    ASSERT_EQ(converted.size(), 3);
    EXPECT_EQ(converted[0], "-b");
    EXPECT_EQ(converted[2], input);
    EXPECT_TRUE(converted[1].startsWith(folder_.filePath(".run_"))) << converted[1].toStdString();
    EXPECT_TRUE(converted[1].endsWith("_" + QFileInfo(project).fileName()));
    EXPECT_FALSE(QFileInfo::exists(converted[1]));
    // The engine's runtime cache is the user's private folder.
    const QString cache = EngineCacheFolder();
    EXPECT_TRUE(cache.startsWith(tools_.filePath("cache") + "/")) << cache.toStdString();
    // In Qt's permission flags the mask 0x0077 covers group and others, so a result of 0 means
    // that the owner alone has access.
    EXPECT_EQ(QFileInfo(cache).permissions() & 0x0077, 0);
    // Usage is recorded by size group and not by exact count: one column times two splits is 2,
    // which falls into "2-3".
    EXPECT_EQ(usage_, (QStringList{"LSPL:2-3", "VELDRA"}));
    EXPECT_TRUE(Idle());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    ResultsTab* tab = window_->resultsTab();
    ASSERT_NE(tab, nullptr) << LogText().toStdString();
    QTabWidget* tabs = window_->form()->PluginViewTabs;
    EXPECT_EQ(tabs->currentWidget(), tab);
    EXPECT_EQ(tabs->tabText(tabs->indexOf(tab)), "Results");
    EXPECT_EQ(tab->objectName(), "Results_panel");
    EXPECT_EQ(tab->resultsDir(), results_);
    // The limit is the last split that was run, 2, and not the 3 splits of the project.
    EXPECT_EQ(tab->form()->splitSpinBox->maximum(), 2);
    QAbstractItemModel* table = tab->form()->csvResultsTable->model();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 4);
    // Without a stored precision values show as the engine wrote them.
    EXPECT_EQ(table->index(0, 1).data().toString(), "0.113456");
    EXPECT_TRUE(warnings_.isEmpty()) << warnings_.join(",").toStdString();
}

// A local run uses only the first data-channel model path: the engine's input lacks the
// others and the saved project keeps them.
TEST_F(RunControl, LocalRunEngineInputLacksTheSurplusDataChannelModels) {
    const QString project = OpenLink(3);
    // The loss file is named by the component below, so it has to exist on disk; it may be empty
    // because no test code reads it.
    const QString loss = folder_.filePath("loss.s4p");
    QFile file(loss);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QDomDocument channel;
    ASSERT_TRUE(channel.setContent(
        QStringLiteral(
            "<component name=\"DATA_CHANNEL\" type=\"DATA_CHANNEL\" previous=\"-1\" next=\"-1\">"
            "<param name=\"Channel type\" gui_index=\"10\"><column no=\"1\" "
            "value=\"Channel file\"/></param>"
            "<param name=\"Loss file\" gui_index=\"66\"><column no=\"1\" value=\"%1\"/></param>"
            "<param name=\"Data channel model 1 path\"><column no=\"1\" value=\"a.s4p\"/></param>"
            "<param name=\"Data channel model 2 path\"><column no=\"1\" value=\"b.s4p\"/></param>"
            "</component>")
            .arg(loss)));
    // A node belongs to the document it was parsed in, so importNode makes a deep copy for the
    // project before it is attached. The change is in memory at this point and reaches the file
    // through the save that the run makes.
    QDomDocument* document = Configuration::instance()->document();
    document->documentElement()
        .firstChildElement("topology")
        .appendChild(document->importNode(channel.documentElement(), true));
    runPrompts_->firstSplit = 1;
    runPrompts_->lastSplit = 1;
    SimulateAndWait();
    ASSERT_TRUE(EngineRan()) << LogText().toStdString();

    // Counts the columns of the first parameter with this name and gives -1 if there is none. The
    // two answers differ in meaning: the 0 expected for model 2 says that the parameter is still
    // in the engine's input but has lost its columns.
    const auto columnsOf = [](const QDomDocument& read, const QString& name) {
        const QDomNodeList params = read.elementsByTagName("param");
        for (int i = 0; i < params.count(); ++i)
            if (params.item(i).toElement().attribute("name") == name)
                return params.item(i).toElement().elementsByTagName("column").count();
        return -1;
    };
    auto quiet = std::make_shared<DevNullLogger>();
    QDomDocument input;
    int mode = kReadDetect;
    ASSERT_TRUE(ReadXmlFile(folder_.filePath("veldraxml_link.xmle"), quiet, input, mode));
    EXPECT_EQ(columnsOf(input, "Data channel model 1 path"), 1);
    EXPECT_EQ(columnsOf(input, "Data channel model 2 path"), 0);
    QDomDocument saved;
    // The mode is passed to both reads, so it is set back to detection; whatever the first read
    // left in it must not steer how the project file is read.
    mode = kReadDetect;
    ASSERT_TRUE(ReadXmlFile(project, quiet, saved, mode));
    EXPECT_EQ(columnsOf(saved, "Data channel model 2 path"), 1);
}

// Splits 5 to 2 run as 5:5: the first one counts and the smaller end is dropped. Usage agrees,
// with a single split recorded.
TEST_F(RunControl, AReversedRangeRunsItsFirstSplitOnly) {
    OpenLink(6);
    runPrompts_->firstSplit = 5;
    runPrompts_->lastSplit = 2;
    SimulateAndWait();
    EXPECT_EQ(EngineArguments().value(3), "5:5");
    EXPECT_EQ(usage_, (QStringList{"LSPL:1", "VELDRA"}));
}

// With the multi-column view on, the dialog's columns are used as given. Two columns times two
// splits make 4 runs, which usage files under "4-7".
TEST_F(RunControl, MultiColumnViewOffersTheColumns) {
    OpenLink(2);
    window_->form()->actionMultiColumnView->setEnabled(true);
    window_->form()->actionMultiColumnView->setChecked(true);
    runPrompts_->firstColumn = 1;
    runPrompts_->lastColumn = 2;
    runPrompts_->lastSplit = 2;
    SimulateAndWait();
    EXPECT_TRUE(runPrompts_->columnsEnabled);
    EXPECT_EQ(EngineArguments().mid(2), (QStringList{"1:2", "1:2"}));
    EXPECT_EQ(usage_.value(0), "LSPL:4-7");
}

TEST_F(RunControl, AbortKillsTheEngineAndNoResultsTabAppears) {
    OpenLink(2);
    // Keeps the engine process alive until it is killed; otherwise it could end by itself before
    // Abort is triggered.
    qputenv("ENGINE_WAIT", "1");
    window_->simulateAction()->trigger();
    // Waits for the engine to have really started, so that Abort meets a running process and not
    // one still being prepared.
    ASSERT_TRUE(SpinUntil([this] { return EngineRan(); })) << LogText().toStdString();
    EXPECT_FALSE(window_->simulateAction()->isEnabled());
    EXPECT_TRUE(window_->abortAction()->isEnabled());
    window_->abortAction()->trigger();
    // The window is idle at once, before the killed process has been reported as ended. The check
    // is repeated after that end, because the late report must not change the buttons or add a
    // tab.
    EXPECT_TRUE(Idle());
    ASSERT_TRUE(WaitForEngineEnd()) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains("exit with status CrashExit"));
    EXPECT_TRUE(LogText().contains("-I- Simulation aborted"));
    EXPECT_EQ(window_->resultsTab(), nullptr);
    EXPECT_TRUE(Idle());
}

// A non-zero exit code ends the run without a tab, even though the process finished normally and
// was not killed.
TEST_F(RunControl, AnEngineThatFailsLeavesNoResultsTab) {
    OpenLink(2);
    qputenv("ENGINE_EXIT", "3");
    SimulateAndWait();
    EXPECT_EQ(window_->resultsTab(), nullptr);
    EXPECT_TRUE(Idle());
}

TEST_F(RunControl, ANewRunReplacesTheResultsTab) {
    OpenLink(2);
    SimulateAndWait();
    // QPointer turns null when its object is deleted, so the old tab can be checked after the
    // second run without touching freed memory.
    QPointer<ResultsTab> first = window_->resultsTab();
    ASSERT_FALSE(first.isNull());
    // The arguments file and the log still hold the first run. Both are emptied so that the waits
    // and checks react to the second one.
    QFile::remove(tools_.filePath("engine-args.txt"));
    window_->form()->messageBox->clear();
    SimulateAndWait();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(window_->resultsTab(), nullptr);
    EXPECT_EQ(window_->findChildren<ResultsTab*>().size(), 1);
    // A closed results tab is forgotten.
    window_->resultsTab()->close();
    // Closing only schedules the deletion. Deferred deletes are normally handled by the event
    // loop, so they are sent here by hand before the window is asked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window_->resultsTab(), nullptr);
}

TEST_F(RunControl, EngineSettingsOtherThanScriptAndFolderStartNothing) {
    // Three words instead of one or two: the launcher followed by the folder twice.
    const QString setting =
        engine_ + " " + tools_.filePath("runtime") + " " + tools_.filePath("runtime");
    OpenLink(2, setting);
    window_->form()->messageBox->clear();
    // The checks would stop it; the command-line run skips them and reaches the engine.
    window_->runSimulationFromCommandLine("1:1", "1:1");
    EXPECT_FALSE(EngineRan());
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(LogText().contains(
        "Environment Settings \u203a veldra must name the engine launch script, or the script "
        "and its runtime folder separated by blanks: '" +
        setting + "'"))
        << LogText().toStdString();
}

// The window reads the setting as a batch run does: a run of blanks between script and folder.
TEST_F(RunControl, ScriptAndFolderSeparatedByARunOfBlanksRun) {
    OpenLink(2, engine_ + "  \t" + tools_.filePath("runtime"));
    window_->runSimulationFromCommandLine("1:1", "1:1");
    ASSERT_TRUE(WaitForEngineEnd()) << LogText().toStdString();
    const QStringList arguments = EngineArguments();
    ASSERT_EQ(arguments.size(), 4) << arguments.join(" ").toStdString();
    // The engine receives the canonical folder, with links resolved, so the expected path is
    // resolved in the same way.
    EXPECT_EQ(arguments[0], QFileInfo(tools_.filePath("runtime")).canonicalFilePath());
    EXPECT_TRUE(runPrompts_->engineQuestions.isEmpty());
}

// A launcher alone is what Set Default writes: it runs with the input and the ranges.
TEST_F(RunControl, ALauncherAloneRunsWithoutARuntimeFolder) {
    OpenLink(2, engine_);
    window_->runSimulationFromCommandLine("1:1", "1:1");
    ASSERT_TRUE(WaitForEngineEnd()) << LogText().toStdString();
    // Without a runtime folder the list is one shorter and the input moves to the front, so the
    // ranges start at index 1 and not at 2 as in the other tests.
    const QStringList arguments = EngineArguments();
    ASSERT_EQ(arguments.size(), 3) << arguments.join(" ").toStdString();
    EXPECT_TRUE(arguments[0].endsWith("veldraxml_link.xmle"));
    EXPECT_EQ(arguments.mid(1), (QStringList{"1:1", "1:1"}));
}

TEST_F(RunControl, AnEngineOtherThanTheInstallationsRunsOnlyWhenTheUserAgrees) {
    // The copy has the same content as the installation's launcher, so its path is the one thing
    // that sets it apart and leads to the question.
    const QString other = tools_.filePath("other_veldra.sh");
    ASSERT_TRUE(QFile::copy(engine_, other));
    OpenLink(2, other + " " + tools_.filePath("runtime"));
    // The first request is refused: the question names the launcher without its folder, and the
    // window returns to idle without a process.
    window_->runSimulationFromCommandLine("1:1", "1:1");
    EXPECT_EQ(runPrompts_->engineQuestions, QStringList{other});
    EXPECT_FALSE(EngineRan());
    EXPECT_TRUE(Idle());

    runPrompts_->runProjectEngine = true;
    window_->runSimulationFromCommandLine("1:1", "1:1");
    ASSERT_TRUE(WaitForEngineEnd(other));
    EXPECT_TRUE(EngineRan());

    // The installation may trust project engines; then nobody is asked.
    runPrompts_->engineQuestions.clear();
    runPrompts_->runProjectEngine = false;
    SetInstallSetting("engines/allow_project_engines", "true");
    // Removes the trace of the run the user agreed to, so that EngineRan below can be true through
    // the third run alone.
    QFile::remove(tools_.filePath("engine-args.txt"));
    window_->runSimulationFromCommandLine("1:1", "1:1");
    EXPECT_TRUE(runPrompts_->engineQuestions.isEmpty());
    EXPECT_TRUE(SpinUntil([this] { return EngineRan(); }));
}

TEST_F(RunControl, CancelledRangeDialogReturnsToIdleWithTheSplitTableWritten) {
    OpenLink(0);
    // The dialog is cancelled, but the split table is prepared before it opens. That is why the
    // split count is 1 afterwards although nothing ran and no usage was recorded.
    runPrompts_->accept = false;
    window_->simulateAction()->trigger();
    EXPECT_EQ(runPrompts_->rangeDialogs, 1);
    // A project without splits offers split 1 and counts one.
    EXPECT_EQ(runPrompts_->splitLimit, 1);
    EXPECT_EQ(Configuration::instance()->splitCount(), 1);
    EXPECT_FALSE(EngineRan());
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(usage_.isEmpty());
}

TEST_F(RunControl, ARangeThatDoesNotParseIsReportedWithItsText) {
    OpenLink(2);
    // Lets the test dialog hand over zeros. The range text then becomes 0:0, which fails because
    // both ends have to be positive numbers.
    runPrompts_->allowZero = true;
    runPrompts_->firstSplit = 0;
    runPrompts_->lastSplit = 0;
    window_->simulateAction()->trigger();
    EXPECT_TRUE(
        LogText().contains("Incorrect parameter 'rows/split' format:'0:0'. Should be "
                           "'start:end' 2 non zero positive numbers."))
        << LogText().toStdString();
    EXPECT_FALSE(EngineRan());
    EXPECT_TRUE(Idle());
}

TEST_F(RunControl, FailedChecksReturnToIdleWithoutSaving) {
    const QString project = OpenLink(2, "/nowhere/run_veldra.sh /nowhere/runtime");
    // The bytes are taken before the request, since the checks have to fail before the project is
    // saved; a save would show up in the comparison below.
    const QByteArray before = FileBytes(project);
    // Starts on another page, so that the move to the environment settings can be seen to come
    // from the failed check.
    window_->form()->OptionTabs->setCurrentWidget(window_->form()->simOptionsTab);
    window_->simulateAction()->trigger();
    // The failing setting is shown where it lives: the engine is on the environment page.
    EXPECT_EQ(window_->form()->OptionTabs->currentWidget(), window_->form()->envSettingsTab);
    EXPECT_TRUE(prompts_->criticals.join(",").contains("VELDRA Binary Not Found"))
        << prompts_->criticals.join(",").toStdString();
    EXPECT_EQ(FileBytes(project), before);
    EXPECT_FALSE(EngineRan());
    EXPECT_TRUE(Idle());
}

TEST_F(RunControl, UndefinedVariablesAreListedAndTheirReferencesRemovedOnConsent) {
    OpenLink(2);
    Configuration* configuration = Configuration::instance();
    // Looks the node up on each call, so it reports the value at that moment and not the one from
    // before the reference was removed.
    auto eyePlot = [configuration] {
        return GetNodeColumnValue(configuration->FindParamNodeByName("Eye plot", QString()), 1,
                                  false);
    };
    configuration->SetNodeValue(configuration->FindParamNodeByName("Eye plot", QString()),
                                "%width%", -1);
    // First of three passes. The range dialog already lists the undefined variable, but cancelling
    // it ends the request before the question about removal comes up.
    runPrompts_->accept = false;
    window_->simulateAction()->trigger();
    EXPECT_TRUE(runPrompts_->missingText.contains("\"width\" are referenced"))
        << runPrompts_->missingText.toStdString();
    EXPECT_TRUE(prompts_->questions.isEmpty());

    // Second pass: the range is accepted and the removal declined, so the reference has to stay as
    // it was.
    prompts_->yes = false;
    runPrompts_->accept = true;
    window_->simulateAction()->trigger();
    ASSERT_TRUE(SpinUntil([this] { return Idle(); }));
    ASSERT_EQ(prompts_->questions.size(), 1);
    EXPECT_TRUE(
        prompts_->questions.first().startsWith("Undefined Variables|The variable(s) "
                                               "\"width\" are referenced"));
    EXPECT_EQ(eyePlot(), "%width%");

    // Third pass: with consent the reference goes. The questions have piled up over the passes, so
    // the total is 2.
    prompts_->yes = true;
    window_->simulateAction()->trigger();
    ASSERT_TRUE(SpinUntil([this] { return Idle(); }));
    EXPECT_EQ(prompts_->questions.size(), 2);
    EXPECT_FALSE(eyePlot().contains("%width%"));
}

// The first argument holds the columns and the second the splits. An empty column text becomes
// 1:1, and the later run with 2:2 and 1:1 shows that the two are not swapped.
TEST_F(RunControl, ACommandLineRunTakesColumnsFirstAndEmptyColumnsAsColumnOne) {
    OpenLink(3);
    window_->runSimulationFromCommandLine("", "2:3");
    ASSERT_TRUE(WaitForEngineEnd());
    EXPECT_EQ(EngineArguments().mid(2), (QStringList{"1:1", "2:3"}));
    EXPECT_EQ(runPrompts_->rangeDialogs, 0);
    EXPECT_EQ(usage_, (QStringList{"LSPL:1", "VELDRA"}));
    QFile::remove(tools_.filePath("engine-args.txt"));
    window_->form()->messageBox->clear();
    window_->runSimulationFromCommandLine("2:2", "1:1");
    ASSERT_TRUE(WaitForEngineEnd());
    EXPECT_EQ(EngineArguments().mid(2), (QStringList{"2:2", "1:1"}));
}

TEST_F(RunControl, ARunForOneSynthesisedSplitKeepsTheLastColumns) {
    OpenLink(8);
    window_->runSimulationFromCommandLine("2:2", "1:1");
    ASSERT_TRUE(WaitForEngineEnd());
    window_->form()->messageBox->clear();
    // The usage of the first run is dropped, so that the list below belongs to the single-split
    // run.
    usage_.clear();
    // The split is passed as the plain number 7 and not as a range, together with the columns 2:2
    // remembered from the run before. No range dialog is shown on this path.
    window_->onSynthesizedChannelForSplit(7);
    ASSERT_TRUE(WaitForEngineEnd());
    EXPECT_EQ(EngineArguments().mid(2), (QStringList{"2:2", "7"}));
    EXPECT_EQ(usage_, (QStringList{"LSPL:1", "VELDRA"}));
    EXPECT_EQ(runPrompts_->rangeDialogs, 0);
}

TEST_F(RunControl, MissingEngineInputShowsTheInternalError) {
    OpenLink(2);
    // Makes the converter fail, so there is no engine input. The path in the message is then
    // empty, which leaves two blanks after "file:".
    qputenv("STUB_EXIT_CODE", "1");
    window_->runSimulationFromCommandLine("1:1", "1:1");
    EXPECT_EQ(prompts_->criticals, QStringList{"Internal Error|VELDRA xml file:  does not exist"});
    EXPECT_FALSE(EngineRan());
    EXPECT_TRUE(Idle());
}

TEST_F(RunControl, ChannelSynthesisHoldsSimulateUntilItEnds) {
    OpenLink(2);
    window_->onChannelSynthesisStarted();
    EXPECT_FALSE(window_->simulateAction()->isEnabled());
    // Abort is switched on by hand, so that the return to idle has something to undo.
    window_->abortAction()->setEnabled(true);
    window_->onChannelSynthesisFinished();
    EXPECT_TRUE(Idle());
}

// The data-channel dialog's synthesis signals drive Simulate and start the per-split runs.
TEST_F(RunControl, TheChannelDialogsSynthesisSignalsReachTheWindow) {
    const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
    // The models are copied to the same relative place beside the new project file as they have
    // beside the example.
    ASSERT_TRUE(QDir().mkpath(folder_.filePath("channels")));
    for (const char* model : {"channels/package_short.s4p", "channels/package_long.s4p"})
        ASSERT_TRUE(QFile::copy(examples + "/" + model, folder_.filePath(model)));
    QDomDocument document = ReadProject(examples + "/channel_builder_link.harlo");
    // The example's engine setting is replaced by the one of the test, so that the runs below
    // start the test engine.
    document.documentElement()
        .firstChildElement("environment")
        .setAttribute("veldra", EngineSetting());
    const QString project = WriteProject("cb_link.harloe", document.toString(1), true);
    window_->openProjectFile(project);
    ASSERT_EQ(window_->projectFileName(), project);
    // The component is announced before its dialog is asked for; the ASSERT stops the test if
    // there is none, as the signals below are emitted on that pointer.
    window_->componentChanged("DATA_CHANNEL");
    auto* dialog = qobject_cast<DCPropertyDlg*>(window_->componentDialog("DATA_CHANNEL"));
    ASSERT_NE(dialog, nullptr);

    // Emitting the dialog's signals directly tests the connections to the window without a real
    // synthesis.
    emit dialog->channelSynthesisStarted();
    EXPECT_FALSE(window_->simulateAction()->isEnabled());
    window_->abortAction()->setEnabled(true);
    emit dialog->channelSynthesisFinished();
    EXPECT_TRUE(Idle());

    // A normal run comes first, because a single-split run takes its columns from the last one.
    // The arguments 1:1 and 2 below join those columns with the split from the signal.
    window_->runSimulationFromCommandLine("1:1", "1:1");
    ASSERT_TRUE(WaitForEngineEnd()) << LogText().toStdString();
    window_->form()->messageBox->clear();
    emit dialog->synthesizedChannelForSplit(2);
    ASSERT_TRUE(WaitForEngineEnd()) << LogText().toStdString();
    EXPECT_EQ(EngineArguments().mid(2), (QStringList{"1:1", "2"}));
}

// The dialog opens with the stored value: -1 at first, then 5 after the accepted answer. The
// cancelled 9 leaves the 5 in place, so the next tab shows 0.113456 as 0.11346.
TEST_F(RunControl, PrecisionIsAskedBetweenMinusOneAndTenAndReachesTheNextTab) {
    OpenLink(2);
    runPrompts_->precisionAnswer = 5;
    window_->findChild<QAction*>("actionFormatResults")->trigger();
    EXPECT_EQ(runPrompts_->precisionAsked, QList<int>{-1});
    runPrompts_->precisionAccepted = false;
    runPrompts_->precisionAnswer = 9;
    window_->findChild<QAction*>("actionFormatResults")->trigger();
    EXPECT_EQ(runPrompts_->precisionAsked.value(1), 5);
    SimulateAndWait();
    ASSERT_NE(window_->resultsTab(), nullptr);
    EXPECT_EQ(window_->resultsTab()->form()->csvResultsTable->model()->index(0, 1).data(),
              "0.11346");
}

// The channel of every split is synthesised first and its outputs saved with the project, so
// the engine input holds them.
// A project's own DOVEL engine the user does not accept: nothing is synthesised, no engine runs.
TEST_F(RunControl, OneStepRunWithARefusedProjectEngineRunsNothing) {
    const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
    QDomDocument document = ReadProject(examples + "/channel_builder_link.harlo");
    QDomElement environment = document.documentElement().firstChildElement("environment");
    environment.setAttribute("veldra", EngineSetting());
    // The setting names the script and, after a blank, its runtime folder. Since it is stored in
    // the project, the user has to agree before it runs.
    environment.setAttribute("dovel",
                             QStringLiteral(HARLO_CB_STUBS "/dovel_stub.sh ") + folder_.path());
    const QString project = WriteProject("cb_link.harloe", document.toString(1), true);
    const QString tool = QStringLiteral(HARLO_CB_STUBS "/tline_tool_stub.sh");
    SetInstallSetting("channel_builder/tline_tool", tool);
    SetInstallSetting("channel_builder/tline_runner", tool);
    // The script writes its calls to this file, so a missing file shows that it was not started.
    // The variable belongs to the whole process and is removed again below, so that later tests do
    // not inherit it.
    qputenv("DOVEL_RECORD", folder_.filePath("dovel.log").toUtf8());
    window_->openProjectFile(project);
    ASSERT_EQ(window_->projectFileName(), project);
    window_->setOneStepSim(true);
    runPrompts_->runProjectEngine = false;
    window_->simulateAction()->trigger();
    // Waits for idle and not for an engine to end, because after the refusal no engine is started.
    ASSERT_TRUE(SpinUntil([this] { return Idle(); })) << LogText().toStdString();
    qunsetenv("DOVEL_RECORD");
    // One question is enough for the whole request: the refusal is not asked again for further
    // splits.
    EXPECT_EQ(runPrompts_->engineQuestions.size(), 1);
    EXPECT_FALSE(QFile::exists(folder_.filePath("dovel.log")));
    EXPECT_FALSE(EngineRan());
    EXPECT_TRUE(LogText().contains("The engine program '" HARLO_CB_STUBS
                                   "/dovel_stub.sh' named by the project was not run."))
        << LogText().toStdString();
}

TEST_F(RunControl, OneStepRunSynthesisesTheChannelsBeforeTheEngine) {
    const QString examples = QStringLiteral(HARLO_EXAMPLE_PROJECTS);
    // In this test the synthesis really runs, so the channel models are copied next to the project
    // before it is opened.
    ASSERT_TRUE(QDir().mkpath(folder_.filePath("channels")));
    for (const char* model : {"channels/package_short.s4p", "channels/package_long.s4p"})
        ASSERT_TRUE(QFile::copy(examples + "/" + model, folder_.filePath(model)));
    QDomDocument document = ReadProject(examples + "/channel_builder_link.harlo");
    QDomElement environment = document.documentElement().firstChildElement("environment");
    environment.setAttribute("veldra", EngineSetting());
    environment.setAttribute("dovel",
                             QStringLiteral(HARLO_CB_STUBS "/dovel_stub.sh ") + folder_.path());
    const QString project = WriteProject("cb_link.harloe", document.toString(1), true);
    const QString tool = QStringLiteral(HARLO_CB_STUBS "/tline_tool_stub.sh");
    SetInstallSetting("channel_builder/tline_tool", tool);
    SetInstallSetting("channel_builder/tline_runner", tool);
    // Two records are kept for the test: this one is read for the number of syntheses, and
    // runtime.log, set further down, for the runtime folder given to each.
    qputenv("DOVEL_RECORD", folder_.filePath("dovel.log").toUtf8());
    qputenv("RESULTS_DIR", folder_.filePath("results").toUtf8());
    window_->openProjectFile(project);
    ASSERT_EQ(window_->projectFileName(), project);

    window_->setOneStepSim(true);
    runPrompts_->firstSplit = 1;
    runPrompts_->lastSplit = 2;
    // The stand-in DOVEL engine and its runtime folder are the project's own: the window asks
    // once about each, the user says yes.
    runPrompts_->runProjectEngine = true;
    runPrompts_->runProjectRuntimeFolder = true;
    qputenv("DOVEL_RUNTIME_RECORD", folder_.filePath("runtime.log").toUtf8());
    SimulateAndWait();
    qunsetenv("DOVEL_RECORD");
    qunsetenv("DOVEL_RUNTIME_RECORD");
    EXPECT_EQ(runPrompts_->engineQuestions,
              QStringList{QStringLiteral(HARLO_CB_STUBS "/dovel_stub.sh")});
    // The recorded question joins the script and its folder with a bar. Script and folder are
    // asked about separately, once each, although two splits are synthesised.
    EXPECT_EQ(runPrompts_->runtimeQuestions,
              QStringList{QStringLiteral(HARLO_CB_STUBS "/dovel_stub.sh|") + folder_.path()});
    // Both runs got the entry's runtime folder first.
    EXPECT_EQ(QString::fromUtf8(FileBytes(folder_.filePath("runtime.log")))
                  .split('\n', Qt::SkipEmptyParts),
              (QStringList{folder_.path(), folder_.path()}));

    const QStringList synthesised =
        QString::fromUtf8(FileBytes(folder_.filePath("dovel.log"))).split('\n', Qt::SkipEmptyParts);
    // One line is expected for each synthesised split, 1 and 2, and the engine then gets the same
    // two splits as the range 1:2.
    EXPECT_EQ(synthesised.size(), 2) << LogText().toStdString();
    EXPECT_EQ(EngineArguments().mid(2), (QStringList{"1:1", "1:2"}));
    // Reads the project back from disk and not from the window, which proves that the synthesis
    // outputs were saved. Each split has its own file: split 2 has to point to a path ending in
    // cb_split_2__output.csv.
    HarloProjectXml saved(project, std::make_shared<DevNullLogger>());
    for (int split : {1, 2})
        EXPECT_TRUE(saved.splitVariablesTable()
                        ->Get("_stepResponse", split)
                        .endsWith(QStringLiteral("/cb_split_%1__output.csv").arg(split)))
            << saved.splitVariablesTable()->Get("_stepResponse", split).toStdString();
    ASSERT_NE(window_->resultsTab(), nullptr);
}

}  // namespace
}  // namespace testing_window
}  // namespace harlo
