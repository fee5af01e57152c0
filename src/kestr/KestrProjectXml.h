#pragma once

#include "framework/DomDocProjectHelper.h"
#include "framework/LoggableObject.h"

namespace kestr {

// The project helper of the KESTR section: puts the values of one split into the PELIX element
// and leaves the rest of the document alone.
class KestrProjectXml : public harlo::DomDocProjectHelper, public harlo::LoggableObject {
public:
    explicit KestrProjectXml(std::shared_ptr<harlo::Logger> logger);

    bool IsValid() const override;
    // The run settings are not read.
    bool ApplySplit(const CbRunSettings& settings, int split,
                    const harlo::SplitVariablesTable* table) override;
    bool CommitSplitTable(const harlo::SplitVariablesTable&) override { return true; }
    harlo::StringParameterReferenceList StringParameterReferences() override { return {}; }
    std::unique_ptr<harlo::HarloProject> Clone() const override;
    harlo::SplitVariablesTable* splitVariablesTable() override { return nullptr; }
    void SetDocument(QDomDocument* document) override { document_ = document; }

private:
    QDomDocument* document_ = nullptr;
};

}  // namespace kestr
