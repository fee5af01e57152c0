// The DOVEL engine's port-tracking run of the node-assignment page and the reading of its output.
#include "channel_builder/LocalTools.h"
#include "channel_builder/PortTracking.h"
#include "channel_builder/wizard/NodeAssignmentPage.h"
#include "channel_builder/wizard/NodePairs.h"
#include "channel_builder/wizard/WizardPrompts.h"
#include "engine_runs/ExternalProcess.h"
#include "engine_runs/PrivateCacheFolder.h"
#include "framework/Configuration.h"
#include "framework/ProgramTrust.h"
#include "framework/UsageReporter.h"
#include "widgets/CpTableWidget.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTableWidget>
#include <QThreadPool>

namespace {

// A missing, unreadable or unnamed file gives an empty list, which callers handle as a run without
// output.
QStringList ReadOutputLines(const QString& path) {
    if (path.isEmpty()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return cb_data::PortTrackingLines(file.readAll());
}

// Leaves out the editable flag, so a double-click opens an editor only in the assignment column.
QTableWidgetItem* FixedCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

QString NodeTextOf(const QDomElement& component, const QString& node, const QString& cell) {
    if (component.isNull()) return {};
    return cb_data::PortTrackingNodeText(component.attribute(QStringLiteral("label")), node, cell);
}

}  // namespace

// Prepares, checks and runs the engine, then counts the ports in its output file. Every early exit
// leaves trackedPorts_ at 0, which sends txPortVector to the stored parameter. The rows are not
// loaded here; loadPortTrackingOutput reads the same file again for them.
int NodeAssignmentPage::portTracking() {
    Configuration* config = Configuration::instance();
    const QString setting =
        config->SubstituteSplit(config->environmentAttribute(QStringLiteral("dovel")), 1);
    trackedPorts_ = 0;
    // A copy of this process's environment: the variable added below reaches the engine only, not
    // the application itself.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    cb_data::PortTrackingCommand command = cb_data::ComposePortTrackingCommand(
        setting, [config](const QString& path) { return config->ResolvedFileExists(path); },
        portTrackingFile_, outputFile_,
        config->projectFilePath().isEmpty() ? QString()
                                            : QFileInfo(config->projectFilePath()).absolutePath());
    // A non-empty title is the sign that no usable command could be composed.
    if (!command.problemTitle.isEmpty()) {
        prompts_->ShowCritical(this, command.problemTitle, command.problemText);
        return -1;
    }
    // A relative launcher is the project's, never the current folder's; and a project can come
    // from anyone: its engine runs only where the installation or the user said so.
    // Both come back canonical: what is checked here is what runs.
    const cb_data::DovelCommand launch =
        cb_data::DovelLaunch(setting, QFileInfo(config->projectFilePath()).absolutePath());
    command.program = launch.program;
    // The composed arguments must already hold an entry at index 0, which is overwritten rather
    // than shifted; inserting instead would pass the launcher's argument twice.
    if (!launch.leadingArguments.isEmpty())
        command.arguments.replace(0, launch.leadingArguments.at(0));
    // Program and runtime folder must both be allowed. The folder is looked at only once the
    // program has passed, so the user gets one reason at a time.
    QString refusal;
    if (!harlo::ProgramRunsWithoutAsking(command.program))
        refusal = cb_data::DovelNotAllowedText(command.program);
    else if (!harlo::RuntimeFolderRunsWithoutAsking(cb_data::DovelRuntimeFolder(launch)))
        refusal = cb_data::DovelRuntimeNotAllowedText(command.program,
                                                      cb_data::DovelRuntimeFolder(launch));
    if (!refusal.isEmpty()) {
        logger_->error()->Write(refusal + QLatin1Char('\n'));
        prompts_->ShowCritical(this, cb_data::DovelNotAllowedTitle(), refusal);
        return -1;
    }
    // The runtime's cache lives in this user's private cache folder, never in a shared /tmp one.
    QString problem;
    // Needed before the engine starts; without a cache folder the run is given up instead of
    // falling back to another place.
    const QString cache = harlo::PrivateCacheFolder(QStringLiteral("zvrt"), &problem);
    if (cache.isEmpty()) {
        prompts_->ShowCritical(this, QStringLiteral("MKDIR"),
                               QStringLiteral("Failed to create folder %1").arg(problem));
        return -1;
    }
    environment.insert(QStringLiteral("ZVRT_CACHE_ROOT"), cache);

    // Parentless: the wait below owns it and deletes it when the run ends.
    auto* process = new harlo::ExternalProcess(nullptr);
    process->setEnvironment(environment);
    process->setProgram(command.program);
    process->setArguments(command.arguments);
    logger_->info()->Write(
        QStringLiteral("Generating port tracking output file using the command - %1 %2\n")
            .arg(command.program, command.arguments.join(QLatin1Char(' '))));
    process->setLogger(logger_);
    // Sent from a pool thread so that reporting does not delay the run. The lambda captures
    // nothing, so it does not depend on the page still existing.
    QThreadPool::globalInstance()->start(
        [] { harlo::ReportUsage(QStringLiteral("PORT_TRACKING")); });

    // Wakes every poll interval only to ask the run prompts whether to abort; an abort kills
    // the engine and counts as a failed run.
    const int exitCode = process->RunAndWait(pollMs_);
    // The output file is not read after a failure, since it may be incomplete. The count returned
    // is still the 0 set at the start.
    if (exitCode != 0) {
        logger_->fatal()->Write(QStringLiteral(
            "Port Tracking Error::Port tracking failed. See the message window for error. You "
            "can still proceed to assign ISI and crosstalk nodes manually"));
        return trackedPorts_;
    }
    trackedPorts_ = cb_data::PortTrackingCount(ReadOutputLines(outputFile_));
    return trackedPorts_;
}

void NodeAssignmentPage::loadPortTrackingOutput(const QString& path) {
    // Deletes the items, and the "Grouped" marks with them, but keeps the number of rows. With
    // fewer than two lines the function returns below, leaving blank rows.
    nodeTable_->clearContents();
    const QStringList lines = ReadOutputLines(path);
    QString count;
    if (!lines.isEmpty() && cb_data::PortCountText(lines.first(), &count))
        totalPorts_->setText(count);
    if (lines.size() < 2) return;
    // The first line carries the port count and the second is skipped, so six lines give four
    // rows. This also brings back rows that joining had removed.
    nodeTable_->setRowCount(lines.size() - 2);
    for (int row = 0; row + 2 < lines.size(); ++row) {
        // Fields by index: 0 global input, 1 and 2 source node and cell, 3 global output, 4 and 5
        // sink node and cell. Short lines are accepted: value() gives empty text for a missing
        // field, while the direct indexing below needs its size checks.
        const QStringList fields = lines[row + 2].split(QLatin1Char(','));
        const QDomElement first =
            fields.size() > 2 ? cb_data::ComponentAtCellField(dovel_, fields[2]) : QDomElement();
        const QDomElement last =
            fields.size() > 5 ? cb_data::ComponentAtCellField(dovel_, fields[5]) : QDomElement();
        const QString sourceText = NodeTextOf(first, fields.value(1), fields.value(2));
        nodeTable_->setItem(row, cb_wizard::kSourceNode, FixedCell(sourceText));
        nodeTable_->setItem(row, cb_wizard::kGlobalInput, FixedCell(fields.value(0)));
        // Keeps the default flags so that the combo box delegate can edit it. The item is created
        // even though it is empty, because GroupRows leaves a row alone when this cell has none.
        nodeTable_->setItem(row, cb_wizard::kAssignment, new QTableWidgetItem(QString()));
        nodeTable_->setItem(row, cb_wizard::kGlobalOutput, FixedCell(fields.value(3)));
        nodeTable_->setItem(row, cb_wizard::kSinkNode,
                            FixedCell(NodeTextOf(last, fields.value(4), fields.value(5))));
        // Relies on all five columns having just been given an item; a column added to the table
        // must be filled above too, or this dereferences null.
        for (int column = 0; column < nodeTable_->columnCount(); ++column)
            nodeTable_->item(row, column)->setToolTip(sourceText);
    }
}
