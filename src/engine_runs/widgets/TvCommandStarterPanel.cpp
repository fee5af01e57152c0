/*
 * Builds the page for submitting jobs to the farm and runs its buttons against a shared starter
 * object. The sub-panels edit through data-widget mappers, so typed text reaches the starter's
 * properties when a mapper submits. Create Script, Submit and Resubmit share one path: OnSave
 * commits the edits and hands them over for saving, Update checks the farm names and calls the
 * starter's own Update, and then the starter does the work. A false result from Update ends the
 * action, after the save has already run. The yes/no question and the file choice go through
 * replaceable functions held once per process.
 */
#include "engine_runs/widgets/TvCommandStarterPanel.h"

#include "engine_runs/CommandParamsAndSplit.h"
#include "engine_runs/ExternalProcessSsh.h"
#include "engine_runs/TvCommandStarter.h"
#include "engine_runs/widgets/CommandParamsAndSplitPanel.h"
#include "engine_runs/widgets/ExternalProcessSshPanel.h"
#include "engine_runs/widgets/SimulationInputFactory.h"
#include "engine_runs/widgets/TvPropsPanel.h"
#include "engine_runs/widgets/WaitCursor.h"
#include "widgets/FileBrowsableLineEdit.h"
#include "widgets/FileDialog.h"

#include <QCheckBox>
#include <QDataWidgetMapper>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace harlo {

namespace {

// A function-local static is built on first use, and one value serves the whole process. It starts
// empty, which makes ConfirmProjectCommands fall back to the message box; a function put in by
// setConfirmer stays for later panels until it is replaced.
TvCommandStarterPanel::Confirmer& ConfirmerSeam() {
    static TvCommandStarterPanel::Confirmer confirmer;
    return confirmer;
}

TvCommandStarterPanel::ScriptChooser& ChooserSeam() {
    static TvCommandStarterPanel::ScriptChooser chooser;
    return chooser;
}

QLabel* Banner(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::RichText);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

}  // namespace

void TvCommandStarterPanel::setConfirmer(Confirmer confirmer) {
    ConfirmerSeam() = std::move(confirmer);
}

void TvCommandStarterPanel::setScriptChooser(ScriptChooser chooser) {
    ChooserSeam() = std::move(chooser);
}

TvCommandStarterPanel::TvCommandStarterPanel(const std::shared_ptr<TvCommandStarter>& starter,
                                             std::function<void()> onSave, QWidget* parent)
    : QWidget(parent), starter_(starter), onSave_(std::move(onSave)) {
    propsPanel_ = new TvPropsPanel(starter_->props_, this);
    // The starter may come without an executor or split settings. The matching panel pointer then
    // stays null, so the code below tests it before each use.
    if (starter_->executor()) sshPanel_ = new ExternalProcessSshPanel(starter_->executor(), this);
    if (starter_->commandParamsAndSplit())
        splitPanel_ = new CommandParamsAndSplitPanel(starter_->commandParamsAndSplit(), this,
                                                     CommandParamsAndSplitPanel::AllParts);
    mappers_ << propsPanel_->mapper();
    if (sshPanel_) mappers_ << sshPanel_->mapper();
    if (splitPanel_) mappers_ << splitPanel_->mapper();
    // A further sub-panel belongs in both lists: mappers_ is what SubmitMappers commits,
    // loggerReceivers_ is what setLogger reaches. The starter is listed by raw pointer, which
    // stays valid because starter_ shares ownership of it.
    loggerReceivers_ << starter_.get() << propsPanel_;
    if (sshPanel_) loggerReceivers_ << sshPanel_;
    if (splitPanel_) loggerReceivers_ << splitPanel_;
    for (LoggableObject* receiver : loggerReceivers_) receiver->setLogger(logger_);

    // A style sheet also applies to child widgets, so this width reaches the line edits of the
    // sub-panels. TvPropsPanel sets its own sheet with 10em, which wins inside that panel.
    setStyleSheet(QStringLiteral("QLineEdit { width: 25em; }"));
    auto* layout = new QVBoxLayout(this);
    QLabel* experimental = Banner(tr("<big>E X P E R I M E N T A L</big>"), this);
    experimental->setStyleSheet(
        QStringLiteral("QLabel { background-color : yellow; color : red; }"));
    layout->addWidget(experimental, 0, Qt::AlignHCenter);
    layout->addWidget(Banner(tr("<big>Submit to \"Quorvex Linux Tolvar\" using ssh</big>"), this),
                      0, Qt::AlignHCenter);
    if (splitPanel_) layout->addWidget(splitPanel_);
    layout->addSpacing(16);
    if (sshPanel_) {
        auto* sshRow = new QHBoxLayout();
        sshRow->addWidget(sshPanel_);
        layout->addLayout(sshRow);
    }
    layout->addSpacing(8);
    layout->addWidget(propsPanel_);
    layout->addSpacing(8);

    auto* save = new QPushButton(tr("Save"), this);
    save->setToolTip(tr("Saves parameters back to the project."));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setToolTip(tr("Close ignoring the changes."));
    auto* createScript = new QPushButton(tr("Create Script"), this);
    createScript->setToolTip(tr("Creates job submission scripts locally. "));
    copyToRemote_ = new QCheckBox(tr("Copy to Remote"), this);
    copyToRemote_->setChecked(false);
    auto* submit = new QPushButton(tr("Submit"), this);
    submit->setToolTip(tr("Submits jobs to tolvar."));
    auto* actions = new QGridLayout();
    const Qt::Alignment cell = Qt::AlignBottom | Qt::AlignHCenter;
    actions->addWidget(save, 0, 0, cell);
    actions->addWidget(cancel, 0, 1, cell);
    auto* scriptGroup = new QHBoxLayout();
    scriptGroup->addWidget(createScript);
    scriptGroup->addWidget(copyToRemote_);
    actions->addLayout(scriptGroup, 0, 2, cell);
    actions->addWidget(submit, 0, 3, cell);
    layout->addLayout(actions);

    layout->addSpacing(16);
    auto* resubmitRow = new QGridLayout();
    resubmitScript_ = new FileBrowsableLineEdit(this);
    resubmitScript_->lineEdit()->setToolTip(tr("Local path to re-submit failing jobs script."));
    auto* resubmit = new QPushButton(tr("Resubmit"), this);
    resubmitRow->addWidget(new QLabel(tr("re-submit script"), this), 0, 0);
    resubmitRow->addWidget(resubmitScript_, 0, 1);
    resubmitRow->addWidget(resubmit, 0, 2);
    layout->addLayout(resubmitRow);

    connect(save, &QPushButton::clicked, this, &TvCommandStarterPanel::OnSave);
    connect(cancel, &QPushButton::clicked, this, &TvCommandStarterPanel::OnCancel);
    connect(createScript, &QPushButton::clicked, this,
            &TvCommandStarterPanel::onCreateScriptClicked);
    connect(submit, &QPushButton::clicked, this, &TvCommandStarterPanel::onSubmitClicked);
    connect(resubmit, &QPushButton::clicked, this, &TvCommandStarterPanel::onResubmit);
    connect(resubmitScript_->button(), &QPushButton::clicked, this,
            &TvCommandStarterPanel::ChooseResubmitScript);
}

// The receivers were given the logger known at construction; without this loop they would keep
// writing to that one after a change.
void TvCommandStarterPanel::setLogger(const std::shared_ptr<Logger>& l) {
    LoggableObject::setLogger(l);
    for (LoggableObject* receiver : loggerReceivers_) receiver->setLogger(l);
}

void TvCommandStarterPanel::setProjectEngineCommands(const QStringList& commands) {
    projectCommands_ = commands;
}

QString TvCommandStarterPanel::resubmitScript() const {
    return resubmitScript_->lineEdit()->text();
}

void TvCommandStarterPanel::setResubmitScript(const QString& path) {
    resubmitScript_->lineEdit()->setText(path);
}

// A field can hold text that its mapper has not committed yet, for instance when clicking a button
// leaves the focus where it was. Submitting here makes later reads from the starter see what is on
// screen.
void TvCommandStarterPanel::SubmitMappers() {
    for (QDataWidgetMapper* mapper : mappers_) mapper->submit();
}

// Stops at the first bad value, so one attempt logs one error. An empty value passes because the
// pattern accepts zero characters. For example, "night_run-2" is accepted, while "night run" fails
// on the blank and makes Update return false.
bool TvCommandStarterPanel::FarmNamesAreSafe() {
    // These go into the task file as bare words; the farm needs nothing beyond this set.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_.:/+=-]*$"));
    const struct {
        TvProps::Index index;
        const char* name;
    } names[] = {{TvProps::Queue, "queue"},
                 {TvProps::Qslot, "qslot"},
                 {TvProps::Class, "class"},
                 {TvProps::TaskName, "task name"}};
    for (const auto& name : names) {
        const QString value = (*starter_->props_)[name.index].toString();
        if (word.match(value).hasMatch()) continue;
        // The two-argument form of arg fills both places in one pass, so a "%1" inside the user's
        // value is printed as it stands.
        logger_->error()->Write(
            tr("The farm %1 '%2' may hold only letters, digits and the signs _ . : / + = -.\n")
                .arg(QString::fromLatin1(name.name), value));
        return false;
    }
    return true;
}

// The commit comes first because the name check reads the properties, not the line edits. The
// starter's Update is not reached when a name is refused.
bool TvCommandStarterPanel::Update() {
    SubmitMappers();
    if (!starter_->props_ || !FarmNamesAreSafe()) return false;
    return starter_->Update();
}

// Asks about a command only if it is filled in, exactly equals one read from the project and was
// not accepted before in this panel. With "run.sh" in the project's list, an edited "run.sh -v"
// does not match and raises no question. If both properties hold the same command, accepting it
// once covers both. A refusal is not remembered, so the next attempt asks again.
bool TvCommandStarterPanel::ConfirmProjectCommands() {
    for (TvProps::Index index : {TvProps::RemoteVeldraCommand, TvProps::RemoteDovelCommand}) {
        const QString command = (*starter_->props_)[index].toString();
        if (command.isEmpty() || !projectCommands_.contains(command) ||
            confirmedCommands_.contains(command))
            continue;
        const QString title = tr("Remote engine command");
        const QString text =
            tr("The project names this command to run on the farm hosts:\n\n%1\n\nRun it?")
                .arg(command);
        // No is the default button, so pressing Enter at once declines; a result other than Yes
        // counts as a refusal.
        const bool yes =
            ConfirmerSeam()
                ? ConfirmerSeam()(this, title, text)
                : QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::No) == QMessageBox::Yes;
        if (!yes) {
            logger_->warning()->Write(tr("Submission cancelled: remote command not confirmed.\n"));
            return false;
        }
        confirmedCommands_ << command;
    }
    return true;
}

// The page can sit several widgets deep, for instance inside a tab, so this climbs to the nearest
// enclosing dialog and does nothing if there is none. Values that the mappers have already
// committed stay in the starter's properties; they are not rolled back, but no save is triggered
// either.
void TvCommandStarterPanel::OnCancel() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->close();
            return;
        }
    }
}

void TvCommandStarterPanel::OnSave() {
    const WaitCursor wait;
    SubmitMappers();
    // The host has no field in TvPropsPanel; it lives in the executor. It is copied after the
    // mappers have submitted and before the save, so that the saved properties carry the current
    // host.
    if (starter_->executor())
        (*starter_->props_)[TvProps::Host] = starter_->executor()->remoteHost.toString();
    SimulationInputFactory::SaveTvCommandStarterPanel(starter_, logger_);
    // The callback is optional and runs last, once the settings have been handed over.
    if (onSave_) onSave_();
}

void TvCommandStarterPanel::onCreateScriptClicked() {
    const WaitCursor wait;
    // Saved first, as written: the run's own folders (split values substituted) are made by
    // Update and must not reach the project.
    OnSave();
    if (!Update()) return;
    const TvCommandStarter::ScriptFiles files = starter_->CreateScriptsInTempFolder();
    // Stays true for an empty list as well as for a list whose pairs are blank on both sides; one
    // non-empty string in one pair is enough to count as a script.
    bool none = true;
    for (const auto& pair : files)
        if (!pair.first.isEmpty() || !pair.second.isEmpty()) none = false;
    if (none) logger_->error()->Write(tr("Create Scripts: No scripts were created.\n"));
    if (copyToRemote_->isChecked() && !starter_->CopyToRemote(files))
        logger_->error()->Write(tr("Copy Scripts: failed.\n"));
}

// The order matters: the edits are saved before Update can change folders for the run, and the
// question comes after Update, so the user is not asked about a submission that the name check
// already refuses.
void TvCommandStarterPanel::onSubmitClicked() {
    const WaitCursor wait;
    OnSave();
    if (!Update()) return;
    if (!ConfirmProjectCommands()) return;
    if (!starter_->Start()) logger_->error()->Write(tr("Failed to submit.\n"));
}

// Saves and updates like the other actions, then passes the path on exactly as it stands in the
// field, even when that is empty.
void TvCommandStarterPanel::onResubmit() {
    const WaitCursor wait;
    OnSave();
    if (!Update()) return;
    if (!starter_->Resubmit(resubmitScript()))
        logger_->error()->Write(tr("Failed to re-submit.\n"));
}

void TvCommandStarterPanel::ChooseResubmitScript() {
    QString chosen;
    if (ChooserSeam()) {
        chosen = ChooserSeam()(this, resubmitScript());
    } else {
        FileDialog dialog(this, QString(), QString(), QString());
        chosen =
            dialog.getOpenFileName(tr("Re-submit script"), resubmitScript(), QStringLiteral("*.*"),
                                   nullptr, QFileDialog::Options(), true);
    }
    // An empty answer means the choice was cancelled, and the path already in the field is kept.
    if (!chosen.isEmpty()) setResubmitScript(chosen);
}

}  // namespace harlo
