#pragma once

#include <jni.h>

#include <cstdint>
#include <string>

#include "i2c/Ni845xLibrary.h"

namespace harlo::i2c {

// Makes a non-zero status a pending com/tessaly/toolbox/testmeas/util/TMException whose
// message is the vendor's text for it; warnings (positive) throw as well. Returns whether the
// status was 0. When the class cannot be found the failure is printed and cleared.
bool throwOnStatus(JNIEnv* env, Ni845xLibrary& library, std::int32_t status);

// The same exception with a text of the adaptor's own, for arguments that cannot be sent.
void throwMessage(JNIEnv* env, const std::string& text);

}  // namespace harlo::i2c
