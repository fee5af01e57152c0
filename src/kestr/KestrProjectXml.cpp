#include "kestr/KestrProjectXml.h"

#include "framework/SplitVariableReferences.h"

#include <QDomDocument>

namespace kestr {

KestrProjectXml::KestrProjectXml(std::shared_ptr<harlo::Logger> logger)
    : harlo::LoggableObject(std::move(logger)) {}

bool KestrProjectXml::IsValid() const {
    return document_ && !document_->isNull();
}

bool KestrProjectXml::ApplySplit(const CbRunSettings&, int split,
                                 const harlo::SplitVariablesTable* table) {
    if (!IsValid()) return false;
    QDomElement pelix = document_->documentElement().firstChildElement(QStringLiteral("PELIX"));
    if (pelix.isNull()) return true;
    // Values go into text nodes and attribute values of a detached copy, never into serialised
    // markup: a value holding "<" or "&" stays plain text, and the project's section is replaced
    // only once every substitution has succeeded.
    QDomElement copy = pelix.cloneNode(true).toElement();
    if (!harlo::SubstituteSplitVariablesInTree(copy, table, split, logger_.get())) return false;
    if (document_->documentElement().replaceChild(copy, pelix).isNull()) {
        logger_->error()->Write(QStringLiteral("Failure in variable replacement.\n"));
        return false;
    }
    // A value may itself hold a reference that was not substituted.
    return harlo::FindVariableReferencesInTree(copy).empty();
}

std::unique_ptr<harlo::HarloProject> KestrProjectXml::Clone() const {
    auto clone = std::make_unique<KestrProjectXml>(logger_);
    clone->SetDocument(document_);
    return clone;
}

}  // namespace kestr
