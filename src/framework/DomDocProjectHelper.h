#pragma once

#include "framework/HarloProject.h"

class QDomDocument;

namespace harlo {

// An engine's view on the project document; the owning project hands over its own document,
// which outlives the helper.
class DomDocProjectHelper : public HarloProject {
public:
    bool ReloadSplitTable() override { return true; }
    virtual void SetDocument(QDomDocument* document) = 0;
};

}  // namespace harlo
