#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "visa/VisaApi.h"

namespace harlo::visa {

// The three builds of the one adaptor source set.
enum class VisaFlavour { Ni, Agilent, Tek };

// The attribute a Get property code reads, and whether its status goes to the last-status
// word (every code but the PXI ones). Nothing for a code the build does not read.
struct GetRule {
    ViAttr attr = 0;
    bool stored = true;
};
std::optional<GetRule> getRule(VisaFlavour flavour, int property);

// The attribute writes, in order, that a Set property code makes with value; nothing for a
// code (or END-mode value) that the build does not handle.
using SetSteps = std::vector<std::pair<ViAttr, ViAttrState>>;
std::optional<SetSteps> setSteps(VisaFlavour flavour, int property, int value);

}  // namespace harlo::visa
