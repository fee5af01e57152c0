/*
 * Keeps two maps under the same alias keys: the file paths, and the node name lists read from
 * those files on first request. Binding, resolving or removing an alias also resets its list, so
 * the cache does not keep names from a file the alias has left.
 */
#include "kestr/AliasedTr0s.h"

#include "framework/PathHelpers.h"
#include "framework/StepResponceFile.h"

#include <stdexcept>

namespace kestr {

void AliasedTr0s::SetAlias(const QString& alias, const QString& path, bool overwrite) {
    const QString stored = paths_.value(alias);
    // An unknown alias and one bound to an empty path look the same here, and both are bound even
    // without overwrite.
    if (stored.isEmpty() || (overwrite && stored != path)) {
        paths_[alias] = path;
        nodeCache_[alias] = nullptr;
    }
}

void AliasedTr0s::RemoveAt(int position) {
    if (position < 0 || position >= paths_.size()) return;
    // A copy of the key, since removing the entry destroys the one in the map.
    const QString alias = (paths_.cbegin() + position).key();
    paths_.remove(alias);
    nodeCache_.remove(alias);
}

void AliasedTr0s::ResolvePaths(const QString& folder) {
    for (auto it = paths_.begin(); it != paths_.end(); ++it) {
        const QString resolved = harlo::MakeAbsolutePath(it.value(), folder);
        if (resolved != it.value() || it.value().isEmpty()) nodeCache_[it.key()] = nullptr;
        it.value() = resolved;
    }
}

// This merges: aliases known only to this store stay, and those in both take the other's path and
// list.
void AliasedTr0s::CopyFrom(const AliasedTr0s& other) {
    for (auto it = other.paths_.cbegin(); it != other.paths_.cend(); ++it) {
        paths_[it.key()] = it.value();
        nodeCache_[it.key()] = other.nodeCache_.value(it.key());
    }
}

std::shared_ptr<QStringList> AliasedTr0s::NodeNames(const QString& alias,
                                                    const std::shared_ptr<harlo::Logger>& logger) {
    const QString path = paths_.value(alias);
    if (path.isEmpty()) return nullptr;
    // A reference into the map, so assigning to it below stores the list.
    std::shared_ptr<QStringList>& cached = nodeCache_[alias];
    if (cached) return cached;
    auto names = std::make_shared<QStringList>();
    try {
        harlo::StepResponceFile file(logger, path);
        *names = file.SignalNames();
    } catch (const std::exception& e) {
        // Unknown format or missing file: remembered as "no nodes" so it is not retried.
        logger->error()->Write(QStringLiteral("%1\n").arg(QString::fromStdString(e.what())));
    }
    cached = names;
    return cached;
}

}  // namespace kestr
