// Finding a value in the property list the framework hands to a device.
#pragma once

#include <cstring>
#include <vector>

#include "quendel/interfaces/IPropertyInfo.h"
#include "streamkit/Properties.h"

namespace quendel::kit::device {

// The value of the first property of that name when it is a TScalarProperty<T>; the default
// otherwise, even when a later property of the same name would fit.
template <typename T>
T findScalar(const std::vector<quendel::interfaces::IPropertyInfo*>& properties, const char* name,
             T fallback) {
    for (quendel::interfaces::IPropertyInfo* property : properties) {
        if (property == nullptr || std::strcmp(property->getName(), name) != 0) continue;
        const auto* scalar = dynamic_cast<const TScalarProperty<T>*>(property);
        return scalar != nullptr ? scalar->getValue() : fallback;
    }
    return fallback;
}

}  // namespace quendel::kit::device
