/*
 * Gets the model table of a line defined by its geometry ready for use. Validate resolves the
 * definition file, lets AssignTlineOutputFolder derive the table's path from a key of the file's
 * content, and accepts a table that is already there; otherwise the generation mode decides
 * whether GenerateTable runs the tool. Because the path follows the content, an edited definition
 * leads to another folder and a new table. ReplaceSplitVariables makes tline_definition name a
 * copy for one split, so a later Validate works on that copy.
 */
#include "channel_builder/PhysicalTLineComponent.h"

#include "channel_builder/ContentKeys.h"
#include "engine_runs/BlockingRuns.h"
#include "engine_runs/ExternalProcess.h"
#include "engine_runs/ToolLaunches.h"
#include "framework/FileHelpers.h"
#include "framework/PathHelpers.h"
#include "framework/SplitVariableReferences.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <new>

namespace cb_data {
namespace {

// The file name is %3 because the messages append their own "(%1,%2)": each use has to pass row,
// column and file name in this order.
const QString kAssociated = QStringLiteral(
    "The file %3 associated tline geometry definition with "
    "the component at coordinate");

}  // namespace

std::vector<CBComponent::Field> PhysicalTLineComponent::Fields() {
    // The fields of the base class come first. The new entry is given the member's address, not
    // its text, so the list must not outlive this component.
    std::vector<Field> fields = CBNode::Fields();
    fields.emplace_back("tline_definition", &tline_definition);
    return fields;
}

int PhysicalTLineComponent::Validate(const CbRunSettings& settings, const Logger& logger) {
    // Starts as true because an empty definition skips ExpandHomePath; that case then returns
    // kCheckFailed and not kCheckUnreachable.
    bool reachable = true;
    QString definition;
    QString problem = QStringLiteral("is empty.\n");
    if (!tline_definition.isEmpty()) {
        definition = settings.ExpandHomePath(tline_definition, &reachable);
        // An unreachable path gets its own text and result, so it is not reported as a missing
        // file. An empty problem text is the sign that the definition was found.
        if (definition.isEmpty() || !reachable || !QFileInfo(definition).isFile())
            problem = reachable ? QStringLiteral("doesn't exist.\n")
                                : QStringLiteral("can't be accessed from this host.\n");
        else
            problem.clear();
    }
    if (!problem.isEmpty()) {
        logger->warning()->Write(
            (kAssociated + QStringLiteral(" (%1,%2) %4")).arg(row, column, definition, problem));
        return reachable ? kCheckFailed : kCheckUnreachable;
    }
    // This also rewrites the definition file, so validating touches the disk even when the table
    // exists already.
    const QString table = AssignTlineOutputFolder(settings, definition, logger);
    if (table.isEmpty()) {
        logger->error()->Write(QStringLiteral("Failed to compose the path to associated tline "
                                              "geometry definition with the component at "
                                              "coordinate(%1, %2) exists.\n")
                                   .arg(row, column));
        return kCheckFailed;
    }
    // Set before the table is known to exist, so the component names its table even when nothing
    // is generated.
    filename = table;
    // Being there is enough: the folder is named by the definition's content, so a table made from
    // other content is looked for under another key.
    if (QFileInfo(table).isFile()) {
        logger->info()->Write((kAssociated + QStringLiteral("(%1, %2) exists. No need to "
                                                            "generate.\n"))
                                  .arg(row, column, table));
        return kCheckPassed;
    }
    // With NONE a missing table still passes, LOCAL makes it now and waits for the result, and
    // every other mode fails.
    switch (settings.generationMode) {
        case static_cast<std::uint32_t>(CB_VALIDATION_GENERATE::NONE):
            return kCheckPassed;
        case static_cast<std::uint32_t>(CB_VALIDATION_GENERATE::LOCAL):
            return GenerateTable(settings, definition, table, logger);
        default:
            logger->warning()->Write(
                QStringLiteral("CB_VALIDATION_GENERATE::CMD is not supported yet.\n"));
            return kCheckFailed;
    }
}

int PhysicalTLineComponent::GenerateTable(const CbRunSettings& settings, const QString& definition,
                                          const QString& table, const Logger& logger) {
    logger->info()->Write(QStringLiteral("Start generating file %3 associated tline geometry "
                                         "definition with the component at coordinate(%1, "
                                         "%2)...\n")
                              .arg(row, column, table));
    // The nothrow form gives null instead of throwing, so the failure can be logged and returned
    // as a failed check.
    auto* process = new (std::nothrow) harlo::ExternalProcess(nullptr);
    if (!process) {
        logger->fatal()->Write(QStringLiteral("Failed to create ExternalProcess()\n"));
        return kCheckFailed;
    }
    try {
        // The resolved definition: the tool runs in its own folder, where "~" or a relative
        // path would name nothing.
        harlo::PrepareORLA(process, definition, table, logger, settings.tlineToolPath);
    } catch (const std::exception& error) {
        // The process has not been handed to RunProcessAndWait yet, so it has to be deleted on
        // this path.
        delete process;
        logger->fatal()->Write(QString::fromLocal8Bit(error.what()));
        return kCheckFailed;
    }
    // The pointer is copied, not the flag's value, so an abort requested during the wait is seen.
    // The callback writes a dot on each call and returns true once the flag is set; with a null
    // pointer it keeps returning false.
    bool* abortFlag = settings.abortFlag;
    const int exitCode = harlo::RunProcessAndWait(process, 1000, [&logger, abortFlag] {
        logger->info()->Write(QStringLiteral("."));
        if (!abortFlag || !*abortFlag) return false;
        logger->warning()->Write(QStringLiteral("TAB file Synthesis WAS ABORTED.\n"));
        return true;
    });
    // Success is judged by the exit code alone: 0 passes, and any other value is logged and fails
    // the check.
    if (exitCode == 0) {
        logger->info()->Write((kAssociated + QStringLiteral("(%1, %2) was successfully "
                                                            "generated.\n"))
                                  .arg(row, column, table));
        return kCheckPassed;
    }
    logger->error()->Write((kAssociated + QStringLiteral("(%1, %2) failed to be generated.\n"))
                               .arg(row, column, table));
    return kCheckFailed;
}

bool PhysicalTLineComponent::ResolvePaths(const CbRunSettings& settings, const Logger& logger) {
    // If the base class fails, the definition path stays unexpanded.
    if (!CBNode::ResolvePaths(settings, logger)) return false;
    tline_definition = settings.ExpandHomePath(tline_definition);
    return !tline_definition.isEmpty();
}

bool PhysicalTLineComponent::ReplaceSplitVariables(const CbRunSettings& settings, int split,
                                                   const harlo::SplitVariablesTable* table,
                                                   const Logger& logger) {
    bool reachable = true;
    const QString definition = settings.ExpandHomePath(tline_definition, &reachable);
    // The copy's name comes from the expanded path, so "line.xml" for split 2 lies beside the
    // original as "line_2.xml".
    const QString copy = harlo::InsertIndexBeforeSuffix(definition, split);
    // An unreachable definition is neither read nor copied, but the component still takes the
    // copy's name and the call succeeds.
    if (reachable) {
        int mode = harlo::kReadPlain;
        QString text = harlo::ReadTextFile(definition, logger, mode);
        // The order counts: text is changed in place by the substitution and then saved, and the
        // first step that fails stops the rest. An empty text is a failure too.
        if (text.isEmpty() || !harlo::SubstituteSplitVariables(text, table, split, logger.get()) ||
            !harlo::SaveStringToFile(text, copy, logger)) {
            logger->error()->Write(
                QStringLiteral("Failed to process split %1 for tline definition file %2.\n")
                    .arg(QString::number(split), definition));
            return false;
        }
    }
    // Assigned last, so after a failure the component still names the original definition.
    tline_definition = copy;
    return true;
}

QString AssignTlineOutputFolder(const CbRunSettings& settings, const QString& definitionPath,
                                const std::shared_ptr<harlo::Logger>& logger) {
    QDomDocument document;
    int mode = harlo::kReadPlain;
    if (!harlo::ReadXmlFile(definitionPath, logger, document, mode)) {
        logger->error()->Write(
            QStringLiteral("Failed to load Tline definition file '%1'\n").arg(definitionPath));
        return {};
    }
    QDomElement definition =
        document.documentElement().firstChildElement(QStringLiteral("Definition"));
    const QString modelName = definition.attribute(QStringLiteral("modelname"));
    // The name becomes the last part of the returned path, so it is tested before the file is
    // rewritten. A document without a Definition element has an empty name and ends here as well.
    if (!IsPlainFileName(modelName)) {
        logger->error()->Write(QStringLiteral("The model name '%1' of %2 is not a plain file "
                                              "name.\n")
                                   .arg(modelName, definitionPath));
        return {};
    }
    QString oldOutput = definition.attribute(QStringLiteral("Orla_output"));
    // Just the parent of this path is used below, so the default amounts to placing the output
    // beside the definition file.
    if (oldOutput.isEmpty()) oldOutput = QStringLiteral("ORLA_Output");
    const QString folderOfDefinition = QFileInfo(definitionPath).absolutePath();
    const QString runner = settings.tlineRunnerPath.isEmpty()
                               ? QString()
                               : settings.ExpandHomePath(settings.tlineRunnerPath);

    // Both attributes are written by this function, so they have to go before the key is taken.
    // Left in, the output path, which holds the key, would change the key on the next call.
    definition.removeAttribute(QStringLiteral("Orla_output"));
    definition.removeAttribute(QStringLiteral("exepath"));
    const QString key = ContentKey(document);

    // Drops the last part of the old output and puts the key in its place. "/w/ORLA_Output"
    // becomes "/w/" plus the key, and the next call finds "/w" again, so the folders do not nest.
    const QString parent =
        QFileInfo(harlo::MakeAbsolutePath(oldOutput, folderOfDefinition)).absolutePath();
    const QString output = parent + QLatin1Char('/') + key;
    definition.setAttribute(QStringLiteral("Orla_output"), output);
    definition.setAttribute(QStringLiteral("exepath"), runner);
    // The new folder has to be in the file before the path is returned, because GenerateTable
    // hands this same file to the tool.
    if (!harlo::SaveStringToFile(document.toString(1), definitionPath, logger)) {
        logger->error()->Write(
            QStringLiteral("Failed to write Tline definition file '%1'\n").arg(definitionPath));
        return {};
    }
    return QStringLiteral("%1/%2.tab").arg(output, modelName);
}

}  // namespace cb_data
