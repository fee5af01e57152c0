/*
 * Gives access to the texts of a project document that may name files, through references that
 * write straight back into it. The document is set from outside and only pointed to, so it must
 * outlive this object and the references are of use only while it is the one in use. Without a
 * document the list is empty and applying a split fails.
 */
#include "engine_runs/VeldraProjectXml.h"

#include "engine_runs/VeldraStringParameterReference.h"

#include <QDomDocument>

namespace veldra {

namespace {

// Elements of that name below the element, at any depth, in document order.
QDomNodeList Below(const QDomElement& element, const QString& name) {
    return element.elementsByTagName(name);
}

}  // namespace

VeldraProjectXml::VeldraProjectXml(std::shared_ptr<harlo::Logger> logger)
    : harlo::LoggableObject(std::move(logger)) {}

bool VeldraProjectXml::IsValid() const {
    return document_ && !document_->isNull();
}

// Success means only that a document is there; the settings, split number and table are ignored.
bool VeldraProjectXml::ApplySplit(const CbRunSettings&, int, const harlo::SplitVariablesTable*) {
    if (IsValid()) return true;
    logger_->error()->Write(QStringLiteral("Failed to replace split variables for Veldra\n"));
    return false;
}

harlo::StringParameterReferenceList VeldraProjectXml::StringParameterReferences() {
    harlo::StringParameterReferenceList references;
    if (!IsValid()) return references;
    // Just a direct child of the root counts as the topology, while the params and columns inside
    // it are found at any depth.
    const QDomElement topology =
        document_->documentElement().firstChildElement(QStringLiteral("topology"));
    if (!topology.isNull()) {
        const QDomNodeList params = Below(topology, QStringLiteral("param"));
        for (int i = 0; i < params.size(); ++i) {
            const QDomNodeList columns = Below(params.at(i).toElement(), QStringLiteral("column"));
            for (int j = 0; j < columns.size(); ++j)
                references.push_back(
                    std::make_unique<VeldraStringParameterReference<0>>(columns.at(j).toElement()));
        }
    }
    // Searched in the whole document, so the place of an ami element does not matter.
    const QDomNodeList amis = document_->elementsByTagName(QStringLiteral("ami"));
    for (int i = 0; i < amis.size(); ++i) {
        const QDomElement ami = amis.at(i).toElement();
        const QDomNodeList params = Below(ami, QStringLiteral("param"));
        for (int j = 0; j < params.size(); ++j)
            references.push_back(
                std::make_unique<VeldraStringParameterReference<2>>(params.at(j).toElement()));
        // Unlike the params, this is looked for among direct children, and the first one found is
        // taken.
        const QDomElement component = ami.firstChildElement(QStringLiteral("amicomp"));
        if (!component.isNull())
            references.push_back(std::make_unique<VeldraStringParameterReference<1>>(component));
    }
    return references;
}

// The clone points to the same document and logger. A value changed through one is seen through
// the other.
std::unique_ptr<harlo::HarloProject> VeldraProjectXml::Clone() const {
    auto clone = std::make_unique<VeldraProjectXml>(logger_);
    clone->SetDocument(document_);
    return clone;
}

}  // namespace veldra
