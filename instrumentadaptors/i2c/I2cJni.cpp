/*
 * Turns a Java byte[] and a rate in kHz into plain C++ values, and gives nothing, not a shortened
 * or wrapped value, when the input does not fit.
 */
#include "i2c/I2cJni.h"

#include <cmath>
#include <limits>

namespace harlo::i2c {

std::optional<std::vector<std::uint8_t>> leadingBytes(JNIEnv* env, jbyteArray data, jint count) {
    // The null test must precede GetArrayLength. A count of 0 passes and gives an empty vector,
    // which is not the same as nothing.
    if (!data || count < 0 || count > env->GetArrayLength(data)) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    env->GetByteArrayRegion(data, 0, count, reinterpret_cast<jbyte*>(bytes.data()));
    return bytes;
}

std::optional<int> wholeKHz(double kHz) {
    if (!std::isfinite(kHz)) return std::nullopt;
    // Truncating before the range check lets 2147483647.9 through as 2147483647; 400.9 becomes
    // 400.
    const double whole = std::trunc(kHz);
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(whole);
}

}  // namespace harlo::i2c
