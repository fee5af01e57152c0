/*
 * Makes channel elements specific to one split inside a project document that it points to but
 * does not own. ApplySplit takes the channels in turn and stops at the first failure.
 * ReplaceChannel substitutes variables in a detached copy, SpecialiseChannel rebuilds that copy's
 * cascade, and the copy then takes the original's place. A last scan of the document decides
 * whether the result is acceptable. SetDocument has to come first, since the pointer starts out
 * null.
 */
#include "channel_builder/CBProjectXml.h"

#include "channel_builder/CBStringParameterReference.h"
#include "channel_builder/ChannelComponents.h"
#include "framework/SplitVariableReferences.h"

#include <QDomDocument>

#include <vector>

namespace cb_data {
namespace {

const QString kDovel = QStringLiteral("DOVEL");

// Copies the node list into a vector. The DOM list is live, so replacing a channel while walking
// it would change the list under the loop.
std::vector<QDomElement> ChannelElements(const QDomDocument& document) {
    std::vector<QDomElement> channels;
    const QDomNodeList found = document.elementsByTagName(kDovel);
    for (int i = 0; i < found.count(); ++i) channels.push_back(found.item(i).toElement());
    return channels;
}

// Used for messages. A detached copy has no parent, so the name has to come from the channel still
// in the project.
QString OwnerOf(const QDomElement& channel) {
    return channel.parentNode().toElement().attribute(QStringLiteral("name"));
}

}  // namespace

CBProjectXml::CBProjectXml(std::shared_ptr<harlo::Logger> logger)
    : harlo::LoggableObject(std::move(logger)) {}

bool CBProjectXml::IsValid() const {
    return document_ && !document_->isNull();
}

void CBProjectXml::Fail(const QString& text, const QString& owner, int split) const {
    // One arg call: a "%1" inside the owner's name cannot take the split's place.
    logger_->error()->Write(text.arg(owner, QString::number(split)));
}

// `channel` is a handle, not a deep copy: what is written here lands in the caller's detached
// element.
CBProjectXml::Specialised CBProjectXml::SpecialiseChannel(const CbRunSettings& settings, int split,
                                                          const harlo::SplitVariablesTable* table,
                                                          QDomElement channel) {
    std::unique_ptr<ChannelComponents> components = ChannelComponents::Read(channel, logger_);
    if (!components || !components->ReplaceSplitVariables(settings, split, table))
        return Specialised::Failed;
    QDomDocument owner = channel.ownerDocument();
    // A channel whose cascade cannot be rebuilt stays as it is; the check for references left
    // over decides whether that is acceptable.
    return WriteCascadeList(owner, channel, components.get()) ? Specialised::Replace
                                                              : Specialised::KeepAsIs;
}

// The order matters: the tree is substituted first, so the components are read from text that is
// already resolved for this split.
bool CBProjectXml::ReplaceChannel(const CbRunSettings& settings, int split,
                                  const harlo::SplitVariablesTable* table, QDomElement channel) {
    const QString owner = OwnerOf(channel);
    // Substituted in a detached copy, so a failure leaves the project's channel as it was.
    QDomElement copy = channel.cloneNode(true).toElement();
    if (!harlo::SubstituteSplitVariablesInTree(copy, table, split, logger_.get())) {
        Fail(QStringLiteral("Failed to replace split variables for Channel Builder under "
                            "component %1 for split %2.\n"),
             owner, split);
        return false;
    }
    const Specialised specialised = SpecialiseChannel(settings, split, table, copy);
    if (specialised == Specialised::Failed) {
        Fail(QStringLiteral("Failed to replace split variables for Channel Builder under "
                            "component %1 for split %2\n"),
             owner, split);
        return false;
    }
    // The copy is dropped together with its substitutions, so the project keeps the original text.
    // A channel without variable references still passes the final check in ApplySplit; one that
    // holds a reference fails there.
    if (specialised == Specialised::KeepAsIs) return true;
    QDomNode parent = channel.parentNode();
    // replaceChild takes the new node first and returns a null node on failure.
    if (parent.replaceChild(copy, channel).isNull()) {
        Fail(QStringLiteral("Failed to replace childs for Channel Builder under component %1 for "
                            "split %2\n"),
             owner, split);
        return false;
    }
    return true;
}

// There is no rollback: when the third channel fails, the first two are already replaced in the
// document. A document without channels counts as success.
bool CBProjectXml::ApplySplit(const CbRunSettings& settings, int split,
                              const harlo::SplitVariablesTable* table) {
    if (!IsValid()) {
        logger_->error()->Write(
            QStringLiteral("Failed to replace split variables for Channel Builder\n"));
        return false;
    }
    // These handles go stale as channels are replaced, because they then point at the removed
    // originals. The check below therefore collects the elements again.
    const std::vector<QDomElement> channels = ChannelElements(*document_);
    if (channels.empty()) return true;
    for (const QDomElement& channel : channels)
        if (!ReplaceChannel(settings, split, table, channel)) return false;
    // Whatever a specialisation brought in must not leave references behind.
    for (const QDomElement& channel : ChannelElements(*document_)) {
        if (!harlo::FindVariableReferencesInTree(channel).empty()) {
            Fail(QStringLiteral("Failed to replace split variables for Channel Builder under "
                                "component %1 for split %2\n"),
                 OwnerOf(channel), split);
            return false;
        }
    }
    return true;
}

harlo::StringParameterReferenceList CBProjectXml::StringParameterReferences() {
    harlo::StringParameterReferenceList references;
    if (!IsValid()) return references;
    // item(0) of an empty list is a null node, which becomes a null element and gives an empty
    // result.
    const QDomElement first = document_->elementsByTagName(kDovel).item(0).toElement();
    if (first.isNull()) return references;
    // Finds `param` elements at any depth below the first channel, not just its direct children.
    const QDomNodeList params = first.elementsByTagName(QStringLiteral("param"));
    for (int i = 0; i < params.count(); ++i)
        references.push_back(
            std::make_unique<CBStringParameterReference>(params.item(i).toElement()));
    return references;
}

// Copies the pointer, not the document: a split applied through the clone changes the same
// project, and the document must outlive both objects.
std::unique_ptr<harlo::HarloProject> CBProjectXml::Clone() const {
    auto clone = std::make_unique<CBProjectXml>(logger_);
    clone->SetDocument(document_);
    return clone;
}

}  // namespace cb_data
