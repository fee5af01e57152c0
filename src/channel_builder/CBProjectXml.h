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

protected:
    // Seam for the channel components: makes the substituted copy of one channel split-specific
    // (per-split line definitions) before it replaces the original. The plain form has nothing
    // more to do.
    virtual bool SpecialiseChannel(const CbRunSettings& settings, int split,
                                   const harlo::SplitVariablesTable* table, QDomElement channel);

private:
    bool ReplaceChannel(const CbRunSettings& settings, int split,
                        const harlo::SplitVariablesTable* table, QDomElement channel);
    void Fail(const QString& text, const QString& owner, int split) const;

    QDomDocument* document_ = nullptr;
};

}  // namespace cb_data
