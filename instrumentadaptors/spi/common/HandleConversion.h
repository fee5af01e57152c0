// Handles arrive as doubles. These conversions give every double, NaN included, a defined
// result: truncation toward zero, and the smallest value of the type when it does not fit.
#pragma once

#include <cmath>
#include <cstdint>

namespace spidev {

inline std::int32_t toInt32(double value) {
    double t = std::trunc(value);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
    return static_cast<std::int32_t>(t);
}

inline std::int64_t toInt64(double value) {
    double t = std::trunc(value);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<std::int64_t>(t);
}

// Low 32 bits of the 64-bit truncation: -1 becomes 4294967295.
inline std::uint32_t toUint32Bits(double value) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(toInt64(value)));
}

}  // namespace spidev
