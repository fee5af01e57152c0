#pragma once

#include <jni.h>

#include <cstdint>
#include <optional>
#include <vector>

#define I2C_CONCAT(cls, method) Java_com_tessaly_toolbox_instrument_##cls##_##method
#define I2C_EXPAND(cls, method) I2C_CONCAT(cls, method)
#define I2C_NATIVE(type, method) \
    extern "C" JNIEXPORT type JNICALL I2C_EXPAND(I2C_JAVA_CLASS, method)

namespace harlo::i2c {

// The first count bytes of a Java byte[], copied out so that no transfer depends on the Java
// array; nothing when the array is null or holds fewer than count bytes.
std::optional<std::vector<std::uint8_t>> leadingBytes(JNIEnv* env, jbyteArray data, jint count);

// kHz truncated to an int, or nothing when it is not a number or does not fit.
std::optional<int> wholeKHz(double kHz);

}  // namespace harlo::i2c
