#pragma once

#include <jni.h>

namespace harlo::jnikit {

// Gives the current thread a JNIEnv: attaches it when it is not attached yet and detaches it
// again at the end of the scope; a thread that was attached already stays attached.
class AttachedThread {
public:
    explicit AttachedThread(JavaVM* vm);
    ~AttachedThread();
    AttachedThread(const AttachedThread&) = delete;
    AttachedThread& operator=(const AttachedThread&) = delete;

    JNIEnv* env() const { return env_; }

private:
    JavaVM* vm_ = nullptr;
    JNIEnv* env_ = nullptr;
    bool attached_ = false;
};

}  // namespace harlo::jnikit
