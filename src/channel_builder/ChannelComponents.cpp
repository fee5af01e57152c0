/*
 * Turns the CascadeList of a channel document into component objects, runs operations over them in
 * document order and builds the element again from them. Read creates the objects, the operations
 * hand the run settings to each component, and WriteCascadeList puts the rebuilt list into the
 * document. The operations work on the shared component objects, so their order matters: once
 * HashComponentFiles has replaced file names by digests, steps that need the real paths can no
 * longer find them.
 */
#include "channel_builder/ChannelComponents.h"

#include "channel_builder/ContentKeys.h"
#include "channel_builder/PhysicalTLineComponent.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <map>

namespace cb_data {
namespace {

std::shared_ptr<CBComponent> BlockOfType(const QString& type) {
    // The table holds makers and not objects, so each call gives a new block. The lookup is
    // case-sensitive, and an unknown or empty type gives null for ReadChild to report.
    static const std::map<QString, std::function<std::shared_ptr<CBComponent>()>> kinds = {
        {QStringLiteral("Spar"), [] { return std::make_shared<SparComponent>(); }},
        {QStringLiteral("LumpedRLC"), [] { return std::make_shared<LumpedRLCComponent>(); }},
        {QStringLiteral("PhysicalTLine"),
         [] { return std::make_shared<PhysicalTLineComponent>(); }},
        {QStringLiteral("Welement"), [] { return std::make_shared<WelementComponent>(); }},
        {QStringLiteral("Subcircuit"), [] { return std::make_shared<SubcircuitComponent>(); }},
        {QStringLiteral("IdealJunction"),
         [] { return std::make_shared<IdealJunctionComponent>(); }},
    };
    const auto kind = kinds.find(type);
    return kind == kinds.end() ? nullptr : kind->second();
}

// The tag name picks the class, and for "Component" the type attribute picks it; the new object
// then fills itself from the element. Null means the child was logged and is to be skipped,
// without failing the whole read.
std::shared_ptr<CBComponent> ReadChild(const QDomElement& child,
                                       const std::shared_ptr<harlo::Logger>& logger) {
    const QString name = child.tagName();
    std::shared_ptr<CBComponent> component;
    if (name == QLatin1String("Source")) {
        component = std::make_shared<CBSource>();
    } else if (name == QLatin1String("Sink")) {
        component = std::make_shared<CBSink>();
    } else if (name == QLatin1String("Link")) {
        component = std::make_shared<CBLink>();
    } else if (name == QLatin1String("Component")) {
        const QString type = child.attribute(QStringLiteral("type"));
        component = BlockOfType(type);
        if (!component) {
            logger->error()->Write(
                QStringLiteral("Unknown or empty CB component type: '%1'\n").arg(type));
            return nullptr;
        }
    } else {
        logger->error()->Write(QStringLiteral("Unexpected element '%1'").arg(name));
        return nullptr;
    }
    component->Read(child);
    return component;
}

}  // namespace

ChannelComponents::ChannelComponents(std::shared_ptr<harlo::Logger> logger)
    : harlo::LoggableObject(std::move(logger)) {}

std::unique_ptr<ChannelComponents> ChannelComponents::Read(
    const QDomElement& dovel, const std::shared_ptr<harlo::Logger>& logger) {
    if (dovel.tagName() != QLatin1String("DOVEL")) {
        logger->error()->Write(QStringLiteral("Not a DOVEL element.\n"));
        return nullptr;
    }
    const QDomElement cascade = dovel.firstChildElement(QStringLiteral("CascadeList"));
    if (cascade.isNull()) {
        logger->error()->Write(QStringLiteral("No CascadeList element.\n"));
        return nullptr;
    }
    auto components = std::make_unique<ChannelComponents>(logger);
    for (QDomNode node = cascade.firstChild(); !node.isNull(); node = node.nextSibling()) {
        // White space and XML comments between the elements can be nodes too and are passed over
        // without a message.
        if (!node.isElement()) continue;
        if (auto component = ReadChild(node.toElement(), logger))
            components->components_.push_back(std::move(component));
    }
    return components;
}

QDomElement ChannelComponents::ToDom(QDomDocument& document) {
    QDomElement cascade = document.createElement(QStringLiteral("CascadeList"));
    for (const auto& component : components_) {
        // appendChild answers with a null node when it fails. That component is then missing from
        // the built list, while the others still go in.
        if (cascade.appendChild(component->ToDom(document)).isNull())
            logger_->warning()->Write(QStringLiteral("Failed to appendChild\n"));
    }
    return cascade;
}

int ChannelComponents::Validate(const CbRunSettings& settings) {
    // Without the mapped folder no component is asked at all, so the answer says nothing about
    // their other settings.
    if (settings.runTarget == CbRunSettings::kRemoteTarget &&
        settings.mappedRemoteWorkFolder.isEmpty()) {
        logger_->warning()->Write(QStringLiteral(
            "It's not possible to check the existence of the component's files for remote run "
            "without remote folder mapped path!\n"));
        return kCheckUnreachable;
    }
    // Starts at the best answer and can only go down: answers 2, 1, 2 give 1, and an empty list
    // passes.
    int result = kCheckPassed;
    for (const auto& component : components_) {
        const int answer = component->Validate(settings, logger_);
        result = std::min(result, answer);
        // Stopping early cannot change the result, since no answer ranks below a failure; it only
        // leaves later components unchecked and their messages unwritten.
        if (answer == kCheckFailed && settings.stopAtFirstFailure) return kCheckFailed;
    }
    return result;
}

bool ChannelComponents::ResolvePaths(const CbRunSettings& settings) {
    // Stops at the first component that fails. The earlier ones have been through the call by
    // then, so false can leave the list partly done; the same holds for ReplaceSplitVariables.
    for (const auto& component : components_)
        if (!component->ResolvePaths(settings, logger_)) return false;
    return true;
}

bool ChannelComponents::ReplaceSplitVariables(const CbRunSettings& settings, int split,
                                              const harlo::SplitVariablesTable* table) {
    for (const auto& component : components_)
        if (!component->ReplaceSplitVariables(settings, split, table, logger_)) return false;
    return true;
}

bool ChannelComponents::HashComponentFiles(const CbRunSettings& settings) {
    bool all = true;
    for (const auto& component : components_) {
        auto* block = dynamic_cast<CBNode*>(component.get());
        // Sources, links and other entries that are not a CBNode with a model file keep their data
        // and do not affect the answer.
        if (!block || !block->HasModelFile()) continue;
        bool reachable = true;
        const QString path = settings.ExpandHomePath(block->filename, &reachable);
        QFile file(path);
        // The bytes, not a text reading: binary and enciphered models count as they are.
        QByteArray bytes;
        if (reachable && !path.isEmpty() && file.open(QIODevice::ReadOnly)) bytes = file.readAll();
        // A path out of reach, an empty path, a file that does not open and an empty file all end
        // here. The block keeps its file name and the loop goes on, so after a false the list can
        // hold both digests and names.
        if (bytes.isEmpty()) {
            all = false;
            continue;
        }
        block->filename = Sha1Hex(bytes);
    }
    return all;
}

bool WriteCascadeList(QDomDocument& document, QDomElement dovel, ChannelComponents* components) {
    if (!components || components->components().empty()) return false;
    const QDomElement old = dovel.firstChildElement(QStringLiteral("CascadeList"));
    if (old.isNull()) return false;
    // replaceChild answers with the replaced node, or a null node on failure. The element is
    // passed by value, but it is a handle to the shared node, so the caller's document changes.
    return !dovel.replaceChild(components->ToDom(document), old).isNull();
}

}  // namespace cb_data
