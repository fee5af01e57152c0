#pragma once

#include "framework/Logger.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace harlo {
class SplitVariablesTable;
}

namespace cb_data {

// Bounds of a split range text "first:last": empty parts dropped, a missing part is 1, a part
// that is not a number is 0.
struct LooseSplitRange {
    int first = 1;
    int last = 1;
};
LooseSplitRange ParseLooseSplitRange(const QString& text);

// The base name of a run document up to its first dot, blanks and tabs turned into "_".
QString RunDocumentTaskName(const QString& runDocument);

// "<folder>/<name>_<split>.<suffix>".
QString SplitFilePath(const QString& folder, const QString& name, int split, const QString& suffix);

// What rewriting a channel file for one split needs; a value copy, so tasks on other threads
// never reach the live document, the configuration or the window.
struct SplitFileInputs {
    int synthesisMode = 0;                                    // 0 local, 1 batch farm, 2 files only
    std::shared_ptr<const harlo::SplitVariablesTable> table;  // a snapshot; may be null
    QString linuxWorkDirectory;                               // the window's own option
    std::function<QString(const QString&)> toLinuxPath;       // farm mapping (mode 1)
};

// Replaces the split variables of one split in the channel file, in place, keeping its
// encryption.
bool ReplaceSplitVariablesInFile(const QString& path, int split, const SplitFileInputs& inputs,
                                 const std::shared_ptr<harlo::Logger>& logger);

// Makes the per-split file of one split from a source channel file through a private
// temporary copy; the target keeps the encryption of the source.
bool PrepareSplitFile(const QString& source, const QString& target, int split,
                      const SplitFileInputs& inputs, const std::shared_ptr<harlo::Logger>& logger);

// One preparation per split of the range on the global thread pool while this thread keeps
// its event loop going; each task logs into its own buffer, replayed on this thread in split
// order. Appends the targets to `targets` when given. True when every split was prepared.
struct SplitFileJob {
    int split = 0;
    QString target;
};
bool PrepareSplitFiles(const QString& source, const std::vector<SplitFileJob>& jobs,
                       const SplitFileInputs& inputs, const std::shared_ptr<harlo::Logger>& logger);

// Writes the per-split files of the range next to the run document ("xml", or "xmle" when the
// run document's suffix is not "xml").
bool SaveSplitFilesWithoutSynthesis(const QString& runDocument, const QString& splits,
                                    const SplitFileInputs& inputs,
                                    const std::shared_ptr<harlo::Logger>& logger);

}  // namespace cb_data
