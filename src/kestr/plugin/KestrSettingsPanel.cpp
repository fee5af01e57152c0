/*
 * Builds the page on which a user loads a case, picks a bus and a signal group, starts or stops a
 * run and views its results. Decisions about folders, files and runs go to a KestrSettingsModel;
 * the panel holds the widgets and the signal connections between them. Loads go through the
 * model's KestrResults and, when resultsLoaded_ is true afterwards, usually end in
 * ShowLoadedResults. The run button changes its meaning with the state: onRunCaseClicked turns it
 * into a stop button, and ReturnToIdle turns it back when the process finishes. Settings and
 * plugin may be null, so the handlers test them before use.
 */
#include "kestr/plugin/KestrSettingsPanel.h"

#include "engine_runs/ExternalProcess.h"
#include "kestr/KestrData.h"
#include "kestr/KestrReportHtml.h"
#include "kestr/KestrRunEnd.h"
#include "kestr/KestrSettingsData.h"
#include "kestr/plugin/KestrPlugin.h"
#include "kestr/plugin/KestrResults.h"
#include "kestr/plugin/KestrSettingsModel.h"
#include "kestr/plugin/TableRowsInView.h"
#include "widgets/CpTableView.h"
#include "widgets/FileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace kestr {

namespace {

// Scrolls its widget up and down only, and is never narrower than the widget needs: its
// buttons and fields are never cut at the side; a narrow page scrolls as a whole instead.
class VerticalScrollArea : public QScrollArea {
public:
    VerticalScrollArea() { setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); }
    // Only the width is replaced; the height stays that of a plain scroll area, so the steps can
    // still shrink vertically and scroll. The bar's width is counted even while the bar is hidden,
    // so its appearance covers nothing. For a widget needing 300 pixels, a bar of 16 and a frame
    // width of 0, the result is 300 + 16 + 0 = 316.
    QSize minimumSizeHint() const override {
        QSize hint = QScrollArea::minimumSizeHint();
        // Until setWidget has been called there is no content to measure, and the base hint
        // stands.
        if (widget())
            hint.setWidth(widget()->minimumSizeHint().width() +
                          verticalScrollBar()->sizeHint().width() + 2 * frameWidth());
        return hint;
    }
};

}  // namespace

// The order of the steps matters. BuildLayout reads the result files from model_, so the model is
// made first; the mapper needs outputEdit_, which BuildLayout creates; and UpdateView comes last,
// when the widgets and their connections exist.
KestrSettingsPanel::KestrSettingsPanel(std::shared_ptr<KestrSettingsData> settings, QWidget* parent,
                                       std::shared_ptr<harlo::Logger> logger)
    : QWidget(parent), harlo::LoggableObject(std::move(logger)), settings_(std::move(settings)) {
    // Uses logger_ from the base class, because the logger parameter has already been moved into
    // it.
    if (settings_) settings_->setLogger(logger_);
    model_ = new KestrSettingsModel(settings_, this, logger_);
    BuildLayout();
    mapper_ = new QDataWidgetMapper(this);
    mapper_->setModel(model_);
    // Ties the output folder field to column 7 of the model. With AutoSubmit, text typed there is
    // written to the model when the field loses focus or Enter is pressed, without a handler in
    // this class.
    mapper_->addMapping(outputEdit_, 7);
    mapper_->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    // The mapper shows nothing until it has a current row; this selects row 0.
    mapper_->toFirst();
    ConnectSelectionSignals();
    model_->UpdateView();
}

KestrSettingsPanel::~KestrSettingsPanel() = default;

// Reads the check box directly, so there is no second copy of the choice to keep in step. It is
// true until the user clears the box, as BuildLayout checks it.
bool KestrSettingsPanel::keepStepResponses() const {
    return keepCheck_->isChecked();
}

// Nests a horizontal splitter in a scrolling page: the steps and action buttons on the left, the
// results group on the right. Call it once, after model_ is set, since it fills the measurement
// list from the model and creates widgets that the other methods use unchecked.
void KestrSettingsPanel::BuildLayout() {
    QFont bold = font();
    bold.setWeight(75);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    // Below the size its steps and results read at, the page scrolls rather than making the
    // window keep a height or squeezing the plot.
    auto* page = new QScrollArea(this);
    page->setObjectName(QStringLiteral("KestrPage"));
    page->setFrameShape(QFrame::NoFrame);
    // Lets the splitter fill the page when there is room. Scroll bars appear only once the page is
    // smaller than the minimum sizes of its content, such as those set on the plot frame and the
    // table.
    page->setWidgetResizable(true);
    outer->addWidget(page);
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("KestrVer"));
    splitter->setChildrenCollapsible(false);
    page->setWidget(splitter);

    // In a small window the four steps scroll instead of squeezing the step-4 tables; the
    // action buttons stay in view below them.
    auto* leftColumn = new QWidget(splitter);
    auto* columnLayout = new QVBoxLayout(leftColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(4);
    auto* leftScroll = new VerticalScrollArea;
    leftScroll->setFrameShape(QFrame::NoFrame);
    leftScroll->setWidgetResizable(true);
    columnLayout->addWidget(leftScroll, 1);
    // Made without a parent: setWidget below takes ownership once the steps are in place, and this
    // widget's minimum width then drives VerticalScrollArea::minimumSizeHint.
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 4, 0);
    // Close-set steps: at the window's first-use size the tables of step 4 stay in view.
    leftLayout->setSpacing(4);
    const QMargins stepMargins(6, 2, 6, 2);

    auto* step1 = new QGroupBox(QStringLiteral("Step 1. Load Config File or Load Platform File"));
    step1->setFont(bold);
    auto* grid = new QGridLayout(step1);
    grid->setContentsMargins(stepMargins);
    grid->setVerticalSpacing(2);
    auto* loadConfig = new QPushButton(QStringLiteral("Load Config"));
    grid->addWidget(loadConfig, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Platform File")), 1, 0);
    platformEdit_ = new QLineEdit;
    platformEdit_->setObjectName(QStringLiteral("Platform File"));
    // The path cannot be typed here; a platform file is chosen with Browse and goes through
    // PopulatePlatformFile. The output folder field below is editable and submits through the
    // mapper.
    platformEdit_->setReadOnly(true);
    grid->addWidget(platformEdit_, 1, 1);
    auto* platformBrowse = new QPushButton(QStringLiteral("Browse"));
    // Shares its object name with the field beside it, as the output folder pair does, so a search
    // by name must also give the widget type.
    platformBrowse->setObjectName(QStringLiteral("Platform File"));
    grid->addWidget(platformBrowse, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Output Folder")), 2, 0);
    outputEdit_ = new QLineEdit;
    outputEdit_->setObjectName(QStringLiteral("Output Folder"));
    grid->addWidget(outputEdit_, 2, 1);
    auto* outputBrowse = new QPushButton(QStringLiteral("Browse"));
    outputBrowse->setObjectName(QStringLiteral("Output Folder"));
    grid->addWidget(outputBrowse, 2, 2);
    // Inside a dialog, push buttons are auto-default, and Enter typed in the output folder field
    // could then open one of these choosers.
    for (QPushButton* button : {loadConfig, platformBrowse, outputBrowse}) {
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    connect(loadConfig, &QPushButton::clicked, this, &KestrSettingsPanel::OnConfigFileBrowse);
    connect(platformBrowse, &QPushButton::clicked, this, &KestrSettingsPanel::OnPlatformFileBrowse);
    connect(outputBrowse, &QPushButton::clicked, this, &KestrSettingsPanel::OnOutputFileBrowse);
    leftLayout->addWidget(step1);

    auto* pickRow = new QHBoxLayout;
    auto* step2 = new QGroupBox(QStringLiteral("Step 2. Select Bus"));
    step2->setFont(bold);
    busCombo_ = new QComboBox;
    busCombo_->setObjectName(QStringLiteral("KESTR_Bus"));
    auto* busLayout = new QVBoxLayout(step2);
    busLayout->setContentsMargins(stepMargins);
    busLayout->addWidget(busCombo_);
    auto* step3 = new QGroupBox(QStringLiteral("Step 3. Select Signal Group"));
    step3->setFont(bold);
    groupCombo_ = new QComboBox;
    groupCombo_->setObjectName(QStringLiteral("KESTR_Signal_Group"));
    auto* groupLayout = new QVBoxLayout(step3);
    groupLayout->setContentsMargins(stepMargins);
    groupLayout->addWidget(groupCombo_);
    pickRow->addWidget(step2);
    pickRow->addWidget(step3);
    leftLayout->addLayout(pickRow);

    auto* step4 = new QGroupBox(QStringLiteral("Step 4. Select Step Response Waveforms"));
    step4->setFont(bold);
    auto* step4Layout = new QVBoxLayout(step4);
    step4Layout->setContentsMargins(stepMargins);
    step4Layout->setSpacing(2);
    keepCheck_ = new QCheckBox(
        QStringLiteral("Keep step response files unchanged with Bus/Signal reselect"));
    keepCheck_->setChecked(true);
    step4Layout->addWidget(keepCheck_);
    // Stays empty until ReplaceTabsPanel puts a panel of tabs in it.
    tabsLayout_ = new QHBoxLayout;
    tabsLayout_->setContentsMargins(0, 0, 0, 0);
    step4Layout->addLayout(tabsLayout_, 1);
    // The tables take whatever height the window has to spare.
    leftLayout->addWidget(step4, 1);

    auto* buttons = new QHBoxLayout;
    clearButton_ = new QPushButton(QStringLiteral("Clear All"));
    runButton_ = new QPushButton(QStringLiteral("Run Case"));
    reportButton_ = new QPushButton(QStringLiteral("Generate Report"));
    loadButton_ = new QPushButton(QStringLiteral("Load Results"));
    batchButton_ = new QPushButton(QStringLiteral("Batch Files"));
    for (QPushButton* button : {clearButton_, runButton_, reportButton_, loadButton_, batchButton_})
        buttons->addWidget(button);
    buttons->addStretch();
    connect(clearButton_, &QPushButton::clicked, this, &KestrSettingsPanel::onClearAllClicked);
    // This connection is kept because the button later serves to stop the run; the handle lets
    // onRunCaseClicked and ReturnToIdle remove exactly this one. The other action buttons keep
    // their handler and are only disabled.
    runConnection_ =
        connect(runButton_, &QPushButton::clicked, this, &KestrSettingsPanel::onRunCaseClicked);
    connect(reportButton_, &QPushButton::clicked, this,
            &KestrSettingsPanel::onGenerateReportClicked);
    connect(loadButton_, &QPushButton::clicked, this, &KestrSettingsPanel::onLoadResultsClicked);
    connect(batchButton_, &QPushButton::clicked, this,
            &KestrSettingsPanel::onBatchFilesButtonClicked);
    leftLayout->addStretch();
    leftScroll->setWidget(left);
    columnLayout->addLayout(buttons);

    // The second child of the splitter, after leftColumn, which gives it index 1 in the stretch
    // factors below. It is hidden at the end of this method and appears with ShowLoadedResults.
    resultsGroup_ = new QGroupBox(splitter);
    auto* resultsLayout = new QVBoxLayout(resultsGroup_);
    // The plot over the table, the plot taking most of the height; the user can move the border.
    auto* resultsSplitter = new QSplitter(Qt::Vertical);
    resultsSplitter->setObjectName(QStringLiteral("KestrResultsSplitter"));
    resultsSplitter->setChildrenCollapsible(false);
    resultsLayout->addWidget(resultsSplitter, 1);
    plotsFrame_ = new QFrame;
    plotsFrame_->setMinimumSize(kMinimumPlotWidth, kMinimumPlotHeight);
    resultsSplitter->addWidget(plotsFrame_);
    auto* tableBox = new QFrame;
    tableBox->setFrameStyle(0x26);
    auto* tableLayout = new QVBoxLayout(tableBox);
    auto* measurementsRow = new QHBoxLayout;
    measurementsRow->addWidget(new QLabel(QStringLiteral("Measurements")));
    measurementsRow->addSpacing(16);
    measurementsCombo_ = new QComboBox;
    measurementsCombo_->addItems(model_->results().resultFiles());
    measurementsCombo_->setCurrentText(model_->ResultFile());
    // Connected after the list is filled, so that filling it does not start a load. Later refills
    // in ShowLoadedResults block the combo's signals for the same reason.
    connect(measurementsCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { OnMeasurementPicked(measurementsCombo_->itemText(index)); });
    measurementsRow->addWidget(measurementsCombo_);
    measurementsRow->addStretch();
    tableLayout->addLayout(measurementsRow);
    resultTable_ = new harlo::CpTableView;
    resultTable_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    resultTable_->resizeColumnsToContents();
    // A long table scrolls below the plot instead of pushing it flat.
    resultTable_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    resultTable_->verticalHeader()->setDefaultSectionSize(8);
    resultTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    resultTable_->horizontalHeader()->setDefaultSectionSize(80);
    resultTable_->setMinimumHeight(kMinimumTableHeight);
    tableLayout->addWidget(resultTable_, 1);
    resultsSplitter->addWidget(tableBox);
    resultsSplitter->setStretchFactor(0, 1);
    resultsSplitter->setStretchFactor(1, 0);
    resultsGroup_->hide();
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
}

// Can be called repeatedly: the old connections are dropped first, so two calls leave two
// connections, not four, and one change of a combo reaches the model once.
void KestrSettingsPanel::ConnectSelectionSignals() {
    for (const QMetaObject::Connection& connection : selectionConnections_) disconnect(connection);
    selectionConnections_.clear();
    selectionConnections_ << connect(
        busCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int) { model_->OnSelectedBusChanged(busCombo_->currentText()); });
    // The bus is passed with the group, and both are read when the signal fires, so the model gets
    // the pair then on show.
    selectionConnections_ << connect(
        groupCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) {
            model_->OnSelectedSignalGroupChanged(busCombo_->currentText(),
                                                 groupCombo_->currentText());
        });
}

// Blocks by disconnecting, so other listeners of the two combos still hear them, unlike with
// blockSignals. Calls do not nest: after two calls with true, a single call with false connects
// the handlers again. Needed when code refills the combos, because currentIndexChanged also fires
// for changes made by code.
void KestrSettingsPanel::BlockSelectionSignals(bool block) {
    if (!block) {
        ConnectSelectionSignals();
        return;
    }
    for (const QMetaObject::Connection& connection : selectionConnections_) disconnect(connection);
    selectionConnections_.clear();
}

// The tabs panel only leaves the layout here. tabsPanel_ still points to it, and the next
// ReplaceTabsPanel deletes it.
void KestrSettingsPanel::ClearAll() {
    resultsGroup_->hide();
    if (tabsPanel_) tabsLayout_->removeWidget(tabsPanel_);
}

// Takes over the new panel and disposes of the old one; null just removes the old one. Do not pass
// the panel already held, since it would be scheduled for deletion and then added again.
void KestrSettingsPanel::ReplaceTabsPanel(QWidget* tabs) {
    if (tabsPanel_) {
        tabsLayout_->removeWidget(tabsPanel_);
        // Deletion waits for the event loop, so this may run inside a signal handler of a widget
        // on the old panel.
        tabsPanel_->deleteLater();
    }
    tabsPanel_ = tabs;
    if (tabs) tabsLayout_->addWidget(tabs);
}

void KestrSettingsPanel::OnConfigFileBrowse() {
    FileDialog dialog(this, QString(), QString(), QString());
    const QString file = dialog.getOpenFileName(QStringLiteral("Load from Configuration File"),
                                                model_->ProjectFilePath(),
                                                QStringLiteral("Configuration file(*.cfg)"));
    // An empty name means the chooser was cancelled, and the loaded case is left alone.
    if (!file.isEmpty()) model_->PopulateConfigFile(file);
}

void KestrSettingsPanel::OnPlatformFileBrowse() {
    FileDialog dialog(this, QString(), QString(), QString());
    const QString file =
        dialog.getOpenFileName(QStringLiteral("Open Platform File"), model_->ProjectFilePath(),
                               QStringLiteral("*.xml *.xmle"));
    if (!file.isEmpty()) model_->PopulatePlatformFile(file);
}

// Opening this chooser can create a folder: OutputFolder makes the current one when it is missing,
// whereas OutputFolderPath, used for reading results, does not.
void KestrSettingsPanel::OnOutputFileBrowse() {
    FileDialog dialog(this, QString(), QString(), QString());
    const QString folder = dialog.getExistingDirectory(
        QStringLiteral("Save Output Folder"), model_->OutputFolder(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return;
    // Setting the text from code does not make the mapper submit it, so the folder is also given
    // to the model directly.
    outputEdit_->setText(folder);
    model_->SetOutputFolder(folder);
}

void KestrSettingsPanel::ClearOutput() {}

// Brings the results group up to date with what KestrResults now holds. Call it after a load that
// succeeded; the load handlers test resultsLoaded_ or the load status first.
void KestrSettingsPanel::ShowLoadedResults() {
    KestrResults& results = model_->results();
    resultsGroup_->show();
    resultTable_->setModel(results.tableModel());
    // The measurement names are longer than their header.
    resultTable_->resizeColumnsToContents();
    // Every verdict in view, up to three loads of four measurements; the plot takes the rest.
    KeepRowsInView(resultTable_, 12, false);
    const QStringList files = results.resultFiles();
    // With no file or a single one there is nothing to choose, so the list is hidden and its items
    // are left as they were.
    if (files.size() < 2) {
        measurementsCombo_->hide();
    } else {
        measurementsCombo_->show();
        // Without the block, adding items to the cleared list would select the first one and fire
        // OnMeasurementPicked, which would load that file and come back here. The former state is
        // restored rather than simply set to false.
        const bool was = measurementsCombo_->blockSignals(true);
        measurementsCombo_->clear();
        measurementsCombo_->addItems(files);
        measurementsCombo_->setCurrentText(results.resultFile());
        measurementsCombo_->blockSignals(was);
    }
}

namespace {

// Gathers what a load needs. The result holds the address of kase, so the caller's variable must
// outlive it. With no settings or no case, kase is null on entry; a load may fill it through that
// address, which is why callers offer it to the settings afterwards.
KestrResults::Inputs InputsOf(KestrSettingsModel* model, KestrSettingsData* settings,
                              QWidget* plotsFrame, std::shared_ptr<KestrData>& kase) {
    kase = settings ? settings->caseData() : nullptr;
    // Reading results makes no folder.
    return {&kase, model->OutputFolderPath(), plotsFrame};
}

}  // namespace

void KestrSettingsPanel::onLoadResultsClicked() {
    // The field may hold a folder relative to the project; the chooser would then start where
    // it last was, often another project's results with the same file names.
    FileDialog dialog(this, QString(), QString(), QString());
    // Results a run kept aside when the workbench closed before it ended are there to pick.
    model_->PutBackInterruptedResults();
    const QString file = dialog.getOpenFileName(QStringLiteral("Load results from file"),
                                                model_->ResultsStartFolder(),
                                                QStringLiteral("Result file(*_ber_meas.dat)"));
    if (file.isEmpty()) return;
    std::shared_ptr<KestrData> kase;
    const auto inputs = InputsOf(model_, settings_.get(), plotsFrame_, kase);
    model_->results().LoadChosenFile(file, resultsLoaded_, inputs);
    // Only fills a gap: a case already in the settings is not replaced by the one used for the
    // load.
    if (settings_ && !settings_->caseData()) settings_->setCaseData(kase);
    if (resultsLoaded_) ShowLoadedResults();
}

void KestrSettingsPanel::OnMeasurementPicked(const QString& file) {
    // The list reports index -1 when it has no selection, and itemText(-1) is empty, so there is
    // no file to load.
    if (file.isEmpty()) return;
    std::shared_ptr<KestrData> kase;
    const auto inputs = InputsOf(model_, settings_.get(), plotsFrame_, kase);
    model_->results().LoadPickedMeasurement(file, resultsLoaded_, inputs);
    if (settings_ && !settings_->caseData()) settings_->setCaseData(kase);
    if (resultsLoaded_) ShowLoadedResults();
}

// Hides the old load's results before the new ones are read. If resultsLoaded_ is false
// afterwards, the group stays hidden instead of showing figures of another load.
void KestrSettingsPanel::onLoadChanged(int loadNum) {
    if (resultsLoaded_) resultsGroup_->hide();
    std::shared_ptr<KestrData> kase;
    const auto inputs = InputsOf(model_, settings_.get(), plotsFrame_, kase);
    model_->results().LoadChangedLoad(loadNum, resultsLoaded_, inputs);
    if (resultsLoaded_) ShowLoadedResults();
}

void KestrSettingsPanel::onGenerateReportClicked() {
    // CaseLoadedFor tells the user what is missing, so nothing more is said here.
    if (!model_->CaseLoadedFor(QStringLiteral("Generate Report"),
                               QStringLiteral("there is nothing to report")))
        return;
    FileDialog dialog(this, QString(), QString(), QString());
    const QString chosen = dialog.getSaveFileName(QStringLiteral("Create Report"),
                                                  reportFileName(model_->ProjectFilePath()),
                                                  QStringLiteral("PDF report file (*.pdf)"));
    if (chosen.isEmpty()) return;
    // The chosen name goes through reportFileName as the proposed one did; the log line and the
    // report both use that outcome, not the raw choice.
    const QString file = reportFileName(chosen);
    logger_->info()->Write(QStringLiteral("The report file %1 is being generated...\n")
                               .arg(QDir::toNativeSeparators(file)));
    KestrPlugin* plugin = settings_ ? settings_->plugin() : nullptr;
    if (!plugin || !plugin->framework()) {
        logger_->error()->Write(QStringLiteral("Kestr plugin was not initialized properly.\n"));
        return;
    }
    KestrResults& results = model_->results();
    // Both tests are needed: isVisible is false when the page itself is out of sight, for instance
    // on a hidden tab, even though results are loaded.
    const bool shown = resultsGroup_->isVisible() || resultsLoaded_;
    // settings_ cannot be null here, because plugin would then be null and the method would have
    // returned above.
    results.reports().Start(file, settings_->caseData().get(), results.tableModel(), shown,
                            &results.plots());
}

void KestrSettingsPanel::CleanResultsPanel() {
    resultsGroup_->hide();
}

// Undoes what onRunCaseClicked set up for a run. It must run within a slot called by the process's
// finished signal, since it finds the process through sender().
void KestrSettingsPanel::ReturnToIdle() {
    // Removes the stop handler, whose receiver is the process. Left in place, it would act on the
    // ended process at the next click.
    if (auto* process = qobject_cast<harlo::ExternalProcess*>(sender()))
        disconnect(runButton_, &QPushButton::clicked, process, nullptr);
    // Dropping the handle before connecting again keeps a single run handler, so one click cannot
    // start two runs.
    disconnect(runConnection_);
    runConnection_ =
        connect(runButton_, &QPushButton::clicked, this, &KestrSettingsPanel::onRunCaseClicked);
    runButton_->setText(QStringLiteral("Run Case"));
    for (QPushButton* button : {clearButton_, reportButton_, loadButton_, batchButton_})
        button->setEnabled(true);
    resultsLoaded_ = false;
    resultsGroup_->hide();
}

// Restores the buttons, classifies how the run ended, settles the earlier results and only then
// reads the output folder. A problem text from KestrRunEndBox ends the method before loading, with
// resultsLoaded_ left false by ReturnToIdle.
void KestrSettingsPanel::onKestrProcessFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    ReturnToIdle();
    KestrRunEnd end;
    end.exitCode = exitCode;
    // The user's stop is tested first because a process ended by force is reported as CrashExit.
    // With stopAsked_ true and CrashExit, the end counts as Stopped, not Crashed.
    if (stopAsked_)
        end.way = KestrRunEnd::Way::Stopped;
    else if (exitStatus == QProcess::CrashExit)
        end.way = KestrRunEnd::Way::Crashed;
    stopAsked_ = false;
    // Done ahead of the early return below, so a run that failed or was stopped is settled too,
    // and ahead of the load, so that it reads the folder in its final state.
    const KestrEarlierResults::Settled settled = model_->SettleEarlierResults(end.ok());
    std::shared_ptr<KestrData> kase;
    const auto inputs = InputsOf(model_, settings_.get(), plotsFrame_, kase);
    const QString box = KestrRunEndBox(end, inputs.outputFolder, settled);
    if (!box.isEmpty()) {
        ShowAndLogProblem(logger_, box + QLatin1Char('\n'));
        return;
    }
    const auto status = model_->results().PopulateKestrResults(QString(), 0, *inputs.kase,
                                                               inputs.outputFolder, plotsFrame_);
    if (settings_ && !settings_->caseData()) settings_->setCaseData(kase);
    // Loaded and "not Failed" are separate tests: a status that is neither would set the flag, yet
    // leave the group hidden and report no failure.
    resultsLoaded_ = status != KestrResults::LoadStatus::Failed;
    if (status == KestrResults::LoadStatus::Loaded) ShowLoadedResults();
    if (!resultsLoaded_)
        model_->results().ReportFailedLoad(
            QStringLiteral("The KESTR run ended, but its results in %1 could not be loaded.")
                .arg(QDir::toNativeSeparators(inputs.outputFolder)));
}

// Restores the idle state only: it loads no results and settles no earlier ones. It depends on
// sender() in the same way as onKestrProcessFinished.
void KestrSettingsPanel::KestrFinishProcessFinished() {
    ReturnToIdle();
}

void KestrSettingsPanel::onRunCaseClicked() {
    // Disconnected before RunCase, which may run a modal dialog and so handle events; a further
    // click meanwhile cannot start a second run.
    disconnect(runConnection_);
    harlo::ExternalProcess* process = model_->RunCase();
    // Nothing was started, so only the connection needs restoring; the results on view and the
    // other buttons have not been touched yet.
    if (!process) {
        runConnection_ =
            connect(runButton_, &QPushButton::clicked, this, &KestrSettingsPanel::onRunCaseClicked);
        return;
    }
    resultsGroup_->hide();
    stopAsked_ = false;
    // The process is the context object, so the connection goes when the process is destroyed, and
    // ReturnToIdle can remove it by receiver. The flag is set before Stop, so it is in place even
    // if finished arrives while Stop is still running.
    connect(runButton_, &QPushButton::clicked, process, [this, process] {
        stopAsked_ = true;
        process->Stop();
    });
    runButton_->setText(QStringLiteral("Stop"));
    connect(process, &harlo::ExternalProcess::finished, this,
            &KestrSettingsPanel::onKestrProcessFinished);
    // Keeps the user from clearing, reporting, loading or opening batch files during the run;
    // ReturnToIdle enables the same four buttons again.
    for (QPushButton* button : {clearButton_, reportButton_, loadButton_, batchButton_})
        button->setEnabled(false);
    resultsLoaded_ = false;
}

void KestrSettingsPanel::onClearAllClicked() {
    // The clearing is left to the plugin; without settings or a plugin the click does nothing.
    if (KestrPlugin* plugin = settings_ ? settings_->plugin() : nullptr) plugin->clearAll();
}

void KestrSettingsPanel::onBatchFilesButtonClicked() {
    model_->OpenBatchFiles();
}

}  // namespace kestr
