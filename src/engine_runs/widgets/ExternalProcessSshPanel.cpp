/*
 * Edits the ssh client, scp client and remote host of a process object and offers buttons to try
 * them out. The model publishes the three settings by address, and a mapper with manual submit
 * connects them to the line edits. Both tests follow the same path: submit the edits, check the
 * settings, then run, with results going to the logger. The process object is not owned here and
 * must outlive both panel and model.
 */
#include "engine_runs/widgets/ExternalProcessSshPanel.h"

#include "engine_runs/ExternalProcessSsh.h"
#include "engine_runs/SshScp.h"
#include "engine_runs/widgets/WaitCursor.h"

#include <QCoreApplication>
#include <QDataWidgetMapper>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace harlo {

// The order of the addresses gives the columns 0, 1 and 2 that the panel maps to its three line
// edits.
ExternalProcessSshModel::ExternalProcessSshModel(ExternalProcessSsh* ssh, QObject* parent)
    : VariantModel(3, parent), ssh_(ssh) {
    values_ << &ssh_->sshProgram << &ssh_->scpProgram << &ssh_->remoteHost;
}

// Both test slots call this after submitting and go no further when it returns false.
bool ExternalProcessSshModel::CheckSettings() {
    ssh_->setProgram(QStringLiteral("echo"));
    return ssh_->CheckSettings();
}

// A return of 0 counts as success. The second run alone decides the final message, so a failure
// that does not recur ends as passed. Exceptions are not caught here but in onTestScpClicked().
void ExternalProcessSshModel::TestScp() {
    SshScp scp(ssh_, nullptr);
    if (scp.TestScp(QStringLiteral("/tmp"), true) == 0) {
        logger_->info()->Write(tr("Test Scp passed.\n"));
        return;
    }
    logger_->info()->Write(tr("Test Scp failed. Re-run in verbose mode.\n"));
    if (scp.TestScp(QStringLiteral("/tmp"), false) == 0)
        logger_->info()->Write(tr("Test Scp passed.\n"));
    else
        logger_->warning()->Write(tr("Test Scp failed.\n"));
}

ExternalProcessSshPanel::ExternalProcessSshPanel(ExternalProcessSsh* ssh, QWidget* parent)
    : QWidget(parent), ssh_(ssh) {
    model_ = new ExternalProcessSshModel(ssh_, this);
    model_->setLogger(logger_);

    auto* layout = new QVBoxLayout(this);
    heading_ = new QLabel(tr("<em>Ssh2 parameters</em>"), this);
    heading_->setTextFormat(Qt::RichText);
    layout->addWidget(heading_, 0, Qt::AlignLeft);

    auto* grid = new QGridLayout();
    sshEdit_ = new QLineEdit(this);
    sshEdit_->setToolTip(tr("Path to ssh client."));
    scpEdit_ = new QLineEdit(this);
    scpEdit_->setToolTip(tr("Path to scp."));
    hostEdit_ = new QLineEdit(this);
    hostEdit_->setToolTip(tr("Remote host ssh will execute on."));
    auto* testSsh = new QPushButton(tr("Test SSH"), this);
    testSsh->setToolTip(tr("Tests ssh connection by execution command on remote host."));
    auto* testScp = new QPushButton(tr("Test SCP"), this);
    testScp->setToolTip(tr("Tests scp secure copy by copy a file to/from remote host."));
    auto* help = new QPushButton(tr("SSH Setup Help"), this);
    help->setToolTip(tr("Opens SSH Setup Help document."));
    grid->addWidget(new QLabel(tr("ssh client"), this), 0, 0);
    grid->addWidget(sshEdit_, 0, 1);
    grid->addWidget(testSsh, 0, 2);
    grid->addWidget(new QLabel(tr("scp"), this), 1, 0);
    grid->addWidget(scpEdit_, 1, 1);
    grid->addWidget(testScp, 1, 2);
    grid->addWidget(new QLabel(tr("remote host"), this), 2, 0);
    grid->addWidget(hostEdit_, 2, 1);
    grid->addWidget(help, 2, 2);
    layout->addLayout(grid);

    mapper_ = new QDataWidgetMapper(this);
    // Typed text stays in the line edits until submit(), so the process object keeps its former
    // settings while the user is still typing.
    mapper_->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper_->setModel(model_);
    mapper_->addMapping(sshEdit_, 0);
    mapper_->addMapping(scpEdit_, 1);
    mapper_->addMapping(hostEdit_, 2);
    mapper_->toFirst();

    connect(testSsh, &QPushButton::clicked, this, &ExternalProcessSshPanel::onTestSshClicked);
    connect(testScp, &QPushButton::clicked, this, &ExternalProcessSshPanel::onTestScpClicked);
    connect(help, &QPushButton::clicked, this, &ExternalProcessSshPanel::OpenHelp);
}

// The model writes the scp test results itself, so it needs the same logger as the panel.
void ExternalProcessSshPanel::setLogger(const std::shared_ptr<Logger>& logger) {
    LoggableObject::setLogger(logger);
    model_->setLogger(logger);
}

// Looks one level above the program's folder: a program in /opt/harlo/bin has its document in
// /opt/harlo.
QString ExternalProcessSshPanel::HelpDocumentPath() {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/.."))
        .absoluteFilePath(QStringLiteral("F-secure-cheatsheet.doc"));
}

void ExternalProcessSshPanel::OpenHelp() {
    // A local file URL: a path with '#' or '?' must not turn into a fragment or query.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(HelpDocumentPath())));
}

void ExternalProcessSshPanel::onTestSshClicked() {
    const WaitCursor wait;
    // Must come before the check and the test, which would otherwise run with the settings from
    // before the last edits.
    mapper_->submit();
    if (!model_->CheckSettings()) return;
    // A true result is taken to mean just that the window was started. The outcome of the command
    // shows in that window, which is why the log gets a hint on how to read it and not a pass.
    if (ssh_->StartInShellWindow(QStringLiteral(
            "echo SSH Test PASSED: Successfully executed a command on host: `hostname`")))
        logger_->warning()->Write(
            tr("SSH Test runs in separate window. In case it was interrupted by prompting you "
               "for a password, the test FAIL(!).\n"));
    else
        logger_->warning()->Write(tr("Failed to run SSH Test.\n"));
}

void ExternalProcessSshPanel::onTestScpClicked() {
    const WaitCursor wait;
    mapper_->submit();
    if (!model_->CheckSettings()) return;
    // An exception must not leave a slot, as Qt does not support throwing through its signal
    // delivery. It ends here as a fatal log entry.
    try {
        model_->TestScp();
    } catch (const std::exception& e) {
        logger_->fatal()->Write(QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace harlo
