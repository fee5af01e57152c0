#pragma once

#include "framework/Logger.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace kestr {

// Step-response files of a case by alias name, with the node names read from each.
class AliasedTr0s {
public:
    QStringList Aliases() const { return paths_.keys(); }
    bool Contains(const QString& alias) const { return paths_.contains(alias); }
    QString Path(const QString& alias) const { return paths_.value(alias); }
    int Count() const { return paths_.size(); }

    // Binds when the alias has no path yet, or with overwrite when the path differs; a change
    // drops the cached node names.
    void SetAlias(const QString& alias, const QString& path, bool overwrite);
    // Position in name order; outside the range nothing happens.
    void RemoveAt(int position);
    // Every path made absolute against the folder; a changed or empty path drops its cache.
    void ResolvePaths(const QString& folder);
    // Takes the other store's paths and cached lists (the lists themselves are shared).
    void CopyFrom(const AliasedTr0s& other);

    // Null when the alias has no path. A file that cannot be read gives an empty list, which
    // is cached until the alias is bound again; nothing is thrown.
    std::shared_ptr<QStringList> NodeNames(const QString& alias,
                                           const std::shared_ptr<harlo::Logger>& logger);
    // Cached list without reading; null when none.
    std::shared_ptr<QStringList> CachedNodeNames(const QString& alias) const {
        return nodeCache_.value(alias);
    }

private:
    QMap<QString, QString> paths_;
    QMap<QString, std::shared_ptr<QStringList>> nodeCache_;
};

}  // namespace kestr
