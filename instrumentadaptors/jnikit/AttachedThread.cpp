/*
 * Obtains a JNIEnv for the current thread and undoes only its own attachment; env() stays null if
 * there is no VM or attaching fails.
 */
#include "jnikit/AttachedThread.h"

namespace harlo::jnikit {

AttachedThread::AttachedThread(JavaVM* vm) : vm_(vm) {
    if (!vm_) return;
    void* env = nullptr;
    const jint got = vm_->GetEnv(&env, JNI_VERSION_1_8);
    if (got == JNI_OK) {
        env_ = static_cast<JNIEnv*>(env);
    } else if (got == JNI_EDETACHED && vm_->AttachCurrentThread(&env, nullptr) == JNI_OK) {
        env_ = static_cast<JNIEnv*>(env);
        attached_ = true;
    }
}

AttachedThread::~AttachedThread() {
    if (attached_) vm_->DetachCurrentThread();
}

}  // namespace harlo::jnikit
