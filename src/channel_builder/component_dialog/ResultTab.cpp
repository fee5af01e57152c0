/*
 * Runs the external line tool on the component's definition file and records the table it makes as
 * the component's file. A click on the button applies the dialog, checks the model name and the
 * definition path, prepares the process and waits for it while events are still handled. The
 * finished handler then shows the result and stores its path in the "filename" attribute. The
 * output path set by applyChanges() links these steps, so it must be composed before a run. The
 * button's text doubles as the state: while it reads "Abort", a click asks the running job to
 * stop.
 */
#include "channel_builder/component_dialog/ResultTab.h"

#include "channel_builder/LocalTools.h"
#include "channel_builder/TlineDefinition.h"
#include "channel_builder/component_dialog/ComponentDialogPrompts.h"
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"
#include "engine_runs/BlockingRuns.h"
#include "engine_runs/ExternalProcessMultiRun.h"
#include "engine_runs/ToolLaunches.h"
#include "engine_runs/widgets/WaitCursor.h"
#include "framework/Configuration.h"
#include "framework/PathHelpers.h"
#include "framework/UsageReporter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include <exception>

ResultTab::ResultTab(ChannelComponent* component, std::shared_ptr<harlo::Logger> logger,
                     ComponentPropertyDlg* dialog)
    : harlo::LoggableObject(std::move(logger)), dialog_(dialog), component_(component) {
    outputLabel_ = new QLabel;
    process_ = new harlo::ExternalProcessMultiRun(this);
    runButton_ = new QPushButton(runText_);
    runButton_->setFixedSize(100, 30);
    auto* top = new QVBoxLayout(this);
    top->addWidget(runButton_);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("TOVAN output: ")));
    row->addWidget(outputLabel_, 1, Qt::AlignLeft);
    top->addLayout(row);
    top->addStretch(1);
    // At the start the label shows the file the component already has, not the one the definition
    // would give.
    loadValuesToWidgets(false);
    // What the definition records as its tool; the run itself never takes a program from it.
    toolPath_ = cb_data::TlineRunnerPath(
        QDir::fromNativeSeparators(QCoreApplication::applicationDirPath()) +
        (harlo::IsRunningOnLinux() ? QStringLiteral("/TOVANRun")
                                   : QStringLiteral("/TOVANRun.exe")));
    connect(runButton_, &QPushButton::clicked, this, &ResultTab::runORLA);
    connect(process_, &harlo::ExternalProcess::finished, this, &ResultTab::onORLAProcessFinished);
}

ResultTab::~ResultTab() = default;

QDomElement ResultTab::Definition() const {
    if (!dialog_) return {};
    return dialog_->definitionDocument().documentElement().firstChildElement(
        QStringLiteral("Definition"));
}

// With false the label shows the component's "filename" attribute. With true it shows the table
// the definition points to, but only if that file exists; otherwise the old text stays.
void ResultTab::loadValuesToWidgets(bool fromDefinition) {
    if (!fromDefinition) {
        outputLabel_->setText(
            component_ ? component_->element().toElement().attribute(QStringLiteral("filename"))
                       : QString());
        return;
    }
    const QDomElement definition = Definition();
    // The path is put together from folder and model name: "/w/out" and "m1" give "/w/out/m1.tab".
    const QString table =
        QDir::fromNativeSeparators(QStringLiteral("%1/%2.tab")
                                       .arg(definition.attribute(QStringLiteral("Orla_output")),
                                            definition.attribute(QStringLiteral("modelname"))));
    if (QFileInfo(table).isFile()) outputLabel_->setText(table);
}

bool ResultTab::applyChanges() {
    if (!component_) return false;
    QDomElement definition = Definition();
    const QString modelName = definition.attribute(QStringLiteral("modelname"));
    // The path is kept in a member because runORLA() hands it to the tool and the finished handler
    // looks for the file there.
    outputFile_ = harlo::prepareOrlaOutputFile(
        component_->element().toElement().attribute(QStringLiteral("tline_definition")), modelName,
        false, logger_);
    // Without an output path the function returns before the definition is touched.
    if (outputFile_.isEmpty()) {
        logger_->error()->Write(QStringLiteral("Fail to compose output file.\n"));
        return false;
    }
    // Only the folder is stored; loadValuesToWidgets() adds the model name and ".tab" again.
    definition.setAttribute(QStringLiteral("Orla_output"), QFileInfo(outputFile_).absolutePath());
    definition.setAttribute(QStringLiteral("exepath"), toolPath_);
    // "Settings" lies beside "Definition" in the document, so it is reached through the parent.
    QDomElement settings = definition.parentNode().firstChildElement(QStringLiteral("Settings"));
    settings.setAttribute(
        QStringLiteral("victim_conductor"),
        cb_data::VictimConductors(settings.attribute(QStringLiteral("conductors"))));
    return true;
}

void ResultTab::cancelChanges() {}

void ResultTab::runORLA() {
    // While a run is on, the click arrives here through the events handled during the wait. It
    // only raises the flag; the callback of the waiting call sees it and ends the run.
    if (runButton_->text() == QLatin1String("Abort")) {
        abortRequested_ = true;
        runButton_->setText(runText_);
        return;
    }
    const harlo::WaitCursor cursor;
    // Applying and preparing may open boxes that handle events. With the button's signals blocked,
    // a second click cannot start another run meanwhile. Every early return below has to unblock
    // them, or the button would stay dead.
    runButton_->blockSignals(true);
    if (!dialog_ || !component_) {
        runButton_->blockSignals(false);
        return;
    }
    // Must come before the checks, which read the values stored by applying, and before
    // outputFile_ is used.
    dialog_->onApply();
    // Used by the refusals after applying: it logs the reason and brings the button back to life,
    // so the user can correct the entry and try again.
    const auto refuse = [this](const QString& text) {
        logger_->fatal()->Write(text);
        runButton_->blockSignals(false);
    };
    if (Definition().attribute(QStringLiteral("modelname")).isEmpty()) {
        refuse(
            QStringLiteral("Model property is empty. Please provide a model name to use as "
                           "filename to save tline definition.\n"));
        return;
    }
    const QString definitionPath = Configuration::instance()->ResolveWorkDirPath(
        component_->element().toElement().attribute(QStringLiteral("tline_definition")), 1);
    if (definitionPath.isEmpty()) {
        refuse(QStringLiteral("tline_definition property is empty.\n"));
        return;
    }
    try {
        // The installation names the tool; a program named in the definition is never run.
        harlo::PrepareORLA(process_, definitionPath, outputFile_, logger_,
                           cb_data::TlineToolPath(QString()));
    } catch (const std::exception& error) {
        // An exception from the preparation ends the attempt before the button changes to "Abort",
        // so it is ready for a new run.
        refuse(QString::fromLocal8Bit(error.what()));
        return;
    }
    outputLabel_->clear();
    // The text changes before the signals are let through again, so the next click can only mean
    // abort.
    runButton_->setText(QStringLiteral("Abort"));
    // The report goes to a pool thread so that the window and the run do not wait for it.
    QThreadPool::globalInstance()->start([] { harlo::ReportUsage(QStringLiteral("ORLA")); });
    runButton_->blockSignals(false);
    // An abort asked for in an earlier run must not stop this one. The flag is cleared before the
    // wait begins to handle clicks.
    abortRequested_ = false;

    // The nested loop may see the dialog, and this tab with it, deleted.
    const QPointer<ResultTab> self(this);
    // The callback and the line after the wait use this shared copy, since logger_ goes away with
    // the tab.
    const std::shared_ptr<harlo::Logger> logger = logger_;
    // The callback answers true to stop the run: the user asked for it, or the tab no longer
    // exists. The tab is tested before its flag is read.
    const int result = harlo::RunProcessAndWait(process_, 1000, [self, logger] {
        logger->info()->Write(QStringLiteral("."));
        if (!self) return true;
        if (self->abortRequested_)
            logger->warning()->Write(QStringLiteral("TAB file Synthesis WAS ABORTED.\n"));
        return self->abortRequested_;
    });
    // The tab may be gone by now, so only local variables are used here.
    if (result != 0) logger->error()->Write(QStringLiteral("TAB file Synthesis FAILED.\n"));
}

// The result is taken only if the tool ended normally with code 0 and the file is really there.
// Otherwise the component keeps its former "filename", while the label stays empty as runORLA()
// left it.
void ResultTab::onORLAProcessFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    if (exitStatus == QProcess::NormalExit && exitCode == 0 && QFileInfo(outputFile_).isFile() &&
        component_) {
        const QString absolute = QFileInfo(outputFile_).absoluteFilePath();
        const QString work = cb_dialog::AbsoluteWorkFolder();
        const QString relative =
            work.isEmpty() ? absolute : harlo::MakeRelativePath(absolute, work);
        // A relative path that differs from the full one is stored behind "~/": with work folder
        // /w, the file /w/out/m1.tab becomes ~/out/m1.tab. If both are equal, as without a work
        // folder, outputFile_ is stored unchanged.
        const QString stored = relative != absolute ? QStringLiteral("~/") + relative : outputFile_;
        outputLabel_->setText(stored);
        logger_->info()->Write(QStringLiteral("tline output file is created at %1\n")
                                   .arg(QDir::toNativeSeparators(absolute)));
        component_->element().toElement().setAttribute(QStringLiteral("filename"), stored);
    }
    // Done after success and failure alike, so the next click starts a run instead of asking for
    // an abort.
    runButton_->setText(runText_);
}
