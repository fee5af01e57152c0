/*
 * Connects the output files of one builder with the project. WriteResultsToProject keeps the paths
 * in split variables and gives the component references to them, so one parameter value leads to a
 * different file in each split. CopyResultsToResultDirectory and
 * CbRunSettings::RedirectResultPaths serve runs that keep their results elsewhere: the first
 * copies the files, the second changes the paths to match, and both take the new names from
 * RenamedOutput, which keeps them in step. Copying has to come before redirecting, and both before
 * the results are written.
 */
#include "channel_builder/CbResultsToProject.h"
#include "channel_builder/ResultParameters.h"

#include "framework/SaveFileWrite.h"
#include "framework/SplitVariableReferences.h"
#include "framework/SplitVariablesTable.h"
#include "framework/VeldraProjectAccessor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace cb_data {
namespace {

using namespace cb_data::results;

// Adds splits until the wanted one exists before setting the value: a table with 1 split gets two
// more when split is 3.
void SetVariable(harlo::SplitVariablesTable& table, const QString& name, const QString& value,
                 int split) {
    table.AddVariable(name);
    while (table.SplitCount() < split) table.AddVarSplit();
    table.Set(value, name, split);
}

// "cb_split_<digits>__" -> "<base>__dovel_<split id>_", every occurrence.
QString RenamedOutput(const QString& name, const QString& splitId, const QString& base) {
    static const QRegularExpression splitPart(QStringLiteral("cb_split_\\d+__"));
    // With base "proj" and split id "3_1", "cb_split_3__out.csv" becomes
    // "proj__dovel_3_1_out.csv". A name without the split part comes back unchanged.
    const QString replacement = QStringLiteral("%1__dovel_%2_").arg(base, splitId);
    QString renamed;
    int from = 0;
    QRegularExpressionMatchIterator matches = splitPart.globalMatch(name);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Joined by hand because QString::replace with a regular expression would read a backslash
        // and digit in the base name as a reference to a captured group.
        renamed += name.mid(from, match.capturedStart() - from) + replacement;
        from = match.capturedEnd();
    }
    return renamed + name.mid(from);
}

// The builder's Result Directory resolved for this host; empty after a FATAL when unusable.
QString UsableResultDirectory(const CbRunSettings& settings,
                              const harlo::ChannelBuilderEntry& entry,
                              const std::shared_ptr<harlo::Logger>& logger, QString* raw) {
    *raw =
        harlo::VeldraProjectAccessor::ParamValueByLabel(entry, QStringLiteral("Result Directory"));
    // The caller also gets the parameter as written, since the project is to hold that form and
    // only file access needs the resolved one.
    if (raw->isEmpty()) {
        logger->fatal()->Write(
            QStringLiteral("Channel builder 'Result Directory' parameter is empty.\n"));
        return {};
    }
    bool reachable = true;
    const QString resolved = settings.ExpandHomePath(*raw, &reachable);
    // A folder that could be resolved is still refused when it is not reachable from this host, as
    // files are to be copied there.
    if (resolved.isEmpty() || !reachable) {
        logger->fatal()->Write(
            QStringLiteral("Channel builder 'Result Directory' parameter is not localy "
                           "acceptable.\n"));
        return {};
    }
    return resolved;
}

}  // namespace

QString SplitId(int split, int position) {
    return position > 0 ? QStringLiteral("%1_%2").arg(split).arg(position) : QString::number(split);
}

// The name holds the position but not the split: the variable has one value per split, and
// builders at other positions need their own.
QString SParameterVariable(int position) {
    return QStringLiteral("_cascadedSParameter") +
           (position > 0 ? QString::number(position) : QString());
}

QString StepResponseVariable(int position) {
    return QStringLiteral("_stepResponse") + (position > 0 ? QString::number(position) : QString());
}

void WriteResultsToProject(const std::shared_ptr<harlo::Logger>& logger,
                           harlo::VeldraProjectAccessor& project, harlo::SplitVariablesTable& table,
                           int split, int position, const QString& componentName,
                           const harlo::ChannelBuilderEntry& entry, const CbSplitResult& result) {
    const auto set = [&](const QString& value, int guiIndex) {
        project.SetParamValue(value, guiIndex, componentName, -1, false);
    };
    // A QDomElement is a handle to the node, so the attributes set below land in the project. If
    // the parameter is not found the element is null and setting attributes does nothing.
    QDomElement use = project.FindParamNode(kChannelUse, componentName).toElement();
    const QString sParameter = SParameterVariable(position);
    const QString stepResponse = StepResponseVariable(position);
    const bool touchstoneWanted =
        harlo::VeldraProjectAccessor::ParamValueByLabel(
            entry, QStringLiteral("Save full channel .snp")) == QLatin1String("1");
    const bool stepWanted = harlo::VeldraProjectAccessor::ParamValueByLabel(
                                entry, QStringLiteral("Save Step .csv")) == QLatin1String("1");

    set(QString::number(result.portCount), kPortCount);
    if (touchstoneWanted) {
        SetVariable(table, sParameter, result.touchstonePath, split);
        set(Reference(sParameter), kSParameterReference);
    } else {
        set(QString(), kSParameterReference);
        set(QStringLiteral("Channel file"), kChannelUse);
        // Removed only after the parameter that refers to it was cleared, so no reference is left
        // to a variable that is gone.
        RemoveVariable(table, sParameter);
    }
    // The step response wins when both outputs are saved: the component then reads a channel file
    // and is marked "TD", with the S-parameter reference still set. "FD" is chosen only when the
    // touchstone file is saved alone.
    if (stepWanted) {
        set(QStringLiteral("Channel file"), kChannelUse);
        use.setAttribute(QStringLiteral("cb_output"), QStringLiteral("TD"));
        SetVariable(table, stepResponse, result.stepResponsePath, split);
        set(Reference(stepResponse), kStepReference);
    } else if (touchstoneWanted) {
        set(QStringLiteral("S-parameter synthesis"), kChannelUse);
        use.setAttribute(QStringLiteral("cb_output"), QStringLiteral("FD"));
        set(QString(), kStepReference);
        set(QString(), kStepReferences);
        RemoveVariable(table, stepResponse);
    }
    use.setAttribute(QStringLiteral("from_channel_builder"), QStringLiteral("1"));
    set(QStringLiteral("*.csv"), kFileFilter);
    set(QStringLiteral("Step response"), kFileKind);
    set(QStringLiteral("1"), kChannelBuilt);

    QString count = project.ParamValue(kCrosstalkCount, componentName, -1, false);
    // Stays 0 when the split variables in the count can't be resolved, which leaves the lists
    // below without generated entries.
    int n = 0;
    if (harlo::SubstituteSplitVariables(count, &table, split, logger.get())) {
        count.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        // Text that is not a number gives 0 from toInt, and a negative count is raised to 0.
        n = std::max(0, count.trimmed().toInt());
    }
    QStringList ports;
    // Numbering starts at 2, so a count of 3 gives ports 2, 3 and 4.
    for (int port = 2; port <= n + 1; ++port) ports << QString::number(port);
    set(QStringLiteral("[%1]").arg(
            KeepTail(ports, project.ParamValue(kPortList, componentName, -1, false)).join(',')),
        kPortList);
    // Every entry refers to the same variable: the one step response file serves all n of them.
    // The lists are left alone when no step response is saved.
    if (stepWanted) {
        set(QStringLiteral("{'%1'}").arg(Repeated(Reference(stepResponse), n).join("','")),
            kStepReferences);
        set(QStringLiteral("{%1}").arg(
                KeepTail(Repeated(QStringLiteral("'default'"), n),
                         project.ParamValue(kModelNames, componentName, -1, false))
                    .join(',')),
            kModelNames);
    }
}

bool CopyResultsToResultDirectory(const CbRunSettings& settings, const QString& splitId,
                                  const CbSplitResult& result,
                                  const harlo::ChannelBuilderEntry& entry,
                                  const std::shared_ptr<harlo::Logger>& logger) {
    QString raw;
    const QString target = UsableResultDirectory(settings, entry, logger, &raw);
    if (target.isEmpty()) return false;
    // Only the folder of this path is used, so either output will do; the step response is taken
    // first.
    const QString output =
        !result.stepResponsePath.isEmpty() ? result.stepResponsePath : result.touchstonePath;
    if (output.isEmpty()) {
        logger->fatal()->Write(QStringLiteral("Channel builder can't find results.\n"));
        return false;
    }
    if (!QDir().mkpath(target)) {
        logger->fatal()->Write(
            QStringLiteral("Failed to create Channel builder output folder: %1\n").arg(target));
        return false;
    }
    int copied = 0;
    const QFileInfoList files =
        QDir(QFileInfo(output).absolutePath()).entryInfoList(QDir::Files, QDir::Unsorted);
    // Takes every file in the folder, not just the two named outputs, so files beside them go
    // along. Subfolders are left out.
    for (const QFileInfo& file : files) {
        const QString destination =
            target + QLatin1Char('/') +
            RenamedOutput(file.fileName(), splitId, settings.projectBaseName);
        if (!harlo::RemoveName(destination)) {
            logger->fatal()->Write(
                QStringLiteral("Failed to override Channel builder output file: %1\n")
                    .arg(destination));
            // One file that can't be replaced does not stop the others from being copied.
            continue;
        }
        QString reason;
        if (harlo::CopyFileSafely(file.absoluteFilePath(), destination, &reason)) {
            ++copied;
            logger->info()->Write(QStringLiteral("Successfully copied: %1\n").arg(destination));
        } else {
            logger->fatal()->Write(
                QStringLiteral("Failed to copy Channel builder output file to: %1: %2\n")
                    .arg(destination, reason));
        }
    }
    return copied > 0;
}

bool RenameSplitOutput(QString& path, const QString& splitId, const QString& folder,
                       const QString& projectBaseName) {
    const QString name = RenamedOutput(QFileInfo(path).fileName(), splitId, projectBaseName);
    // A path ending in "/" has no file name; it is left unchanged.
    if (name.isEmpty()) return false;
    path = folder + QLatin1Char('/') + name;
    return true;
}

int CalculatePortNumber(int starting, int reduced, int expanded,
                        const std::shared_ptr<harlo::Logger>& logger) {
    // More reduced than starting ports is an input error, reported by a port count of 0.
    if (reduced > starting) {
        logger->fatal()->Write(QStringLiteral(
            "Port number calculation::Size of Reduce Ports > Starting Number of Ports"));
        return 0;
    }
    // Reduced ports take the place of the starting ones, and the larger of that and the expanded
    // count is the result: S=8, R=4, E=6 gives 6, while S=8, R=0, E=6 gives 8.
    if (reduced > 0) return std::max(reduced, expanded);
    return std::max(expanded, starting);
}

}  // namespace cb_data

bool CbRunSettings::RedirectResultPaths(const QString& splitId, CbSplitResult& result,
                                        const harlo::ChannelBuilderEntry& entry,
                                        const std::shared_ptr<harlo::Logger>& logger) const {
    QString raw;
    if (cb_data::UsableResultDirectory(*this, entry, logger, &raw).isEmpty()) return false;
    // Both paths are tested for being empty before either is changed. The new paths use the
    // directory as written, so a leading "~" stays in the project.
    if (result.stepResponsePath.isEmpty() || result.touchstonePath.isEmpty() ||
        !cb_data::RenameSplitOutput(result.stepResponsePath, splitId, raw, projectBaseName) ||
        !cb_data::RenameSplitOutput(result.touchstonePath, splitId, raw, projectBaseName)) {
        logger->fatal()->Write(
            QStringLiteral("Channel builder 'Result Directory' has problems.\n"));
        return false;
    }
    return true;
}
