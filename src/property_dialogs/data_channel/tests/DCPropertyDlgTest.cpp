// The data-channel dialog: its columns, sources, file chooser, preview, validation and the
// embedded channel builder.
#include "property_dialogs/data_channel/tests/DataChannelFixture.h"

#include "property_dialogs/Plot.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtCharts/QChart>

#include <stdexcept>

namespace dc_test {
namespace {

using namespace xtalk;

// The two columns after the time give the waveforms out_p and out_n, which is why the tests below
// expect two entries in the waveform list.
void WriteResponse(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("time,out_p,out_n\n0,0,0\n1e-12,0.2,-0.2\n2e-12,0.3,-0.3\n3e-12,0.35,-0.35\n");
}

// True when the image holds more than one colour.
bool HasContent(const QImage& image) {
    // A null image has no pixel to compare with, so it counts as blank before pixel(0, 0) is read.
    if (image.isNull()) return false;
    const QRgb first = image.pixel(0, 0);
    // Every third pixel in each direction is compared with the top left one, which keeps a large
    // grab quick. A mark narrower than three pixels can fall between the samples.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return true;
    return false;
}

TEST_F(DataChannelTest, BracketedAndPlainCountsGiveTheSameColumns) {
    for (const char* count : {"[2]", "2"}) {
        Open({{kCrosstalkCount, count}});
        EXPECT_EQ(Headers(), QStringList({"ISI", "Xtalk1", "Xtalk2"})) << count;
        EXPECT_TRUE(tab_->removeButton()->isEnabled());
        // The old dialog has to go before the next Open(): assigning to dialog_ there would
        // destroy it only after the new one was built, with the shared configuration already
        // reloaded under it.
        dialog_.reset();
    }
    // The tab comes first, in front of the Advanced tab.
    Open();
    EXPECT_EQ(dialog_->tabWidget()->tabText(0), QString("ISI/XTalk"));
    EXPECT_EQ(dialog_->tabWidget()->tabText(1), QString("Advanced"));
    EXPECT_EQ(dialog_->tabWidget()->currentIndex(), 0);
}

TEST_F(DataChannelTest, ChoosingTwoFilesStoresASplitVariable) {
    Open();
    chooser_->files = QStringList{dir_.filePath("a.csv"), dir_.filePath("b.csv")};
    // The signal is emitted directly, so no mouse event or visible window is needed. Column 0 is
    // the victim, whose file is a parameter of its own; columns from 1 on share one list.
    emit table_->cellDoubleClicked(kFileRow, 0);
    EXPECT_EQ(chooser_->CaptionsWithFilters("|"),
              QStringList({"Open Channel File|Step response file(*.tr0 *.csv)"}));
    EXPECT_EQ(Text(kFileRow, 0), QString("%_isifilename%"));
    EXPECT_EQ(Value(kIsiFile), QString("%_isifilename%"));
    harlo::SplitVariablesTable* splits = config_->splitVariablesTable();
    ASSERT_NE(splits, nullptr);
    EXPECT_TRUE(splits->VariableNames().count("_isifilename"));
    // The variable exists but has no value for split 1. A null QString equals an empty one, so
    // either would pass.
    EXPECT_EQ(splits->Get("_isifilename", 1), QString());
    // Registered before it was stored: nobody is asked about it.
    EXPECT_TRUE(runPrompts_.asked.isEmpty());
    // Its per-split values are still empty: nothing to plot.
    EXPECT_EQ(tab_->fileCombo()->count(), 0);

    // A crosstalk column gets a variable of its own.
    emit table_->cellDoubleClicked(kFileRow, 2);
    // Only the second element of the stored list changes. Column 2 gives the variable its number,
    // and 'x1.csv' of column 1 stays as it was.
    EXPECT_EQ(Value(kCrosstalkFiles), QString("{'x1.csv','%_xtalkfilename2%'}"));
    EXPECT_TRUE(splits->VariableNames().count("_xtalkfilename2"));
}

TEST_F(DataChannelTest, ChoosingOneStepResponsePlotsIt) {
    Open();
    // Open() saves the project in dir_, so a file written there lies beside it and can be stored
    // by its bare name.
    const QString path = dir_.filePath("one.csv");
    WriteResponse(path);
    chooser_->files = QStringList{path};
    emit table_->cellDoubleClicked(kFileRow, 0);
    // Beside the project file: kept relative to its folder, and still found to plot.
    EXPECT_EQ(Value(kIsiFile), "one.csv");
    ASSERT_EQ(tab_->fileCombo()->count(), 1);
    EXPECT_EQ(tab_->waveformCombo()->count(), 2);
    EXPECT_EQ(tab_->waveformCombo()->currentText(), QString("out_p"));
    // The file holds two waveforms but the chart draws one series, the waveform chosen in the
    // combo box.
    EXPECT_EQ(tab_->plotView()->chart()->series().size(), 1);
    // Other rows do not open the chooser.
    emit table_->cellDoubleClicked(kNodeRow, 0);
    EXPECT_EQ(chooser_->calls.size(), 1);
}

TEST_F(DataChannelTest, SParameterFileStoresItsPortCountAndFeedsEveryColumn) {
    Open({{kChannelType, "S-parameter synthesis"}});
    chooser_->files = QStringList{"/data/link.s12p"};
    emit table_->cellDoubleClicked(kFileRow, 0);
    EXPECT_EQ(chooser_->CaptionsWithFilters("|"),
              QStringList({"Open Channel File|S-parameter file(*.citi *.s*p)"}));
    EXPECT_EQ(Value(kSParameterFile), QString("/data/link.s12p"));
    // The project starts with a port count of 4, so 12 can only have come from the ".s12p" ending
    // of the chosen name.
    EXPECT_EQ(Value(kPortCount), QString("12"));
    for (int col = 1; col <= 2; ++col) {
        EXPECT_EQ(Text(kFileRow, col), QString("/data/link.s12p"));
        // One S-parameter file serves the victim and both aggressors, so the aggressor cells
        // repeat its name and cannot be edited.
        EXPECT_EQ(table_->item(kFileRow, col)->flags(), Qt::NoItemFlags);
    }
    // A name without a port count leaves the count alone.
    chooser_->files = QStringList{"/data/link.citi"};
    emit table_->cellDoubleClicked(kFileRow, 0);
    EXPECT_EQ(Value(kSParameterFile), QString("/data/link.citi"));
    EXPECT_EQ(Value(kPortCount), QString("12"));
}

TEST_F(DataChannelTest, RemovingTheFirstOfThreeAggressorsLeavesTwo) {
    // Each list has three distinct elements, so the results below show which one was taken out:
    // dropping the first of [1 0.5 0.25] must leave [0.5 0.25].
    Open({{kCrosstalkCount, "[3]"}, {kCrosstalkScale, "[1 0.5 0.25]"}, {kCrosstalkNodes, "[5,6,7]"}});
    // Without a selection, and with the victim selected, nothing goes.
    tab_->removeButton()->click();
    Select(kScaleRow, 0);
    tab_->removeButton()->click();
    EXPECT_EQ(table_->columnCount(), 4);

    // The selected cell's column names the aggressor to remove; the row does not matter, as the
    // scale row above and the UI row here both serve.
    Select(kUiRow, 1);
    tab_->removeButton()->click();
    // Removal takes the column out without renaming the others, so Xtalk2 and Xtalk3 keep their
    // headers until the reload below numbers them from 1 again.
    EXPECT_EQ(Headers(), QStringList({"ISI", "Xtalk2", "Xtalk3"}));
    // The count was loaded as "[3]" but is written back without brackets; both forms read alike.
    EXPECT_EQ(Value(kCrosstalkCount), QString("2"));
    EXPECT_EQ(Value(kCrosstalkScale), QString("[0.5 0.25]"));
    EXPECT_EQ(Value(kCrosstalkNodes), QString("[6,7]"));
    tab_->loadValuesToWidget();
    EXPECT_EQ(Headers(), QStringList({"ISI", "Xtalk1", "Xtalk2"}));

    // Each removal needs a fresh selection. Two more bring the count from 2 to 0, and with no
    // aggressor left the button is disabled.
    Select(kUiRow, 1);
    tab_->removeButton()->click();
    Select(kUiRow, 1);
    tab_->removeButton()->click();
    EXPECT_EQ(Value(kCrosstalkCount), QString("0"));
    EXPECT_FALSE(tab_->removeButton()->isEnabled());
}

TEST_F(DataChannelTest, AddingAnAggressorGivesItTheDefaults) {
    Open();
    tab_->addButton()->click();
    EXPECT_EQ(Headers(), QStringList({"ISI", "Xtalk1", "Xtalk2", "Xtalk3"}));
    EXPECT_EQ(Value(kCrosstalkCount), QString("3"));
    // The new aggressor's defaults are appended to the stored lists: scale 1 after [1 0.5], and
    // phase 0 after [0 4].
    EXPECT_EQ(Value(kCrosstalkScale), QString("[1 0.5 1]"));
    EXPECT_EQ(Value(kCrosstalkPhase), QString("[0 4 0]"));
    // The new node cell holds a single space, not an empty text, so a comparison with "" would
    // fail here.
    EXPECT_EQ(Text(kNodeRow, 3), QString(" "));
    EXPECT_TRUE(tab_->removeButton()->isEnabled());
    EXPECT_TRUE(dialog_->isModified());
}

TEST_F(DataChannelTest, EmptyNodeCellsGiveOneMessageAndTheApplyGoesOn) {
    Open();
    // Two cells are emptied so that the single expected message shows that the check reports once
    // for the table and not once per cell.
    Edit(kNodeRow, 1, "");
    Edit(kNodeRow, 2, "");
    ASSERT_TRUE(dialog_->isModified());
    dialog_->show();
    auto* apply = dialog_->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
    apply->click();
    EXPECT_EQ(prompts_.criticals, QStringList({"Node is empty::Please provide a value for node"}));
    // The message does not stop the apply: the dialog ends up unmodified and handled, just as
    // after a complete table.
    EXPECT_FALSE(dialog_->isModified());
    EXPECT_TRUE(dialog_->isHandled());
}

TEST_F(DataChannelTest, FrequencyDomainFollowsTheBuilderWhateverSourceIsChecked) {
    Open();
    // The output format buttons act only while shown, and isVisible() is true only when the
    // parents are visible too, so the dialog must be shown before the clicks.
    dialog_->show();
    ASSERT_TRUE(tab_->stepResponseRadio()->isChecked());
    tab_->frequencyDomainRadio()->click();
    EXPECT_EQ(Value(kChannelType), QString("S-parameter synthesis"));
    EXPECT_EQ(tab_->sourceMode(), XTalkTab::kSParameter);
    EXPECT_FALSE(tab_->plotArea()->isVisible());
    // The node row changes its source with the mode. Here it joins the insertion ports [1 2] and
    // [3 4]; back in the time domain it shows the node 3, stored as "[3]".
    EXPECT_EQ(Text(kNodeRow, 0), QString("[1 2]>>[3 4]"));
    // The checked source button does not move, so the mode cannot be read from it: the step
    // response button is still checked while sourceMode() says S-parameter.
    EXPECT_TRUE(tab_->stepResponseRadio()->isChecked());

    tab_->timeDomainRadio()->click();
    EXPECT_EQ(Value(kChannelType), QString("Channel file"));
    EXPECT_TRUE(tab_->plotArea()->isVisible());
    EXPECT_EQ(Text(kNodeRow, 0), QString("3"));
}

TEST_F(DataChannelTest, OutputFormatClicksWhileHiddenChangeNothing) {
    Open();
    // Without show() the same click as in the test above must leave both the stored type and the
    // mode alone.
    tab_->frequencyDomainRadio()->click();
    EXPECT_EQ(Value(kChannelType), QString("Channel file"));
    EXPECT_EQ(tab_->sourceMode(), XTalkTab::kStepResponse);
}

TEST_F(DataChannelTest, ClickingTheSParameterSourceWritesTheChannelType) {
    Open();
    dialog_->show();
    tab_->sParameterRadio()->click();
    EXPECT_EQ(Value(kChannelType), QString("S-parameter synthesis"));
    EXPECT_EQ(tab_->sourceMode(), XTalkTab::kSParameter);
    EXPECT_EQ(table_->verticalHeaderItem(kNodeRow)->toolTip(),
              QString("Node should be of format e.g. [3 4] >> [9 10]"));
    EXPECT_EQ(prompts_.warnings.size(), 1);
    // value(0) gives an empty string when the list is empty, so a missing warning fails the check
    // instead of reading past the end.
    EXPECT_TRUE(prompts_.warnings.value(0).startsWith("Data Channel Type Changed::"));
    // attribute() returns an empty string for an attribute that is absent. The project is opened
    // without one, so "0" shows that the click wrote it.
    EXPECT_EQ(config_->FindParamNode(kChannelType, "DATA_CHANNEL")
                  .toElement()
                  .attribute("from_channel_builder"),
              QString("0"));
}

TEST_F(DataChannelTest, ChannelFromTheBuilderChecksItsOutputFormat) {
    // The extra text lands on the channel type's param element. With the builder flag set, the
    // stored type alone does not decide the source button: channel building is checked, and
    // cb_output picks the output format.
    Open({{kChannelType, "S-parameter synthesis"}},
         "from_channel_builder=\"1\" cb_output=\"FD\"");
    EXPECT_TRUE(tab_->channelBuildingRadio()->isChecked());
    EXPECT_TRUE(tab_->frequencyDomainRadio()->isChecked());
    EXPECT_FALSE(tab_->stepResponseRadio()->isChecked());
}

TEST_F(DataChannelTest, PlotMenuOnlyOnStepResponseFileCells) {
    Open();
    const QString path = dir_.filePath("x1.csv");
    WriteResponse(path);
    dialog_->show();
    QStringList menus;
    // Stands in for running the menu, which would wait for a user. It notes the first action's
    // text and returns that action as the chosen one. The list is captured by reference, and
    // TearDown removes the runner before another test starts.
    XTalkTab::SetMenuRunner([&menus](QMenu* menu, const QPoint&) -> QAction* {
        menus << menu->actions().value(0)->text();
        return menu->actions().value(0);
    });
    // visualItemRect() gives viewport coordinates, which is also what the context menu signal
    // carries for a table. The dialog is shown first so that the cells have been laid out.
    const QPoint fileCell = table_->visualItemRect(table_->item(kFileRow, 1)).center();
    const QPoint nodeCell = table_->visualItemRect(table_->item(kNodeRow, 1)).center();
    emit table_->customContextMenuRequested(nodeCell);
    EXPECT_TRUE(menus.isEmpty());
    emit table_->customContextMenuRequested(fileCell);
    EXPECT_EQ(menus, QStringList({"Plot"}));
    EXPECT_EQ(tab_->fileCombo()->currentText(), QDir::toNativeSeparators(path));
    EXPECT_EQ(tab_->waveformCombo()->count(), 2);

    tab_->sParameterRadio()->click();
    emit table_->customContextMenuRequested(fileCell);
    // The same cell that opened a menu above opens none in S-parameter mode, so the count stays at
    // 1.
    EXPECT_EQ(menus.size(), 1);
}

TEST_F(DataChannelTest, PreviewListsEveryWaveformOfTheVictimFile) {
    // The file must exist before Open(), because the preview is filled while the dialog is built.
    WriteResponse(dir_.filePath("isi.csv"));
    Open();
    ASSERT_EQ(tab_->fileCombo()->count(), 1);
    EXPECT_EQ(tab_->waveformCombo()->count(), 2);
    tab_->waveformCombo()->setCurrentIndex(1);
    ASSERT_EQ(tab_->plotView()->chart()->series().size(), 1);
    EXPECT_EQ(tab_->plotView()->chart()->title(), QString("Transient Response Plot"));
    // A file that cannot be read lists no waveform.
    tab_->plotStepResponse("missing.csv");
    EXPECT_EQ(tab_->waveformCombo()->count(), 0);
    // The ending is neither of the two the step response chooser offers, and the file list itself
    // ends up empty, not just the waveform list.
    tab_->plotStepResponse("notes.txt");
    EXPECT_EQ(tab_->fileCombo()->count(), 0);
}

TEST_F(DataChannelTest, ShownDialogIsNotBlank) {
    WriteResponse(dir_.filePath("isi.csv"));
    Open();
    dialog_->resize(760, 900);
    dialog_->show();
    // The button is a toggle: this click unhides the advanced rows, so the grab below covers the
    // full table.
    tab_->advancedButton()->click();
    EXPECT_EQ(tab_->advancedButton()->text(), QString("Hide Advanced"));
    EXPECT_FALSE(table_->isRowHidden(kPhaseRow));
    EXPECT_TRUE(HasContent(tab_->grab().toImage()));
    EXPECT_TRUE(HasContent(tab_->plotView()->grab().toImage()));
}

// How many of the table's shown rows lie wholly inside its viewport, each at least as tall as the
// header allows.
int RowsInView(const QTableWidget* table) {
    int rows = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->isRowHidden(row)) continue;
        // The position is relative to the viewport's top and turns negative for a row scrolled out
        // above it, hence the test for top >= 0 as well as for the bottom edge. With a font height
        // of 16, a row may be at most 2 * 16 + 12 = 44 pixels tall.
        const int top = table->rowViewportPosition(row);
        const int height = table->rowHeight(row);
        // Neither squeezed below the header's smallest section nor stretched past its text.
        if (top >= 0 && top + height <= table->viewport()->height() &&
            height >= table->verticalHeader()->minimumSectionSize() &&
            height <= 2 * table->fontMetrics().height() + 12)
            ++rows;
    }
    return rows;
}

TEST_F(DataChannelTest, TableKeepsEveryShownRowBesideThePlot) {
    WriteResponse(dir_.filePath("isi.csv"));
    Open();
    dialog_->showAndFocus();
    // Pending layout and resize events have to run before geometry is measured; the same holds
    // after each click and resize below.
    QApplication::processEvents();
    ASSERT_TRUE(tab_->plotArea()->isVisible());
    EXPECT_GT(tab_->plotView()->height(), 0);
    // Three rows are shown until the advanced ones are asked for: UI, file and node.
    EXPECT_EQ(RowsInView(table_), 3);

    tab_->advancedButton()->click();
    QApplication::processEvents();
    // As opened, and squeezed to the smallest the dialog allows.
    for (const QSize size : {dialog_->size(), QSize(600, 700)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        // A widget is never resized below its minimum, so 600 x 700 gives the smallest size the
        // dialog accepts at this point, which may be taller while all rows are shown.
        dialog_->resize(size);
        QApplication::processEvents();
        EXPECT_EQ(RowsInView(table_), kRowCount);
        EXPECT_TRUE(tab_->plotArea()->isVisible());
        EXPECT_GE(tab_->plotView()->height(), tab_->plotView()->minimumHeight());
        EXPECT_TRUE(HasContent(tab_->plotView()->grab().toImage()));
    }

    // Hiding the rows again gives the height back to the dialog's own minimum.
    tab_->advancedButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(RowsInView(table_), 3);
    // The minimum must have dropped below the present height, or the user could not shrink the
    // dialog after hiding the rows. It still may not fall under 700.
    EXPECT_LT(dialog_->minimumHeight(), dialog_->height());
    EXPECT_GE(dialog_->minimumHeight(), 700);
}

TEST_F(DataChannelTest, LaunchingTheBuilderTwiceRaisesTheSameOne) {
    Open();
    tab_->launchButton()->click();
    ASSERT_NE(dialog_->channelBuilder(), nullptr);
    EXPECT_FALSE(tab_->channelBuildingRadio()->isChecked());
    ChannelBuilder* first = dialog_->channelBuilder();
    tab_->launchButton()->click();
    EXPECT_EQ(dialog_->channelBuilder(), first);
    // The count comes from the maker installed in SetUp. It catches a second builder that was made
    // and thrown away, which comparing pointers alone could miss.
    EXPECT_EQ(buildersMade_, 1);
    EXPECT_TRUE(dialog_->isModified());

    // The main window's call checks "Channel building".
    dialog_->onSynthesizeChannel();
    EXPECT_TRUE(tab_->channelBuildingRadio()->isChecked());
    EXPECT_EQ(buildersMade_, 1);

    // Cancel drops it; the next launch makes a new one.
    dialog_->show();
    // A save question raised on the way out would be answered with Discard by the scripted
    // prompts, so the click cannot block.
    dialog_->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog_->channelBuilder(), nullptr);
    tab_->launchButton()->click();
    EXPECT_EQ(buildersMade_, 2);
}

TEST_F(DataChannelTest, BuilderSignalsReachTheDialog) {
    Open();
    dialog_->onSynthesizeChannel();
    ChannelBuilder* builder = dialog_->channelBuilder();
    ASSERT_NE(builder, nullptr);
    QStringList seen;
    // The connections are made after the builder is open, so only the signals emitted below are
    // recorded. No synthesis runs; the test covers the forwarding, including the split number.
    QObject::connect(dialog_.get(), &DCPropertyDlg::channelSynthesisStarted,
                     [&seen] { seen << "started"; });
    QObject::connect(dialog_.get(), &DCPropertyDlg::synthesizedChannelForSplit,
                     [&seen](int split) { seen << QString("split %1").arg(split); });
    QObject::connect(dialog_.get(), &DCPropertyDlg::channelSynthesisFinished,
                     [&seen] { seen << "finished"; });
    QObject::connect(dialog_.get(), &DCPropertyDlg::dovelOptionsChanged,
                     [&seen] { seen << "options"; });
    emit builder->channelSynthesisStarted();
    emit builder->synthesizedChannelForSplit(3);
    emit builder->channelSynthesisFinished();
    emit builder->optionsChanged();
    // The slots run during each emit, so the list is complete here. Its order is checked too, and
    // the builder's optionsChanged arrives as dovelOptionsChanged.
    EXPECT_EQ(seen, QStringList({"started", "split 3", "finished", "options"}));
}

TEST_F(DataChannelTest, BuilderThatCannotBeMadeLeavesTheTabWithoutOne) {
    Open();
    // A launch that works marks the dialog as modified, so the flag is cleared first to show that
    // a failed one leaves it alone.
    dialog_->setModified(false);
    // Replaces the counting maker from SetUp. The exception must be caught on the way back from
    // the click, and its text must reach the log.
    XTalkTab::SetBuilderMaker([](const QString&, QWidget*) -> ChannelBuilder* {
        throw std::runtime_error("no channel document");
    });
    tab_->launchButton()->click();
    EXPECT_EQ(dialog_->channelBuilder(), nullptr);
    EXPECT_FALSE(dialog_->isModified());
    EXPECT_FALSE(lines_.filter("could not be opened: no channel document").isEmpty());
}

TEST_F(DataChannelTest, SynthesisWithoutABuilderFailsWithAMessage) {
    Open();
    // No builder was launched, so the call has to return false and name the channel in the log.
    EXPECT_FALSE(dialog_->synthesizeChannel("1:2", false));
    EXPECT_FALSE(lines_.filter("channel builder of DATA_CHANNEL is not open").isEmpty());
}

}  // namespace
}  // namespace dc_test
