/*
 * Owns one JNI global reference and hands it over on a move, leaving the source empty. It keeps
 * the JavaVM rather than a JNIEnv, which is valid on one thread only, so any thread may release
 * it.
 */
#include "jnikit/GlobalRef.h"

#include <utility>

#include "jnikit/AttachedThread.h"

namespace harlo::jnikit {

GlobalRef::GlobalRef(JNIEnv* env, jobject object) {
    if (!env || !object || env->GetJavaVM(&vm_) != JNI_OK) return;
    ref_ = env->NewGlobalRef(object);
}

GlobalRef::~GlobalRef() {
    reset();
}

GlobalRef::GlobalRef(GlobalRef&& other) noexcept
    : vm_(std::exchange(other.vm_, nullptr)), ref_(std::exchange(other.ref_, nullptr)) {}

GlobalRef& GlobalRef::operator=(GlobalRef&& other) noexcept {
    if (this != &other) {
        // Otherwise the reference held so far would leak.
        reset();
        vm_ = std::exchange(other.vm_, nullptr);
        ref_ = std::exchange(other.ref_, nullptr);
    }
    return *this;
}

void GlobalRef::reset() {
    if (!ref_) return;
    AttachedThread thread(vm_);
    if (thread.env()) thread.env()->DeleteGlobalRef(ref_);
    ref_ = nullptr;
}

}  // namespace harlo::jnikit
