/*
 * Reads an XML platform file with the root element tech, indexes its grp elements by bus and group
 * name, and fills KestrData objects from them. setFile has to succeed first, since the lookups
 * work on the index and document it loads. getKestrData goes through the index and keeps each
 * object it makes there, while PopulateKestrData searches the document itself and fills an object
 * the caller owns. The two can pick different elements when names repeat.
 */
#include "kestr/KestrPlatformFile.h"

#include "framework/FileHelpers.h"
#include "framework/SplitVariableReferences.h"
#include "framework/XmlHelpers.h"
#include "kestr/KestrData.h"

#include <QDomNodeList>
#include <QFileInfo>

namespace kestr {

namespace {

// A name_new element wins over name as soon as it is present, even with no text in it.
QString BusName(const QDomElement& bus) {
    const QDomElement newName = bus.firstChildElement(QStringLiteral("name_new"));
    if (!newName.isNull()) return newName.text();
    return bus.firstChildElement(QStringLiteral("name")).text();
}

QString GroupName(const QDomElement& group) {
    return group.firstChildElement(QStringLiteral("name")).text();
}

}  // namespace

KestrPlatformFile::KestrPlatformFile(std::shared_ptr<harlo::Logger> logger)
    : harlo::LoggableObject(std::move(logger)) {}

// Everything of the previous file is dropped before the new path is checked, so a failed call
// leaves no groups of the old file to be found. The new path is kept even then.
bool KestrPlatformFile::setFile(const QString& path) {
    path_.clear();
    buses_.clear();
    document_.clear();
    path_ = path;
    if (path.isEmpty()) {
        logger_->error()->Write(QStringLiteral("Plartform file path is empty.\n"));
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        logger_->error()->Write(
            QString("KestrPlatformFile::setFile can't access file %1\n").arg(path));
        return false;
    }
    return Parse();
}

// Reads path_ and rebuilds the index from nothing, which also discards the cached data objects.
// Buses are indexed only once the root has proved to be tech, so a refused file leaves the index
// empty.
bool KestrPlatformFile::Parse() {
    buses_.clear();
    if (path_.isEmpty()) return false;
    // Only the exact suffix "xmle" marks an encrypted file; nothing is guessed from content.
    int mode = QFileInfo(path_).suffix() == QLatin1String("xmle") ? harlo::kReadEncrypted
                                                                  : harlo::kReadPlain;
    if (!harlo::ReadXmlFile(path_, logger_, document_, mode)) {
        logger_->error()->Write(
            QString("KestrPlatformFile::Parse can't parse file %1\n").arg(path_));
        return false;
    }
    const QDomElement root = document_.documentElement();
    if (root.tagName() != QLatin1String("tech")) {
        logger_->error()->Write(
            QString("KestrPlatformFile::Parse file %1 hasn't root element 'tech'.\n").arg(path_));
        return false;
    }
    // Comes after the root check, so the variables of a refused file are not registered.
    harlo::RegisterVariables(harlo::DomNodeToString(root));
    // Any text with a 1 in it switches the flag on, so blanks or line breaks around the digit
    // don't matter.
    const QDomElement sameFiles = root.firstChildElement(QStringLiteral("use_same_files"));
    if (!sameFiles.isNull() && sameFiles.text().contains(QLatin1Char('1'))) useSameFiles_ = true;

    const QDomNodeList buses = document_.elementsByTagName(QStringLiteral("bus"));
    for (int i = 0; i < buses.size(); ++i) {
        const QDomElement bus = buses.at(i).toElement();
        QMap<QString, SignalGroupRecord> groups;
        const QDomNodeList grps = bus.elementsByTagName(QStringLiteral("grp"));
        for (int j = 0; j < grps.size(); ++j) {
            const QDomElement grp = grps.at(j).toElement();
            const QString name = GroupName(grp);
            // A later group of the same name replaces the earlier one, and a group without a name
            // can't be looked up. The element is a handle on the node in document_, not a copy of
            // it.
            if (!name.isEmpty()) groups[name] = SignalGroupRecord{grp, nullptr};
        }
        // A second bus of the same name replaces all groups of the first; the two are not merged.
        buses_[BusName(bus)] = groups;
    }
    return true;
}

// Returns false with a logged error for a null `data` or when no group matches, and leaves `data`
// untouched in both cases.
bool KestrPlatformFile::PopulateKestrData(const QString& bus, const QString& group,
                                          const std::shared_ptr<KestrData>& data) {
    if (!data) {
        logger_->error()->Write(QStringLiteral(
            "KestrPlatformFile::PopulateKestrData shared_ptr<KestrData parameter is null.\n"));
        return false;
    }
    QDomElement match;
    // Parse leaves a document with another root in document_ after refusing it, so the root is
    // tested again here.
    const QDomElement root = document_.documentElement();
    if (root.tagName() == QLatin1String("tech")) {
        // The document, not the index: where names repeat, the first in the file wins.
        const QDomNodeList buses = root.elementsByTagName(QStringLiteral("bus"));
        for (int i = 0; i < buses.size() && match.isNull(); ++i) {
            const QDomElement busElement = buses.at(i).toElement();
            // A bus with the right name but without the group does not end the search; a later bus
            // of the same name is tried as well.
            if (BusName(busElement) != bus) continue;
            const QDomNodeList grps = busElement.elementsByTagName(QStringLiteral("grp"));
            for (int j = 0; j < grps.size(); ++j) {
                if (GroupName(grps.at(j).toElement()) == group) {
                    match = grps.at(j).toElement();
                    break;
                }
            }
        }
    }
    if (match.isNull()) {
        logger_->error()->Write(
            QString("KestrPlatformFile::PopulateKestrData no matching bus = %1 and grp = %2 was "
                    "found.\n")
                .arg(bus, group));
        return false;
    }
    // These fields are set before the group is read, so they hold the new values even when
    // PopulateFromGroup fails. The steps after it run only on success.
    data->bus_ = bus;
    data->group_ = group;
    data->platformFile_ = path_;
    data->baseFile_ = path_;
    if (!data->PopulateFromGroup(match, useSameFiles_)) return false;
    data->ResolveAliasPaths(path_);
    data->UpdateFallFlags();
    data->ApplySameFilesFlags();
    return true;
}

// The pointer leads into buses_ and is valid only until the next setFile or Parse clears the
// index. An empty name gives null without a trace message.
KestrPlatformFile::SignalGroupRecord* KestrPlatformFile::SignalGroupFields(const QString& bus,
                                                                           const QString& group) {
    if (bus.isEmpty() || group.isEmpty()) return nullptr;
    const auto busIt = buses_.find(bus);
    if (busIt != buses_.end()) {
        const auto groupIt = busIt->find(group);
        if (groupIt != busIt->end()) return &groupIt.value();
    }
    logger_->trace()->Write(QString("KestrPlatformFile::SignalGroupFields no matching group for "
                                    "bus:'%1', signal_group:'%2'\n")
                                .arg(bus, group));
    return nullptr;
}

// Returns the object cached for the group, or makes and caches one on first request. With
// cachedOnly nothing is made, and null means that the group is unknown or has no cached object
// yet. Callers receive the same shared object, so a change made through one is seen by the others.
std::shared_ptr<KestrData> KestrPlatformFile::getKestrData(const QString& bus, const QString& group,
                                                           bool cachedOnly) {
    logger_->debug()->Write(
        QString(" KestrPlatformFile::getKestrData  retrieve request for  bus: '%1' signal: '%2'\n")
            .arg(bus, group));
    SignalGroupRecord* record = SignalGroupFields(bus, group);
    if (!record) {
        logger_->debug()->Write(
            QStringLiteral(" KestrPlatformFile::getKestrData no matching platform record.\n"));
        return nullptr;
    }
    if (cachedOnly || record->cached) {
        if (record->cached) {
            logger_->debug()->Write(QString(" KestrPlatformFile::getKestrData  matched cached with "
                                            " bus: '%1' signal: '%2'\n")
                                        .arg(record->cached->bus_, record->cached->group_));
            return record->cached;
        }
        logger_->debug()->Write(
            QStringLiteral(" KestrPlatformFile::getKestrData  no matched cached value.\n"));
        return nullptr;
    }
    // Only baseFile_ is set here before the group is read; the alias, fall and same-file steps of
    // PopulateKestrData are not run. A failed read caches nothing, so the next request tries
    // again.
    auto data = std::make_shared<KestrData>(logger_);
    data->baseFile_ = path_;
    if (data->PopulateFromGroup(record->element, useSameFiles_)) {
        record->cached = data;
        return data;
    }
    record->cached = nullptr;
    return nullptr;
}

// Replaces whatever is cached for the group. A null `data` empties the slot, and the next
// getKestrData without cachedOnly reads the group from the file again.
bool KestrPlatformFile::setKestrData(const QString& bus, const QString& group,
                                     const std::shared_ptr<KestrData>& data) {
    logger_->debug()->Write(
        QString(" KestrPlatformFile::setKestrData  caching request for  bus: '%1' signal: '%2'\n")
            .arg(bus, group));
    // SignalGroupFields is asked only for a listed group, so an unknown one does not give its
    // trace message.
    SignalGroupRecord* record =
        SignalGroupNames(bus).contains(group) ? SignalGroupFields(bus, group) : nullptr;
    if (record) {
        record->cached = data;
        logger_->debug()->Write(QStringLiteral(" KestrPlatformFile::setKestrData succeeded.\n"));
        return true;
    }
    logger_->debug()->Write(
        QStringLiteral(" KestrPlatformFile::setKestrData failed to find match.\n"));
    return false;
}

}  // namespace kestr
