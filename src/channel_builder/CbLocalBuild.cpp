/*
 * Runs channel synthesis on this host in two passes of the same shape: open the caller's document
 * as a project, merge the split file, then for each split make a copy, list its active builders
 * and run CBLocalBuilder on those the filter lets through. Settings are read from the copy, while
 * results go to the shared project. The preparation must run first, since the synthesis takes its
 * input from results[split][position] and both passes have to count the builders alike. Split
 * table changes are committed only after the loops, so a pass that stops early leaves them
 * uncommitted.
 */
#include "channel_builder/CbLocalBuild.h"

#include "channel_builder/CBLocalBuilder.h"
#include "channel_builder/CBProjectXml.h"
#include "channel_builder/CbResultsToProject.h"
#include "framework/HarloProjectXml.h"
#include "framework/VeldraProjectAccessor.h"

#include <exception>
#include <stdexcept>

namespace cb_data {
namespace {

using Builders = std::list<std::unique_ptr<harlo::ChannelBuilderEntry>>;

// Split 3 under "/r" gives "/r/cb_split_3_". The renaming of copied results searches for
// "cb_split_<digits>__", so this prefix and that pattern have to change together.
QString SplitPath(const CbRunSettings& settings, int split) {
    return QStringLiteral("%1/cb_split_%2_").arg(settings.resultsPath).arg(split);
}

// What both passes share: the caller's document as a project with the channel helper, and
// the split file merged into its table.
class Pass {
public:
    // The document is dereferenced at once and must not be null.
    Pass(QDomDocument* document, const std::shared_ptr<harlo::Logger>& logger)
        : logger_(logger), project_(*document, logger) {
        project_.AddHelper(std::make_unique<CBProjectXml>(logger));
    }

    bool LoadSplitFile(const QString& file) {
        // No file is not an error: the pass then works with the split table the project already
        // has.
        if (file.isEmpty()) return true;
        if (!project_.splitVariablesTable()->LoadFromVariableFile(file, true)) {
            logger_->error()->Write(
                QStringLiteral("Failed to populate split table from the file %1\n").arg(file));
            return false;
        }
        // The per-split copies read the table from the document.
        return project_.DumpSplitTable();
    }

    // The project made specific to one split, with its active builders; null after the
    // failure was logged.
    std::unique_ptr<harlo::HarloProjectXml> SplitCopy(const CbRunSettings& settings, int split,
                                                      Builders& builders) {
        // Each split starts from a new copy of the shared project, so what ApplySplit changes for
        // one split does not carry over into the next.
        auto copy = std::make_unique<harlo::HarloProjectXml>(project_);
        if (!copy->ApplySplit(settings, split, nullptr)) {
            logger_->error()->Write(QStringLiteral("Failed to process split %1.\n").arg(split));
            return nullptr;
        }
        // Listed after ApplySplit, so the entries carry this split's values. Their order gives the
        // positions used in the results table, the variable names and the split ids.
        builders = harlo::VeldraProjectAccessor(*copy).ChannelBuilders(logger_);
        return copy;
    }

    // Writes to the shared project and its table, not to the per-split copy, which is dropped at
    // the end of its loop turn.
    void WriteResult(int split, int position, const harlo::ChannelBuilderEntry& builder,
                     const CbSplitResult& result) {
        harlo::VeldraProjectAccessor access(project_);
        WriteResultsToProject(logger_, access, *project_.splitVariablesTable(), split, position,
                              builder.component, builder, result);
    }

    // The results are set in the table object, so this step is needed to bring them into the
    // project.
    void CommitSplitTable() { project_.CommitSplitTable(*project_.splitVariablesTable()); }

    harlo::HarloProjectXml& project() { return project_; }

private:
    std::shared_ptr<harlo::Logger> logger_;
    harlo::HarloProjectXml project_;
};

bool NodesAssigned(harlo::HarloProjectXml& project, const QString& component) {
    harlo::VeldraProjectAccessor access(project);
    for (int guiIndex : {62, 63}) {
        QString ports = access.ParamValue(guiIndex, component, -1, false);
        // Brackets are stripped first so that an empty list counts as unassigned: "[2,3]" leaves
        // "2,3", while "[]" leaves nothing and fails.
        ports.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        if (ports.isEmpty()) return false;
    }
    return true;
}

// Runs a whole pass and turns an exception into a logged failure, so callers only have to test the
// returned bool. An invalid_argument carries a text meant for the log; anything else is reported
// without detail. An exception skips the rest of the pass, including the commit of the split
// table.
template <typename Body>
bool Guarded(const std::shared_ptr<harlo::Logger>& logger, Body&& body) {
    try {
        return body();
    } catch (const std::invalid_argument& error) {
        logger->fatal()->Write(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        logger->error()->Write(QStringLiteral("Unexpected error.\n"));
    }
    return false;
}

}  // namespace

bool CbLocalBuildPrepare(const QString& componentFilter, QDomDocument* document, int firstSplit,
                         int lastSplit, const CbRunSettings& settings,
                         const std::shared_ptr<harlo::Logger>& logger, bool* abortFlag,
                         CbResultsTable& results, const QString& splitVariableFile) {
    return Guarded(logger, [&] {
        Pass pass(document, logger);
        if (!pass.project().IsValid()) {
            logger->error()->Write(QStringLiteral("Harlo project is not valid.\n"));
            return false;
        }
        if (!pass.LoadSplitFile(splitVariableFile)) return false;
        const harlo::SplitVariablesTable* table = pass.project().splitVariablesTable();
        // An empty table counts as 0 splits, so a last split of 1 or more is then refused.
        const int splitCount = table->IsEmpty() ? 0 : table->SplitCount();
        if (lastSplit > splitCount) {
            logger->error()->Write(QStringLiteral("Incorrect parameter splits='%1' exceeds the "
                                                  "number of splits found in the project = %2.\n")
                                       .arg(lastSplit)
                                       .arg(splitCount));
            return false;
        }
        // Cleared first because resize alone would keep records of an earlier run. The extra entry
        // lets the split number serve as the index: a last split of 3 gives entries 0 to 3, and
        // those below the first split stay empty.
        results.clear();
        results.resize(static_cast<size_t>(lastSplit) + 1);

        bool allReady = true;
        for (int split = firstSplit; split <= lastSplit; ++split) {
            Builders builders;
            const auto copy = pass.SplitCopy(settings, split, builders);
            if (!copy) return false;
            // One record for each active builder, also for those the filter skips, so that a
            // position means the same builder in both passes.
            results[split].resize(builders.size());
            int position = -1;
            for (const auto& builder : builders) {
                // Counted before the filter is applied. With builders A and B and a filter for B,
                // B keeps position 1 and thus the same record and variable names as in an
                // unfiltered run.
                ++position;
                // The flag may be null. It is read before each builder and also handed to
                // CBLocalBuilder.
                if (abortFlag && *abortFlag) {
                    logger->warning()->Write(
                        QStringLiteral("Channel Builder Synthesis Preparation WAS ABORTED.\n"));
                    return false;
                }
                const QString& component = builder->component;
                if (!componentFilter.isEmpty() && component != componentFilter) continue;
                const QString splitText = QString::number(split);
                logger->info()->Write(QStringLiteral("Channel builder pre-synthesis validation "
                                                     "for component %1 split %2 started...\n")
                                          .arg(component, splitText));
                // Checked in the shared project, not in the split's copy. A missing assignment
                // ends the pass whatever stopAtFirstFailure says, unlike a failed preparation.
                if (!NodesAssigned(pass.project(), component)) {
                    logger->error()->Write(
                        QStringLiteral("Channel Synthesis Error: Please specify the ISI / xtalk "
                                       "node assignment first by using GUI\n"));
                    return false;
                }
                CBLocalBuilder local(*builder, component, SplitPath(settings, split), abortFlag,
                                     settings, logger);
                const CbSplitResult result = local.Prepare();
                // Stored even when not ready, since the synthesis decides by this record whether
                // there is an input to run.
                results[split][position] = result;
                if (!result.ready) {
                    logger->error()->Write(QStringLiteral("Failed in preparation to Synthesis "
                                                          "channel builder component %2 for "
                                                          "split %1.\n")
                                               .arg(splitText, component));
                    // Remembered so that the other builders and splits can still be tried and
                    // report their own errors before the pass returns false.
                    allReady = false;
                    if (settings.stopAtFirstFailure) return false;
                    // Empty paths and no ports must not reach the project.
                    continue;
                }
                pass.WriteResult(split, position, *builder, result);
                logger->info()->Write(QStringLiteral("Channel builder pre-synthesis validation "
                                                     "for component %1 split %2 DONE.\n")
                                          .arg(component, splitText));
            }
        }
        // Reached also after failed preparations when stopAtFirstFailure is off, so the results of
        // the builders that did succeed are kept although the pass returns false.
        pass.CommitSplitTable();
        if (!allReady) {
            logger->error()->Write(
                QStringLiteral("CB validation hasn't passed for all component and splits.\n"));
            return false;
        }
        return true;
    });
}

bool CbLocalBuildSynthesise(const QString& componentFilter, QDomDocument* document, int firstSplit,
                            int lastSplit, const CbRunSettings& settings,
                            const std::shared_ptr<harlo::Logger>& logger,
                            bool copyToResultDirectory, bool* abortFlag,
                            const CbResultsTable& results, const QString& splitVariableFile) {
    return Guarded(logger, [&] {
        Pass pass(document, logger);
        if (!pass.LoadSplitFile(splitVariableFile)) return false;
        for (int split = firstSplit; split <= lastSplit; ++split) {
            Builders builders;
            const auto copy = pass.SplitCopy(settings, split, builders);
            if (!copy) return false;
            if (builders.empty()) {
                logger->info()->Write(
                    QStringLiteral("Channel builder synthesis is not required. DONE.\n"));
                return true;
            }
            // The table's size limits the range here: after a preparation up to split 3 it has
            // entries 0 to 3, and split 4 is refused instead of read past the end.
            if (split < 0 || static_cast<size_t>(split) >= results.size()) {
                logger->error()->Write(QStringLiteral("Unexpected error.\n"));
                return false;
            }
            // Too few records would let position run past the end of the row. This also stops a
            // split that the preparation did not cover, as its row is empty; surplus records do no
            // harm.
            if (results[split].size() < builders.size()) {
                logger->error()->Write(
                    QStringLiteral("CbLocalBuildSynthesise mismatch in number of active CBs "
                                   "error.\n"));
                return false;
            }
            const QString splitText = QString::number(split);
            int position = -1;
            for (const auto& builder : builders) {
                ++position;
                const QString& component = builder->component;
                if (!componentFilter.isEmpty() && component != componentFilter) continue;
                logger->info()->Write(
                    QStringLiteral("Channel builder synthesis for component %1 split %2 "
                                   "started...\n")
                        .arg(component, splitText));
                const CbSplitResult& prepared = results[split][position];
                // Stays as constructed when nothing is run, and the check below relies on such a
                // record being not ready.
                CbSplitResult result;
                // A record the preparation could not make ready names no input to run.
                if (prepared.ready) {
                    CBLocalBuilder local(*builder, component, SplitPath(settings, split), abortFlag,
                                         settings, logger);
                    result = local.Synthesise(prepared);
                }
                // A failure ends the pass at once, without regard to stopAtFirstFailure, and the
                // split table is not committed.
                if (!result.ready) {
                    logger->error()->Write(
                        QStringLiteral("CB failed to Synthesis split %1.\n").arg(split));
                    return false;
                }
                // The order matters. The copy finds the output folder through the paths in the
                // result, so it must come before RedirectResultPaths overwrites them; WriteResult
                // comes last so that the project names the files in the Result Directory. Without
                // copying, the project points at the original outputs.
                if (copyToResultDirectory) {
                    const QString splitId = SplitId(split, position);
                    if (!CopyResultsToResultDirectory(settings, splitId, result, *builder,
                                                      logger)) {
                        logger->fatal()->Write(
                            QStringLiteral("Channel builder synthesis for component %1 split %2 "
                                           "FAILED to copy result files.\n")
                                .arg(component, splitText));
                        return false;
                    }
                    if (!settings.RedirectResultPaths(splitId, result, *builder, logger))
                        return false;
                }
                pass.WriteResult(split, position, *builder, result);
            }
            logger->info()->Write(
                QStringLiteral("Channel builder synthesis for component %1 split %2 DONE.\n")
                    .arg(builders.back()->component, splitText));
        }
        pass.CommitSplitTable();
        return true;
    });
}

}  // namespace cb_data
