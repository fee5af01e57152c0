#pragma once

#include "framework/StringParameterReference.h"

#include <memory>

// Run settings of a split run; defined by the channel builder, passed on unread here.
struct CbRunSettings;

namespace harlo {

class SplitVariablesTable;

// What the configuration, batch runs, engine commands and pre-run checks need of a project.
class HarloProject {
public:
    virtual ~HarloProject() = default;

    virtual bool IsValid() const = 0;
    // A null table means the project's own table.
    virtual bool ApplySplit(const CbRunSettings& settings, int split,
                            const SplitVariablesTable* table) = 0;
    virtual bool CommitSplitTable(const SplitVariablesTable& table) = 0;
    virtual bool ReloadSplitTable() = 0;
    virtual StringParameterReferenceList StringParameterReferences() = 0;
    virtual std::unique_ptr<HarloProject> Clone() const = 0;
    virtual SplitVariablesTable* splitVariablesTable() = 0;
};

}  // namespace harlo
