#pragma once

#include <jni.h>

namespace harlo::jnikit {

// The virtual machine of the last Create, for completions that arrive on driver threads.
void rememberJavaVm(JNIEnv* env);
JavaVM* storedJavaVm();

}  // namespace harlo::jnikit
