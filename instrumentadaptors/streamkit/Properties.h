// Property objects of the kit: one named value, or a named list of values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quendel/interfaces/IPropertyInfo.h"

namespace quendel::kit::device {

// The element type is part of the class: TScalarProperty<std::int32_t> and TScalarProperty<double>
// are unrelated, so a dynamic_cast to one rejects the other.
template <typename T>
class TScalarProperty : public quendel::interfaces::IPropertyInfo {
public:
    TScalarProperty(const char* name, T value) : name_(name), value_(std::move(value)) {}

    const char* getName() override { return name_.c_str(); }
    void destroy() override { delete this; }
    // The reference points into the property and ends with destroy; copy the value to keep it
    // longer.
    const T& getValue() const { return value_; }

private:
    // Private, so a property has to be created with new and released through destroy.
    ~TScalarProperty() override = default;

    std::string name_;
    T value_;
};

template <typename T>
class TVectorProperty : public quendel::interfaces::IPropertyInfo {
public:
    // Copies count elements from first; for bool each source byte counts as true when non-zero.
    template <typename Source>
    TVectorProperty(const char* name, const Source* first, std::uint64_t count) : name_(name) {
        values_.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) values_.push_back(convert(first[i]));
    }

    const char* getName() override { return name_.c_str(); }
    void destroy() override { delete this; }
    // Returns a fresh copy on each call, which outlives the property.
    std::vector<T> getValue() const { return values_; }

private:
    ~TVectorProperty() override = default;

    template <typename Source>
    static T convert(const Source& value) {
        if constexpr (std::is_same_v<T, bool>) {
            return value != 0;
        } else {
            // An explicit conversion, so a narrower T silently drops what does not fit: 300
            // becomes 44 as std::uint8_t.
            return T(value);
        }
    }

    std::string name_;
    std::vector<T> values_;
};

// The element types the kit provides.
#define QUENDEL_KIT_PROPERTY_TYPES(X)                                              \
    X(double)                                                                      \
    X(float) X(bool) X(std::string) X(std::int8_t) X(std::uint8_t) X(std::int16_t) \
        X(std::uint16_t) X(std::int32_t) X(std::uint32_t) X(std::int64_t) X(std::uint64_t)

// Keeps including files from instantiating the listed types themselves. Properties.cpp expands the
// same list, so a type added there is declared and defined together.
#define QUENDEL_KIT_DECLARE(T)                \
    extern template class TScalarProperty<T>; \
    extern template class TVectorProperty<T>;
QUENDEL_KIT_PROPERTY_TYPES(QUENDEL_KIT_DECLARE)
#undef QUENDEL_KIT_DECLARE

}  // namespace quendel::kit::device
