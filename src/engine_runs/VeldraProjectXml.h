#pragma once

#include "framework/DomDocProjectHelper.h"
#include "framework/LoggableObject.h"

class QDomDocument;

namespace veldra {

// The link engine's helper on the project document. The converter makes the engine input per
// run, so a split changes nothing here; the helper lists the texts that may name files.
class VeldraProjectXml : public harlo::DomDocProjectHelper, public harlo::LoggableObject {
public:
    VeldraProjectXml() = default;
    explicit VeldraProjectXml(std::shared_ptr<harlo::Logger> logger);

    bool IsValid() const override;
    bool ApplySplit(const CbRunSettings& settings, int split,
                    const harlo::SplitVariablesTable* table) override;
    bool CommitSplitTable(const harlo::SplitVariablesTable&) override { return true; }
    bool ReloadSplitTable() override { return true; }
    // Topology `column` texts first, then per `ami` element its `param` texts and its
    // `amicomp` file.
    harlo::StringParameterReferenceList StringParameterReferences() override;
    std::unique_ptr<harlo::HarloProject> Clone() const override;
    harlo::SplitVariablesTable* splitVariablesTable() override { return nullptr; }
    void SetDocument(QDomDocument* document) override { document_ = document; }

private:
    QDomDocument* document_ = nullptr;
};

}  // namespace veldra
