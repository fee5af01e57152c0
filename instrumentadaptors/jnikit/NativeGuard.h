#pragma once

#include <jni.h>

#include <new>

namespace harlo::jnikit {

// Runs a native's body so that no C++ exception unwinds into the Java virtual machine (that
// would end the process): a buffer that cannot be had becomes a Java OutOfMemoryError and the
// native returns the fallback.
template <typename R, typename Body>
R guarded(JNIEnv* env, R fallback, Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        if (!env->ExceptionCheck()) {
            jclass cls = env->FindClass("java/lang/OutOfMemoryError");
            if (cls) env->ThrowNew(cls, "no memory for the transfer buffer");
        }
        return fallback;
    }
}

}  // namespace harlo::jnikit
