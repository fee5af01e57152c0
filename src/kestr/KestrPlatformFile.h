/*
 * Keeps an XML document together with a two-level map, bus name then group name, whose records
 * pair a DOM element with a shared pointer to a case. The names BusNames returns are keys for
 * SignalGroupNames, and a bus and group together address one record.
 */
#pragma once

#include "framework/LoggableObject.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace kestr {

class KestrData;

// A platform XML file (root "tech") indexed by bus and signal group, with the case last worked
// on per group.
class KestrPlatformFile : public harlo::LoggableObject {
public:
    struct SignalGroupRecord {
        QDomElement element;
        // Null until a case is stored here.
        std::shared_ptr<KestrData> cached;
    };

    explicit KestrPlatformFile(std::shared_ptr<harlo::Logger> logger = nullptr);

    bool setFile(const QString& path);
    bool Parse();
    bool PopulateKestrData(const QString& bus, const QString& group,
                           const std::shared_ptr<KestrData>& data);
    SignalGroupRecord* SignalGroupFields(const QString& bus, const QString& group);
    QStringList BusNames() const { return buses_.keys(); }
    // An unknown bus gives an empty list, since value() falls back to an empty map; keys() returns
    // the names in ascending order.
    QStringList SignalGroupNames(const QString& bus) const { return buses_.value(bus).keys(); }
    std::shared_ptr<KestrData> getKestrData(const QString& bus, const QString& group,
                                            bool cachedOnly);
    bool setKestrData(const QString& bus, const QString& group,
                      const std::shared_ptr<KestrData>& data);

    const QString& path() const { return path_; }
    const QDomDocument& document() const { return document_; }
    bool useSameFiles() const { return useSameFiles_; }

private:
    QString path_;
    QDomDocument document_;
    // A QDomElement is a handle, not a copy: a change made through a record shows in the document
    // that owns the node.
    QMap<QString, QMap<QString, SignalGroupRecord>> buses_;
    bool useSameFiles_ = false;
};

}  // namespace kestr
