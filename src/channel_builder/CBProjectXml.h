#pragma once

#include "framework/DomDocProjectHelper.h"
#include "framework/LoggableObject.h"

#include <QDomElement>

namespace cb_data {

// The project helper for the channel builders kept in the project document: makes every DOVEL
// element specific to one split and offers the first builder's options as text parameters.
class CBProjectXml : public harlo::DomDocProjectHelper, public harlo::LoggableObject {
public:
    explicit CBProjectXml(std::shared_ptr<harlo::Logger> logger);

    bool IsValid() const override;
    bool ApplySplit(const CbRunSettings& settings, int split,
                    const harlo::SplitVariablesTable* table) override;
    bool CommitSplitTable(const harlo::SplitVariablesTable&) override { return true; }
    harlo::StringParameterReferenceList StringParameterReferences() override;
    std::unique_ptr<harlo::HarloProject> Clone() const override;
    harlo::SplitVariablesTable* splitVariablesTable() override { return nullptr; }
    void SetDocument(QDomDocument* document) override { document_ = document; }

private:
    enum class Specialised { Failed, Replace, KeepAsIs };
    // Each physical line of the substituted copy gets its per-split definition copy, and the
    // copy's cascade list is rebuilt from the components.
    Specialised SpecialiseChannel(const CbRunSettings& settings, int split,
                                  const harlo::SplitVariablesTable* table, QDomElement channel);
    bool ReplaceChannel(const CbRunSettings& settings, int split,
                        const harlo::SplitVariablesTable* table, QDomElement channel);
    void Fail(const QString& text, const QString& owner, int split) const;

    QDomDocument* document_ = nullptr;
};

}  // namespace cb_data
