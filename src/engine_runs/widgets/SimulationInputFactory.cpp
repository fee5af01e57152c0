/*
 * Builds the modal dialog for submitting parallel runs and stores its settings in the project. The
 * project's configuration supplies host, commands, folders, farm options and ranges, which are
 * spread over an engine command, a splitting record and a property set. A starter object ties
 * these to an ssh process and an scp helper, and a tab of the submission panel is built around it.
 * Saving goes the other way, from starter to configuration, under the same attribute names, so
 * reading and saving must be changed together.
 */
#include "engine_runs/widgets/SimulationInputFactory.h"

#include "engine_runs/CommandParamsAndSplit.h"
#include "engine_runs/ExternalProcessSsh.h"
#include "engine_runs/SshScp.h"
#include "engine_runs/TemporaryFile.h"
#include "engine_runs/TvProps.h"
#include "engine_runs/VeldraCommand.h"
#include "engine_runs/VeldraTvCommandStarter.h"
#include "engine_runs/widgets/TvCommandStarterPanel.h"
#include "framework/Configuration.h"
#include "framework/SaveFileWrite.h"
#include "framework/WorkDirPaths.h"
#include "widgets/LoggerToQTextEditWithFatalMessageBox.h"

#include <QCoreApplication>
#include <QDataWidgetMapper>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace harlo {

namespace {

// Used both to read the results folder and to save it, so the two have to agree.
constexpr int kResultsFolderIndex = 400;

// The word after a flag in the blank-split farm options; empty when missing or last.
QString FlagValue(const QStringList& words, const QString& flag) {
    // In "--queue long --qslot 8" the flag --qslot gives "8". The next word is returned as it is,
    // even when it is empty or another flag.
    const int at = words.indexOf(flag);
    if (at < 0 || at + 1 >= words.size()) return QString();
    return words.at(at + 1);
}

}  // namespace

// Cuts at the first dot, not the last, and turns each run of blanks into one underscore: "my
// run.v2.xml" becomes "my_run". A name that begins with a dot yields an empty task name.
QString TaskNameOfProject(const QString& projectFile) {
    QString name = QFileInfo(projectFile).fileName();
    name = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size()
                                                        : name.indexOf(QLatin1Char('.')));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return name.replace(blanks, QStringLiteral("_"));
}

SimulationInputModel::SimulationInputModel(const std::shared_ptr<SimulationInput>& input,
                                           QObject* parent)
    : QStandardItemModel(1, 0, parent), input_(input) {}

SimulationInputPanel::SimulationInputPanel(const std::shared_ptr<SimulationInput>& input,
                                           QWidget* parent)
    : QWidget(parent), input_(input) {
    model_ = new SimulationInputModel(input_, this);
    mapper_ = new QDataWidgetMapper(this);
    mapper_->setModel(model_);
    log_ = new QTextEdit(this);
    log_->setMinimumHeight(32);
    log_->setReadOnly(true);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SimulationSubmissionTabs"));

    setStyleSheet(QStringLiteral("QLineEdit { width: 10em; }"));
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tabs_);
    splitter->addWidget(log_);
    // The farm tab is wide: the pane beside it keeps room for a message a line, and gets the
    // width the dialog has to spare.
    log_->setMinimumWidth(log_->fontMetrics().averageCharWidth() * kLogPaneColumns);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);

    // The logger writes into the text pane, so the pane must exist first. Pages get the same
    // logger later, in addSubmissionTab().
    setLogger(std::make_shared<LoggerToQTextEditWithFatalMessageBox>(3, log_));
    model_->setLogger(logger_);
}

int SimulationInputPanel::addSubmissionTab(QWidget* page, const QString& title) {
    const int index = tabs_->addTab(page, title);
    // The cast crosses from QWidget to LoggableObject and gives null for a page that is not both;
    // such a page is added without a logger.
    if (auto* loggable = dynamic_cast<LoggableObject*>(page)) loggable->setLogger(logger_);
    update();
    return index;
}

// Returns true once the dialog is on screen, not when the user has finished: show() does not wait,
// although the dialog is modal. What happens on saving is left to onSave.
bool SimulationInputFactory::showParallelSimulationDialog(QWidget* parent, SaveCallback onSave) {
    SimulationInputPanel* panel = CreateSimulationInputPanel(parent, std::move(onSave));
    if (!panel) return false;
    auto* dialog = new QDialog(parent);
    auto* layout = new QVBoxLayout();
    layout->addWidget(panel);
    // Return in a line edit must not press a button.
    for (QPushButton* button : panel->findChildren<QPushButton*>()) button->setAutoDefault(false);
    // Setting the layout also moves the panel from the original parent to the dialog, which then
    // owns it.
    dialog->setLayout(layout);
    dialog->setModal(true);
    dialog->setWindowTitle(QObject::tr("Parallel Simulation"));
    // As large as its contents ask, within the screen (a top-level window otherwise starts at
    // two thirds of the screen at most, which left the log pane a strip).
    QSize size = dialog->sizeHint();
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    // The minimum is applied last and so wins over the screen limit: on a very small screen the
    // dialog may exceed it, but its contents are not squeezed.
    dialog->resize(size.expandedTo(dialog->minimumSizeHint()));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    lastDialog_ = dialog;
    return true;
}

SimulationInputPanel* SimulationInputFactory::CreateSimulationInputPanel(QWidget* parent,
                                                                         SaveCallback onSave) {
    auto input = std::make_shared<SimulationInput>();
    auto* panel = new SimulationInputPanel(input, parent);
    // When the farm tab cannot be built, the reason has already been logged and the panel is
    // returned without that tab.
    if (TvCommandStarterPanel* farm = CreateTvCommandStarterPanel(parent, std::move(onSave)))
        panel->addSubmissionTab(farm, QObject::tr("Linux TV"));
    return panel;
}

// Returns null, after a fatal log entry, when there is no configuration, the input file cannot be
// created or the scp helper throws. Otherwise the panel comes back filled from the project.
TvCommandStarterPanel* SimulationInputFactory::CreateTvCommandStarterPanel(QWidget* parent,
                                                                           SaveCallback onSave) {
    Configuration* config = Configuration::instance();
    if (!config) {
        logger_->fatal()->Write(QStringLiteral("Nullptr configuration.\n"));
        return nullptr;
    }

    // The engine input is generated later; its place is a private temporary folder, never the
    // project or working folder, where a file of that name may be the user's.
    auto* inputFolder = new TemporaryDir(parent);
    auto command = std::make_shared<veldra::VeldraCommand>();
    const QString inputPath =
        QDir(inputFolder->path()).absoluteFilePath(QStringLiteral("veldra_input_file.xml"));
    // Writing an empty file makes the path exist and shows early that the folder can be written
    // to. The folder is deleted at once on failure; on success it passes to the panel further
    // down.
    if (!inputFolder->isValid() || !WriteFileWhole(inputPath, QByteArray())) {
        logger_->fatal()->Write(
            QStringLiteral("Failed to create the engine input file %1.\n").arg(inputPath));
        delete inputFolder;
        return nullptr;
    }
    command->SetCommand(QStringLiteral("remote veldra command"));
    command->SetInputFile(inputPath);
    command->SetInputFileExtension(QStringLiteral("xml"));
    command->SetColumnStart(1);
    command->SetColumnEnd(1);
    command->SetSplitStart(1);
    command->SetSplitEnd(1);

    const int splits = config->splitCount();
    const int columns = config->columnCount();
    const QString taskName = TaskNameOfProject(config->projectFilePath());

    const QString host = config->linuxTolvarAttribute(QStringLiteral("linux_host"));
    const QString options = config->linuxTolvarAttribute(QStringLiteral("tolvar_parameters"));
    const QString veldraProxy = config->linuxTolvarAttribute(QStringLiteral("linux_tolvar_proxy"));
    const QString dovelProxy =
        config->linuxTolvarAttribute(QStringLiteral("dovel_linux_tolvar_proxy"));
    const QString workDir = config->linuxTolvarAttribute(QStringLiteral("linux_work_directory"));
    const QString splitStart = config->linuxTolvarAttribute(QStringLiteral("linux_split_start"));
    const QString splitEnd = config->linuxTolvarAttribute(QStringLiteral("linux_split_end"));
    const QString colStart = config->linuxTolvarAttribute(QStringLiteral("linux_col_start"));
    const QString colEnd = config->linuxTolvarAttribute(QStringLiteral("linux_col_end"));
    // Empty parts are kept on purpose of the lookup: an empty queue is saved as "--queue  --qslot
    // 8", and the two blanks give an empty word after --queue. Dropping it would make "--qslot"
    // the queue.
    const QStringList words = options.split(QLatin1Char(' '));

    auto record = CommandParamsAndSplit::create();
    record->SetEngineCommand(command);
    // Start and end share the limits 1 to the project's count, for splits here and for columns
    // below.
    record->splitStart.minimum = record->splitEnd.minimum = 1;
    record->splitStart.maximum = record->splitEnd.maximum = splits;
    record->columnStart.minimum = record->columnEnd.minimum = 1;
    record->columnStart.maximum = record->columnEnd.maximum = columns;
    // An empty attribute leaves the record's own value in place; text that is not a number becomes
    // 0.
    if (!splitStart.isEmpty()) record->splitStart.value = splitStart.toInt();
    if (!splitEnd.isEmpty()) record->splitEnd.value = splitEnd.toInt();
    if (!colStart.isEmpty()) record->columnStart.value = colStart.toInt();
    if (!colEnd.isEmpty()) record->columnEnd.value = colEnd.toInt();
    // With one column there is nothing to choose, so both column fields are locked.
    record->columnStartEditable = record->columnEndEditable = columns > 1;

    // Shown and saved as the user wrote it (split variables kept); each run substitutes its own
    // split's values (VeldraTvCommandStarter::Update).
    const QString results =
        config->ResolvePathForRun(config->GetParamValue(kResultsFolderIndex, QString()));

    auto props = TvProps::makeDefault();
    TvProps& p = *props;
    p[TvProps::TaskName] = taskName;
    // Reads the three flags that SaveTvCommandStarterPanel() writes; other words in the options
    // are not used.
    p[TvProps::Queue] = FlagValue(words, QStringLiteral("--queue"));
    p[TvProps::Qslot] = FlagValue(words, QStringLiteral("--qslot"));
    p[TvProps::Class] = FlagValue(words, QStringLiteral("--class"));
    // Logs go below the results folder: /data/run1 gives /data/run1/runlogs.
    p[TvProps::LogFileDir] = QDir(results).absoluteFilePath(QStringLiteral("runlogs"));
    p[TvProps::Host] = host;
    p[TvProps::MaxWaiting] = 75;
    p[TvProps::MaxJobs] = 100;
    p[TvProps::ResultsPath] = results;
    p[TvProps::RemoteVeldraCommand] = veldraProxy;
    p[TvProps::RemoteWorkDir] = workDir;
    p[TvProps::RemoteDovelCommand] = dovelProxy;

    // The ssh process and the scp helper below belong to the parent widget, not to the starter,
    // which is just given their pointers.
    auto* ssh = new ExternalProcessSsh(parent);
    ssh->remoteHost = p[TvProps::Host].toString();

    SshScp* scp = nullptr;
    // The constructor of SshScp can throw, for which there is no recovery here: the message is
    // logged and no panel is made.
    try {
        scp = new SshScp(ssh, parent);
    } catch (const std::exception& e) {
        logger_->fatal()->Write(QString::fromLocal8Bit(e.what()));
        return nullptr;
    }

    auto starter = std::make_shared<veldra::VeldraTvCommandStarter>();
    // The starter gets its properties, executor, file system and record before the panel is built
    // on it.
    starter->props_ = props;
    starter->SetExecutor(ssh);
    starter->SetFileSystem(scp);
    starter->SetCommandParamsAndSplit(record);

    auto* panel = new TvCommandStarterPanel(starter, std::move(onSave), parent);
    // The input folder goes with the panel that uses it.
    inputFolder->setParent(panel);
    panel->setProjectEngineCommands({veldraProxy, dovelProxy});
    // Proposed only when the installation holds it; a name that is not there helps nobody.
    const QString resubmitScript = QDir(QCoreApplication::applicationDirPath())
                                       .absoluteFilePath(QStringLiteral("harlo_tvflow.pl"));
    if (QFileInfo::exists(resubmitScript))
        panel->setResubmitScript(QDir::toNativeSeparators(resubmitScript));
    return panel;
}

// Writes the starter's current settings into the configuration, overwriting the attributes that
// CreateTvCommandStarterPanel() reads.
void SimulationInputFactory::SaveTvCommandStarterPanel(
    const std::shared_ptr<TvCommandStarter>& starter, const std::shared_ptr<Logger>& logger) {
    auto* veldraStarter = dynamic_cast<veldra::VeldraTvCommandStarter*>(starter.get());
    // A null starter fails the cast as well, so it ends in the same error as a starter of another
    // type or one without properties, and nothing is written.
    if (!veldraStarter || !starter->props_) {
        logger->error()->Write(QStringLiteral(
            "SimulationInputFactory::SaveTvCommandStarterPanel The parameters were not saved in "
            "the project. \n"));
        return;
    }
    Configuration* config = Configuration::instance();
    const TvProps& p = *starter->props_;
    const QString element = QStringLiteral("linux_tolvar");
    config->SetEnvironmentElementAttribute(element, QStringLiteral("linux_tolvar_proxy"),
                                           p[TvProps::RemoteVeldraCommand].toString());
    config->SetEnvironmentElementAttribute(element, QStringLiteral("dovel_linux_tolvar_proxy"),
                                           p[TvProps::RemoteDovelCommand].toString());
    config->SetEnvironmentElementAttribute(element, QStringLiteral("linux_work_directory"),
                                           p[TvProps::RemoteWorkDir].toString());
    config->SetEnvironmentElementAttribute(element, QStringLiteral("linux_host"),
                                           p[TvProps::Host].toString());
    // The option string is rebuilt from these three values in the form FlagValue() expects. A
    // value with a blank inside would come back as its first word only. Passing the values in one
    // arg() call keeps a "%2" within a queue name from being replaced.
    config->SetEnvironmentElementAttribute(
        element, QStringLiteral("tolvar_parameters"),
        QStringLiteral("--queue %1 --qslot %2 --class %3")
            .arg(p[TvProps::Queue].toString(), p[TvProps::Qslot].toString(),
                 p[TvProps::Class].toString()));

    // Read after the attribute was set above, so the results path is shortened against the work
    // folder just saved and not the former one.
    const QString workDir = config->linuxTolvarAttribute(QStringLiteral("linux_work_directory"));
    config->SetParamValue(CollapsePrefixToTilde(p[TvProps::ResultsPath].toString(), workDir),
                          kResultsFolderIndex, QString());

    const CommandParamsAndSplit* record = starter->commandParamsAndSplit().get();
    // Without a record the ranges in the project stay as they were, while the settings above have
    // already been stored.
    if (!record) return;
    // These names must match the ones read when the panel is created. The numbers are stored as
    // decimal text, which toInt() turns back there.
    const struct {
        const char* name;
        int value;
    } ranges[] = {{"linux_col_start", record->columnStart.value},
                  {"linux_col_end", record->columnEnd.value},
                  {"linux_split_start", record->splitStart.value},
                  {"linux_split_end", record->splitEnd.value}};
    for (const auto& range : ranges)
        config->SetEnvironmentElementAttribute(element, QString::fromLatin1(range.name),
                                               QString::number(range.value));
}

}  // namespace harlo
